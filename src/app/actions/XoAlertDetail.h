// XoAlertDetail: the modal sheet (920 x 700, cross-dissolve) in which a representative reads one alert, records
// its results or its action plan, edits its comment and commitment date, closes it ("Finalizar") or saves an
// expiry alert ("Grabar"), opens its partner or schedules a visit. The header table, the result table and the
// result picker are its parts (AlertDetailParts.h). Changes are named operations of the alert entities; they are
// sent in the background once the sheet has gone, and only while the messaging connection is up.
//
// Threads: main thread, except the background send, which works on copies and the installed AlertData.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/actions/AlertData.h"
#include "app/actions/AlertDetailParts.h"
#include "app/actions/AlertServices.h"
#include "app/activity/XoCreacionActividad.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Screen.h"

namespace app {

// What the detail tells the screen that opened it.
class XoAlertDetailProtocol {
  public:
    virtual ~XoAlertDetailProtocol() = default;
    virtual void dNavigateToBP(const std::optional<std::u16string>& number,
                               const std::optional<std::u16string>& role) = 0;
    virtual void updateForFinalize() = 0;
};

class XoAlertDetail : public ui::Screen,
                      public XoHDetailProtocol,
                      public XoAResultContainerDelegate,
                      public XoCreacionActividadDelegado {
  public:
    static constexpr char16_t kClassName[] = u"XoAlertDetail";
    static constexpr ui::Size kSheetSize{920, 700};
    static constexpr ui::Rect kFrame{50, 50, 920, 700};
    static constexpr ui::Rect kBarFrame{5, 5, 910, 45};
    static constexpr ui::Rect kFinishFrame{20, 650, 880, 40};
    static constexpr ui::Rect kLeftSmallFrame{500, 65, 150, 30};
    static constexpr ui::Rect kRightSmallFrame{750, 65, 150, 30};

    // A button of the result area as the sheet shows it.
    struct Button {
        std::u16string title;
        ui::Rect frame;
        bool visible = false;
    };

    // `type` "activa" for an open alert, "cerrada" otherwise (the alert is then not read).
    XoAlertDetail(std::u16string aid, std::u16string type, std::shared_ptr<AlertData> data = AlertData::current());
    ~XoAlertDetail() override;

    std::u16string className() const override { return kClassName; }
    std::u16string key() const override { return aid_; }
    std::u16string title() const override { return title_; }

    void setDelegate(std::weak_ptr<XoAlertDetailProtocol> d) { delegate_ = std::move(d); }
    void setHideButton(bool hide) { hideButton_ = hide; }
    static ui::Presentation presentation();
    // The detail of an active alert, read whole; nullptr when it cannot be read (the rep is told, nothing opens).
    static std::shared_ptr<XoAlertDetail> readActive(const std::u16string& aid, const std::shared_ptr<AlertData>& data);

    void viewDidLoad() override;
    void viewDidAppear() override;
    void viewWillDisappear() override;
    void viewDidDisappear() override;
    void answerAlert(int buttonIndex) override;

    // What it shows.
    const std::optional<AlertRow>& alert() const { return alert_; }
    bool permiso() const { return permiso_; }
    // The toolbar's items, in order, and its width.
    const std::vector<std::u16string>& toolbarItems() const { return toolbar_; }
    double toolbarWidth() const { return hideButton_ ? 100 : 200; }
    // The finish button ("Finalizar" or "Grabar"), absent without permission or for a closed alert.
    const std::optional<Button>& finishButton() const { return finish_; }
    const Button& createLine() const { return createLine_; }
    const Button& deleteLine() const { return deleteLine_; }
    const Button& cancelLine() const { return cancelLine_; }
    bool pickerShown() const { return pickerShown_; }
    const std::shared_ptr<XoHDetail>& headerContainer() const { return header_; }
    const std::shared_ptr<XoHResultContainer>& resultContainer() const { return resultTable_; }
    const std::shared_ptr<XoAResultContainer>& picker() const { return picker_; }
    const std::vector<AlertResultChoice>& chosen() const { return results_; }
    // The send started after the sheet went (for the tests' wait); counts each start.
    int sendsStarted() const { return sends_; }

    // XoHDetailProtocol.
    bool puedeEditar() const override { return permiso_; }
    bool esAlertaVencimiento() const override { return expiry_; }
    void createComment(const std::u16string& text) override;
    void updateFechaCompromiso() override;
    // XoAResultContainerDelegate.
    void insertResult(const AlertResultChoice& choice) override;
    void deleteResult(const AlertResultChoice& choice) override;
    std::u16string obtenerTipoAlerta() const override;
    // XoCreacionActividadDelegado.
    void refrescoDatosActividad() override;

    // Intents.
    void backAction();
    void navigateToPdv();
    void agendarVisita();
    void showViewForResult();
    void deleteItem();
    void deleteSelected();
    void cancelDelete();
    void finalizeAlert();
    // The finish button: "Finalizar" closes, "Grabar" (expiry alerts) leaves.
    void tapFinish();

  private:
    // The application closing with the sheet open: the header's edits are stored, as leaving the header stores
    // them, and the alert is sent while the connection is still up, as the sheet's going would send it.
    void storeAtExit();
    void createBarButtons();
    void createButtons();
    void closePicker();
    void reloadResults();
    void showAlert(std::u16string title, std::u16string message, std::vector<std::u16string> buttons = {});
    void dismissSelf();

    std::u16string aid_;
    std::u16string type_;
    std::shared_ptr<AlertData> data_;
    std::optional<AlertRow> alert_;
    std::optional<AlertPartner> partner_;
    std::vector<AlertResultChoice> results_;
    bool permiso_ = false;
    bool expiry_ = false;
    bool hideButton_ = false;
    bool navPdv_ = false;
    bool pickerShown_ = false;
    bool closed_ = false;       // "Finalizar" recorded the close
    bool sendStarted_ = false;  // the background send of this closing has started
    bool deleteQuestion_ = false;
    bool commentStoredAtExit_ = false;  // the header's edits stored as the application closed
    int sends_ = 0;
    std::u16string title_;
    std::vector<std::u16string> toolbar_;
    std::optional<Button> finish_;
    Button createLine_, deleteLine_, cancelLine_;
    std::shared_ptr<XoHDetail> header_;
    std::shared_ptr<XoHResultContainer> resultTable_;
    std::shared_ptr<XoAResultContainer> picker_;
    std::weak_ptr<XoAlertDetailProtocol> delegate_;
    platform::ScopedObserver exitApp_;
};

}  // namespace app
