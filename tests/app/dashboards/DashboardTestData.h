// Tables of figures for the dashboards' tests: a SalesFigureSource and a DashboardData that answer from rows the
// test gives, with the finders' rules (the monthly brand totals are every brand row of the month; the other
// lookups the first matching row), and a switch that makes every read fail.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/dashboards/DashboardData.h"
#include "app/shell/ReadFailures.h"
#include "platform/decimal/Decimal.h"
#include "platform/dispatch/MainQueue.h"

namespace app::testing {

inline std::optional<platform::Decimal> dec(const char* text) {
    return platform::Decimal::parse(std::string_view(text));
}

// An article (or, with `categ`, a non-beer brand) row of month `month`.
inline SalesFigureRow sku(std::u16string brand, std::u16string product, std::u16string month = u"201403",
                          const char* litres = "10") {
    SalesFigureRow r;
    r.idPdv = u"0000100001";
    r.codMarca = std::move(brand);
    r.codProdu = std::move(product);
    r.codigMes = std::move(month);
    r.desMarca = u"Marca " + r.codMarca;
    r.desProdu = u"Producto " + r.codProdu;
    r.litros = dec(litres);
    r.udsVentas = dec("3");
    return r;
}

inline SalesFigureRow brandTotal(std::u16string brand, std::u16string month = u"201403", const char* litres = "100") {
    SalesFigureRow r;
    r.idPdv = u"0000100001";
    r.codMarca = std::move(brand);
    r.codigMes = std::move(month);
    r.desMarca = u"Marca " + r.codMarca;
    r.litros = dec(litres);
    return r;
}

inline SalesFigureRow nonBeer(std::u16string categ, std::u16string brand, std::u16string month = u"201403") {
    SalesFigureRow r;
    r.idPdv = u"0000100001";
    r.codCateg = std::move(categ);
    r.codMarca = std::move(brand);
    r.codigMes = std::move(month);
    r.desCateg = u"Categoría " + r.codCateg;
    r.desMarca = u"Marca " + r.codMarca;
    r.litros = dec("5");
    return r;
}

inline SalesFigureRow categTotal(std::u16string categ, std::u16string month = u"201403") {
    SalesFigureRow r;
    r.idPdv = u"0000100001";
    r.codCateg = std::move(categ);
    r.codigMes = std::move(month);
    r.desCateg = u"Categoría " + r.codCateg;
    r.litros = dec("50");
    return r;
}

class TableSalesSource : public SalesFigureSource {
  public:
    explicit TableSalesSource(SalesPeriod period = SalesPeriod::monthly) : period_(period) {}
    SalesPeriod period() const override { return period_; }

    std::optional<std::u16string> name;
    std::vector<SalesFigureRow> beer, beerAccum, brands, brandsAccum, nonBeerRows, nonBeerAccum, categs, categsAccum;
    std::optional<std::u16string> accumMonthCode;
    LastPeriod lastNonBeer, lastDailyBeer;
    std::atomic<bool> failing{false};
    // When set (before the reading), the failing read raises as the package does, with this engine reason.
    const char16_t* failReason = nullptr;
    std::atomic<int> reads{0};
    std::atomic<int> periodChoicesOnMainThread{0};

    std::optional<std::u16string> pointOfSaleName(const std::u16string&) override {
        fail();
        return name;
    }
    std::optional<std::u16string> lastBeerMonth(const std::u16string&) override {
        periodChoicesOnMainThread += platform::MainQueue::isMainThread() ? 1 : 0;
        std::optional<std::u16string> best;
        for (const auto& r : beer)
            if (!best || r.codigMes > *best)
                best = r.codigMes;
        return best;
    }
    std::optional<std::u16string> accumMonth(const std::u16string&) override {
        periodChoicesOnMainThread += platform::MainQueue::isMainThread() ? 1 : 0;
        return accumMonthCode;
    }
    LastPeriod lastPeriod(const std::u16string&, SalesKind kind) override {
        periodChoicesOnMainThread += platform::MainQueue::isMainThread() ? 1 : 0;
        if (period_ == SalesPeriod::daily && kind == SalesKind::beer)
            return lastDailyBeer;
        return lastNonBeer;
    }
    std::vector<SalesFigureRow> periodRows(const std::u16string&, SalesKind kind,
                                           const SalesPeriodCodes& codes) override {
        ++reads;
        fail();
        std::vector<SalesFigureRow> out;
        for (const auto& r : kind == SalesKind::beer ? beer : nonBeerRows)
            if (r.codigMes == codes.month.value_or(u"") && (!codes.day || r.codigDia == codes.day))
                out.push_back(r);
        return out;
    }
    std::vector<SalesFigureRow> accumRows(const SalesFigureRow& row, SalesKind kind,
                                          const SalesPeriodCodes& codes) override {
        std::vector<SalesFigureRow> out;
        const bool beerKind = kind == SalesKind::beer;
        const auto month = period_ == SalesPeriod::monthly && beerKind ? codes.accumMonth : row.codigMes;
        for (const auto& r : beerKind ? beerAccum : nonBeerAccum)
            if (r.codMarca == row.codMarca && r.codProdu == row.codProdu && r.codCateg == row.codCateg &&
                month && r.codigMes == *month)
                out.push_back(r);
        if (!(period_ == SalesPeriod::monthly && beerKind) && out.size() > 1)
            out.resize(1);
        return out;
    }
    std::vector<SalesFigureRow> totalRows(const SalesFigureRow& row, SalesKind kind) override {
        std::vector<SalesFigureRow> out;
        const bool monthlyBeer = period_ == SalesPeriod::monthly && kind == SalesKind::beer;
        for (const auto& r : kind == SalesKind::beer ? brands : categs) {
            if (r.codigMes != row.codigMes)
                continue;
            if (monthlyBeer || (kind == SalesKind::beer ? r.codMarca == row.codMarca : r.codCateg == row.codCateg)) {
                out.push_back(r);
                if (!monthlyBeer)
                    break;
            }
        }
        return out;
    }
    std::vector<SalesFigureRow> totalAccumRows(const SalesFigureRow& total, SalesKind kind,
                                               const SalesPeriodCodes& codes) override {
        std::vector<SalesFigureRow> out;
        const bool monthlyBeer = period_ == SalesPeriod::monthly && kind == SalesKind::beer;
        const auto month = monthlyBeer ? codes.accumMonth : std::optional<std::u16string>(total.codigMes);
        for (const auto& r : kind == SalesKind::beer ? brandsAccum : categsAccum)
            if (r.codMarca == total.codMarca && r.codCateg == total.codCateg && month && r.codigMes == *month)
                out.push_back(r);
        return out;
    }

  private:
    void fail() const {
        if (failing && failReason)
            throw testing::readFailure(failReason);
        if (failing)
            throw std::runtime_error("tabla no disponible");
    }
    SalesPeriod period_;
};

class TableDashboardData : public DashboardData {
  public:
    std::shared_ptr<TableSalesSource> monthly = std::make_shared<TableSalesSource>(SalesPeriod::monthly);
    std::shared_ptr<TableSalesSource> daily = std::make_shared<TableSalesSource>(SalesPeriod::daily);
    std::map<std::u16string, std::u16string> resellers, heads, headExtensions;
    std::map<ProfitLossKind, std::vector<ProfitLossRow>> profit;  // rows of every key "D1" / "P1"
    std::vector<BrandPurchaseRow> purchases, purchasesYear;
    std::atomic<bool> failing{false};

    std::shared_ptr<SalesFigureSource> salesFigures(SalesPeriod period) override {
        return period == SalesPeriod::monthly ? std::static_pointer_cast<SalesFigureSource>(monthly) : daily;
    }
    std::optional<std::u16string> resellerName(const std::u16string& key) override {
        fail();
        return find(resellers, key);
    }
    std::optional<std::u16string> pointOfSaleName(const std::u16string& key, bool orExtension) override {
        if (auto n = find(heads, key))
            return n;
        return orExtension ? find(headExtensions, key) : std::nullopt;
    }
    std::optional<std::u16string> latestProfitLossMonth(ProfitLossKind kind, const std::u16string&) override {
        std::optional<std::u16string> best;
        for (const auto& r : rowsOf(kind))
            if (!best || r.codigMes > *best)
                best = r.codigMes;
        return best;
    }
    std::vector<ProfitLossRow> profitLossRows(ProfitLossKind kind, const std::u16string&,
                                              const std::u16string& month) override {
        fail();
        std::vector<ProfitLossRow> out;
        for (const auto& r : rowsOf(kind))
            if (r.codigMes == month)
                out.push_back(r);
        return out;
    }
    std::optional<std::u16string> latestPurchaseMonth(const std::u16string&) override {
        std::optional<std::u16string> best;
        for (const auto& r : purchases)
            if (!best || r.codigMes > *best)
                best = r.codigMes;
        return best;
    }
    std::vector<BrandPurchaseRow> purchaseMonthRows(const std::u16string&, const std::u16string& month) override {
        std::vector<BrandPurchaseRow> out;
        for (const auto& r : purchases)
            if (r.codigMes == month)
                out.push_back(r);
        return out;
    }
    std::vector<BrandPurchaseRow> purchaseYearRows(const std::u16string&, const std::u16string& month) override {
        std::vector<BrandPurchaseRow> out;
        for (const auto& r : purchasesYear)
            if (r.codigMes == month)
                out.push_back(r);
        return out;
    }

  private:
    // Read from the readings' threads, several at a time: never inserts.
    const std::vector<ProfitLossRow>& rowsOf(ProfitLossKind kind) const {
        static const std::vector<ProfitLossRow> none;
        const auto it = profit.find(kind);
        return it == profit.end() ? none : it->second;
    }
    static std::optional<std::u16string> find(const std::map<std::u16string, std::u16string>& m,
                                              const std::u16string& key) {
        const auto it = m.find(key);
        return it == m.end() ? std::nullopt : std::optional<std::u16string>(it->second);
    }
    void fail() const {
        if (failing)
            throw std::runtime_error("tabla no disponible");
    }
};

}  // namespace app::testing
