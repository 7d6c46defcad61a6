// The special agreements of a point of sale ("Acuerdos Especiales"): the live ("Vivos") or historic
// ("Históricos") agreements as a horizontally paged row of page pairs, one pair per agreement: a header page with
// three section tables (general information, amounts, profitability) and the condition details, and a data page
// with guarantees, monthly profitability and associated points of sale. One overall light in the navigation bar
// sums up the live agreements. The title bar also opens the agreements' card dashboard (PDVAAEEViewController).
//
// Threads: main thread; the agreements are read on a reading thread each time the screen appears.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dashboards/DashboardScreen.h"
#include "app/dashboards/XoCTStore.h"
#include "app/pdv/PdvCuadroDeMandoDelegate.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Screen.h"

namespace app {

// A row of a section table or a card table: title, value and, for some rows, the light drawn before the title.
struct AAEERow {
    std::u16string title;
    std::u16string value;
    std::optional<std::u16string> light;  // the light's image name
};

// The number texts of the agreement screens.
namespace aaee_text {
std::u16string oneDecimal(const CTDecimal& value);
// One decimal, a second one when it is not 0 ("12,5", "12,35").
std::u16string oneOrTwoDecimals(const CTDecimal& value);
std::u16string twoDecimals(const CTDecimal& value);
// A decimal as its plain number text ("6", "1.5").
std::u16string plainNumber(const CTDecimal& value);
// The single-precision difference a - b, one decimal; "" when both are absent.
std::u16string difference(const CTDecimal& a, const CTDecimal& b);
}  // namespace aaee_text

// PDVAAEEDetails: the condition lines of one agreement, handed over by the caller; reads nothing.
class PDVAAEEDetails : public ui::Screen {
  public:
    static constexpr char16_t kClassName[] = u"PDVAAEEDetails";
    static constexpr double kRowHeight = 44;
    static constexpr double kHeaderHeight = 44;
    static constexpr std::array<double, 5> kColumnShares{0.3, 0.3, 0.2, 0.1, 0.1};

    PDVAAEEDetails(std::optional<Agreement> cabecera, std::vector<AgreementCondition> lines);
    std::u16string className() const override { return kClassName; }
    std::u16string title() const override { return title_; }
    void viewDidLoad() override;

    const std::optional<std::u16string>& titleTop() const { return titleTop_; }
    const std::u16string& lbAcuerdo() const { return lbAcuerdo_; }
    const std::u16string& lbFechasValidez() const { return lbFechasValidez_; }
    int numberOfRows() const { return static_cast<int>(lines_.size()); }
    static std::vector<std::u16string> headerTexts();
    std::vector<std::u16string> row(int row) const;
    // The five columns of a row (or of the header) of that width: x and width, no gaps.
    static std::vector<std::pair<double, double>> columnFrames(double width);
    static double fontSize(bool header) { return header ? 17 : 12; }
    void closeModal();

  private:
    std::optional<Agreement> cabecera_;
    std::vector<AgreementCondition> lines_;
    std::u16string title_;
    std::optional<std::u16string> titleTop_;
    std::u16string lbAcuerdo_;
    std::u16string lbFechasValidez_;
};

// Presents the condition details of an agreement as a form sheet over `from`.
void presentAgreementDetails(ui::Screen& from, const Agreement& a);

// The header page of one agreement: the section shown and its rows.
class PDVAAEEHeaderController {
  public:
    enum class Section { generalInformation, importes, rentabilidad };
    PDVAAEEHeaderController(Agreement a, platform::Date today);

    const Agreement& currentAAEE() const { return aaee_; }
    Section currentSection() const { return section_; }
    // goInformacionGeneral:, goImportes:, goRentabilidad:. The flip's direction of the last switch: +1 from the
    // right (a later section), -1 from the left, 0 none.
    void go(Section section);
    int lastFlip() const { return lastFlip_; }
    std::vector<AAEERow> rows() const { return rowsOf(section_); }
    std::vector<AAEERow> rowsOf(Section section) const;
    static std::u16string sectionTitle(Section section);
    // How many of the three section tables have been made (each once, then kept).
    int tablesMade() const;

  private:
    Agreement aaee_;
    platform::Date today_;
    Section section_ = Section::generalInformation;
    int lastFlip_ = 0;
    std::array<bool, 3> made_{true, false, false};
};

// The data page of one agreement: three tabs over one table.
class PDVAAEEDataController {
  public:
    static constexpr std::array<const char16_t*, 3> kTabs{u"Garantías", u"Rentabilidad", u"PdVs Asoc."};
    explicit PDVAAEEDataController(Agreement a);  // initWithAAEE:

    int selectedTab() const { return tab_; }
    void segmentedControlIndexChanged(int index);
    int numberOfRows();
    double rowHeight() const;
    // The title/value lines of a row's cell.
    std::vector<AAEERow> cell(int row);
    int reads() const { return reads_; }

  private:
    const std::vector<AgreementGuarantee>& garantias();
    const std::vector<AgreementProfit>& rentabilidad();

    Agreement aaee_;
    int tab_ = 0;
    std::optional<std::vector<AgreementGuarantee>> garantias_;
    std::optional<std::vector<AgreementProfit>> rentabilidad_;
    int reads_ = 0;  // database reads made by the page
};

class PDVAAEEController : public DashboardScreen, public PdvDashboardScreen {
  public:
    static constexpr char16_t kClassName[] = u"PDVAAEEController";
    static constexpr double kPagePitch = 927;
    static constexpr double kPageWidth = 430;
    static constexpr double kPageHeight = 600;

    explicit PDVAAEEController(std::u16string pdvKey);  // initWithNibName:bundle:parametro:
    std::u16string className() const override { return kClassName; }
    std::u16string key() const override { return pdvKey_; }
    static void registerClass();
    void setCuadroDeMandoDelegate(PdvCuadroDeMandoDelegate* d) override { delegate_ = d; }

    void viewDidAppear() override;
    void viewWillDisappear() override;

    // What the screen shows.
    const std::vector<Agreement>& acciones() const { return acciones_; }
    std::optional<int> overallLight() const { return light_; }
    struct Page {
        ui::Rect headerFrame;
        ui::Rect dataFrame;
        std::shared_ptr<PDVAAEEHeaderController> header;
        std::shared_ptr<PDVAAEEDataController> data;
    };
    std::vector<Page>& pages() { return pages_; }
    ui::Size contentSize() const;
    std::vector<LinkButton> links() const override;
    std::vector<std::u16string> segmentTitles() const override { return {u"Vivos", u"Históricos"}; }

    // DashboardScreen (one frame of pages, no table).
    ui::DisplayList frameDrawing() const override { return {}; }
    ui::Rect tableFrame() const override { return {}; }
    double rowHeight() const override { return 0; }
    int numberOfRows() const override { return 0; }
    ui::DisplayList rowDrawing(int) const override { return {}; }

    // Intents.
    void changeView(int segment) override;  // segmentedControlIndexChanged:
    void tapLink(int tag) override;
    void closeModal() override;
    void metodoDelegadoAAEE();  // (re)loads the agreements
    // The details of the agreement of page i.
    void goDetalle(int page);
    // Opens the card dashboard of the same point of sale.
    void openCardDashboard();

  private:
    struct Reading {
        std::vector<Agreement> acciones;
        std::optional<int> light;
    };
    static Reading getAcciones(const std::u16string& key, int segment, platform::Date today);
    void searchFinished(Reading r);
    void leaveThen(void (PdvCuadroDeMandoDelegate::*operation)());

    std::u16string pdvKey_;
    PdvCuadroDeMandoDelegate* delegate_ = nullptr;
    std::vector<Agreement> acciones_;
    std::optional<int> light_;
    std::vector<Page> pages_;
};

}  // namespace app
