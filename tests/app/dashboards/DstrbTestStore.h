// The distributor screens over rows of the test's own: a DstrbStore that answers from tables and records each
// operation as "NAME target", and the shell's temporary home with its fake navigator and alert presenter.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/dashboards/DstrbStore.h"
#include "app/pdv/PdvDetailServices.h"
#include "app/shell/PartnerScreens.h"
#include "app/shell/ShellFixture.h"
#include "platform/dispatch/MainQueue.h"

namespace app::testing {

class TableDstrbStore : public DstrbStore {
  public:
    std::vector<DstrbRow> rows;  // read from the list's background thread: set before the list is made
    std::vector<DstrbType> typeRows;
    std::map<std::u16string, DstrbInfo> infos;
    std::map<std::u16string, std::vector<DstrbCommentRow>> commentRows;
    std::map<std::pair<std::u16string, std::u16string>, std::vector<DstrbLogisticRow>> logisticRows;
    std::vector<std::u16string> ops;

    // Runs first in each read of the resellers (on the list's background thread), as a failing read throws.
    std::function<void()> beforeResellers;
    std::vector<DstrbRow> resellers() override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (beforeResellers)
            beforeResellers();
        return rows;
    }
    void setRows(std::vector<DstrbRow> r) {
        std::lock_guard<std::mutex> lock(mutex_);
        rows = std::move(r);
    }
    std::vector<DstrbType> types() override { return typeRows; }
    std::optional<DstrbInfo> info(const std::u16string& key) override {
        const auto it = infos.find(key);
        return it == infos.end() ? std::nullopt : std::optional<DstrbInfo>(it->second);
    }
    void storeEmail(const std::u16string& key, const std::u16string& email) override {
        ops.push_back(u"RESELLER_UPDATE_EMAIL " + key + u" " + email);
    }
    std::vector<DstrbCommentRow> comments(const std::u16string& key) override { return commentRows[key]; }
    std::vector<DstrbCommentRow> commentsByIndex(const std::u16string& key) override {
        auto out = commentRows[key];
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.ind < b.ind; });
        return out;
    }
    void deleteComment(std::int64_t id) override { ops.push_back(u"DELETE_RESELLER_COMMENT_FROM_CDB " + num(id)); }
    void updateComment(std::int64_t id, const std::u16string& key, const std::u16string& text) override {
        ops.push_back(u"UPDATE_RESELLER_COMMENT " + num(id) + u" " + key + u" 00 " + text);
    }
    void upsertComment(const std::u16string& key, const std::u16string& text) override {
        ops.push_back(u"UPSERT_RESELLER_COMMENT " + key + u" 00 " + text);
    }
    void updateReseller(const std::u16string& key) override { ops.push_back(u"UPDATE_RESELLER " + key); }
    void submitPending(const std::u16string& key) override { ops.push_back(u"submitPending " + key); }
    std::vector<DstrbLogisticRow> logistics(const std::u16string& key, const std::u16string& type) override {
        return logisticRows[{key, type}];
    }

    static std::u16string num(std::int64_t n) {
        const std::string s = std::to_string(n);
        return std::u16string(s.begin(), s.end());
    }

  private:
    std::mutex mutex_;
};

inline DstrbRow dstrbRow(std::u16string key, std::optional<std::u16string> name, std::u16string city = u"Valencia",
                         std::u16string type = u"ZD1") {
    return DstrbRow{std::move(key), std::move(name), std::move(city), u"46001", std::move(type)};
}

class DstrbTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        navigator_.showSplitView(nullptr, nullptr);
        // The distributor detail's activities and contacts are the point-of-sale area's.
        registerPartnerScreens();
    }
    void TearDown() override {
        PartnerScreens::current() = {};
        ShellTest::TearDown();
    }
    // Runs the main queue until `busy` answers no (a hang ends the test).
    template <class Busy>
    static void settleWhile(Busy busy) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (busy() && std::chrono::steady_clock::now() < limit)
            platform::MainQueue::runFor(platform::Interval(0.01));
        ASSERT_FALSE(busy()) << "the background work never came back";
    }
    std::shared_ptr<TableDstrbStore> store_ = std::make_shared<TableDstrbStore>();
};

}  // namespace app::testing
