// The point-of-sale detail over rows of the test's own: a store that answers from tables and applies a recorded
// front change to them, a download that records what it was asked, and the shell's temporary home with its fake
// navigator and alert presenter.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/pdv/PVController.h"
#include "app/pdv/PdvDetailServices.h"
#include "app/shell/ReadFailures.h"
#include "app/shell/ShellFixture.h"

namespace app::testing {

class TableDetailStore : public PdvDetailStore {
  public:
    // changeFront picks between the two maps by its extended argument, so the same key may stand
    // in both and a change alters just the chosen one.
    std::map<std::u16string, PdvHeadFacts> own, ext;
    // Kept apart from own: a head added to own without its key here has a row, yet hasFullRow
    // answers false for it.
    std::set<std::u16string> full;
    std::map<std::u16string, std::u16string> distributors;
    std::map<std::u16string, std::u16string> bottles;  // long descriptions by classification
    std::vector<PdvFront> frontRows{{u"FA", u"Activación"},
                                    {u"FC", u"Fidelización Cliente"},
                                    {u"RF", u"Rentabilización Frente"},
                                    {u"RC", u"Recuperación Cliente"},
                                    {u"RP", u"Red de Preventa"}};
    std::vector<PdvChannel> channelRows{{u"01", u"Cafetería"}, {u"03", u"Bar"}};
    struct Change {
        std::u16string key;
        bool extended;
        PdvFrontChange change;
        std::u16string user;
    };
    std::vector<Change> changes;
    // Makes changeFront raise before it looks up or records anything, so the rows and changes stay
    // as they were.
    bool throwOnChange = false;
    // The read that raises as a package that cannot be read does ("full", "fronts").
    ReadFault fault;

    // The fault is checked before the lookup, so a failing read raises instead of answering false,
    // which would look like a point of sale without its full data.
    bool hasFullRow(const std::u16string& key) override {
        fault.check(u"full");
        return full.count(key) > 0;
    }
    std::optional<PdvHeadFacts> ownHead(const std::u16string& key) override { return find(own, key); }
    std::optional<PdvHeadFacts> extendedHead(const std::u16string& key) override { return find(ext, key); }
    std::u16string preferredDistributor(const std::u16string& key) override {
        const auto it = distributors.find(key);
        return it == distributors.end() ? std::u16string() : it->second;
    }
    std::vector<PdvFront> fronts() override {
        fault.check(u"fronts");
        return frontRows;
    }

    std::vector<PdvChannel> channels() override { return channelRows; }
    std::u16string bottleLongDescription(const std::u16string& c) override {
        const auto it = bottles.find(c);
        return it == bottles.end() ? std::u16string() : it->second;
    }
    bool bottleInvoicedByCompany(const std::u16string&) override { return false; }
    // Works on the stored row itself, so a later ownHead or extendedHead returns the changed
    // state. An unknown key gives false and leaves no trace.
    bool changeFront(const std::u16string& key, bool extended, const PdvFrontChange& change,
                     const std::u16string& user) override {
        if (throwOnChange)
            throw std::runtime_error("middleware down");
        auto& rows = extended ? ext : own;
        const auto it = rows.find(key);
        if (it == rows.end())
            return false;
        // Recorded once the row is known to exist, so changes lists the accepted changes and not
        // the attempts.
        changes.push_back({key, extended, change, user});
        // A workflow change keeps the front code and marks the row; a direct one writes the code
        // and clears the mark. For a row with front RC and a change to FA, the first leaves RC
        // with flag X, the second gives FA with an empty flag.
        if (change.workflow) {
            it->second.flagWf = u"X";
        } else {
            it->second.frenteCod = change.code;
            it->second.flagWf = u"";
        }
        // Both kinds of change leave the row pending.
        it->second.pending = true;
        return true;
    }

  private:
    // Hands out a copy of the row, so a caller that edits its head does not alter the table.
    static std::optional<PdvHeadFacts> find(const std::map<std::u16string, PdvHeadFacts>& rows,
                                            const std::u16string& key) {
        const auto it = rows.find(key);
        return it == rows.end() ? std::nullopt : std::optional(it->second);
    }
};

// Does not finish a download by itself: it stays open until the test calls done with the outcome
// it wants to see handled.
class RecordingDownload : public PdvDownloadPort {
  public:
    std::vector<std::u16string> keys;
    // Holds the callback of the latest request; a second one replaces it while keys keeps both. It
    // is empty before the first request, and calling an empty std::function throws.
    std::function<void(PdvDownloadOutcome)> done;
    void descargarPdV(const std::u16string& key, std::function<void(PdvDownloadOutcome)> d) override {
        keys.push_back(key);
        done = std::move(d);
    }
};

inline constexpr char16_t kBarSolKey[] = u"0000100001";

// The address and channel are the same for all heads, so tests differ in key, name, front and
// flag. Channel 03 is the "Bar" row of the store's channelRows.
inline PdvHeadFacts head(std::u16string key, std::u16string name, std::u16string frente, std::u16string flag = u"") {
    PdvHeadFacts h;
    h.key = std::move(key);
    h.name = std::move(name);
    h.city = u"Madrid";
    h.street = u"Calle del Sol 12";
    h.postalCode = u"28013";
    h.horecaCod = u"03";
    h.frenteCod = std::move(frente);
    h.flagWf = std::move(flag);
    return h;
}

class DetailTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        installServices();
        navigator_.showSplitView(nullptr, nullptr);
    }
    // The installed functions capture this fixture, so they are replaced by empty services before
    // it goes away; otherwise a later test could call into a destroyed object.
    void TearDown() override {
        PdvDetailServices::install({});
        ShellTest::TearDown();
    }
    // The store and download are shared and the two functions read network_ and status_ when
    // called, so a test may change those at any time. The screens_ map is copied here, so an entry
    // added afterwards needs another call.
    void installServices() {
        PdvDetailServices s;
        s.store = store_;
        s.download = download_;
        s.checkNetwork = [this] { return network_; };
        s.connectionStatus = [this] { return status_; };
        s.screens = screens_;
        PdvDetailServices::install(std::move(s));
    }
    // Switches the build variant and role in mid-test, then shows an empty split view again so
    // that what follows starts under the new variant.
    void use(std::u16string mode, std::u16string role, std::u16string environment = u"DEBUG") {
        BuildVariant v = variantWith(std::move(mode), std::move(environment));
        v.userRole = std::move(role);
        install(v);
        navigator_.showSplitView(nullptr, nullptr);
    }
    // A point of sale with its full data on the device.
    void addFull(const PdvHeadFacts& h) {
        // Assignment replaces an earlier row with the same key, so a test can call this again to
        // restart from a fresh head.
        store_->own[h.key] = h;
        store_->full.insert(h.key);
    }

    std::shared_ptr<TableDetailStore> store_ = std::make_shared<TableDetailStore>();
    std::shared_ptr<RecordingDownload> download_ = std::make_shared<RecordingDownload>();
    std::map<std::u16string, PdvDetailServices::ScreenFactory> screens_;
    bool network_ = true;
    int status_ = 103;
};

}  // namespace app::testing
