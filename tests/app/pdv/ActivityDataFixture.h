// Leads, status texts, header names and planned visits of the test's own, installed for the activations and the
// activity tab, over the shell's fixture with a recording mail composer and the GMT zone.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pdv/PdvActivityData.h"
#include "app/shell/ReadFailures.h"
#include "app/shell/ShellFixture.h"
#include "platform/time/Calendar.h"
#include "platform/ui/fake/FakeMail.h"

namespace app::testing {

class TableActivityData : public PdvActivityData {
  public:
    std::map<std::u16string, std::vector<PdvActivation>> leads;
    std::map<std::u16string, std::u16string> statuses;
    std::map<std::u16string, std::u16string> ownNames, extNames;
    std::map<std::u16string, std::vector<PdvPlannedVisit>> planned;  // with their start dates
    // The read that raises as a package that cannot be read does ("activations", "planned").
    ReadFault fault;

    std::vector<PdvActivation> activations(const std::u16string& key) override {
        fault.check(u"activations");
        const auto it = leads.find(key);
        return it == leads.end() ? std::vector<PdvActivation>{} : it->second;
    }
    std::optional<std::u16string> statusText(const std::u16string& code) override { return find(statuses, code); }
    std::optional<std::u16string> pdvName(const std::u16string& key) override {
        if (auto n = find(ownNames, key))
            return n;
        return find(extNames, key);
    }
    std::optional<std::u16string> ownHeadName(const std::u16string& key) override { return find(ownNames, key); }
    // The latest start, as the package's finder orders them.
    std::optional<PdvPlannedVisit> nextPlannedVisit(const std::u16string& bp) override {
        fault.check(u"planned");
        const auto it = planned.find(bp);
        if (it == planned.end() || it->second.empty())
            return std::nullopt;
        const PdvPlannedVisit* best = nullptr;
        for (const auto& v : it->second) {
            if (!best || v.dateIni.value_or(platform::Date()) > best->dateIni.value_or(platform::Date()))
                best = &v;
        }
        return *best;
    }

  private:
    static std::optional<std::u16string> find(const std::map<std::u16string, std::u16string>& m,
                                              const std::u16string& k) {
        const auto it = m.find(k);
        return it == m.end() ? std::nullopt : std::optional(it->second);
    }
};

class ActivityDataTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        AppContext::current().timeZone = platform::TimeZone::gmt();
        AppContext::current().mail = &mail_;
        PdvActivityData::install(data_);
    }
    void TearDown() override {
        PdvActivityData::install(nullptr);
        ShellTest::TearDown();
    }
    static platform::Date day(int y, int m, int d, int h = 0, int min = 0) {
        return *platform::Calendar::gmt().date({y, m, d, h, min});
    }

    std::shared_ptr<TableActivityData> data_ = std::make_shared<TableActivityData>();
    ui::fake::FakeMailComposer mail_;
};

}  // namespace app::testing
