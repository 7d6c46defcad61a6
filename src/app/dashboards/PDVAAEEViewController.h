// The special-agreements dashboard of a point of sale: a header (PDVAAEEHeaderView) with the point of sale's
// data and links to other sections, and a horizontally scrolling row of agreement cards (PDVAAEEDataView), one
// per agreement, live or not. An agreement counts for the lights while it has not ended or ended at most six
// months ago; the profitability limit of the cards is -50. Opened from the special agreements screen's title
// bar.
//
// Threads: main thread; the agreements and the header are read on a reading thread each time it appears.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dashboards/DashboardScreen.h"
#include "app/dashboards/PDVAAEEController.h"
#include "app/dashboards/XoCTStore.h"
#include "app/pdv/PdvCuadroDeMandoDelegate.h"

namespace app {

// The header: the point of sale's data rows and the links with the overall light.
struct PDVAAEEHeaderView {
    static constexpr std::array<const char16_t*, 5> kDataTitles{u"Código", u"Municipio", u"Distribuidor",
                                                                u"Canal Horeca", u"Frente"};
    static constexpr std::array<const char16_t*, 5> kLinkTitles{
        u"Información General", u"Actividades", u"Acuerdos Especiales", u"Información de Ventas", u"Información IdB"};
    std::optional<CTPdvHead> data;
    std::u16string reseller;
    std::u16string city;
    std::u16string horeca;
    std::u16string frente;
    std::u16string semaforo = u"3gris.png";  // the overall light, shown in the "Acuerdos Especiales" link
    // The five values of the data table.
    std::vector<std::u16string> dataValues() const;
};

// One agreement card.
class PDVAAEEDataView {
  public:
    PDVAAEEDataView(Agreement a, platform::Date today);
    const Agreement& currentAAEE() const { return aaee_; }
    std::vector<AAEERow> financialData() const;
    std::vector<AAEERow> currentSituation() const;
    int amountLight() const { return amountLight_; }
    int profitabilityLight() const { return profitabilityLight_; }
    // Company mode "VOQ": no profitability light, and the details button for types other than YFPE, YPRA, ZPEX;
    // "ZOLT": no details button.
    bool showsProfitabilityLight() const;
    bool showsDetailsButton() const;

  private:
    Agreement aaee_;
    int amountLight_ = 0;
    int profitabilityLight_ = 0;
};

class PDVAAEEViewController : public DashboardScreen, public PdvDashboardScreen {
  public:
    static constexpr char16_t kClassName[] = u"PDVAAEEViewController";
    static constexpr double kCardPitch = 348;
    static constexpr double kCardWidth = 340;
    static constexpr double kCardHeight = 664;

    explicit PDVAAEEViewController(std::u16string pdvKey);
    std::u16string className() const override { return kClassName; }
    std::u16string key() const override { return pdvKey_; }
    static void registerClass();
    void setCuadroDeMandoDelegate(PdvCuadroDeMandoDelegate* d) override { delegate_ = d; }

    void viewDidAppear() override;
    void viewWillDisappear() override;

    const PDVAAEEHeaderView& header() const { return header_; }
    const std::vector<Agreement>& acciones() const { return acciones_; }
    struct Card {
        ui::Rect frame;
        std::shared_ptr<PDVAAEEDataView> view;
    };
    const std::vector<Card>& cards() const { return cards_; }
    ui::Size contentSize() const { return contentSize_; }
    int overallLight() const { return overallLight_; }

    ui::DisplayList frameDrawing() const override { return {}; }
    ui::Rect tableFrame() const override { return {}; }
    double rowHeight() const override { return 0; }
    int numberOfRows() const override { return 0; }
    ui::DisplayList rowDrawing(int) const override { return {}; }
    void changeView(int) override {}

    // Intents: a link of the header (rows 0 to 4), "Atrás" or pinch, a card's details button.
    void tapLink(int row) override;
    void closeModal() override;
    void metodoDelegadoAAEE();
    void showDetails(int card);

  private:
    struct Reading {
        std::vector<Agreement> acciones;
        PDVAAEEHeaderView header;
        std::u16string title;
    };
    void searchFinished(Reading r);
    void leaveThen(void (PdvCuadroDeMandoDelegate::*operation)());

    std::u16string pdvKey_;
    PdvCuadroDeMandoDelegate* delegate_ = nullptr;
    PDVAAEEHeaderView header_;
    std::vector<Agreement> acciones_;
    std::vector<Card> cards_;
    ui::Size contentSize_;
    int overallLight_ = 0;
};

}  // namespace app
