// The commercial-terms tests' fixture: the shell's context with a fixed day (30 December 2026, noon, GMT), the
// synchronisation user "jgarcia", a test store, and rows that the tests share.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/dashboards/CommTermsTestStore.h"
#include "app/shell/ShellFixture.h"
#include "platform/time/Clock.h"
#include "platform/time/TimeZone.h"

namespace app::testing {

class CommTermsTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        useVariant(u"VOQ", u"GC");
    }
    void TearDown() override {
        XoCTStore::install(nullptr);
        ShellTest::TearDown();
    }
    // The company mode and role, with the fixed clock and the test store.
    void useVariant(std::u16string mode, std::u16string role) {
        auto v = variantWith(std::move(mode));
        v.userRole = std::move(role);
        install(v);
        writeSettings(R"({"syncTemp_user": "jgarcia"})");
        AppContext::current().clock = &clock_;
        AppContext::current().timeZone = platform::TimeZone::gmt();
        XoCTStore::install(store_);
    }
    platform::Date now() const { return clock_.now(); }
    platform::Date daysFromNow(int days) const { return now() + 86400.0 * days; }

    // A line of P1 of type "01" on material M1 from a week ago to `fin`.
    CTLine line(std::int64_t id, std::optional<platform::Date> fin, std::u16string status = u"") {
        CTLine l;
        l.id = id;
        l.pdvKey = u"P1";
        l.productId = u"M1";
        l.discountType = u"01";
        l.dateIni = daysFromNow(-7);
        l.dateFin = fin;
        l.discount = ctDec("5");
        l.discountUnit = u"%";
        l.threshold = ctDec("10");
        l.status = std::move(status);
        return l;
    }

    platform::ManualClock clock_{ctDay(2026, 12, 30)};
    std::shared_ptr<CommTermsTestStore> store_ = std::make_shared<CommTermsTestStore>();
};

}  // namespace app::testing
