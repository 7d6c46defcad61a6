// PVActivities: the "Actividades" tab of a point of sale ("P") or a distributor ("D"): the next planned visit and
// the buttons "Agendar Visita", "Historial" and "Última evaluación". It also hears the activity detail's closing
// ("notificationactivitydetailcloset"): a "Z03"/"Z04" barrel code with an identifier asks whether to open the
// barrel order page, and "mustSendMail" 1 opens the e-mail that asks the commercial manager to deregister the
// point of sale.
//
// Threads: main thread only; the closing notification may be posted elsewhere and is handled on the main queue.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pdv/PdvActivityData.h"
#include "app/shell/XoColorSelector.h"
#include "app/shell/SectionNavigation.h"
#include "platform/core/Object.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"

namespace app {

namespace activities_texts {
inline constexpr char16_t kTitle[] = u"Actividades";
inline constexpr char16_t kBackTitle[] = u"Atrás";
inline constexpr char16_t kNextVisitHeader[] = u"Próxima visita planificada";
inline constexpr char16_t kNextVisitFormat[] = u"%@ el día %@";
inline constexpr char16_t kNoDescription[] = u"No dispone de descripción";
inline constexpr char16_t kSchedule[] = u"Agendar Visita";
inline constexpr char16_t kHistory[] = u"Historial";
inline constexpr char16_t kLastEvaluation[] = u"Última evaluación";
inline constexpr char16_t kConfirmTitle[] = u"Confirme";
inline constexpr char16_t kBarrelClose[] = u"¿Desea crear una orden de cierre de instalación de barril?";
inline constexpr char16_t kBarrelLoss[] = u"¿Desea crear una orden de pérdida de instalación de barril?";
inline constexpr char16_t kNo[] = u"No";
inline constexpr char16_t kYes[] = u"Si";
inline constexpr char16_t kNoAddress[] =
    u"No es posible obtener la dirección de correo del GC asociado a este PdV, por lo que no se podrá enviar el "
    u"correo.";
inline constexpr char16_t kNoPdv[] = u"No es posible enviar el correo al GC para que dé de baja el PdV";
inline constexpr char16_t kMailSubject[] = u"KolvaEt - Debe dar de baja un PdV";
inline constexpr char16_t kMailBody[] =
    u"Buenas,\nLe informo de que debe dar de baja el PdV %@ por pérdida/traspaso/desaparición del mismo.\nGracias, "
    u"un saludo";
inline constexpr char16_t kMailBodyWithName[] =
    u"Buenas,\nLe informo de que debe dar de baja el PdV %@ (%@) por pérdida/traspaso/desaparición del mismo.\n"
    u"Gracias, un saludo";
}  // namespace activities_texts

// The closing notification and its user-information keys.
inline constexpr char16_t kActivityDetailClosed[] = u"notificationactivitydetailcloset";
inline constexpr char16_t kDBICode[] = u"DBIcode";
inline constexpr char16_t kDBIActivityId[] = u"DBIactivityID";
inline constexpr char16_t kMustSendMail[] = u"mustSendMail";
inline constexpr char16_t kMailToSendAddress[] = u"mailToSendAddress";
inline constexpr char16_t kMailToSendPdV[] = u"mailToSendPdV";

// Web request types of the tab.
inline constexpr int kWebBarrelOrder = 1;
inline constexpr int kWebLastEvaluation = 5;

class PVActivities : public ui::Screen, public ui::TableSource, public SectionBackNavigation {
  public:
    static constexpr char16_t kClassName[] = u"PVActivities";
    static constexpr double kRowHeight = 50;
    static constexpr double kButtonsHeaderHeight = 72;
    static constexpr double kVisitHeaderHeight = 50;
    static constexpr double kButtonY = 30;
    static constexpr double kButtonHeight = 40;

    struct HeaderButton {
        std::u16string title;
        ui::Rect frame;
    };

    // What the tab opens in neighbouring screens that are not part of it: the activity detail of the next visit
    // and the visit-creation popover (anchored at the button's frame). Tests and the application set them.
    struct Openers {
        std::function<void(PVActivities&, const PdvPlannedVisit&)> activityDetail;
        std::function<void(PVActivities&, ui::Rect anchor)> createActivity;
    };
    static void setOpeners(Openers openers);

    explicit PVActivities(std::optional<std::u16string> pdvKey);
    ~PVActivities() override;
    std::u16string className() const override { return kClassName; }
    std::u16string key() const override { return pdvKey_; }
    std::u16string title() const override { return title_; }
    const ui::TableSource* tableSource() const override { return this; }

    void setBpRol(std::u16string rol) { bpRol_ = std::move(rol); }
    const std::u16string& bpRol() const { return bpRol_; }
    void setPushed(bool p) { pushed_ = p; }
    bool navPushed() const { return navPushed_; }
    void setNavPushed(bool p) { navPushed_ = p; }
    void setViewWidth(double w) { viewWidth_ = w; }

    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewWillDisappear() override;
    void tapRow(ui::IndexPath path) override;

    void obtenerActividades();
    const std::optional<PdvPlannedVisit>& siguiente() const { return siguiente_; }
    // The next-visit row's text.
    static std::u16string nextVisitText(const PdvPlannedVisit& visit);
    std::vector<HeaderButton> headerButtons() const;

    void mostrarCreacionActividad();
    // The creation screen stored a new activity: close its popover, read the next visit again.
    void refrescoDatosActividad();
    void mostrarHistorialWeb();
    void verUltimaEvaluacion();
    std::string obtenerURLPeticion() const;

    void receiveNotificationFromActivityDetail(const platform::Notification& n);
    void preguntarSiQuiereCrearUnaOrdenDeDesinstalacionDeBarril(const std::u16string& code,
                                                                const std::u16string& activityId);
    void abrirOrdenDesmontajeDBI(const std::optional<std::u16string>& code,
                                 const std::optional<std::u16string>& activityId);
    void doSendEmail(const std::optional<std::u16string>& address, const std::optional<std::u16string>& pdv);

    void navegacionDelMaestro();
    void navigateBack() override;

    // Landscape: no back button, a clear parent, no "Menú"; portrait: the back button, "Fondo_port.png" and
    // "Menú", which shows the section menu that `menuProvider` makes (nothing without one).
    void setOrientation(ui::Orientation o) { orientation_ = o; }
    void setViewConfiguration();
    void showPopOver();
    void setMenuProvider(std::function<ui::ScreenPtr()> provider) { menuProvider_ = std::move(provider); }
    bool backButtonHidden() const { return backHidden_; }
    const std::optional<std::u16string>& rightButtonTitle() const { return rightButton_; }
    const std::optional<PatternColor>& parentBackground() const { return parentBackground_; }

    int numberOfSections() const override { return 2; }
    int numberOfRows(int section) const override { return section == 1 && siguiente_ ? 1 : 0; }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return kRowHeight; }
    std::optional<ui::HeaderModel> header(int section) const override;
    std::optional<ui::HeaderModel> footer(int section) const override;
    std::optional<ui::Color> backgroundColor() const override { return ui::Color::clear(); }

  private:
    void presentWeb(int type, std::u16string pdv, std::u16string reason);
    void barrelAnswer(int button, const std::u16string& carried);

    std::u16string pdvKey_;
    std::u16string bpRol_;
    std::u16string title_{activities_texts::kTitle};
    std::optional<PdvPlannedVisit> siguiente_;
    bool pushed_ = false;
    bool navPushed_ = false;
    double viewWidth_ = 703;
    ui::Orientation orientation_ = ui::Orientation::landscapeLeft;
    bool backHidden_ = true;
    std::optional<std::u16string> rightButton_;
    std::optional<PatternColor> parentBackground_;
    std::function<ui::ScreenPtr()> menuProvider_;
    ui::ScreenPtr menu_;
    platform::ObserverToken closing_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Factory of the section screen for the detail container (a point of sale: role "P").
ui::ScreenPtr makePVActivities(const std::u16string& key);

}  // namespace app
