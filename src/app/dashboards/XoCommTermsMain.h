// The commercial-terms screen of a point of sale (XoCommTermsMain) and its two tabs: the live special agreements
// (XoCTMAAEE) and the commercial conditions in force or awaiting approval (XoCTMCoCo), each read once when it is
// made. The screen opens the discount thresholds (XoCTUmbrales) as a sheet and leads, through the container, to
// the special agreements, the lines screen and five other sections.
//
// Threads: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/dashboards/DashboardFrame.h"
#include "app/dashboards/XoCTStore.h"
#include "app/pdv/PdvCuadroDeMandoDelegate.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"

namespace app {

// A column of a tab: its title (in the screen's header row), x and width.
struct CTColumn {
    const char16_t* title;
    double x;
    double width;
};

class XoCTMAAEE {
  public:
    static const std::vector<CTColumn>& columns();
    explicit XoCTMAAEE(std::u16string pdvKey);  // initWithPdvKey: (reads at once)
    const std::vector<Agreement>& datos() const { return datos_; }
    int numberOfRows() const { return static_cast<int>(datos_.size()); }
    // The nine texts of a row, in column order.
    std::vector<std::u16string> row(int row) const;

  private:
    std::u16string pdvKey_;
    std::vector<Agreement> datos_;
};

class XoCTMCoCo {
  public:
    static const std::vector<CTColumn>& columns();
    explicit XoCTMCoCo(std::u16string pdvKey);  // initWithPdvKey: (reads at once)
    const std::vector<CTLine>& datos() const { return datos_; }
    int numberOfRows() const { return static_cast<int>(datos_.size()); }
    std::vector<std::u16string> row(int row) const;
    static std::u16string calculaEstado(const CTLine& line);

  private:
    std::u16string pdvKey_;
    std::vector<CTLine> datos_;
};

// One full-screen page: the navigation bar, then each tab under its title bar and its row of column titles, then
// the links bar. The tabs' rows are 24 points high, each column framed in a box 25 high, its text inset 5 points.
class XoCommTermsMain : public ui::Screen, public PdvDashboardScreen {
  public:
    static constexpr char16_t kClassName[] = u"XoCommTermsMain";
    static constexpr ui::Rect kAAEETitleBar{10, 119, 1005, 40};
    static constexpr ui::Rect kAAEEHeader{10, 160, 1005, 30};
    static constexpr ui::Rect kAAEETable{10, 190, 1005, 192};
    static constexpr ui::Rect kCoCoTitleBar{10, 420, 1005, 40};
    static constexpr ui::Rect kCoCoHeader{10, 461, 1005, 30};
    static constexpr ui::Rect kCoCoTable{10, 491, 1005, 192};
    static constexpr double kLinksY = 700;
    static constexpr double kTabRowHeight = 24;
    static constexpr double kTabBoxHeight = 25;
    static constexpr double kTabLabelInset = 5;
    static constexpr int kTitleFontSize = 24;

    explicit XoCommTermsMain(std::u16string pdvKey);
    std::u16string className() const override { return kClassName; }
    std::u16string key() const override { return pdvKey_; }
    std::u16string title() const override { return title_; }
    static void registerClass();
    void setCuadroDeMandoDelegate(PdvCuadroDeMandoDelegate* d) override { delegate_ = d; }

    void viewDidLoad() override;
    // The width of the view when it loads (0: the view has no frame).
    void setViewWidth(double width) { viewWidth_ = width; }

    const XoCTMAAEE* tableAAEE() const { return tableAAEE_.get(); }
    const XoCTMCoCo* tableCoCo() const { return tableCoCo_.get(); }
    // x0 of the links bar: the integer part of (W - 887) / 2, toward zero; -443 without a frame.
    int linksOrigin() const;
    std::vector<LinkButton> links() const;
    // The detail buttons' frame in their title bars.
    ui::Rect detailButtonFrame() const { return {viewWidth_ - 140, 3, 113, 35}; }
    // The two title bars and the two rows of column titles, in the view's points.
    ui::DisplayList frameDrawing() const;

    // Intents.
    void dismissView();  // "Atrás": the only way out that sends cancelarCuadroMando
    void showUmbrales();
    void navigateToAAEE();
    void navigateToCommTerms();
    void tapLink(int tag);

  private:
    void leaveThen(void (PdvCuadroDeMandoDelegate::*operation)());

    std::u16string pdvKey_;
    std::u16string title_;
    double viewWidth_ = 1024;
    PdvCuadroDeMandoDelegate* delegate_ = nullptr;
    std::unique_ptr<XoCTMAAEE> tableAAEE_;
    std::unique_ptr<XoCTMCoCo> tableCoCo_;
};

// XoCTUmbralComment: a threshold's comment in a popover, one row that wraps the whole text.
class XoCTUmbralComment : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"XoCTUmbralComment";
    static constexpr ui::Size kSize{250, 200};
    explicit XoCTUmbralComment(std::u16string comment) : comment_(std::move(comment)) {}
    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }
    int numberOfRows(int) const override { return 1; }
    ui::CellModel cell(ui::IndexPath path) const override;
    const std::u16string& comment() const { return comment_; }

  private:
    std::u16string comment_;
};

// XoCTUmbrales: the discount thresholds of one sales front, one segment per front, starting on the point of
// sale's own front; a row's comment opens in an XoCTUmbralComment popover.
class XoCTUmbrales : public ui::Screen {
  public:
    static constexpr char16_t kClassName[] = u"XoCTUmbrales";
    static constexpr ui::Size kSheetSize{900, 500};
    static constexpr ui::Rect kCommentAnchor{674, -78, 250, 200};

    explicit XoCTUmbrales(std::u16string pdvKey);  // initWithPdvKey:
    std::u16string className() const override { return kClassName; }
    std::u16string key() const override { return pdvKey_; }
    std::u16string title() const override { return u"Umbrales de Descuento"; }
    void viewDidLoad() override;

    const std::vector<CTFront>& fronts() const { return fronts_; }
    std::vector<std::u16string> segmentTitles() const;
    std::optional<int> selectedSegment() const { return selected_; }
    // The header cell above "%" and "€/L".
    const std::u16string& frenteLabel() const { return frenteLabel_; }
    const std::vector<CTThreshold>& arrayDatos() const { return arrayDatos_; }
    // The six texts of a row: manager, container, mark, format, "n,nn%", euros per litre.
    std::vector<std::u16string> row(int row) const;

    void segmentedControlIndexChanged(int index);
    // The comment of a row, for its popover (XoCTUmbralComment).
    std::optional<std::u16string> commentOfRow(int row) const;
    // Touching a row opens its comment popover.
    void tapRow(ui::IndexPath path) override;
    void closeModal();

  private:
    void getUmbralesByFrente(const std::u16string& code);

    std::u16string pdvKey_;
    std::optional<CTPdvHead> pdvHead_;
    std::vector<CTFront> fronts_;
    std::optional<int> selected_;
    std::u16string frenteLabel_;
    std::vector<CTThreshold> arrayDatos_;
};

}  // namespace app
