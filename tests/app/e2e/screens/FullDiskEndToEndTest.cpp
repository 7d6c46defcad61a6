// A device whose disk fills while the application runs: the first start runs with room, then the package
// databases' page writes fail as on a full file system (ENOSPC, through the engine's file hook). The manual
// synchronisation that fails then says, by its status line, that the device has no room left (not "Se ha producido
// un error al sincronizar").
#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/activity/ActivityComments.h"
#include "app/activity/XoActivityDetail.h"
#include "app/activity/XoActivityForm.h"
#include "app/activity/XoActivityRoot.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/e2e/screens/ActivityTouchSteps.h"
#include "app/main/AppMain.h"
#include "app/pdv/DetailTexts.h"
#include "app/pdv/PVContact.h"
#include "app/pdv/PVController.h"
#include "app/pdv/PVGeneralInformation.h"
#include "app/pdv/PVHeaderController.h"
#include "app/pdv/PdvSectionScreens.h"
#include "app/pdv/XoCambioFrente.h"
#include "app/shell/NoRoom.h"
#include "app/shell/XoSincronizacion.h"
#include "app/shell/qt/SupportViews.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/storage/CVDbFile.h"
#include "engine/core/storage/CVDbFormat.h"
#include "packages/kolva/PdvHead.h"
#include "platform/files/FreeSpace.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/QtAlertPresenter.h"
#include "platform/ui/qt/QtTestApp.h"
#include "platform/ui/qt/textfit/TextFit.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace full_disk_end_to_end {
namespace {

using ui::qt::testing::processUntil;

constexpr testsupport::SyncDate kDay{2026, 7, 15};

// Whether the device's disk is full now.
std::atomic<bool> gDiskFull{false};

// A database file on a disk that is full: every write of a page and every growth fails with ENOSPC (the files keep
// free pages that a real file system would let small changes reuse: failing every write makes the want of room
// certain), while reads and the header go on.
class FillingDiskFile final : public CVForwardingDbFile {
  public:
    using CVForwardingDbFile::CVForwardingDbFile;
    bool WritePage(uint32_t physical, const uint8_t* buffer) override {
        const uint64_t offset = cvPhysicalOffset(physical, PageSize());
        return needsRoom(offset, PageSize()) ? full(offset, PageSize()) : inner()->WritePage(physical, buffer);
    }
    bool WritePages(uint32_t first, const uint8_t* const* buffers, uint32_t count) override {
        const uint64_t offset = cvPhysicalOffset(first, PageSize());
        const uint64_t length = static_cast<uint64_t>(count) * PageSize();
        return needsRoom(offset, length) ? full(offset, length) : inner()->WritePages(first, buffers, count);
    }
    bool Extend(uint32_t pages) override {
        const uint64_t to = static_cast<uint64_t>(pages) * PageSize();
        return to > inner()->Size() && gDiskFull ? full(inner()->Size(), to - inner()->Size()) : inner()->Extend(pages);
    }

  private:
    static bool needsRoom(uint64_t, uint64_t) { return gDiskFull; }
    static bool full(uint64_t offset, uint64_t length) {
        cvReportFileError(20, ENOSPC, offset, length);
        return false;
    }
};

class FullDiskEndToEnd : public testing::ActivityTouchTest {
  protected:
    void SetUp() override {
        useDemoHome("full-disk");
        gDiskFull = false;
        cvDbSetTestFileWrapper(
            [](std::unique_ptr<CVDbFile> file) { return std::make_unique<FillingDiskFile>(std::move(file)); });
    }
    void TearDown() override {
        testing::DemoAppTest::TearDown();
        cvDbSetTestFileWrapper(nullptr);
        gDiskFull = false;
    }
    static void fillTheDisk() { gDiskFull = true; }
    static void freeTheDisk() { gDiskFull = false; }

    // The application started on the demo day, at the split view.
    void startApp(std::unique_ptr<demobackend::DemoBackend>& backend, std::optional<KolvaetApp>& app) {
        backend = startBackend(kDay);
        ASSERT_EQ(importBackendSettings(*backend), "");
        AppOptions options;
        options.today = AppOptions::Day{kDay.year, kDay.month, kDay.day};
        app.emplace(options);
        app->start();
        ASSERT_TRUE(reachesSplitView(*app)) << "the first start did not reach the split view";
        testing::settle();
    }
    static constexpr char16_t kSol[] = u"0000100001";  // "Bar Sol"
    // "Bar Sol"'s detail, opened at its "Información General"; false when a step failed.
    static bool openGeneralInformationOfSol(KolvaetApp& app) {
        const auto detail = openPointOfSale(app, kSol);
        return detail && tapRowReading(app, detail->agrup(), detail_texts::kInformacionGeneral) &&
               shownOnDetail<PVGeneralInformation>(app) != nullptr;
    }
};

TEST_F(FullDiskEndToEnd, TheSynchronisationSaysTheDeviceHasNoRoom) {
    auto backend = startBackend(kDay);
    ASSERT_EQ(importBackendSettings(*backend), "");
    AppOptions options;
    options.today = AppOptions::Day{kDay.year, kDay.month, kDay.day};
    KolvaetApp app(options);
    app.start();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
    testing::settle();

    // The disk full: the manual synchronisation, by its taps, says on its status line that the device has no room.
    fillTheDisk();
    std::vector<QString> statuses;
    std::shared_ptr<XoSincronizacion> sync;
    bool noRoomShown = false;
    std::vector<std::string> cutNoRoom;  // the fit check's faults of the sentence, as the sheet showed it
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (const auto& modal : app.window().navigator().modals())
            if (auto* sheet = dynamic_cast<shellqt::ManualSyncWidget*>(app.window().navigator().viewFor(modal))) {
                sync = std::dynamic_pointer_cast<XoSincronizacion>(modal);
                if (!statuses.empty() && statuses.back() == sheet->statusLabel()->text())
                    continue;
                statuses.push_back(sheet->statusLabel()->text());
                if (statuses.back() != QString::fromStdU16String(kNoRoomToSync) || noRoomShown)
                    continue;
                noRoomShown = true;
                for (const auto& misfit : testsupport::textfit::misfits(sheet, QStringLiteral("XoSincronizacion")))
                    if (misfit.contains(QStringLiteral("No queda espacio")))
                        cutNoRoom.push_back(misfit.toStdString());
            }
    });
    watch.start(10);
    synchronize(app);
    ASSERT_TRUE(sync) << "no synchronisation sheet";
    // What the sheet said last (its last change may come after the run's end).
    const auto last = [&] { return sync->statusText(); };
    EXPECT_TRUE(processUntil(
        [&] {
            return last() == kNoRoomToSync || last() == manual_sync::kErrorSincronizar ||
                   last() == manual_sync::kCompletada;
        },
        10));
    EXPECT_EQ(platform::u8(last()), platform::u8(kNoRoomToSync))
        << "the sheet said: " << QStringList(statuses.begin(), statuses.end()).join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(std::find(statuses.begin(), statuses.end(),
                        QString::fromStdU16String(manual_sync::kErrorSincronizar)),
              statuses.end());
    // The sentence read whole on the sheet, neither end cut by its status line (the sheet stays after a failed run:
    // its line shows the last status once drawn).
    EXPECT_TRUE(processUntil([&] { return noRoomShown; }, 10)) << "the sheet's status line never showed the sentence";
    watch.stop();
    EXPECT_EQ(cutNoRoom, std::vector<std::string>{});
}

// A device with a few tens of MiB free: the first start registers and downloads (a few MiB) without being told that
// there is no room, and shows the download's rows.
class LowRoomFirstStartEndToEnd : public FullDiskEndToEnd {
  protected:
    // The free room the device reports, whatever the disk holds.
    class FixedRoom final : public platform::FreeSpaceSource {
      public:
        explicit FixedRoom(uint64_t bytes) : bytes_(bytes) {}
        std::error_code freeBytes(const std::filesystem::path&, std::uint64_t& out) override {
            out = bytes_;
            return {};
        }

      private:
        uint64_t bytes_;
    };
};

TEST_F(LowRoomFirstStartEndToEnd, AFirstStartWithTensOfMiBFreeDownloadsWithoutSayingThereIsNoRoom) {
    FixedRoom room(uint64_t{48} << 20);
    platform::ScopedFreeSpaceSource scoped(room);
    std::unique_ptr<demobackend::DemoBackend> backend;
    std::optional<KolvaetApp> app;
    std::vector<std::u16string> said;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (const auto alert = app ? app->window().alerts().visibleAlert() : std::nullopt;
            alert && (said.empty() || said.back() != alert->message))
            said.push_back(alert->message);
    });
    watch.start(10);
    startApp(backend, app);
    EXPECT_TRUE(openGeneralInformationOfSol(*app)) << "the downloaded point of sale does not open";
    watch.stop();
    for (const auto& message : said)
        ADD_FAILURE() << "the first start said: " << platform::u8(message);
}

// With the disk full, "Cafetería Central"'s front changed from its header ("Cambio de Frente", a front, "Confirmar"):
// the change cannot be stored, and the rep is told that the device has no room, not that the connection failed; the
// front stays. With room back, the same taps change it.
class FullDiskFrontEndToEnd : public FullDiskEndToEnd {
  protected:
    static constexpr char16_t kCentral[] = u"0000100011";  // "Cafetería Central", front "RC"
    // The header's "Cambio de Frente", the front `code` and "Confirmar"; false when a step found nothing to tap.
    static bool changeFront(KolvaetApp& app, const std::shared_ptr<PVController>& detail, std::u16string_view code) {
        if (!detail->headerController() || !viewShowing(app, detail->headerController()) ||
            !tapNamed(app, viewShowing(app, detail->headerController()), QStringLiteral("cambioFrente")))
            return false;
        std::shared_ptr<XoCambioFrente> sheet;
        if (!processUntil(
                [&] {
                    const auto modals = app.window().navigator().modals();
                    sheet = modals.empty() ? nullptr : std::dynamic_pointer_cast<XoCambioFrente>(modals.back());
                    return sheet && !sheet->frentesPosibles().empty() && viewShowing(app, sheet);
                },
                10))
            return false;
        testing::settle();
        const auto& fronts = sheet->frentesPosibles();
        const auto at = std::find_if(fronts.begin(), fronts.end(), [&](const PdvFront& f) { return f.code == code; });
        return at != fronts.end() && tapRow(app, sheet, {1, static_cast<int>(at - fronts.begin())}) &&
               tapNamed(app, viewShowing(app, sheet), QStringLiteral("confirmar"));
    }
    static std::optional<std::u16string> storedFront() {
        const auto head = kolva::ZYR_KOLVAPDV_HEAD::findByPrimaryKey(kCentral);
        return head ? head->FRENTE_COD() : std::nullopt;
    }
};

TEST_F(FullDiskFrontEndToEnd, AFrontChangedWithTheDiskFullSaysTheDeviceHasNoRoom) {
    std::unique_ptr<demobackend::DemoBackend> backend;
    std::optional<KolvaetApp> app;
    startApp(backend, app);
    const auto detail = openPointOfSale(*app, kCentral);
    ASSERT_TRUE(detail);
    testing::settle();
    ASSERT_EQ(storedFront(), std::optional<std::u16string>(u"RC"));

    fillTheDisk();
    ASSERT_TRUE(changeFront(*app, detail, u"RP"));
    EXPECT_EQ(platform::u8(acceptAlert(*app)), platform::u8(kNoRoomForChoice)) << "the front change's save";
    EXPECT_EQ(storedFront(), std::optional<std::u16string>(u"RC"));

    freeTheDisk();
    ASSERT_TRUE(changeFront(*app, detail, u"RP"));
    EXPECT_TRUE(processUntil([&] { return storedFront() == std::optional<std::u16string>(u"RP"); }, 10));
    EXPECT_FALSE(app->window().alerts().visibleAlert());
}

// The application object and its package databases are process-wide: each case is a suite of its own, which CTest
// runs in a process of its own.
class FullDiskSavesEndToEnd : public FullDiskEndToEnd {};

// With the disk full, the point of sale's other data, comment and new contact are typed and left: each save says
// that the device has no room, and the screens opened again show what was typed. The synchronisation fails for want
// of room and then, with room back, runs again from the front page's panel; the edits, saved once they are left
// again, reach the back end.
TEST_F(FullDiskSavesEndToEnd, TheSavesOfAPointOfSaleSayTheDeviceHasNoRoomAndKeepWhatWasTyped) {
    std::unique_ptr<demobackend::DemoBackend> backend;
    std::optional<KolvaetApp> app;
    startApp(backend, app);
    ASSERT_TRUE(openGeneralInformationOfSol(*app));

    fillTheDisk();
    {
        const auto other = openSection<PVOther>(*app, detail_texts::kOtrosDatos);
        ASSERT_TRUE(other);
        EXPECT_TRUE(typeInto(viewShowing(*app, other), PVOther::kHorarioField, u"De 9 a 23"));
    }
    {
        const auto comment = openSection<PVComment>(*app, detail_texts::kComentarioMenu);
        ASSERT_TRUE(comment);
        EXPECT_EQ(platform::u8(acceptAlert(*app)), platform::u8(kNoRoomToSave)) << "the other data's save";
        EXPECT_TRUE(typeInto(viewShowing(*app, comment), PVComment::kTextField, u"Cierra en agosto."));
    }
    {
        const auto contacts = openSection<PVContact>(*app, detail_texts::kPersonasContacto);
        ASSERT_TRUE(contacts);
        EXPECT_EQ(platform::u8(acceptAlert(*app)), platform::u8(kNoRoomToSave)) << "the comment's save";
    }
    // Opened again while the disk is still full, the screens show what was typed.
    {
        const auto other = openSection<PVOther>(*app, detail_texts::kOtrosDatos);
        ASSERT_TRUE(other);
        EXPECT_EQ(other->cell({0, 4}).field->text, u"De 9 a 23");
        const auto comment = openSection<PVComment>(*app, detail_texts::kComentarioMenu);
        EXPECT_EQ(platform::u8(acceptAlert(*app)), platform::u8(kNoRoomToSave)) << "the other data's save, again";
        ASSERT_TRUE(comment);
        EXPECT_EQ(comment->shownText(), u"Cierra en agosto.");
        ASSERT_TRUE(openSection<PVContact>(*app, detail_texts::kPersonasContacto));
        EXPECT_EQ(platform::u8(acceptAlert(*app)), platform::u8(kNoRoomToSave)) << "the comment's save, again";
    }

    // The synchronisation says the want of room; with room back the panel offers it again.
    backToMenu(*app);
    synchronize(*app);
    freeTheDisk();
    // With room back, the screens left once more save what they show.
    {
        ASSERT_TRUE(openGeneralInformationOfSol(*app));
        const auto other = openSection<PVOther>(*app, detail_texts::kOtrosDatos);
        ASSERT_TRUE(other);
        EXPECT_EQ(other->cell({0, 4}).field->text, u"De 9 a 23");
        const auto comment = openSection<PVComment>(*app, detail_texts::kComentarioMenu);
        ASSERT_TRUE(comment);
        EXPECT_EQ(comment->shownText(), u"Cierra en agosto.");
        ASSERT_TRUE(openSection<PVContact>(*app, detail_texts::kPersonasContacto));
        EXPECT_FALSE(app->window().alerts().visibleAlert());
    }
    backToMenu(*app);
    synchronize(*app);
    const std::string sol = platform::u8(kSol);
    EXPECT_EQ(servedTexts(*backend, "OTHER_DATA", {{"PDV_KEY", sol}}, "APERTURE_COMMENT"),
              std::vector<std::string>{"De 9 a 23"});
    const auto comments = servedTexts(*backend, "PDV_COMMENT", {{"BP_NUMBER", sol}}, "TEXT");
    EXPECT_TRUE(std::any_of(comments.begin(), comments.end(), [](const std::string& t) {
        return t.find("Cierra en agosto.") != std::string::npos;
    })) << "the back end holds no typed comment";
}

class FullDiskContactEndToEnd : public FullDiskEndToEnd {};

// With the disk full, a new contact typed into the point of sale's contact editor and kept with "Hecho": the save
// says that the device has no room, and the editor stays open with what was typed. With room back, "Hecho" saves it
// and closes; the synchronisation brings it to the back end once.
TEST_F(FullDiskContactEndToEnd, ANewContactTypedWithTheDiskFullIsKeptAndSavedOnceRoomIsBack) {
    std::unique_ptr<demobackend::DemoBackend> backend;
    std::optional<KolvaetApp> app;
    startApp(backend, app);
    ASSERT_TRUE(openGeneralInformationOfSol(*app));
    const auto contacts = openSection<PVContact>(*app, detail_texts::kPersonasContacto);
    ASSERT_TRUE(contacts);
    const int before = contacts->numberOfRows(PVContact::kContactSection);
    const std::string sol = platform::u8(kSol);
    const auto served = servedContactNames(*backend, "PDV_CONTACT_PERSON", sol);

    fillTheDisk();
    ASSERT_TRUE(tapNamed(*app, viewShowing(*app, contacts), QStringLiteral("newContact")));
    std::shared_ptr<PVContactDetail> editor;
    ASSERT_TRUE(
        processUntil([&] { return (editor = topSheet<PVContactDetail>(*app)) && viewShowing(*app, editor); }, 10))
        << "\"Añadir\" opened no contact editor";
    testing::settle();
    EXPECT_TRUE(typeInto(viewShowing(*app, editor), PVContactDetail::kNombre, u"Begoña"));
    EXPECT_TRUE(typeInto(viewShowing(*app, editor), PVContactDetail::kApellido, u"Ibáñez"));
    EXPECT_TRUE(typeInto(viewShowing(*app, editor), PVContactDetail::kEmail, u"begona@barsol.es"));
    ASSERT_TRUE(tapNamed(*app, viewShowing(*app, editor), QStringLiteral("hecho")));
    EXPECT_EQ(platform::u8(acceptAlert(*app)), platform::u8(kNoRoomToSave)) << "the contact's save";
    ASSERT_EQ(topSheet<PVContactDetail>(*app), editor) << "the editor closed with its contact unsaved";
    EXPECT_TRUE(viewShowing(*app, editor));
    EXPECT_EQ(editor->cell({0, 0}).field->text, u"Begoña");
    EXPECT_EQ(editor->cell({0, 1}).field->text, u"Ibáñez");
    EXPECT_EQ(editor->cell({0, 3}).field->text, u"begona@barsol.es");

    // Room back: "Hecho" saves it, once, and the list shows it.
    freeTheDisk();
    ASSERT_TRUE(tapNamed(*app, viewShowing(*app, editor), QStringLiteral("hecho")));
    ASSERT_TRUE(processUntil([&] { return !topSheet<PVContactDetail>(*app); }, 10)) << "\"Hecho\" left the editor open";
    testing::settle();
    EXPECT_FALSE(app->window().alerts().visibleAlert());
    EXPECT_EQ(contacts->numberOfRows(PVContact::kContactSection), before + 1);

    backToMenu(*app);
    synchronize(*app);
    auto expected = served;
    expected.push_back("Begoña Ibáñez");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(servedContactNames(*backend, "PDV_CONTACT_PERSON", sol), expected);
    EXPECT_EQ(servedTexts(*backend, "PDV_CONTACT_PERSON", {{"BP_NUMBER", sol}, {"NAME_FIRST", "Begoña"}}, "EMAIL"),
              std::vector<std::string>{"begona@barsol.es"});
}

// With the disk full, a contact of "Bar Sol" deleted by "Eliminar" and its row's own "Eliminar": the deletion cannot
// be stored, and the rep is told so; the row stays. With room back, its "Eliminar" deletes it, and the
// synchronisation takes it off the back end.
class FullDiskContactDeletionEndToEnd : public FullDiskEndToEnd {
  protected:
    // The visible "Eliminar" buttons of the contact rows, in row order.
    static std::vector<QPushButton*> rowDeleteButtons(KolvaetApp& app, const std::shared_ptr<PVContact>& contacts) {
        std::vector<QPushButton*> buttons;
        if (auto* view = viewShowing(app, contacts))
            for (auto* b : view->findChildren<QPushButton*>(QStringLiteral("deleteContact")))
                if (b->isVisible())
                    buttons.push_back(b);
        return buttons;
    }
};

TEST_F(FullDiskContactDeletionEndToEnd, AContactDeletedWithTheDiskFullIsToldAndStays) {
    std::unique_ptr<demobackend::DemoBackend> backend;
    std::optional<KolvaetApp> app;
    startApp(backend, app);
    ASSERT_TRUE(openGeneralInformationOfSol(*app));
    const auto contacts = openSection<PVContact>(*app, detail_texts::kPersonasContacto);
    ASSERT_TRUE(contacts);
    const int before = contacts->numberOfRows(PVContact::kContactSection);
    ASSERT_GT(before, 0);
    const std::string sol = platform::u8(kSol);
    const auto served = servedContactNames(*backend, "PDV_CONTACT_PERSON", sol);
    const auto first = contacts->contactos().front().values;
    const std::string firstName =
        platform::u8(first.nombre.value_or(u"")) + " " + platform::u8(first.apellido.value_or(u""));

    ASSERT_TRUE(tapNamed(*app, viewShowing(*app, contacts), QStringLiteral("deleteMode")));
    ASSERT_TRUE(
        processUntil([&] { return rowDeleteButtons(*app, contacts).size() == static_cast<std::size_t>(before); }, 10));
    fillTheDisk();
    QTest::mouseClick(rowDeleteButtons(*app, contacts).front(), Qt::LeftButton);
    EXPECT_EQ(platform::u8(acceptAlert(*app)), platform::u8(kNoRoomToDelete)) << "the deletion's save";
    EXPECT_EQ(contacts->numberOfRows(PVContact::kContactSection), before);

    freeTheDisk();
    ASSERT_TRUE(
        processUntil([&] { return rowDeleteButtons(*app, contacts).size() == static_cast<std::size_t>(before); }, 10));
    QTest::mouseClick(rowDeleteButtons(*app, contacts).front(), Qt::LeftButton);
    testing::settle();
    EXPECT_FALSE(app->window().alerts().visibleAlert());
    EXPECT_EQ(contacts->numberOfRows(PVContact::kContactSection), before - 1);

    backToMenu(*app);
    synchronize(*app);
    auto expected = served;
    expected.erase(std::remove(expected.begin(), expected.end(), firstName), expected.end());
    EXPECT_EQ(expected.size() + 1, served.size()) << firstName << " was not on the back end";
    EXPECT_EQ(servedContactNames(*backend, "PDV_CONTACT_PERSON", sol), expected);
}

// With the disk full and a synchronisation failed for want of room, visits open from the agenda and show all their
// rows: reads need no room. "Cervecería El Grifo"'s visit lists both of its objectives; its result comment, typed
// while the disk is full, is kept by the visit and reaches the back end, once, after room is back.
class FullDiskVisitEndToEnd : public FullDiskEndToEnd {
  protected:
    // The visit's detail and menu left with the menu's "Salir"; false when the menu stays.
    static bool leaveVisit(KolvaetApp& app, const std::shared_ptr<XoActivityRoot>& root) {
        if (!tap(app, viewShowing(app, root), QString::fromStdU16String(root_texts::kExit)))
            return false;
        return processUntil([&] { return !viewShowing(app, root); }, 10);
    }
};

TEST_F(FullDiskVisitEndToEnd, AVisitOpensAfterASynchronisationFailedForWantOfRoom) {
    std::unique_ptr<demobackend::DemoBackend> backend;
    std::optional<KolvaetApp> app;
    startApp(backend, app);
    constexpr char16_t kSolVisit[] = u"0004000001";
    fillTheDisk();
    // A synchronisation that fails for want of room first: the reads after it find their rows.
    synchronize(*app);
    {
        const auto [detail, root] = openFromAgenda(*app, kSolVisit);
        ASSERT_TRUE(detail) << "the visit did not open with the disk full";
        testing::settle();
        EXPECT_TRUE(viewShowing(*app, detail));
        ASSERT_TRUE(leaveVisit(*app, root));
    }

    constexpr char16_t kGrifoVisit[] = u"0004000201";
    const std::u16string typed = u"Pedido de dos barriles para la terraza";
    {
        const auto [detail, root] = openFromAgenda(*app, kGrifoVisit);
        ASSERT_TRUE(detail) << "El Grifo's visit did not open with the disk full";
        EXPECT_FALSE(app->window().alerts().visibleAlert()) << "the visit could be read whole";
        const auto objectives = shownRowTexts(*app, detail, 1);
        EXPECT_EQ(std::vector<std::u16string>(objectives.begin(), objectives.end() - (objectives.empty() ? 0 : 1)),
                  (std::vector<std::u16string>{u"Revisar surtido", u"Revisar material"}))
            << "the objectives shown";
        // A result chosen in "Seleccionar Resultados" cannot be stored either: the rep is told, and the visit shows
        // no result it did not store.
        const auto resultsBefore = detail->resultados().size();
        ASSERT_TRUE(chooseResults(
            *app, detail, [](const XoActivityForm&, std::size_t c, std::size_t r) { return c == 0 && r == 0; }));
        EXPECT_EQ(platform::u8(acceptAlert(*app)), platform::u8(form_texts::kNoRoomForChoice))
            << "the results form's save";
        EXPECT_EQ(detail->resultados().size(), resultsBefore);
        ASSERT_TRUE(typeInto(viewShowing(*app, detail), detail_field_ids::kResultComment, typed));
        ASSERT_TRUE(leaveVisit(*app, root));
        EXPECT_EQ(platform::u8(acceptAlert(*app)), platform::u8(kNoRoomToSave)) << "the result comment's save";
    }
    // Opened again while the disk is full, the visit shows what was typed.
    {
        const auto [detail, root] = openFromAgenda(*app, kGrifoVisit);
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->cell({2, static_cast<int>(detail->resultados().size())}).field->text, typed);
        ASSERT_TRUE(leaveVisit(*app, root));
        EXPECT_EQ(platform::u8(acceptAlert(*app)), platform::u8(kNoRoomToSave)) << "the result comment's save, again";
    }

    // Room back: left once more, the visit stores the comment, and the synchronisation brings it to the back end.
    freeTheDisk();
    {
        const auto [detail, root] = openFromAgenda(*app, kGrifoVisit);
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->cell({2, static_cast<int>(detail->resultados().size())}).field->text, typed);
        ASSERT_TRUE(leaveVisit(*app, root));
        testing::settle();
        EXPECT_FALSE(app->window().alerts().visibleAlert());
    }
    ASSERT_TRUE(closeAgenda(*app)) << "the agenda that came back stays";
    synchronize(*app);
    EXPECT_EQ(servedTexts(*backend, "A_ACTVT_COMMENTS", {{"ACTVT_ID", platform::u8(kGrifoVisit)}, {"TEXTID", "ZP02"}},
                          "TEXT"),
              std::vector<std::string>{platform::u8(typed)})
        << "the back end's row of the result comment";
}

}  // namespace
}  // namespace full_disk_end_to_end
}  // namespace app
