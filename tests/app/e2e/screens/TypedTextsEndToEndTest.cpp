// What a representative types or chooses reaches the back end whole and is what the device holds after a restart:
// each field a rep can change on a screen (a point of sale's comment, its other data and a contact's fields, its
// segmentation chosen through the questionnaire, a competitor line's potential volume, an activity's objective and
// result comments and its next visit (its day chosen in the picker and its comment, stored by the closing), an
// expiry alert's comment and result saved with "Grabar", a task's comment before "Realizada" and one left with
// "Atrás", a notice's comment, a distributor's e-mail and its comment of several lines) is typed into or chosen on
// its screen's widgets, each row, card and tab reached by a click where it is drawn, after the first start on an
// empty home, sent by the synchronisations that follow (two: the closed visit goes with the second), read on the
// back end's rows, and read again in the device's rows after the application has ended and started again. A
// de-duplication chosen in "Mis Clientes" (the master held down, the other point of sale tapped, "Deduplicar") and
// started by the back end takes the merged point of sale off the device, and the synchronisation after it does not
// bring it back.
#include <gtest/gtest.h>

#include <QtGui/QWheelEvent>
#include <QtCore/QDate>
#include <QtCore/QTime>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/actions/AlertFrontPageTabs.h"
#include "app/actions/MainTableViewController.h"
#include "app/actions/XoAlertDetail.h"
#include "app/actions/XoAvisoList.h"
#include "app/actions/XoEncuesta.h"
#include "app/actions/XoTareaList.h"
#include "app/actions/qt/AlertViews.h"
#include "app/actions/qt/SurveyViews.h"
#include "app/actions/qt/TaskViews.h"
#include "app/activity/CreationRules.h"
#include "app/activity/XoActivityDetail.h"
#include "app/activity/XoActivityForm.h"
#include "app/activity/XoActivityRoot.h"
#include "app/activity/XoCreacionActividad.h"
#include "app/activity/qt/ActivityDetailViews.h"
#include "app/dashboards/DSTBRootView.h"
#include "app/dashboards/DSTRBDetail.h"
#include "app/dashboards/DSTRBSubscreens.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/e2e/screens/ActivityTouchSteps.h"
#include "app/main/AppMain.h"
#include "app/pdv/DetailTexts.h"
#include "app/pdv/PVContact.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PVControllerMultiSelect.h"
#include "app/pdv/PVRootView.h"
#include "app/pdv/PVSegmSimulation.h"
#include "app/pdv/PdvSectionScreens.h"
#include "app/pdv/PdvSections.h"
#include "app/pdv/XoSegmentacion.h"
#include "app/pdv/XoVolumePotential.h"
#include "app/pdv/qt/SegmentationViews.h"
#include "app/pdv/qt/VolumeViews.h"
#include "app/shell/AppContext.h"
#include "app/shell/DetailViewController.h"
#include "app/shell/RootViewController.h"
#include "app/shell/TextLimits.h"
#include "app/shell/XoActivityControl.h"
#include "app/shell/XoMBOController.h"
#include "packages/cmkt/Surveys.h"
#include "packages/kolva/Activities.h"
#include "packages/kolva/ActivityChildren.h"
#include "packages/kolva/Alerts.h"
#include "packages/kolva/Notifications.h"
#include "packages/kolva/PdvChildrenB.h"
#include "packages/kolva/PdvContactsComments.h"
#include "packages/kolva/PdvHead.h"
#include "packages/kolva/PdvLoadControl.h"
#include "packages/kolva/ResellerChildren.h"
#include "packages/kolva/Resellers.h"
#include "packages/kolva/Segmentation.h"
#include "packages/kolva/Tasks.h"
#include "packages/kolva/Volumes.h"
#include "platform/decimal/DoubleText.h"
#include "platform/text/Utf.h"
#include "platform/time/DateFormatter.h"
#include "platform/ui/AppLifecycle.h"
#include "platform/ui/qt/CardListWidget.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/TableWidget.h"
#include "support/demobackend/DemoBackend.h"
#include "support/demobackend/DemoHandlers.h"
#include "support/syncserver/SyncTestServer.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace typed_texts_end_to_end {
namespace {

using ui::qt::testing::processFor;
using ui::qt::testing::processUntil;

constexpr testsupport::SyncDate kDay{2026, 12, 29};
constexpr char16_t kSol[] = u"0000100001";
constexpr char16_t kSolVisit[] = u"0004000001";
constexpr char16_t kSolTask[] = u"0009000001";
constexpr char16_t kVisitTask[] = u"0009000003";
constexpr char16_t kSur[] = u"0000200002";          // comment lines "00", "01" and "02" in the data set
constexpr char16_t kExpiryAlert[] = u"0008000005";  // "Caducidad del acuerdo especial" of Bar Sol, saved with "Grabar"
constexpr char16_t kMaria[] = u"0008000000";        // Bar Sol's contact "María Fernández Gómez"
constexpr char16_t kNotice[] = u"0009500001";       // "Nueva tarifa de barril desde el lunes", already read
constexpr char16_t kLuis[] = u"0003000002";         // Bebidas del Sur's contact "Luis Moreno"

// The texts of the device's rows of one class that the filter takes.
template <class Row, class Filter>
std::vector<std::string> deviceTexts(Filter filter) {
    std::vector<std::string> out;
    const auto list = Row::findAll();
    for (int32_t i = 0; list && i < list->size(); ++i)
        if (const auto r = std::dynamic_pointer_cast<Row>(list->getObject(i)); r && !r->isDeleted() && filter(*r))
            out.push_back(platform::u8(std::optional<std::u16string>(r->TEXT()).value_or(u"")));
    return out;
}

// Bar Sol's activities on the back end, but the visit closed, whose start falls on the day ("yyyy-MM-dd").
int visitsOfSolOn(demobackend::DemoBackend& backend, const std::string& day) {
    const demobackend::ModelEntity* entity = backend.model().entity("ACTVT_ACTIVE", "KOLVA");
    const auto column = [&](const char* attribute) {
        return static_cast<size_t>(entity->attribute(attribute)->columnNumber);
    };
    int count = 0;
    for (const auto& row : backend.rows(entity->table))
        if (demobackend::valueText(row[column("BP_NUMBER")]) == "0000100001" &&
            demobackend::valueText(row[column("ACTVT_ID")]) != "0004000001" &&
            testsupport::syncValueText(row[column("DATE_INI")]).rfind(day, 0) == 0)
            ++count;
    return count;
}

// A volume as the line's sheet shows it: a decimal comma, no trailing zeros.
std::string volumeText(double value) {
    std::string text = platform::formatDoubleC(value, 'f', 2);
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

class TypedTextsEndToEnd : public testing::ActivityTouchTest {
  protected:
    void SetUp() override { useDemoHome("typed-texts"); }

  public:
    // The table's typing steps (below) use these.

    static AppOptions options() {
        AppOptions o;
        o.today = AppOptions::Day{kDay.year, kDay.month, kDay.day};
        // An afternoon: the next visit's stored day is its start's, which an hour after midnight in Madrid would
        // still be the day before in GMT.
        o.secondsIntoToday = 16 * 3600;
        return o;
    }
    QWidget* viewOf(KolvaetApp& app, const ui::ScreenPtr& screen) { return app.window().navigator().viewFor(screen); }
    // "Mis Distribuidores" and the distributor's row in its list: its detail on the detail pane, null when a step
    // found nothing to tap.
    static std::shared_ptr<DSTRBDetail> openDistributor(KolvaetApp& app, const std::u16string& key) {
        if (!processUntil([&] { return pressMenuEntry(app, u"Mis Distribuidores"); }, 10))
            return nullptr;
        std::shared_ptr<DSTBRootView> list;
        if (!processUntil([&] { return (list = topOf<DSTBRootView>(app, ui::Pane::master)) && !list->busy(); }, 60))
            return nullptr;
        std::optional<ui::IndexPath> at;
        for (int s = 0; s < list->numberOfSections() && !at; ++s)
            for (int r = 0; r < list->numberOfRows(s) && !at; ++r)
                if (const auto* row = list->rowAt({s, r}); row && row->key == key)
                    at = ui::IndexPath{s, r};
        if (!at || !tapRow(app, list, *at))
            return nullptr;
        std::shared_ptr<DSTRBDetail> detail;
        processUntil(
            [&] {
                detail = topOf<DSTRBDetail>(app, ui::Pane::detail);
                return detail && detail->key() == key && detail->agrup() && viewShowing(app, detail->agrup());
            },
            30);
        testing::settle();
        return detail && detail->key() == key ? detail : nullptr;
    }
    // The distributor left as a person leaves it: "Datos Logísticos" from the section menu (the screen it covers
    // stores what was typed there), then the pane bar's way back to the menu.
    void leaveDistributor(KolvaetApp& app, const std::shared_ptr<DSTRBDetail>& menu) {
        ASSERT_TRUE(menu && tapRow(app, menu->agrup(), {DSTRBDAgrup::kLogistica, 0})) << "no \"Datos Logísticos\"";
        ASSERT_TRUE(shownOnDetail<DSTRBLogic>(app)) << "\"Datos Logísticos\" opened no logistics";
        backToMenu(app);
        EXPECT_TRUE(processUntil([&] { return topOf<DetailViewController>(app, ui::Pane::detail) != nullptr; }, 10))
            << "the front page did not come back with the menu";
        testing::settle();
    }
    // The distributor's e-mail typed in its detail's general information, stored as the detail goes under the
    // logistics.
    void typeDistributorEmail(KolvaetApp& app, const std::u16string& key, const std::u16string& text) {
        const auto detail = openDistributor(app, key);
        ASSERT_TRUE(detail) << "no distributor " << platform::u8(key) << " from \"Mis Distribuidores\"";
        EXPECT_TRUE(typeInto(viewShowing(app, detail), DSTRBDHeader::kEmailField, text)) << "no e-mail field";
        leaveDistributor(app, detail);
    }
    // The distributor's comment from "Comentario" in its detail's menu, typed, and left for the logistics from the
    // menu's copy on the master pane.
    void typeDistributorComment(KolvaetApp& app, const std::u16string& key, const std::u16string& text) {
        const auto detail = openDistributor(app, key);
        ASSERT_TRUE(detail) << "no distributor " << platform::u8(key) << " from \"Mis Distribuidores\"";
        ASSERT_TRUE(tapRow(app, detail->agrup(), {DSTRBDAgrup::kComentario, 0})) << "no \"Comentario\"";
        const auto comment = shownOnDetail<DSTRBComment>(app);
        ASSERT_TRUE(comment) << "\"Comentario\" opened no comment";
        EXPECT_TRUE(typeInto(viewShowing(app, comment), DSTRBComment::kTextField, text)) << "no comment field";
        const auto menu = topOf<DSTRBDetail>(app, ui::Pane::master);
        leaveDistributor(app, menu && menu->isRoot() ? menu : nullptr);
    }
    // The section screen left with the menu pane's way back to the menu (which stores what was typed there).
    void leaveSection(KolvaetApp& app, const ui::ScreenPtr& screen) {
        auto& navigator = app.window().navigator();
        backToMenu(app);
        EXPECT_TRUE(processUntil(
            [&] {
                const auto stack = navigator.stack(ui::Pane::detail);
                return std::find(stack.begin(), stack.end(), screen) == stack.end();
            },
            10))
            << "the section stays after the way back";
        testing::settle();
    }
    // A section of Bar Sol reached from "Mis Clientes" and its section menu, typed into, and left.
    void typeInSection(KolvaetApp& app, const char16_t* section, const std::u16string& field,
                       const std::u16string& text) {
        const auto screen = openSectionOf(app, kSol, QStringLiteral("Bar Sol"), section);
        ASSERT_TRUE(screen) << "no section " << platform::u8(section);
        EXPECT_TRUE(typeInto(viewOf(app, screen), field, text)) << "no field " << platform::u8(field);
        leaveSection(app, screen);
    }
    // The competitor line of Bar Sol with the format and material: its volume typed in the line's sheet, opened by a
    // tap on its row of the potential-volume screen (from "Volumen Potencial" in Bar Sol's menu), and "Modificar";
    // then the screen's back button.
    void typeCompetitorVolume(KolvaetApp& app, const std::u16string& format, const std::u16string& material,
                              const std::u16string& text) {
        auto& navigator = app.window().navigator();
        // "Información General" first, from the detail, which puts the menu on the master pane; then the section.
        const auto detail = openPointOfSale(app, kSol);
        ASSERT_TRUE(detail && tapRowReading(app, detail->agrup(), detail_texts::kInformacionGeneral))
            << "no \"Información General\" of Bar Sol";
        std::shared_ptr<PVController> menu;
        ASSERT_TRUE(processUntil(
            [&] { return (menu = topOf<PVController>(app, ui::Pane::master)) && viewShowing(app, menu->agrup()); },
            10));
        ASSERT_TRUE(tapRowReading(app, menu->agrup(), detail_texts::kVolumenPotencial))
            << "no \"Volumen Potencial\" in Bar Sol's menu";
        auto volume = presented<XoVolumePotential>(app);
        ASSERT_TRUE(volume);
        ASSERT_TRUE(processUntil([&] { return volume->loaded(); }, 30));
        auto* view = dynamic_cast<pdvqt::XoVolumePotentialWidget*>(navigator.viewFor(volume));
        ASSERT_TRUE(view);
        ASSERT_TRUE(processUntil([&] { return view->isVisible(); }, 10));
        testing::settle();
        const auto& comp = volume->lists().dComp;
        const auto line = std::find_if(comp.begin(), comp.end(), [&](const VolCompRow& r) {
            return r.catFormat == format && r.catMat == material;
        });
        ASSERT_NE(line, comp.end()) << "no such competitor line";
        const int row = static_cast<int>(volume->lists().dProp.size() + static_cast<size_t>(line - comp.begin()));
        auto* grid = view->dataGrid();
        std::optional<QPoint> at;
        for (int y = 0; grid && y < grid->height() && !at; y += 4)
            if (grid->rowAt(QPointF(grid->width() / 2.0, y)) == row)
                at = QPoint(grid->width() / 2, y + 4);
        ASSERT_TRUE(at) << "the line's row is not on screen";
        QTest::mouseClick(grid, Qt::LeftButton, {}, *at);
        auto sheet = presented<XoVPItem>(app);
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(typeInto(viewOf(app, sheet), XoVPItem::kVolumeField, text)) << "no volume field";
        EXPECT_TRUE(tap(viewOf(app, sheet), QStringLiteral("Modificar"))) << "no \"Modificar\" button";
        EXPECT_TRUE(sheetGoes(app, sheet)) << "the sheet stays";
        testing::settle();
        QTest::mouseClick(view->backButton(), Qt::LeftButton);
        EXPECT_TRUE(sheetGoes(app, volume)) << "the volume screen stays";
        testing::settle();
        backToMenu(app);
        testing::settle();
    }
    // A tap on the front page's tab button (0 alerts, 1 tasks, 2 notices).
    static bool tapTabButton(KolvaetApp& app, int index) {
        // The widgets declare no meta-object of their own: found by their C++ type.
        for (auto* w : app.window().findChildren<QWidget*>())
            if (auto* tabs = dynamic_cast<actionsqt::AlertTabsWidget*>(w);
                tabs && tabs->isVisible() && index < static_cast<int>(tabs->tabButtons().size())) {
                QTest::mouseClick(tabs->tabButtons()[static_cast<size_t>(index)], Qt::LeftButton);
                processFor(0.6);  // a tap right after the release would be taken for a double click
                testing::settle();
                return true;
            }
        return false;
    }
    // The expiry alert's sheet from its card on the front page's alert tab; `edit` works on it, then "Grabar".
    void editExpiryAlert(KolvaetApp& app, const std::function<void(XoAlertDetail&, QWidget*)>& edit) {
        std::shared_ptr<AlertFrontPageTabs> tabs;
        ASSERT_TRUE(processUntil(
            [&] {
                tabs = tabsOf(app);
                return tabs && tabs->overview() && tabs->overview()->numberOfSections() > 0;
            },
            120));
        ASSERT_TRUE(tapTabButton(app, 0)) << "no alert tab";
        bool opened = false;
        for (int section = 0; section < tabs->overview()->numberOfSections() && !opened; ++section) {
            const auto cards = tabs->overview()->cardList(section);
            for (size_t i = 0; cards && i < cards->list().size() && !opened; ++i)
                if (cards->list()[i].alertId == kExpiryAlert) {
                    ASSERT_TRUE(tapCard(app, cards, static_cast<int>(i))) << "the alert's card is not on screen";
                    opened = true;
                }
        }
        ASSERT_TRUE(opened) << "no card of the alert";
        auto detail = presented<XoAlertDetail>(app);
        ASSERT_TRUE(detail);
        edit(*detail, viewOf(app, detail));
        EXPECT_TRUE(tap(viewOf(app, detail), QStringLiteral("Grabar"))) << "no \"Grabar\" button";
        EXPECT_TRUE(sheetGoes(app, detail)) << "the sheet stays";
        testing::settle();
    }
    // Bar Sol's contacts from "Personas de Contacto" in its menu, the contact's editor from its row, one field
    // typed, "Hecho"; then the way back to the menu.
    void typeContactField(KolvaetApp& app, const std::u16string& cpNumber, const std::u16string& field,
                          const std::u16string& text) {
        const auto contacts = std::dynamic_pointer_cast<PVContact>(
            openSectionOf(app, kSol, QStringLiteral("Bar Sol"), detail_texts::kPersonasContacto));
        ASSERT_TRUE(contacts) << "no \"Personas de Contacto\" of Bar Sol";
        ASSERT_NO_FATAL_FAILURE(editContact(app, contacts, cpNumber, field, text));
        leaveSection(app, contacts);
    }
    // The contact's editor from its row of the contacts shown, one field typed, "Hecho".
    void editContact(KolvaetApp& app, const std::shared_ptr<PVContact>& contacts, const std::u16string& cpNumber,
                     const std::u16string& field, const std::u16string& text) {
        int row = -1;
        for (size_t i = 0; i < contacts->contactos().size(); ++i)
            if (contacts->contactos()[i].cpNumber == cpNumber)
                row = static_cast<int>(i);
        ASSERT_GE(row, 0) << "the contact is not listed";
        ASSERT_TRUE(tapRow(app, contacts, {PVContact::kContactSection, row})) << "the contact's row is not on screen";
        auto editor = presented<PVContactDetail>(app);
        ASSERT_TRUE(editor);
        EXPECT_TRUE(typeInto(viewOf(app, editor), field, text)) << "no field " << platform::u8(field);
        EXPECT_TRUE(tapNamed(app, viewOf(app, editor), QStringLiteral("hecho"))) << "no \"Hecho\" button";
        EXPECT_TRUE(sheetGoes(app, editor)) << "the editor stays";
    }
    // Bar Sol's segmentation from "Segmentación" in its menu, chosen through the questionnaire that "Segmentador"
    // opens: "Si" to each question, the result closed; then the way back to the menu, which stores it.
    void answerSegmentation(KolvaetApp& app) {
        const auto segmentation = std::dynamic_pointer_cast<XoSegmentacion>(
            openSectionOf(app, kSol, QStringLiteral("Bar Sol"), detail_texts::kSegmentacion));
        ASSERT_TRUE(segmentation) << "no \"Segmentación\" of Bar Sol";
        ASSERT_TRUE(tapNamed(app, viewOf(app, segmentation), QStringLiteral("segmentador")))
            << "no \"Segmentador\" button";
        auto sheet = presented<PVSegmSimulation>(app);
        ASSERT_TRUE(sheet);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(tapNamed(app, viewOf(app, sheet), QStringLiteral("yes"))) << "no answer button at question " << i;
        ASSERT_TRUE(sheet->showsResult());
        ASSERT_TRUE(tapNamed(app, viewOf(app, sheet), QStringLiteral("close")));
        EXPECT_TRUE(sheetGoes(app, sheet));
        testing::settle();
        leaveSection(app, segmentation);
    }
    // The task's sheet from the front page's "Tareas" tab, its comment typed; then `leave` takes the sheet away.
    void typeTaskComment(KolvaetApp& app, const std::u16string& taskId, const std::u16string& text,
                         const std::function<void(KolvaetApp&, XoTareaDetail&)>& leave) {
        const auto sheet = openSheet<XoTareaDetail>(app, 1, taskId);
        ASSERT_TRUE(sheet) << "the task's sheet did not open from its row of \"Tareas\"";
        ASSERT_TRUE(typeInto(viewOf(app, sheet), XoTareaDetail::kCommentField, text));
        leave(app, *sheet);
        EXPECT_TRUE(sheetGoes(app, sheet)) << "the sheet stays";
    }
    // Bar Sol's visit opened from its block in "Mi Agenda": its detail on the detail pane, its menu on the master
    // pane.
    static std::pair<std::shared_ptr<XoActivityDetail>, std::shared_ptr<XoActivityRoot>> openSolVisit(KolvaetApp& app) {
        return openFromAgenda(app, kSolVisit);
    }
    // The visit closed with a next visit: a result chosen in the results form ("Pedido realizado"), the next
    // visit's day moved a week on in the picker that its row opens, its comment typed, then "Finalizar".
    void closeVisitWithNextVisit(KolvaetApp& app, const std::u16string& comment) {
        auto& navigator = app.window().navigator();
        const auto opened = openSolVisit(app);
        const auto detail = opened.first;
        const auto root = opened.second;
        ASSERT_TRUE(detail && root);
        ASSERT_TRUE(chooseResults(app, detail, [](const XoActivityForm& form, std::size_t c, std::size_t r) {
            return form.categs()[c].elements[r].description == u"Pedido realizado";
        })) << "no result \"Pedido realizado\"";
        ASSERT_TRUE(processUntil(
            [&] {
                const auto& rs = detail->resultados();
                return std::any_of(rs.begin(), rs.end(), [](const DetailResult& r) { return r.code == u"R01"; });
            },
            30))
            << "the result was not taken";
        // A week after the test's day.
        ASSERT_TRUE(pickNextVisit(app, detail, QDate(kDay.year, kDay.month, kDay.day).addDays(7), QTime(10, 0)));
        ASSERT_TRUE(typeInto(viewOf(app, detail), detail_field_ids::kNextComment, comment))
            << "no comment field of the next visit";
        ASSERT_TRUE(tap(viewOf(app, root), QString::fromStdU16String(u"Finalizar"))) << "no \"Finalizar\"";
        // The survey of the zone comes first; its own "Finalizar" goes on to the closing.
        std::shared_ptr<XoEncuesta> survey;
        ASSERT_TRUE(processUntil(
            [&] {
                for (const auto& m : navigator.modals())
                    if (auto s = std::dynamic_pointer_cast<XoEncuesta>(m); s && !s->respuestas().empty())
                        survey = s;
                return survey || XoActivityControl::estaPendienteCerrar(kSolVisit);
            },
            60))
            << "neither the survey nor the closing came";
        if (survey) {
            testing::settle();
            ASSERT_TRUE(tap(viewOf(app, survey), QString::fromStdU16String(survey_texts::kFinish)))
                << "no \"Finalizar\" on the survey";
        }
        ASSERT_TRUE(processUntil([] { return XoActivityControl::estaPendienteCerrar(kSolVisit); }, 60))
            << "the closing did not run";
        EXPECT_TRUE(closeAgenda(app)) << "the agenda that came back stays";
        testing::settle();
    }
    // The notice's sheet from its row of the front page's "Avisos" tab, its comment typed, then "Atrás".
    void typeNoticeComment(KolvaetApp& app, const std::u16string& notifId, const std::u16string& text) {
        const auto sheet = openSheet<XoAvisoDetail>(app, 2, notifId);
        ASSERT_TRUE(sheet) << "the notice's sheet did not open from its row of \"Avisos\"";
        ASSERT_TRUE(typeInto(viewOf(app, sheet), XoAvisoDetail::kCommentField, text)) << "no comment field";
        EXPECT_TRUE(tap(viewOf(app, sheet), QStringLiteral("Atrás"))) << "no \"Atrás\" button";
        EXPECT_TRUE(sheetGoes(app, sheet)) << "the sheet stays";
        testing::settle();
    }

    // How a field is typed on its screen, and where its text is read on the back end and on the device.
    using TypeStep = std::function<void(TypedTextsEndToEnd&, KolvaetApp&, const std::u16string&)>;
    using ServedTexts = std::function<std::vector<std::string>(demobackend::DemoBackend&)>;
    using StoredTexts = std::function<std::vector<std::string>()>;
    // A field of Bar Sol's "Otros datos", typed on the screen and saved as the screen is left.
    using OtherValue = std::function<std::optional<std::u16string>(kolva::ZYR_KOLVAOTHER_DATA&)>;
    static TypeStep typedInOtherData(const char16_t* field) {
        return [field](TypedTextsEndToEnd& t, KolvaetApp& app, const std::u16string& typed) {
            t.typeInSection(app, detail_texts::kOtrosDatos, field, typed);
        };
    }
    static ServedTexts servedOtherData(const char* attribute) {
        return [attribute](demobackend::DemoBackend& backend) {
            return servedTexts(backend, "OTHER_DATA", {{"PDV_KEY", "0000100001"}}, attribute);
        };
    }
    static StoredTexts storedOtherData(OtherValue value) {
        return [value] {
            const auto row = kolva::ZYR_KOLVAOTHER_DATA::findByPrimaryKey(kSol);
            return row ? std::vector<std::string>{platform::u8(value(*row).value_or(u""))} : std::vector<std::string>{};
        };
    }
    // A field of Bar Sol's contact María, each typed in the contact's editor opened again from the list.
    using ContactValue = std::function<std::optional<std::u16string>(kolva::ZYR_KOLVAPDV_CONTACT_PERSON&)>;
    static TypeStep typedInContact(const char16_t* field) {
        return [field](TypedTextsEndToEnd& t, KolvaetApp& app, const std::u16string& typed) {
            t.typeContactField(app, kMaria, field, typed);
        };
    }
    static ServedTexts servedContact(const char* attribute) {
        return [attribute](demobackend::DemoBackend& backend) {
            return servedTexts(backend, "PDV_CONTACT_PERSON", {{"CP_NUMBER", "0008000000"}}, attribute);
        };
    }
    static StoredTexts storedContact(ContactValue value) {
        return [value] {
            std::vector<std::string> out;
            const auto list = kolva::ZYR_KOLVAPDV_CONTACT_PERSON::findByBP_NUMBER(kSol);
            for (int32_t i = 0; list && i < list->size(); ++i)
                if (const auto c = std::dynamic_pointer_cast<kolva::ZYR_KOLVAPDV_CONTACT_PERSON>(list->getObject(i));
                    c && !c->isDeleted() && c->CP_NUMBER() == kMaria)
                    out.push_back(platform::u8(value(*c).value_or(u"")));
            return out;
        };
    }
    // Bebidas del Sur's e-mail, typed in its detail's general information.
    static void typeSurEmail(TypedTextsEndToEnd& t, KolvaetApp& app, const std::u16string& text) {
        t.typeDistributorEmail(app, kSur, text);
    }
    static std::vector<std::string> servedSurEmail(demobackend::DemoBackend& backend) {
        return servedTexts(backend, "RESELLER", {{"RESLLER_NUM", "0000200002"}}, "EMAIL");
    }
    static std::vector<std::string> storedSurEmail() {
        const auto r = kolva::ZYR_KOLVARESELLER::findByPrimaryKey(kSur);
        return r ? std::vector<std::string>{platform::u8(r->EMAIL().value_or(u""))} : std::vector<std::string>{};
    }
    // The expiry alert's comment, typed in its sheet and saved with "Grabar".
    static void typeExpiryAlertComment(TypedTextsEndToEnd& t, KolvaetApp& app, const std::u16string& text) {
        t.editExpiryAlert(app, [&](XoAlertDetail&, QWidget* view) {
            EXPECT_TRUE(typeInto(view, XoHDetail::kCommentField, text)) << "no comment field";
        });
    }
    // The task's comment, typed in its sheet, which the button (its caption) then takes away.
    static TypeStep typedTaskComment(const char16_t* task, const char* button) {
        return [task, button](TypedTextsEndToEnd& t, KolvaetApp& app, const std::u16string& text) {
            t.typeTaskComment(app, task, text, [&t, button](KolvaetApp& a, XoTareaDetail& sheet) {
                EXPECT_TRUE(tap(t.viewOf(a, sheet.shared_from_this()), QString::fromUtf8(button)))
                    << "no \"" << button << "\" button";
            });
        };
    }
};

// One typed field: how it is typed, and where its text is read on the back end and on the device.
struct TypedField {
    const char* name;
    std::u16string text;
    TypedTextsEndToEnd::TypeStep type;
    TypedTextsEndToEnd::ServedTexts served;
    TypedTextsEndToEnd::StoredTexts stored;
};

TEST_F(TypedTextsEndToEnd, EveryTypedFieldReachesTheBackEndWholeAndIsKeptAfterARestart) {
    const auto activityComment = [](const char16_t* type) {
        return [type](TypedTextsEndToEnd& t, KolvaetApp& app, const std::u16string& text) {
            const auto opened = openSolVisit(app);
            const auto detail = opened.first;
            const auto root = opened.second;
            ASSERT_TRUE(detail && root);
            ASSERT_TRUE(typeInto(t.viewOf(app, detail), type, text)) << "no comment field " << platform::u8(type);
            // "Salir" stores the comments, each on a thread of its own.
            ASSERT_TRUE(tap(app, t.viewOf(app, root), QString::fromStdU16String(root_texts::kExit)))
                << "no \"Salir\"";
            const std::string typed = platform::u8(text);
            ASSERT_TRUE(processUntil(
                [&] {
                    const auto list = kolva::ZYR_KOLVAA_ACTVT_COMMENTS::findByACTVT_ID(kSolVisit);
                    for (int32_t i = 0; list && i < list->size(); ++i)
                        if (const auto c =
                                std::dynamic_pointer_cast<kolva::ZYR_KOLVAA_ACTVT_COMMENTS>(list->getObject(i));
                            c && c->isPending())
                            return true;
                    return false;
                },
                30))
                << "the comment was not stored";
            EXPECT_TRUE(closeAgenda(app)) << "the agenda that came back stays";
            testing::settle();
        };
    };
    const auto servedActivityComment = [](const char* textId) {
        return [textId](demobackend::DemoBackend& backend) {
            return servedTexts(backend, "A_ACTVT_COMMENTS", {{"ACTVT_ID", "0004000001"}, {"TEXTID", textId}}, "TEXT");
        };
    };
    const auto storedActivityComment = [](const char16_t* textId) {
        return [textId] {
            return deviceTexts<kolva::ZYR_KOLVAA_ACTVT_COMMENTS>(
                [&](kolva::ZYR_KOLVAA_ACTVT_COMMENTS& c) { return c.ACTVT_ID() == kSolVisit && c.TEXTID() == textId; });
        };
    };
    const auto taskCommentServed = [](const char* task) {
        return [task](demobackend::DemoBackend& backend) {
            return servedTexts(backend, "TASK_COMMENTS", {{"TASK_ID", task}}, "TEXT");
        };
    };
    const auto taskCommentStored = [](const char16_t* task) {
        return [task] {
            return deviceTexts<kolva::ZYR_KOLVATASK_COMMENTS>(
                [&](kolva::ZYR_KOLVATASK_COMMENTS& c) { return c.TASK_ID() == task; });
        };
    };
    const auto otherData = [](const char* name, std::u16string text, const char16_t* field, const char* attribute,
                              OtherValue value) {
        return TypedField{name, std::move(text), typedInOtherData(field), servedOtherData(attribute),
                          storedOtherData(std::move(value))};
    };
    const auto contact = [](const char* name, std::u16string text, const char16_t* field, const char* attribute,
                            ContactValue value) {
        return TypedField{name, std::move(text), typedInContact(field), servedContact(attribute),
                          storedContact(std::move(value))};
    };
    const std::vector<TypedField> fields = {
        // Until the e-mail is typed, each "Hecho" takes the data set's address ("...@hosteleria.example").
        contact("a contact's first name", u"María José", PVContactDetail::kNombre, "NAME_FIRST",
                [](kolva::ZYR_KOLVAPDV_CONTACT_PERSON& c) { return c.NAME_FIRST(); }),
        contact("a contact's last name", u"Fernández-Gómez Ibáñez", PVContactDetail::kApellido, "NAME_LAST",
                [](kolva::ZYR_KOLVAPDV_CONTACT_PERSON& c) { return c.NAME_LAST(); }),
        contact("a contact's position", u"Encargada de compras", PVContactDetail::kCargo, "CP_POSITION",
                [](kolva::ZYR_KOLVAPDV_CONTACT_PERSON& c) { return c.CP_POSITION(); }),
        contact("a contact's e-mail", u"mj.fernandez@barelsol.es", PVContactDetail::kEmail, "EMAIL",
                [](kolva::ZYR_KOLVAPDV_CONTACT_PERSON& c) { return c.EMAIL(); }),
        contact("a contact's telephone", u"976 123 456", PVContactDetail::kTelefono, "TEL_NUMBER",
                [](kolva::ZYR_KOLVAPDV_CONTACT_PERSON& c) { return c.TEL_NUMBER(); }),
        contact("a contact's mobile", u"+34 699 887 766", PVContactDetail::kMovil, "MOB_NUMBER",
                [](kolva::ZYR_KOLVAPDV_CONTACT_PERSON& c) { return c.MOB_NUMBER(); }),
        otherData("the point of sale's other telephones", u"976 55 12 34 / 600 11 22 33", PVOther::kTelefonoField,
                  "TEL_NUMBER", [](kolva::ZYR_KOLVAOTHER_DATA& o) { return o.TEL_NUMBER(); }),
        otherData("the point of sale's e-mail", u"reservas@barelsol.es", PVOther::kEmailField, "SMT_ADR",
                  [](kolva::ZYR_KOLVAOTHER_DATA& o) { return o.SMT_ADR(); }),
        otherData("the point of sale's web", u"www.barelsol.es/carta", PVOther::kWebField, "URL_WEB",
                  [](kolva::ZYR_KOLVAOTHER_DATA& o) { return o.URL_WEB(); }),
        otherData("the point of sale's weekly closing day", u"Lunes", PVOther::kFestivoField, "REST_DAY",
                  [](kolva::ZYR_KOLVAOTHER_DATA& o) { return o.REST_DAY(); }),
        otherData("the point of sale's opening hours", u"De 8:00 a 24:00; sábados desde las 10", PVOther::kHorarioField,
                  "APERTURE_COMMENT", [](kolva::ZYR_KOLVAOTHER_DATA& o) { return o.APERTURE_COMMENT(); }),
        {"a distributor's e-mail", u"pedidos@bebidasdelsur.es", typeSurEmail, servedSurEmail, storedSurEmail},
        {"an alert's comment", u"Renovación acordada con el dueño; firma el día 15", typeExpiryAlertComment,
         [](demobackend::DemoBackend& backend) {
             return servedTexts(backend, "A_ALERT_COMMENTS", {{"ALERT_ID", "0008000005"}}, "TEXT");
         },
         [] {
             return deviceTexts<kolva::ZYR_KOLVAA_ALERT_COMMENTS>(
                 [](kolva::ZYR_KOLVAA_ALERT_COMMENTS& c) { return c.ALERT_ID() == kExpiryAlert; });
         }},
        // The answer is the result chosen: the alert type's one result, "Acuerdo renovado" (R10).
        {"an alert's answer", u"R10",
         [](TypedTextsEndToEnd& t, KolvaetApp& app, const std::u16string&) {
             t.editExpiryAlert(app, [&](XoAlertDetail& detail, QWidget* view) {
                 ASSERT_TRUE(tap(view, QStringLiteral("Añadir Plan de Acción"))) << "no button to add a result";
                 ASSERT_TRUE(processUntil([&] { return detail.pickerShown() && detail.picker(); }));
                 testing::settle();
                 EXPECT_TRUE(tapRow(app, detail.picker(), {0, 0})) << "no result to choose";
             });
         },
         [](demobackend::DemoBackend& backend) {
             return servedTexts(backend, "A_ALERT_RESULTS", {{"ALERT_ID", "0008000005"}}, "RESULT_CODE");
         },
         [] {
             std::vector<std::string> out;
             const auto list = kolva::ZYR_KOLVAA_ALERT_RESULTS::findAll();
             for (int32_t i = 0; list && i < list->size(); ++i)
                 if (const auto r = std::dynamic_pointer_cast<kolva::ZYR_KOLVAA_ALERT_RESULTS>(list->getObject(i));
                     r && !r->isDeleted() && r->ALERT_ID() == kExpiryAlert)
                     out.push_back(platform::u8(r->RESULT_CODE()));
             return out;
         }},
        {"a task's comment before \"Realizada\"", u"Hecho con el encargado del turno de tarde",
         typedTaskComment(kSolTask, "Realizada"), taskCommentServed("0009000001"), taskCommentStored(kSolTask)},
        {"a task's comment left with \"Atrás\"", u"Pendiente de confirmar con el gerente",
         typedTaskComment(kVisitTask, "Atrás"), taskCommentServed("0009000003"), taskCommentStored(kVisitTask)},
        {"a notice's comment", u"Leído; aplico la tarifa nueva desde el lunes",
         [](TypedTextsEndToEnd& t, KolvaetApp& app, const std::u16string& text) {
             t.typeNoticeComment(app, kNotice, text);
         },
         [](demobackend::DemoBackend& backend) {
             return servedTexts(backend, "NOTIF_COMMENTS", {{"NOTIF_ID", "0009500001"}}, "TEXT");
         },
         [] {
             return deviceTexts<kolva::ZYR_KOLVANOTIF_COMMENTS>(
                 [](kolva::ZYR_KOLVANOTIF_COMMENTS& c) { return c.NOTIF_ID() == kNotice; });
         }},
        {"the point of sale's comment", u"Terraza abierta todo el año; cierra los lunes.",
         [](TypedTextsEndToEnd& t, KolvaetApp& app, const std::u16string& text) {
             t.typeInSection(app, detail_texts::kComentarioMenu, PVComment::kTextField, text);
         },
         [](demobackend::DemoBackend& backend) {
             return servedTexts(backend, "PDV_COMMENT", {{"BP_NUMBER", "0000100001"}}, "TEXT");
         },
         [] {
             return deviceTexts<kolva::ZYR_KOLVAPDV_COMMENT>(
                 [](kolva::ZYR_KOLVAPDV_COMMENT& c) { return c.BP_NUMBER() == kSol; });
         }},
        {"a distributor's comment of several lines", u"Entrega los viernes antes de las 10:00.",
         [](TypedTextsEndToEnd& t, KolvaetApp& app, const std::u16string& text) {
             // Saved twice with a synchronisation between: each save starts from what the last one left.
             const auto save = [&](const std::u16string& typed) { t.typeDistributorComment(app, kSur, typed); };
             save(u"Entrega los lunes.");
             synchronize(app);
             save(text);
         },
         [](demobackend::DemoBackend& backend) {
             return servedTexts(backend, "RESELLER_COMMENTS", {{"BP_NUMBER", "0000200002"}}, "TEXT");
         },
         [] {
             return deviceTexts<kolva::ZYR_KOLVARESELLER_COMMENTS>(
                 [](kolva::ZYR_KOLVARESELLER_COMMENTS& c) { return c.BP_NUMBER() == kSur; });
         }},
        {"the activity's objective comment", u"Presentar el barril de temporada", activityComment(u"510"),
         servedActivityComment("ZP01"), storedActivityComment(u"ZP01")},
        {"the activity's result comment", u"Pedido de dos barriles de 30 L", activityComment(u"520"),
         servedActivityComment("ZP02"), storedActivityComment(u"ZP02")},
        {"the activity's next visit", u"Volver con la carta de verano",
         [](TypedTextsEndToEnd& t, KolvaetApp& app, const std::u16string& text) {
             t.closeVisitWithNextVisit(app, text);
         },
         servedActivityComment("ZP03"), storedActivityComment(u"ZP03")},
        {"a competitor line's potential volume", u"1234,5",
         [](TypedTextsEndToEnd& t, KolvaetApp& app, const std::u16string& text) {
             t.typeCompetitorVolume(app, u"CMP-F-A-BA30", u"CMP-M-LA-A", text);
         },
         [](demobackend::DemoBackend& backend) {
             std::vector<std::string> out;
             for (const auto& v : servedTexts(
                      backend, "PDV_VOL_POT_COMP",
                      {{"PDV_KEY", "0000100001"}, {"CAT_COMP_FORMAT", "CMP-F-A-BA30"}, {"CAT_COMP_MAT", "CMP-M-LA-A"}},
                      "VOL"))
                 out.push_back(volumeText(platform::readDoubleValueC(v)));
             return out;
         },
         [] {
             std::vector<std::string> out;
             const auto list = kolva::ZYR_KOLVAPDV_VOL_POT_COMP::findAll();
             for (int32_t i = 0; list && i < list->size(); ++i)
                 if (const auto r = std::dynamic_pointer_cast<kolva::ZYR_KOLVAPDV_VOL_POT_COMP>(list->getObject(i));
                     r && !r->isDeleted() && r->PDV_KEY() == kSol && r->CAT_COMP_FORMAT() == u"CMP-F-A-BA30" &&
                     r->CAT_COMP_MAT() == u"CMP-M-LA-A")
                     out.push_back(r->VOL() ? volumeText(r->VOL()->toDouble()) : std::string("nil"));
             return out;
         }},
        // The value chosen through the questionnaire: "Si" three times is "Restaurante" (code 5).
        {"the point of sale's segmentation", u"5",
         [](TypedTextsEndToEnd& t, KolvaetApp& app, const std::u16string&) { t.answerSegmentation(app); },
         [](demobackend::DemoBackend& backend) {
             return servedTexts(backend, "SEGMENTATION", {{"PDV_KEY", "0000100001"}}, "ZGC_TIPOESTAB");
         },
         [] {
             const auto row = kolva::ZYR_KOLVASEGMENTATION::findByPrimaryKey(kSol);
             return row ? std::vector<std::string>{platform::u8(row->ZGC_TIPOESTAB())} : std::vector<std::string>{};
         }},
    };

    auto backend = startBackend(kDay);
    ASSERT_EQ(importBackendSettings(*backend), "");
    {
        KolvaetApp app(options());
        app.start();
        ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
        registerPointOfSaleSections();
        for (const TypedField& f : fields) {
            SCOPED_TRACE(f.name);
            f.type(*this, app, f.text);
            picture(app, (std::string("typed-") + std::to_string(&f - fields.data()) + ".png").c_str());
        }
        synchronize(app);
        // The closed visit waits for its results' answers, which the first brings; the closing goes with the next.
        synchronize(app);
        for (const TypedField& f : fields)
            EXPECT_EQ(f.served(*backend), std::vector<std::string>{platform::u8(f.text)})
                << f.name << ": the back end's rows";
        // The next visit's day, a week after the test's day in the picker: the visit that the closing made for it.
        EXPECT_EQ(visitsOfSolOn(*backend, "2027-01-05"), 1) << "the next visit on the back end";
        EXPECT_TRUE(kolva::ZYR_KOLVATASK_COMMENTS::getPendingObjects()->size() == 0)
            << "a task's comment is still waiting on the device";
        // Every change had its answer: a synchronisation that failed on the way leaves some waiting.
        EXPECT_FALSE(XoMBOController::KZ01hasPendingOperations()) << "a change is still waiting on the device";
        ui::AppLifecycle::prepareToTerminate();
    }
    resetHome();

    KolvaetApp app(options());
    app.start();
    ASSERT_TRUE(reachesSplitView(app)) << "the second start did not reach the split view";
    synchronize(app);
    for (const TypedField& f : fields) {
        EXPECT_EQ(f.stored(), std::vector<std::string>{platform::u8(f.text)}) << f.name << ": the device's rows";
        EXPECT_EQ(f.served(*backend), std::vector<std::string>{platform::u8(f.text)})
            << f.name << ": the back end's rows after the second synchronisation";
    }
}

// Texts at a field's limit: each free-text field typed with a text of exactly its limit in two-byte characters,
// one of its limit with four-byte emoji among them, or one two-byte character over. A field either keeps the text
// whole (a comment: its 528 characters travel in the operation's IM_TEXT and the back end keeps them in rows of 132,
// which the device joins again) or stops at what its row holds and says so. Each variant is a suite of its own: the
// application starts once in a process.
enum class TypedLength { atTheLimit, withEmoji, oneOver };

// `limit` characters, two bytes each in UTF-8.
std::u16string twoByteText(int limit) {
    static const std::u16string kLetters = u"ñáéíóúüÑÁÉÍÓÚç";
    std::u16string out;
    for (int i = 0; i < limit; ++i)
        out.push_back(kLetters[static_cast<size_t>(i) % kLetters.size()]);
    return out;
}
// `limit` UTF-16 code units with a four-byte emoji in every four.
std::u16string emojiText(int limit) {
    std::u16string out;
    while (static_cast<int>(out.size()) + 4 <= limit)
        out += u"ñ\U0001F37Aa";
    while (static_cast<int>(out.size()) < limit)
        out += u"é";
    return out;
}
// An address of `limit` characters that the e-mail check accepts: an address takes no accents nor emoji.
std::u16string addressText(int limit) {
    const std::u16string domain = u"@barelsol.es";
    return std::u16string(static_cast<size_t>(limit) - domain.size(), u'r') + domain;
}

struct LimitedField {
    const char* name;
    int limit;
    bool box;      // a box of lines (it says "Máximo de N caracteres"), else a line (it says "0")
    bool comment;  // kept whole in rows of 132 by the back end (its `served` checks each row's length)
    bool address;  // typed as an address the e-mail check accepts
    std::function<void(TypedTextsEndToEnd&, KolvaetApp&, const std::u16string&)> type;
    // The text on the back end and on the device: a comment's rows joined in their order.
    std::function<std::vector<std::string>(demobackend::DemoBackend&)> served;
    std::function<std::vector<std::string>()> stored;
    // What the screen shows after the restart; unset, the field is opened again as it was typed and only read.
    std::function<std::vector<std::string>(TypedTextsEndToEnd&, KolvaetApp&)> shown = {};
    // A text the device only holds until it is sent (a questionnaire's answer in its operation record): read
    // before the synchronisation, and gone from the device after it. Such a field has no `stored` nor `shown`.
    std::function<std::vector<std::string>()> held = {};
    bool digits = false;  // takes digits alone (a postal code): the letters and emoji typed among them never show
};

// The rows of the back end's entity that `where` takes, joined in the order of their IND, as one text; none when
// no row matches, and what is wrong when a row holds more than a comment row's 132 characters.
std::vector<std::string> servedCommentRows(demobackend::DemoBackend& backend, const char* entityName,
                                           const std::map<std::string, std::string>& where) {
    const demobackend::ModelEntity* entity = backend.model().entity(entityName, "KOLVA");
    if (!entity)
        return {"no entity " + std::string(entityName)};
    const auto column = [&](const std::string& attribute) {
        return static_cast<size_t>(entity->attribute(attribute)->columnNumber);
    };
    std::map<std::string, std::string> rows;
    for (const auto& row : backend.rows(entity->table))
        if (std::all_of(where.begin(), where.end(),
                        [&](const auto& w) { return demobackend::valueText(row[column(w.first)]) == w.second; }))
            rows[demobackend::valueText(row[column("IND")])] += demobackend::valueText(row[column("TEXT")]);
    if (rows.empty())
        return {};
    std::string joined;
    for (const auto& [ind, text] : rows) {
        if (const auto units = platform::u16(text).size(); units > static_cast<size_t>(text_limits::kCommentRow))
            return {"row " + ind + " holds " + std::to_string(units) + " characters"};
        joined += text;
    }
    return {joined};
}
// The device's comment rows of one class that the filter takes, joined in the order of their IND.
template <class Row, class Filter>
std::vector<std::string> storedCommentRows(Filter filter) {
    std::map<std::u16string, std::u16string> rows;
    const auto list = Row::findAll();
    for (int32_t i = 0; list && i < list->size(); ++i)
        if (const auto r = std::dynamic_pointer_cast<Row>(list->getObject(i)); r && !r->isDeleted() && filter(*r))
            rows[std::u16string(r->IND())] += std::optional<std::u16string>(r->TEXT()).value_or(u"");
    if (rows.empty())
        return {};
    std::u16string joined;
    for (const auto& [ind, text] : rows)
        joined += text;
    return {platform::u8(joined)};
}

class TypedTextsAtTheirLimits : public TypedTextsEndToEnd {
  public:
    // A distributor's contact from "Personas de Contacto" in its detail's menu: one field typed, "Hecho"; then the
    // distributor left for its logistics.
    void typeDistributorContact(KolvaetApp& app, const std::u16string& key, const std::u16string& cpNumber,
                                const std::u16string& field, const std::u16string& text) {
        const auto detail = openDistributor(app, key);
        ASSERT_TRUE(detail) << "no distributor " << platform::u8(key) << " from \"Mis Distribuidores\"";
        ASSERT_TRUE(tapRow(app, detail->agrup(), {DSTRBDAgrup::kContactos, 0})) << "no \"Personas de Contacto\"";
        const auto contacts = shownOnDetail<PVContact>(app);
        ASSERT_TRUE(contacts) << "\"Personas de Contacto\" opened no contacts";
        ASSERT_NO_FATAL_FAILURE(editContact(app, contacts, cpNumber, field, text));
        testing::settle();
        const auto menu = topOf<DSTRBDetail>(app, ui::Pane::master);
        leaveDistributor(app, menu && menu->isRoot() ? menu : detail);
    }

    static std::vector<LimitedField> limitedFields() {
        namespace tl = text_limits;
        const auto otherData = [](const char* name, int limit, const char16_t* field, const char* attribute,
                                  OtherValue value, bool address = false) {
            return LimitedField{name,
                                limit,
                                false,
                                false,
                                address,
                                typedInOtherData(field),
                                servedOtherData(attribute),
                                storedOtherData(std::move(value))};
        };
        const auto contact = [](const char* name, int limit, const char16_t* field, const char* attribute,
                                ContactValue value, bool address = false) {
            return LimitedField{name,
                                limit,
                                false,
                                false,
                                address,
                                typedInContact(field),
                                servedContact(attribute),
                                storedContact(std::move(value))};
        };
        // Typed in the visit's detail and stored by "Salir".
        const auto activityComment = [](const char* name, const char16_t* field, const char* textId,
                                        const char16_t* textId16) {
            return LimitedField{
                name,
                tl::kComment,
                true,
                true,
                false,
                [field, textId16](TypedTextsEndToEnd& t, KolvaetApp& app, const std::u16string& text) {
                    const auto opened = openSolVisit(app);
                    ASSERT_TRUE(opened.first && opened.second);
                    ASSERT_TRUE(typeInto(t.viewOf(app, opened.first), field, text)) << "no comment field";
                    // "Salir" stores the comments, each on a thread of its own.
                    ASSERT_TRUE(tap(app, t.viewOf(app, opened.second), QString::fromStdU16String(root_texts::kExit)))
                        << "no \"Salir\"";
                    ASSERT_TRUE(text == readBack() ||
                                processUntil(
                                    [&] {
                                        const auto list = kolva::ZYR_KOLVAA_ACTVT_COMMENTS::findByACTVT_ID(kSolVisit);
                                        for (int32_t i = 0; list && i < list->size(); ++i)
                                            if (const auto c =
                                                    std::dynamic_pointer_cast<kolva::ZYR_KOLVAA_ACTVT_COMMENTS>(
                                                        list->getObject(i));
                                                c && c->isPending() && c->TEXTID() == textId16)
                                                return true;
                                        return false;
                                    },
                                    30))
                        << "the comment was not stored";
                    EXPECT_TRUE(closeAgenda(app)) << "the agenda that came back stays";
                    testing::settle();
                },
                [textId](demobackend::DemoBackend& backend) {
                    return servedCommentRows(backend, "A_ACTVT_COMMENTS",
                                             {{"ACTVT_ID", "0004000001"}, {"TEXTID", textId}});
                },
                [textId16] {
                    return storedCommentRows<kolva::ZYR_KOLVAA_ACTVT_COMMENTS>(
                        [&](kolva::ZYR_KOLVAA_ACTVT_COMMENTS& c) {
                            return c.ACTVT_ID() == kSolVisit && c.TEXTID() == textId16;
                        });
                }};
        };
        return {
            contact("a contact's first name", tl::kName, PVContactDetail::kNombre, "NAME_FIRST",
                    [](kolva::ZYR_KOLVAPDV_CONTACT_PERSON& c) { return c.NAME_FIRST(); }),
            contact("a contact's last name", tl::kName, PVContactDetail::kApellido, "NAME_LAST",
                    [](kolva::ZYR_KOLVAPDV_CONTACT_PERSON& c) { return c.NAME_LAST(); }),
            contact("a contact's position", tl::kPosition, PVContactDetail::kCargo, "CP_POSITION",
                    [](kolva::ZYR_KOLVAPDV_CONTACT_PERSON& c) { return c.CP_POSITION(); }),
            contact(
                "a contact's e-mail", tl::kEmail, PVContactDetail::kEmail, "EMAIL",
                [](kolva::ZYR_KOLVAPDV_CONTACT_PERSON& c) { return c.EMAIL(); }, true),
            contact("a contact's telephone", tl::kTelephone, PVContactDetail::kTelefono, "TEL_NUMBER",
                    [](kolva::ZYR_KOLVAPDV_CONTACT_PERSON& c) { return c.TEL_NUMBER(); }),
            contact("a contact's mobile", tl::kTelephone, PVContactDetail::kMovil, "MOB_NUMBER",
                    [](kolva::ZYR_KOLVAPDV_CONTACT_PERSON& c) { return c.MOB_NUMBER(); }),
            {"a distributor contact's last name", tl::kName, false, false, false,
             [](TypedTextsEndToEnd& t, KolvaetApp& app, const std::u16string& text) {
                 static_cast<TypedTextsAtTheirLimits&>(t).typeDistributorContact(app, kSur, kLuis,
                                                                                 PVContactDetail::kApellido, text);
             },
             [](demobackend::DemoBackend& backend) {
                 return servedTexts(backend, "RESELLER_CONTACT_PERSON", {{"CP_NUMBER", "0003000002"}}, "NAME_LAST");
             },
             [] {
                 std::vector<std::string> out;
                 const auto list = kolva::ZYR_KOLVARESELLER_CONTACT_PERSON::findAll();
                 for (int32_t i = 0; list && i < list->size(); ++i)
                     if (const auto c =
                             std::dynamic_pointer_cast<kolva::ZYR_KOLVARESELLER_CONTACT_PERSON>(list->getObject(i));
                         c && !c->isDeleted() && c->CP_NUMBER() == kLuis)
                         out.push_back(platform::u8(c->NAME_LAST().value_or(u"")));
                 return out;
             }},
            otherData("the point of sale's other telephones", tl::kTelephone, PVOther::kTelefonoField, "TEL_NUMBER",
                      [](kolva::ZYR_KOLVAOTHER_DATA& o) { return o.TEL_NUMBER(); }),
            otherData(
                "the point of sale's e-mail", tl::kEmail, PVOther::kEmailField, "SMT_ADR",
                [](kolva::ZYR_KOLVAOTHER_DATA& o) { return o.SMT_ADR(); }, true),
            otherData("the point of sale's web", tl::kWeb, PVOther::kWebField, "URL_WEB",
                      [](kolva::ZYR_KOLVAOTHER_DATA& o) { return o.URL_WEB(); }),
            otherData("the point of sale's weekly closing day", tl::kName, PVOther::kFestivoField, "REST_DAY",
                      [](kolva::ZYR_KOLVAOTHER_DATA& o) { return o.REST_DAY(); }),
            otherData("the point of sale's opening hours", tl::kName, PVOther::kHorarioField, "APERTURE_COMMENT",
                      [](kolva::ZYR_KOLVAOTHER_DATA& o) { return o.APERTURE_COMMENT(); }),
            {"a distributor's e-mail", tl::kEmail, false, false, true, typeSurEmail, servedSurEmail, storedSurEmail},
            {"an alert's comment", tl::kComment, true, true, false, typeExpiryAlertComment,
             [](demobackend::DemoBackend& backend) {
                 return servedCommentRows(backend, "A_ALERT_COMMENTS", {{"ALERT_ID", "0008000005"}});
             },
             [] {
                 return storedCommentRows<kolva::ZYR_KOLVAA_ALERT_COMMENTS>(
                     [](kolva::ZYR_KOLVAA_ALERT_COMMENTS& c) { return c.ALERT_ID() == kExpiryAlert; });
             }},
            {"a task's comment", tl::kComment, true, true, false, typedTaskComment(kVisitTask, "Atrás"),
             [](demobackend::DemoBackend& backend) {
                 return servedCommentRows(backend, "TASK_COMMENTS", {{"TASK_ID", "0009000003"}});
             },
             [] {
                 return storedCommentRows<kolva::ZYR_KOLVATASK_COMMENTS>(
                     [](kolva::ZYR_KOLVATASK_COMMENTS& c) { return c.TASK_ID() == kVisitTask; });
             }},
            {"a notice's comment", tl::kComment, true, true, false,
             [](TypedTextsEndToEnd& t, KolvaetApp& app, const std::u16string& text) {
                 t.typeNoticeComment(app, kNotice, text);
             },
             [](demobackend::DemoBackend& backend) {
                 return servedCommentRows(backend, "NOTIF_COMMENTS", {{"NOTIF_ID", "0009500001"}});
             },
             [] {
                 return storedCommentRows<kolva::ZYR_KOLVANOTIF_COMMENTS>(
                     [](kolva::ZYR_KOLVANOTIF_COMMENTS& c) { return c.NOTIF_ID() == kNotice; });
             }},
            {"the point of sale's comment", tl::kComment, true, true, false,
             [](TypedTextsEndToEnd& t, KolvaetApp& app, const std::u16string& text) {
                 t.typeInSection(app, detail_texts::kComentarioMenu, PVComment::kTextField, text);
             },
             [](demobackend::DemoBackend& backend) {
                 return servedCommentRows(backend, "PDV_COMMENT", {{"BP_NUMBER", "0000100001"}});
             },
             [] {
                 return storedCommentRows<kolva::ZYR_KOLVAPDV_COMMENT>(
                     [](kolva::ZYR_KOLVAPDV_COMMENT& c) { return c.BP_NUMBER() == kSol; });
             }},
            // The data set gives this comment three rows, "00" to "02".
            {"a distributor's comment", tl::kComment, true, true, false,
             [](TypedTextsEndToEnd& t, KolvaetApp& app, const std::u16string& text) {
                 t.typeDistributorComment(app, kSur, text);
             },
             [](demobackend::DemoBackend& backend) {
                 return servedCommentRows(backend, "RESELLER_COMMENTS", {{"BP_NUMBER", "0000200002"}});
             },
             [] {
                 return storedCommentRows<kolva::ZYR_KOLVARESELLER_COMMENTS>(
                     [](kolva::ZYR_KOLVARESELLER_COMMENTS& c) { return c.BP_NUMBER() == kSur; });
             }},
            activityComment("the activity's objective comment", detail_field_ids::kObjectiveComment, "ZP01", u"ZP01"),
            activityComment("the activity's result comment", detail_field_ids::kResultComment, "ZP02", u"ZP02"),
        };
    }

    // The text typed into the field for the variant, and what the field keeps of it.
    static std::u16string typedText(const LimitedField& f, TypedLength length) {
        if (f.digits) {
            // Digits up to the limit, an emoji and an accented letter after each with the emoji; one digit over.
            std::u16string out;
            const int count = f.limit + (length == TypedLength::oneOver ? 1 : 0);
            for (int i = 0; i < count; ++i) {
                out.push_back(static_cast<char16_t>(u'0' + (i * 7 + 2) % 10));
                if (length == TypedLength::withEmoji)
                    out += u"\U0001F37Añ";
            }
            return out;
        }
        const std::u16string full = f.address                          ? addressText(f.limit)
                                    : length == TypedLength::withEmoji ? emojiText(f.limit)
                                                                       : twoByteText(f.limit);
        return length == TypedLength::oneOver ? full + (f.address ? u"x" : u"ñ") : full;
    }
    static std::u16string keptText(const LimitedField& f, TypedLength length) {
        std::u16string typed = typedText(f, length);
        if (f.digits)
            std::erase_if(typed, [](char16_t c) { return c < u'0' || c > u'9'; });
        return typed.substr(0, static_cast<size_t>(f.limit));
    }

    void run(TypedLength length) { run(length, limitedFields(), 1); }
    // The fields typed in their order, then the synchronisations by touch (a questionnaire's answers go with the
    // one after its task's close), the back end's rows read, the application started again.
    void run(TypedLength length, std::vector<LimitedField> fields, int synchronisations) {
        auto backend = startBackend(kDay);
        ASSERT_EQ(importBackendSettings(*backend), "");
        {
            KolvaetApp app(options());
            app.start();
            ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
            registerPointOfSaleSections();
            for (const LimitedField& f : fields) {
                SCOPED_TRACE(f.name);
                lastTyped() = {};
                f.type(*this, app, typedText(f, length));
                // Whatever was typed, the field holds at most its limit and says it is full.
                EXPECT_EQ(lastTyped().text, keptText(f, length)) << f.name << ": the field";
                EXPECT_EQ(platform::u8(lastTyped().remaining),
                          f.box ? "Máximo de " + std::to_string(f.limit) + " caracteres" : std::string("0"))
                    << f.name << ": what the field says of its room";
                if (f.held)
                    EXPECT_EQ(f.held(), std::vector<std::string>{platform::u8(keptText(f, length))})
                        << f.name << ": what the device holds to send";
            }
            for (int i = 0; i < synchronisations; ++i)
                synchronize(app);
            for (const LimitedField& f : fields)
                EXPECT_EQ(f.served(*backend), std::vector<std::string>{platform::u8(keptText(f, length))})
                    << f.name << ": the back end's rows";
            EXPECT_FALSE(XoMBOController::KZ01hasPendingOperations()) << "a change is still waiting on the device";
            ui::AppLifecycle::prepareToTerminate();
        }
        resetHome();

        KolvaetApp app(options());
        app.start();
        ASSERT_TRUE(reachesSplitView(app)) << "the second start did not reach the split view";
        synchronize(app);
        for (const LimitedField& f : fields) {
            SCOPED_TRACE(f.name);
            if (f.held) {
                EXPECT_EQ(f.held(), std::vector<std::string>{}) << f.name << ": still held after it was sent";
            } else {
                EXPECT_EQ(f.stored(), std::vector<std::string>{platform::u8(keptText(f, length))})
                    << f.name << ": the device's rows after a restart";
                // The screen shows it again, a comment's rows joined: opened as before, the field only read.
                if (f.shown) {
                    EXPECT_EQ(f.shown(*this, app), std::vector<std::string>{platform::u8(keptText(f, length))})
                        << f.name << ": the screen after a restart";
                } else {
                    lastTyped() = {};
                    f.type(*this, app, readBack());
                    EXPECT_EQ(lastTyped().text, keptText(f, length)) << f.name << ": the screen after a restart";
                }
            }
            EXPECT_EQ(f.served(*backend), std::vector<std::string>{platform::u8(keptText(f, length))})
                << f.name << ": the back end's rows after the second synchronisation";
        }
    }
};

class TypedTextsAtTheLimit : public TypedTextsAtTheirLimits {};
class TypedTextsWithEmoji : public TypedTextsAtTheirLimits {};
class TypedTextsOneOver : public TypedTextsAtTheirLimits {};

TEST_F(TypedTextsAtTheLimit, EachFieldKeepsItsLimitInTwoByteCharactersWhole) {
    run(TypedLength::atTheLimit);
}

TEST_F(TypedTextsWithEmoji, EachFieldKeepsItsLimitWithFourByteEmojiWhole) {
    run(TypedLength::withEmoji);
}

TEST_F(TypedTextsOneOver, EachFieldStopsAtItsLimitAndSaysSo) {
    run(TypedLength::oneOver);
}

constexpr char16_t kQuestionnaireTask[] = u"0009000005";  // "Calidad en el punto de venta" to answer
constexpr char kRemarksCategory[] = "003";                 // its "Observaciones": one question of free text
constexpr char kRemarksQuestion[] = "001";

// The answer to the questionnaire's free-text question among the back end's answers of the task.
std::vector<std::string> servedRemark(demobackend::DemoBackend& backend) {
    std::vector<std::string> out;
    for (const auto& a : backend.surveyAnswers(platform::u8(kQuestionnaireTask)))
        if (a.idCat == kRemarksCategory && a.idQu == kRemarksQuestion)
            out.push_back(a.respTexto);
    return out;
}
// The same answer in the survey responses the device holds to send.
std::vector<std::string> heldRemark() {
    std::vector<std::string> out;
    using Response = cmkt::ZYR_CMKTEVAL_HEADRESPOND_SURVEYOperation;
    using Answer = cmkt::ZYR_CMKTZNO_RFC_SURVEY_CREATE_IM_ZNO_TT_SURVEY_RESP;
    const auto list = Response::findAll();
    for (int32_t i = 0; list && i < list->size(); ++i) {
        const auto op = std::dynamic_pointer_cast<Response>(list->getObject(i));
        if (!op || op->IM_TASK_ID() != std::u16string(kQuestionnaireTask))
            continue;
        const auto answers = op->IM_ZNO_TT_SURVEY_RESP();
        for (int32_t a = 0; answers && a < answers->size(); ++a)
            if (const auto answer = std::dynamic_pointer_cast<Answer>(answers->getObject(a));
                answer && platform::u8(answer->ID_CAT()) == kRemarksCategory &&
                platform::u8(answer->ID_QU()) == kRemarksQuestion)
                out.push_back(platform::u8(answer->RESP_TEXTO()));
    }
    return out;
}

// A meeting ("ZG01") the creation wizard makes, each on a day of its own: the day as the back end's DATE_INI
// begins ("yyyy-MM-dd").
struct Meeting {
    QDate day;
    std::string dayText() const { return day.toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }
};

// The attribute of the back end's meetings on the day.
std::vector<std::string> servedMeeting(demobackend::DemoBackend& backend, const Meeting& meeting,
                                       const char* attribute) {
    const demobackend::ModelEntity* entity = backend.model().entity("ACTVT_ACTIVE", "KOLVA");
    if (!entity)
        return {"no entity ACTVT_ACTIVE"};
    const auto column = [&](const char* name) { return static_cast<size_t>(entity->attribute(name)->columnNumber); };
    std::vector<std::string> out;
    for (const auto& row : backend.rows(entity->table))
        if (demobackend::valueText(row[column("ACTVT_TYPE")]) == "ZG01" &&
            testsupport::syncValueText(row[column("DATE_INI")]).rfind(meeting.dayText(), 0) == 0)
            out.push_back(demobackend::valueText(row[column(attribute)]));
    return out;
}
// The device's meetings on the day.
std::vector<std::shared_ptr<kolva::ZYR_KOLVAACTVT_ACTIVE>> storedMeetings(const Meeting& meeting) {
    std::vector<std::shared_ptr<kolva::ZYR_KOLVAACTVT_ACTIVE>> out;
    const auto format = platform::DateFormatter::create(u"yyyy-MM-dd", AppContext::current().zone());
    const auto list = kolva::ZYR_KOLVAACTVT_ACTIVE::findAll();
    for (int32_t i = 0; format && list && i < list->size(); ++i)
        if (auto a = std::dynamic_pointer_cast<kolva::ZYR_KOLVAACTVT_ACTIVE>(list->getObject(i));
            a && !a->isDeleted() && a->ACTVT_TYPE() == u"ZG01" && a->DATE_INI() &&
            platform::u8(format->format(*a->DATE_INI())) == meeting.dayText())
            out.push_back(std::move(a));
    return out;
}

// The questionnaire's free-text answer and the creation wizard's fields, each typed at its limit, with emoji, or
// one over, as the table above: the answer stops at 250 and goes with the survey response once the task's close
// is taken; each of the wizard's fields stops at its model's length (description and company name 40, street 60,
// postal code 10 digits) and comes back in the meeting's row.
class TypedTextsInForms : public TypedTextsAtTheirLimits {
  public:
    // The questionnaire task from the front page's "Tareas" tab: "Realizar Evaluación", every question of the
    // survey switched on (those that must be answered among them), "Ver por páginas", the page of "Observaciones"
    // from its category button, the answer typed in its box; then "Enviar Evaluación".
    void answerQuestionnaire(KolvaetApp& app, const std::u16string& text) {
        const auto sheet = openSheet<XoTareaDetail>(app, 1, kQuestionnaireTask);
        ASSERT_TRUE(sheet) << "the questionnaire task's sheet did not open from its row of \"Tareas\"";
        auto* view = viewShowing<actionsqt::TaskDetailWidget>(app, sheet);
        ASSERT_TRUE(tap(app, view, QStringLiteral("Realizar Evaluación"))) << "no \"Realizar Evaluación\"";
        const auto survey = std::dynamic_pointer_cast<XoEncuesta>(sheet->surveyScreen());
        ASSERT_TRUE(survey) << "the questionnaire shows no survey";
        actionsqt::SurveyWidget* switches = nullptr;
        ASSERT_TRUE(processUntil([&] {
            switches = dynamic_cast<actionsqt::SurveyWidget*>(view->surveyView());
            return switches && switches->switches().size() == survey->categorias().size();
        })) << "the sheet shows no switches of the survey's categories";
        for (auto& category : switches->switches())
            for (QPushButton* sw : category) {
                scrollIntoView(sw);
                if (!sw->isChecked())
                    ASSERT_TRUE(click(app, sw));
            }
        ASSERT_TRUE(tap(app, view, QStringLiteral("Ver por páginas"))) << "no \"Ver por páginas\"";
        testing::settle();
        const auto pages = std::dynamic_pointer_cast<XoTPreguntas>(sheet->surveyScreen());
        ASSERT_TRUE(pages) << "the sheet does not show its pages";
        auto* pagesView = viewShowing<actionsqt::QuestionPagesWidget>(app, pages);
        ASSERT_TRUE(pagesView);
        QPushButton* remarks = nullptr;
        int category = -1;
        for (size_t i = 0; i < pagesView->categoryButtons().size(); ++i)
            if (pagesView->categoryButtons()[i]->text() == QStringLiteral("Observaciones")) {
                remarks = pagesView->categoryButtons()[i];
                category = static_cast<int>(i);
            }
        ASSERT_TRUE(remarks && click(app, remarks)) << "no category button \"Observaciones\"";
        ASSERT_TRUE(processUntil([&] {
            pagesView = viewShowing<actionsqt::QuestionPagesWidget>(app, pages);
            return pagesView && pages->catSeleccionada() == category;
        })) << "the page of \"Observaciones\" did not come";
        testing::settle();
        // The question's box: its id is 9000 and its section's number.
        int section = -1;
        for (int s = 0; s < pages->numberOfSections(); ++s)
            if (const auto h = pages->header(s);
                h && h->title.find(u"Comentarios del responsable del local") != std::u16string::npos)
                section = s;
        ASSERT_GE(section, 0) << "no question \"Comentarios del responsable del local\"";
        ASSERT_TRUE(typeInto(pagesView, platform::u16(std::to_string(XoTPreguntas::kTextTagBase + section)), text))
            << "no answer box";
        if (text == readBack())
            return;
        ASSERT_TRUE(tap(app, view, QStringLiteral("Enviar Evaluación"))) << "no \"Enviar Evaluación\"";
        EXPECT_TRUE(processUntil([&] { return app.window().navigator().modals().empty(); }))
            << "the sheet stays (a mandatory question unanswered?)";
        testing::settle();
    }

    // "Mi Agenda", its "Nueva Actividad", the type "ZG01" from the wizard's list, the wizard's texts typed (the
    // one under test last), the meeting's day picked at 10:00, "Crear Actividad"; then the agenda closed.
    void createMeeting(KolvaetApp& app, const Meeting& meeting, const char16_t* field, const std::u16string& text) {
        auto& navigator = app.window().navigator();
        const auto agenda = openAgenda(app);
        ASSERT_TRUE(agenda) << "no agenda from \"Mi Agenda\"";
        ASSERT_TRUE(tap(app, viewShowing<activityqt::WeekCalendarWidget>(app, agenda),
                        QStringLiteral("Nueva Actividad")))
            << "no \"Nueva Actividad\"";
        std::shared_ptr<XoCreacionActividad> wizard;
        ASSERT_TRUE(processUntil(
            [&] {
                wizard = std::dynamic_pointer_cast<XoCreacionActividad>(navigator.popover());
                return wizard && wizard->typeTableShown() && !wizard->tiposActividad().empty();
            },
            30))
            << "\"Nueva Actividad\" opened no wizard";
        testing::settle();
        int type = -1;
        for (size_t i = 0; i < wizard->tiposActividad().size(); ++i)
            if (wizard->tiposActividad()[i].code == u"ZG01")
                type = static_cast<int>(i);
        ASSERT_GE(type, 0) << "the wizard offers no meeting";
        ASSERT_TRUE(tapRow(app, wizard, {0, type})) << "the meeting's row is not on screen";
        ASSERT_TRUE(processUntil([&] { return wizard->fieldTableShown(); }, 10)) << "the meeting shows no fields";
        testing::settle();
        const std::vector<std::pair<const char16_t*, std::u16string>> others = {
            {creation_field_ids::kDescription, u"Reunión de zona"},
            {creation_field_ids::kName, u"Asociación de Hosteleros"},
            {creation_field_ids::kAddress, u"Calle Mayor 1"},
            {creation_field_ids::kPostalCode, u"28013"},
        };
        for (const auto& [id, value] : others)
            if (std::u16string_view(id) != field)
                ASSERT_TRUE(typeInto(viewOf(app, wizard), id, value)) << "no field " << platform::u8(id);
        ASSERT_TRUE(typeInto(viewOf(app, wizard), field, text)) << "no field " << platform::u8(field);
        const TypingResult typed = lastTyped();
        const auto& labels = wizard->camposOtrosDatos();
        const int dateRow = static_cast<int>(
            std::find(labels.begin(), labels.end(), std::u16string(creation_fields::kDate)) - labels.begin());
        ASSERT_TRUE(tapRow(app, wizard, {2, dateRow})) << "no date row";
        auto* wizardView = viewShowing<activityqt::CreationWizardWidget>(app, wizard);
        ASSERT_TRUE(wizardView);
        auto* picker = shownDatePicker(wizardView);
        ASSERT_TRUE(picker) << "the date row shows no picker";
        ASSERT_TRUE(tapDay(picker->calendar(), meeting.day));
        ASSERT_TRUE(typeTime(picker->time(), QTime(10, 0)));
        const auto before = storedMeetings(meeting).size();
        ASSERT_TRUE(tapRow(app, wizard, {3, 0})) << "no \"Crear Actividad\"";
        ASSERT_TRUE(processUntil([&] { return storedMeetings(meeting).size() > before; }, 30))
            << "the meeting was not recorded" << (app.window().alerts().visibleCount() > 0 ? " (an alert shows)" : "");
        ASSERT_TRUE(processUntil([&] { return !navigator.popover(); }, 10)) << "the wizard stays";
        testing::settle();
        EXPECT_TRUE(closeAgenda(app)) << "the agenda stays";
        lastTyped() = typed;  // what the field showed when its typing ended
    }
    // The meeting's row of its detail that reads the label, from its block in the agenda: what it shows beside it.
    std::vector<std::string> shownMeeting(KolvaetApp& app, const Meeting& meeting, const char16_t* label) {
        const auto stored = storedMeetings(meeting);
        if (stored.size() != 1)
            return {std::to_string(stored.size()) + " meetings on the device"};
        const auto opened = openFromAgenda(app, stored.front()->ACTVT_ID());
        std::vector<std::string> out;
        // The header's rows once the activity is read.
        const auto read = [&] {
            out.clear();
            for (int r = 0; opened.first && r < opened.first->numberOfRows(0); ++r)
                if (const auto texts = opened.first->cell({0, r}).texts; texts.size() == 2 && texts[0] == label)
                    out.push_back(platform::u8(texts[1]));
            return !out.empty();
        };
        EXPECT_TRUE(processUntil(read, 30)) << "the meeting's detail shows no row " << platform::u8(label);
        // Left with "Salir", which brings the agenda back.
        EXPECT_TRUE(opened.second && tap(app, viewOf(app, opened.second), QString::fromStdU16String(root_texts::kExit)))
            << "no \"Salir\"";
        EXPECT_TRUE(closeAgenda(app)) << "the agenda stays";
        return out;
    }

    static std::vector<LimitedField> formFields() {
        namespace tl = text_limits;
        using MeetingValue = std::function<std::optional<std::u16string>(kolva::ZYR_KOLVAACTVT_ACTIVE&)>;
        const auto meeting = [](const char* name, int limit, Meeting when, const char16_t* field,
                                const char* attribute, const char16_t* label, MeetingValue value,
                                bool digits = false) {
            LimitedField f{name,
                           limit,
                           false,
                           false,
                           false,
                           [when, field](TypedTextsEndToEnd& t, KolvaetApp& app, const std::u16string& text) {
                               static_cast<TypedTextsInForms&>(t).createMeeting(app, when, field, text);
                           },
                           [when, attribute](demobackend::DemoBackend& backend) {
                               return servedMeeting(backend, when, attribute);
                           },
                           [when, value] {
                               std::vector<std::string> out;
                               for (const auto& a : storedMeetings(when))
                                   out.push_back(platform::u8(value(*a).value_or(u"")));
                               return out;
                           }};
            f.shown = [when, label](TypedTextsEndToEnd& t, KolvaetApp& app) {
                return static_cast<TypedTextsInForms&>(t).shownMeeting(app, when, label);
            };
            f.digits = digits;
            return f;
        };
        LimitedField answer{"the questionnaire's free-text answer",
                            tl::kAnswer,
                            true,
                            false,
                            false,
                            [](TypedTextsEndToEnd& t, KolvaetApp& app, const std::u16string& text) {
                                static_cast<TypedTextsInForms&>(t).answerQuestionnaire(app, text);
                            },
                            servedRemark,
                            {}};
        answer.held = heldRemark;
        // Days of the week after the test's day, Monday to Thursday.
        return {
            std::move(answer),
            meeting("the wizard's description", 40, {QDate(2027, 1, 4)}, creation_field_ids::kDescription,
                    "ACTVT_DESC", detail_texts::kDescription,
                    [](kolva::ZYR_KOLVAACTVT_ACTIVE& a) { return a.ACTVT_DESC(); }),
            meeting("the wizard's company name", 40, {QDate(2027, 1, 5)}, creation_field_ids::kName, "COMPANY_NAME",
                    detail_texts::kName, [](kolva::ZYR_KOLVAACTVT_ACTIVE& a) { return a.COMPANY_NAME(); }),
            meeting("the wizard's street", 60, {QDate(2027, 1, 6)}, creation_field_ids::kAddress, "STREET",
                    detail_texts::kAddress, [](kolva::ZYR_KOLVAACTVT_ACTIVE& a) { return a.STREET(); }),
            meeting(
                "the wizard's postal code", 10, {QDate(2027, 1, 7)}, creation_field_ids::kPostalCode, "POST_CODE",
                detail_texts::kPostalCode, [](kolva::ZYR_KOLVAACTVT_ACTIVE& a) { return a.POST_CODE(); }, true),
        };
    }
};

class TypedFormTextsAtTheLimit : public TypedTextsInForms {};
class TypedFormTextsWithEmoji : public TypedTextsInForms {};
class TypedFormTextsOneOver : public TypedTextsInForms {};

// Two synchronisations: the questionnaire's answers follow its task's close.
TEST_F(TypedFormTextsAtTheLimit, TheQuestionnaireAndTheWizardKeepTheirLimitInTwoByteCharactersWhole) {
    run(TypedLength::atTheLimit, formFields(), 2);
}

TEST_F(TypedFormTextsWithEmoji, TheQuestionnaireAndTheWizardKeepTheirLimitWithFourByteEmojiWhole) {
    run(TypedLength::withEmoji, formFields(), 2);
}

TEST_F(TypedFormTextsOneOver, TheQuestionnaireAndTheWizardStopAtTheirLimitAndSaySo) {
    run(TypedLength::oneOver, formFields(), 2);
}

// A suite of its own: each suite runs in one process, and the application starts once in a process.
class MergedPointOfSaleEndToEnd : public TypedTextsEndToEnd {};

TEST_F(MergedPointOfSaleEndToEnd, AMergedPointOfSaleLeavesTheDeviceAndDoesNotComeBack) {
    const std::u16string master = u"0000100003";
    const std::u16string merged = u"0000100004";
    auto backend = startBackend(kDay);
    ASSERT_EQ(importBackendSettings(*backend), "");
    KolvaetApp app(options());
    app.start();
    auto& navigator = app.window().navigator();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
    const auto rowOf = [](PVRootView& list, const std::u16string& key) -> std::optional<ui::IndexPath> {
        for (int s = 0; s < list.numberOfSections(); ++s)
            for (int r = 0; r < list.numberOfRows(s); ++r)
                if (const auto row = list.rowAt({s, r}); row && row->key == key)
                    return ui::IndexPath{s, r};
        return std::nullopt;
    };
    const auto listed = [&](PVRootView& list, const std::u16string& key) { return rowOf(list, key).has_value(); };
    auto list = openPointOfSaleList(app);
    ASSERT_TRUE(list);
    ASSERT_TRUE(listed(*list, merged));
    ASSERT_TRUE(kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(merged));

    // The master held down in the list, which puts the selection on the detail pane; the other one tapped.
    const auto masterRow = rowOf(*list, master);
    ASSERT_TRUE(masterRow && holdRow(app, list, *masterRow)) << "the list shows no master";
    std::shared_ptr<PVControllerMultiSelect> selection;
    ASSERT_TRUE(processUntil(
        [&] { return (selection = topOf<PVControllerMultiSelect>(app, ui::Pane::detail)) != nullptr; }, 10))
        << "a long press on the row opened no selection";
    testing::settle();
    const auto mergedRow = rowOf(*list, merged);
    ASSERT_TRUE(mergedRow && tapRow(app, list, *mergedRow)) << "the list shows no merged point of sale";
    ASSERT_EQ(selection->keys(), (std::vector<std::u16string>{master, merged}));
    ASSERT_TRUE(tap(app, viewShowing(app, selection), QStringLiteral("Deduplicar")));
    ASSERT_TRUE(processUntil([&] { return !kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(merged); }, 60))
        << "the merged point of sale's head is still on the device";
    // The alert that says the de-duplication started, closed with its "Aceptar".
    ASSERT_TRUE(processUntil([&] { return app.window().alerts().visibleCount() == 1; }, 30));
    ASSERT_TRUE(tap(app, &app.window(), QStringLiteral("Aceptar")));
    ASSERT_TRUE(processUntil([&] { return app.window().alerts().visibleCount() == 0; }, 10));
    if (navigator.popover())
        ASSERT_TRUE(tapOutsidePopover(app));
    testing::settle();
    EXPECT_TRUE(kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(master)) << "the master stays";
    EXPECT_TRUE(servedTexts(*backend, "PDV_HEAD", {{"PDV_KEY", "0000100004"}}, "PDV_KEY").empty())
        << "the back end still serves the merged point of sale";
    EXPECT_EQ(servedTexts(*backend, "PDV_HEAD", {{"PDV_KEY", "0000100003"}}, "PDV_KEY").size(), 1u);

    synchronize(app);
    EXPECT_FALSE(kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(merged)) << "the synchronisation brought it back";
    list = openPointOfSaleList(app);
    ASSERT_TRUE(list);
    EXPECT_FALSE(listed(*list, merged));
    EXPECT_TRUE(listed(*list, master));
}

}  // namespace
}  // namespace typed_texts_end_to_end
}  // namespace app
