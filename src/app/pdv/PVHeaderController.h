// PVHeaderController: the header of the point-of-sale detail container. It names the point of sale and shows its
// code, town, Horeca channel, preferred distributor and sales front (street and postal code instead of channel
// and distributor while the full data is not on the device), and below them the sales-front change: the
// "Cambio de Frente" button that opens XoCambioFrente, the "WorkFlow" button, or the state of a request already
// sent. A confirmed change is recorded on the head row and submitted at once; the outcome comes back later as
// the notifications "PDVChangeFrenteSuccess" and "PDVCHangeFrenteFailure", which the header follows until one
// arrives or it disappears.
//
// Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pdv/PdvDetailStore.h"
#include "app/pdv/PdvRows.h"
#include "app/pdv/XoCambioFrente.h"
#include "app/pdv/XoLocalViewController.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"

namespace app {

// What the header asks of its owner, the detail container.
class PVHeaderControllerDelegate {
  public:
    virtual ~PVHeaderControllerDelegate() = default;
    virtual bool puedeModificarFrente(const std::optional<std::u16string>& frente) = 0;
    virtual bool flagWFActivo() = 0;
    virtual void showLoadingViewWithText(const std::u16string& text) = 0;
    virtual void hideLoadingView() = 0;
    virtual void mostrarWorkFlow() = 0;
};

// A button the header places in a row (frame in the row's coordinates).
struct PdvHeaderButton {
    enum class Action { cambioFrente, workFlow, localizador };
    Action action = Action::cambioFrente;
    std::u16string title;
    ui::Rect frame;
    bool enabled = true;
};

class PVHeaderController : public ui::Screen,
                           public ui::TableSource,
                           public XoCambioFrenteDelegado,
                           public XoLocalViewControllerDelegate {
  public:
    static constexpr char16_t kClassName[] = u"PVHeaderController";
    static constexpr double kHeaderHeight = 50;
    static constexpr ui::Rect kLocatorFrame{550, 8, 150, 35};
    static constexpr double kButtonWidth = 200;
    static constexpr double kButtonHeight = 35;
    static constexpr double kButtonTop = 5;
    static constexpr double kRowHeight = 44;
    static constexpr char16_t kSuccess[] = u"PDVChangeFrenteSuccess";
    static constexpr char16_t kFailure[] = u"PDVCHangeFrenteFailure";

    // Row kinds, in the order the rows show them.
    enum class Row {
        codigo,
        municipio,
        canalHoreca,
        distribuidor,
        calle,
        codigoPostal,
        frente,
        cambio,
        workflow,
        vacia
    };

    PVHeaderController(std::shared_ptr<PdvDetailStore> store, std::u16string pdvKey, bool extended);
    ~PVHeaderController() override;

    std::u16string className() const override { return kClassName; }
    std::u16string key() const override { return pdvKey_; }
    const ui::TableSource* tableSource() const override { return this; }

    void setDelegate(PVHeaderControllerDelegate* d) { delegate_ = d; }
    void setIsRoot(bool root) { isRoot_ = root; }
    bool isRoot() const { return isRoot_; }
    // The header view's width, by which the change buttons are placed.
    void setWidth(double w) { width_ = w; }
    double width() const { return width_; }
    // A new key (and flag) for the same header: the rows are read again.
    void setPdv(std::u16string key, bool extended);

    bool existePDV() const { return existePDV_; }
    const std::optional<PdvHeadFacts>& pdvHead() const { return head_; }
    // The header's title: the point of sale's name, or its key when it has none.
    std::u16string name() const { return head_ ? pdvTitle(head_->name, head_->key) : std::u16string(); }
    std::vector<Row> rows() const;
    // The buttons of a row (the change row, the workflow row) and of the section header (the locator).
    std::vector<PdvHeaderButton> buttons(int row) const { return buttons(row, width_); }
    // The same for a header `width` wide (a layout of a width the header does not have yet).
    std::vector<PdvHeaderButton> buttons(int row, double width) const;
    std::vector<PdvHeaderButton> headerButtons() const;
    // The front's text and, when the classification has one, the bottle description shown after "/" in red.
    std::u16string frontText() const;
    std::u16string bottleText() const;
    bool puedeModificarFrente() const;

    // TableSource.
    ui::TableStyle tableStyle() const override { return ui::TableStyle::grouped; }
    int numberOfSections() const override { return 1; }
    int numberOfRows(int) const override { return static_cast<int>(rows().size()); }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<ui::HeaderModel> header(int section) const override;
    std::optional<ui::Color> backgroundColor() const override { return ui::Color::clear(); }

    void viewWillDisappear() override;

    // Intents.
    void tapButton(PdvHeaderButton::Action action);
    void mostrarCambioFrente();
    // The locator's popover; the same locator on every opening.
    void mostrarLocalizador();
    void dismissView() override;
    const std::shared_ptr<XoLocalViewController>& locator() const { return locator_; }
    void mostrarWorkFlow();

    // XoCambioFrenteDelegado.
    std::optional<std::u16string> obtenerFrenteActual() override;
    void cambiarFrente(const std::optional<std::u16string>& codigo, bool conWF,
                       const std::optional<std::u16string>& comentario) override;

    // Whether the header follows the outcome of a change.
    bool observing() const { return observing_; }

  private:
    void read();
    void refresh();
    void stopObserving();
    void alert(std::u16string title, std::u16string message);
    std::u16string channelText() const;

    std::shared_ptr<PdvDetailStore> store_;
    std::shared_ptr<XoLocalViewController> locator_;
    std::u16string pdvKey_;
    bool extended_ = false;
    bool existePDV_ = false;
    bool isRoot_ = false;
    double width_ = 703;
    std::optional<PdvHeadFacts> head_;
    std::u16string distributor_;
    std::u16string bottle_;
    std::vector<PdvFront> fronts_;
    std::vector<PdvChannel> channels_;
    PVHeaderControllerDelegate* delegate_ = nullptr;  // not owned: the container
    platform::ScopedObserver successObserver_;
    platform::ScopedObserver failureObserver_;
    bool observing_ = false;
};

}  // namespace app
