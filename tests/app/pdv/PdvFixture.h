// The point-of-sale list over rows of the test's own: a store that answers from a table, the shell's temporary
// home with its fake navigator and alert presenter, and a wait for the list's background work.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/pdv/PVRootView.h"
#include "app/pdv/PdvScreens.h"
#include "app/pdv/PdvStore.h"
#include "app/shell/ShellFixture.h"
#include "platform/dispatch/MainQueue.h"

namespace app::testing {

class TablePdvStore : public PdvStore {
  public:
    std::vector<PdvRow> rows;
    std::vector<PdvFront> frontRows{{u"FA", u"Activación"},
                                    {u"FC", u"Fidelización Cliente"},
                                    {u"RF", u"Rentabilización Frente"},
                                    {u"RC", u"Recuperación Cliente"},
                                    {u"RP", u"Red de Preventa"}};
    std::vector<PdvChannel> channelRows{{u"01", u"Cafetería"}, {u"02", u"Restaurante"}, {u"03", u"Bar"},
                                        {u"04", u"Hotel"},     {u"05", u"Noche"},       {u"06", u"Playa"}};
    std::vector<std::u16string> bottleCodes{u"BO"};
    int headReads = 0;

    // Runs on the list's background thread before the rows are read (a test holds the read there).
    std::function<void()> beforeHeads;

    std::vector<PdvRow> heads() override {
        ++headReads;
        if (beforeHeads)
            beforeHeads();
        return rows;
    }
    std::optional<PdvRow> head(const std::u16string& key) override {
        for (const auto& r : rows)
            if (r.key == key)
                return r;
        return std::nullopt;
    }
    std::vector<PdvFront> fronts() override { return frontRows; }
    std::vector<PdvChannel> channels() override { return channelRows; }
    std::vector<std::u16string> bottleDevelopmentCodes() override { return bottleCodes; }
    // Counts the rows whose cells were built: the list asks once per classification code.
    std::u16string bottleDescription(const std::u16string&) override {
        ++descriptionReads;
        return {};
    }
    int descriptionReads = 0;
};

inline PdvRow pdv(std::u16string key, std::u16string name, std::u16string frente = u"FA", std::u16string horeca = u"03",
                  std::u16string city = u"Madrid") {
    PdvRow r;
    r.key = std::move(key);
    r.name = std::move(name);
    r.frenteCod = std::move(frente);
    r.horecaCod = std::move(horeca);
    r.city = std::move(city);
    r.full = true;
    return r;
}

class PdvListTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        PdvScreens::clear();
    }
    void TearDown() override {
        list_.reset();
        PdvScreens::clear();
        ShellTest::TearDown();
    }
    void useRole(std::u16string role) {
        BuildVariant v = BuildVariant::ofThisBuild();
        v.userRole = std::move(role);
        install(v);
    }
    // The list on the master pane, its first contents shown.
    PVRootView& open() {
        list_ = std::make_shared<PVRootView>(MenuScreenRequest{}, store_);
        navigator_.showSplitView(nullptr, nullptr);
        navigator_.push(ui::Pane::master, list_, false);
        settle();
        return *list_;
    }
    // Runs the main queue until the list has no work out (a hang ends the test).
    void settle() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (list_ && list_->busy() && std::chrono::steady_clock::now() < limit)
            platform::MainQueue::runFor(platform::Interval(0.01));
        ASSERT_FALSE(list_ && list_->busy()) << "the list's background work never came back";
    }
    std::vector<std::u16string> names() const {
        std::vector<std::u16string> out;
        for (const auto& r : list_->rows())
            out.push_back(r.name);
        return out;
    }

    std::shared_ptr<TablePdvStore> store_ = std::make_shared<TablePdvStore>();
    std::shared_ptr<PVRootView> list_;
};

}  // namespace app::testing
