// DashboardData: where the dashboards read their rows. The process installs the KOLVA package's reader (the
// default); a test installs tables of its own. Every operation runs on the caller's thread (the dashboards call
// them on their reading threads, the month choices with them) and may throw the data layer's
// exceptions, which the dashboards report.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dashboards/ProfitLossTables.h"
#include "app/dashboards/PurchaseReport.h"
#include "app/dashboards/SalesReading.h"

namespace app {

class DashboardData {
  public:
    virtual ~DashboardData() = default;

    // The sales figures of one period (monthly or daily).
    virtual std::shared_ptr<SalesFigureSource> salesFigures(SalesPeriod period) = 0;

    // The NAME of a distributor (reseller), or of a point of sale's head row (then of its head extension when
    // `orExtension`).
    virtual std::optional<std::u16string> resellerName(const std::u16string& key) = 0;
    virtual std::optional<std::u16string> pointOfSaleName(const std::u16string& key, bool orExtension) = 0;

    // The greatest month code of a key's profit-and-loss rows of that kind, or nothing when it has none.
    virtual std::optional<std::u16string> latestProfitLossMonth(ProfitLossKind kind, const std::u16string& key) = 0;
    virtual std::vector<ProfitLossRow> profitLossRows(ProfitLossKind kind, const std::u16string& key,
                                                      const std::u16string& month) = 0;

    // The distributor's greatest purchase month, its month rows (by volume, descending) and its year-to-date
    // rows (by brand description).
    virtual std::optional<std::u16string> latestPurchaseMonth(const std::u16string& key) = 0;
    virtual std::vector<BrandPurchaseRow> purchaseMonthRows(const std::u16string& key, const std::u16string& month) = 0;
    virtual std::vector<BrandPurchaseRow> purchaseYearRows(const std::u16string& key, const std::u16string& month) = 0;

    // The installed reader (the KOLVA one until a test installs another). Any thread.
    static std::shared_ptr<DashboardData> current();
    static void install(std::shared_ptr<DashboardData> data);
};

std::shared_ptr<DashboardData> makeKolvaDashboardData();

}  // namespace app
