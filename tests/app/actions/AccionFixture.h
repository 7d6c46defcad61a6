// Commercial actions of the test's own: a table ActionData (with reads that can be made to fail by name), the
// shell's temporary home with its fake navigator, the GMT zone and a log sink, and helpers that build action rows
// and wait for the background readings.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/actions/XoAccionData.h"
#include "app/shell/ReadFailures.h"
#include "app/shell/ShellFixture.h"
#include "objectlayer/util/MBOLogger.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/time/Calendar.h"
#include "platform/time/Time.h"

namespace app::testing {

// Answers the screens' reads from tables that a test fills by hand, and prepares the environment
// those tests run in. Screens read through the ActionData interface, and a read builds its answer
// by scanning a table or searching it by key. Some reads first pass through check(), which throws
// when the test has listed them in `failing`. AccionTest installs one such table object for the
// length of a test and takes it out again before the shell goes. Screens get their rows in the
// background, so a test fills the tables, opens the screen and then runs the main queue with
// waitFor().
class TableActionData : public ActionData {
  public:
    std::vector<ActionRow> actions;  // in the order the date finder gives them
    std::vector<ActionProduct> productRows;
    std::vector<ActionChannelRow> channelRowsTable;
    std::map<std::u16string, std::vector<std::u16string>> provinceRows, frontRows;
    std::map<std::pair<std::u16string, std::u16string>, std::vector<std::optional<std::u16string>>> comments;
    std::map<std::u16string, ActionQuota> quotas;
    std::vector<ActionCodeText> statusRows, typeRows, objectiveRows, typeDetailRows, leadStatusRows, channelCust;
    std::map<std::u16string, std::u16string> frontCust;
    std::vector<ActionActivation> activationRows;  // OBJ_REF in `activationAction`
    std::map<std::u16string, std::u16string> activationAction;
    std::map<std::u16string, std::optional<std::u16string>> names;
    std::map<std::u16string, std::vector<ActionPdvAddress>> addressRows;
    // Reads that throw ("statuses", "byId", "channels" ...): as the package does with this engine reason when it
    // is set, else a failure of their own.
    std::vector<std::string> failing;
    const char16_t* failReason = nullptr;

    // Rows with an empty actionId are dropped here, while byType() and byStatus() would still
    // return them. The order of `actions` is kept, so a test that expects rows by date must list
    // them that way.
    std::vector<ActionRow> allOrderedByDates() override {
        check("all");
        std::vector<ActionRow> out;
        std::copy_if(actions.begin(), actions.end(), std::back_inserter(out),
                     [](const ActionRow& a) { return !a.actionId.empty(); });
        return out;
    }
    std::vector<ActionRow> byType(const std::u16string& type) override {
        std::vector<ActionRow> out;
        for (const auto& a : actions)
            if (a.type == type)
                out.push_back(a);
        return out;
    }
    std::vector<ActionRow> byStatus(const std::u16string& status) override {
        std::vector<ActionRow> out;
        for (const auto& a : actions)
            if (a.status == status)
                out.push_back(a);
        return out;
    }
    std::optional<ActionRow> byId(const std::u16string& id) override {
        check("byId");
        for (const auto& a : actions)
            if (a.actionId == id)
                return a;
        return std::nullopt;
    }
    // The LIKE patterns the tests use: "%text%".
    std::vector<ActionProduct> productsLike(const std::u16string& pattern) override {
        likePatterns.push_back(pattern);
        // Cuts off the first and last character without looking at them: u"%Aurora%" has 8, so
        // substr(1, 6) leaves u"Aurora". The pattern must not be empty, because substr(1) would
        // then throw. For u"%%" the rest is empty and find() matches every product. The comparison
        // is case-sensitive.
        const std::u16string inner = pattern.substr(1, pattern.size() - 2);
        std::vector<ActionProduct> out;
        for (const auto& p : productRows)
            if (p.productDescr.find(inner) != std::u16string::npos)
                out.push_back(p);
        return out;
    }
    // An empty code list means no restriction. Rows come in table order rather than in the order
    // of `codes`, and an action with two matching channels comes twice, so a caller has to merge
    // duplicates.
    std::vector<ActionChannelRow> channelRows(const std::vector<std::u16string>& codes) override {
        std::vector<ActionChannelRow> out;
        for (const auto& r : channelRowsTable)
            if (codes.empty() || std::find(codes.begin(), codes.end(), r.horecaCode) != codes.end())
                out.push_back(r);
        return out;
    }
    std::vector<std::u16string> channels(const std::u16string& id) override {
        check("channels");
        std::vector<std::u16string> out;
        for (const auto& r : channelRowsTable)
            if (r.actionId == id)
                out.push_back(r.horecaCode);
        return out;
    }
    std::vector<std::u16string> provinces(const std::u16string& id) override { return lookup(provinceRows, id); }
    std::vector<std::u16string> fronts(const std::u16string& id) override { return lookup(frontRows, id); }
    std::vector<ActionProduct> products(const std::u16string& id) override {
        check("products");
        std::vector<ActionProduct> out;
        for (const auto& p : productRows)
            if (p.actionId == id)
                out.push_back(p);
        return out;
    }
    // A missing pair of action and text id gives no lines, the same as an action without comments;
    // a present pair can hold lines that are themselves nullopt.
    std::vector<std::optional<std::u16string>> commentLines(const std::u16string& id,
                                                            const std::u16string& textId) override {
        const auto it = comments.find({id, textId});
        return it == comments.end() ? std::vector<std::optional<std::u16string>>{} : it->second;
    }
    std::optional<ActionQuota> quota(const std::u16string& id) override {
        const auto it = quotas.find(id);
        return it == quotas.end() ? std::nullopt : std::optional<ActionQuota>(it->second);
    }
    std::vector<ActionCodeText> statuses() override {
        check("statuses");
        return statusRows;
    }
    std::vector<ActionCodeText> types() override {
        check("types");
        return typeRows;
    }
    std::vector<ActionCodeText> objectives() override { return objectiveRows; }
    std::vector<ActionCodeText> typeDetails() override { return typeDetailRows; }
    std::vector<ActionCodeText> leadStatuses() override { return leadStatusRows; }
    std::optional<std::u16string> channelText(const std::u16string& code) override {
        for (const auto& c : channelCust)
            if (c.code == code)
                return c.text;
        return std::nullopt;
    }
    std::optional<std::u16string> frontText(const std::u16string& code) override {
        const auto it = frontCust.find(code);
        return it == frontCust.end() ? std::nullopt : std::optional<std::u16string>(it->second);
    }
    std::vector<ActionCodeText> allChannels() override { return channelCust; }
    // check() runs before the lock and the count, so a read made to fail does not raise
    // activationReads.
    std::vector<ActionActivation> activations(const std::u16string& id) override {
        check("activations");
        std::lock_guard<std::mutex> lock(mutex_);
        ++activationReads;
        std::vector<ActionActivation> out;
        // The operator[] below inserts an empty action for a lead missing from activationAction,
        // so this read can change the map and has to stay under the lock.
        for (const auto& a : activationRows)
            if (activationAction[a.leadId] == id)
                out.push_back(a);
        return out;
    }
    std::optional<std::u16string> pdvName(const std::u16string& bp) override {
        const auto it = names.find(bp);
        return it == names.end() ? std::nullopt : it->second;
    }
    std::vector<ActionPdvAddress> addresses(const std::u16string& bp) override { return lookup(addressRows, bp); }

    // Keeps three tables in step: the row, the action its lead belongs to and the name of its bp.
    // A second call with the same bp replaces the earlier name, for the earlier activations as
    // well.
    void addActivation(std::u16string action, std::u16string lead, std::u16string bp, std::u16string status,
                       std::optional<std::u16string> name, std::u16string desc = u"") {
        activationRows.push_back({lead, desc, status, bp});
        activationAction[lead] = std::move(action);
        names[bp] = std::move(name);
    }

    std::vector<std::u16string> likePatterns;
    int activationReads = 0;

  private:
    // Only reads that call this can be made to fail; a name in `failing` that no read passes here
    // is ignored without notice.
    void check(const std::string& read) {
        if (std::find(failing.begin(), failing.end(), read) == failing.end())
            return;
        if (failReason)
            throw readFailure(failReason);
        throw std::runtime_error("lectura bloqueada");
    }
    template <typename K, typename V>
    static V lookup(const std::map<K, V>& m, const K& k) {
        const auto it = m.find(k);
        return it == m.end() ? V{} : it->second;
    }
    std::mutex mutex_;
};

class AccionTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        AppContext::current().timeZone = platform::TimeZone::gmt();
        objectlayer::MBOLogger::setLogLevel(4);
        ActionData::install(data_);
        // Lines can come from background readings, hence the lock. The sink captures `this`, so
        // TearDown() has to remove it before the fixture is destroyed.
        objectlayer::MBOLogger::setSinkForTesting([this](const std::u16string& line) {
            std::lock_guard<std::mutex> lock(logMutex_);
            log_.push_back(line);
        });
    }
    // The sink goes first, so lines logged while the queue drains no longer reach log_. Blocks
    // still queued run before ShellTest::TearDown(), while the shell they may use is there.
    void TearDown() override {
        objectlayer::MBOLogger::setSinkForTesting(nullptr);
        ActionData::install(nullptr);
        platform::MainQueue::runUntilIdle();
        ShellTest::TearDown();
    }

    static platform::Date day(int y, int m, int d) { return *platform::Calendar::gmt().date(y, m, d, 0); }
    static ActionRow action(std::u16string id, std::u16string desc, bool old, std::u16string type = u"ZA01",
                            std::u16string status = u"E0002") {
        ActionRow a;
        a.actionId = std::move(id);
        a.description = std::move(desc);
        a.type = std::move(type);
        a.status = std::move(status);
        a.accionAnt = old ? u"X" : u"";
        a.typeDetail = u"D001";
        return a;
    }
    // Positions and counts matter to the tests: tapping status row 1 picks E0002, channel rows 0
    // and 2 are 01 and 03, and four lead statuses make a popover of 4 * 45 = 180 points.
    // Objectives and type details stay empty.
    void customizing() {
        data_->statusRows = {{u"E0001", u"Planificada"}, {u"E0002", u"En ejecución"}, {u"E0003", u"Finalizada"}};
        data_->typeRows = {{u"ZA01", u"Activación de barril"}, {u"ZA02", u"Degustación"}, {u"ZA03", u"Carta"}};
        data_->channelCust = {{u"01", u"Cafetería"}, {u"02", u"Restaurante"}, {u"03", u"Bar"}};
        data_->frontCust = {{u"RF", u"Rentabilización Frente"}};
        data_->leadStatusRows = {
            {u"E0001", u"Abierta"}, {u"E0002", u"En curso"}, {u"E0003", u"Realizada"}, {u"E0004", u"Cancelada"}};
    }
    std::vector<std::u16string> log() {
        std::lock_guard<std::mutex> lock(logMutex_);
        return log_;
    }
    // Runs the main queue until `done` holds (a hang ends the test).
    template <typename F>
    void waitFor(F done) {
        // steady_clock keeps the limit unaffected by changes to the wall clock. `done` is tested
        // before the queue first runs, so a condition that already holds returns at once without
        // running queued blocks.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < limit)
            platform::MainQueue::runFor(platform::Interval(0.01));
        ASSERT_TRUE(done()) << "never happened";
    }

    // Made with the fixture rather than in SetUp(), so derived fixtures can pass it to their own
    // members' initializers.
    std::shared_ptr<TableActionData> data_ = std::make_shared<TableActionData>();
    std::mutex logMutex_;
    std::vector<std::u16string> log_;
};

}  // namespace app::testing
