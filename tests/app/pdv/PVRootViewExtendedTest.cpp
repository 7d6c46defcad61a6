// The point-of-sale list with the extended search as the application registers it: entering it from
// "Otros PdV" (its refusals, the list and the detail emptied), coming back to the own list, and the list's refresh
// when a point of sale has been downloaded.
#include <gtest/gtest.h>

#include "PdvFixture.h"
#include "app/pdv/PdvDownload.h"
#include "app/pdv/PdvExtendedSearch.h"
#include "app/shell/SupportServices.h"
#include "platform/core/Object.h"
#include "platform/notify/NotificationCenter.h"

namespace app {
namespace {

using testing::pdv;
using ui::Pane;

// Records what the list hands to the detail pane and counts the resets, so a test can tell a
// detail that was emptied in place from one that was popped.
class ResettableDetail : public ui::Screen, public PdvDetailTarget {
  public:
    std::u16string className() const override { return u"PVController"; }
    void addDataToDetail(const std::u16string& key, int type) override { shown.push_back({key, type}); }
    void resetView() override { ++resets; }
    std::vector<std::pair<std::u16string, int>> shown;
    int resets = 0;
};

class PdvListExtended : public testing::PdvListTest {
  protected:
    void SetUp() override {
        PdvListTest::SetUp();
        SupportServices services;
        // Reads status_ at the moment of the call, not at registration, so a test can change the
        // connection state after SetUp and before it taps.
        services.connectionStatus = [this] { return status_; };
        SupportServices::install(std::move(services));
        registerPointOfSaleExtendedSearch();
        store_->rows = {pdv(u"0000100001", u"Bar Sol"), pdv(u"0000100002", u"Cafetería La Plaza", u"FC")};
    }
    void TearDown() override {
        PdvListTest::TearDown();
        // Replaces the services installed in SetUp, because their lambda holds this fixture's
        // pointer and must not be called once the fixture is destroyed.
        SupportServices::install({});
    }
    PVRootView& openWithDetail() {
        auto& list = open();
        // A root goes under detail_, so the pane holds two screens. The test of the way back
        // relies on that count to show that nothing was popped.
        navigator_.push(Pane::detail, std::make_shared<ResettableDetail>(), false);  // the pane's root
        navigator_.push(Pane::detail, detail_, false);
        return list;
    }
    int status_ = PdvExtendedSearch::kConnected;
    std::shared_ptr<ResettableDetail> detail_ = std::make_shared<ResettableDetail>();
};

TEST_F(PdvListExtended, OtrosPdvOpensTheSearchAndTheWayBackRestoresTheOwnList) {
    auto& list = openWithDetail();
    EXPECT_TRUE(list.rightButtonEnabled());
    // A search is running before the button is tapped. Without it, the later checks that the
    // search is off and its text empty would hold even if nothing had been cleared.
    list.textChanged(PVRootView::kSearchField, u"sol");
    settle();
    list.tapRightButton();
    ASSERT_TRUE(std::dynamic_pointer_cast<PdvExtendedSearch>(navigator_.top(Pane::master)));
    EXPECT_TRUE(list.isExtended());
    // List and detail are emptied; covering the list leaves the detail pane's stack alone.
    EXPECT_EQ(list.numberOfSections(), 0);
    EXPECT_FALSE(list.isSearchOn());
    EXPECT_EQ(list.filterButtonTitle(), u" Filtros: 0 PdVs");
    EXPECT_EQ(detail_->resets, 1);
    EXPECT_EQ(navigator_.stack(Pane::detail).size(), 2u);

    // Popping the search uncovers the list, which then leaves the extended state and reads its own
    // rows again; settle() waits for that read. Bar Sol gives section B and Cafetería La Plaza
    // section C.
    navigator_.pop(Pane::master, false);
    settle();
    EXPECT_FALSE(list.isExtended());
    EXPECT_EQ(list.searchText(), u"");
    EXPECT_EQ(list.sectionTitles(), (std::vector<std::u16string>{u"B", u"C"}));
    EXPECT_EQ(list.rightButtonTitle(), u"   Otros PdV   ");
}

TEST_F(PdvListExtended, TheSearchIsRefusedWhileDeduplicatingOrConnecting) {
    namespace st = pdv_texts::ext_search;
    struct Case {
        const char* what;
        bool editing;
        int status;
        std::u16string title, message;
    };
    const Case cases[] = {
        {"de-duplicating", true, PdvExtendedSearch::kConnected, u"Error", st::kDeduplicando},
        {"still connecting", false, 102, u"Mensaje", st::kEstableciendo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The alerts of the previous case are dropped, since each case expects exactly one alert
        // and reads it at index 0.
        alerts_.clear();
        status_ = c.status;
        auto& list = openWithDetail();
        // A long press puts the list into its editing mode, which is the de-duplicating state that
        // the first case needs. The connection is up in that case, so only the editing can cause
        // the refusal.
        if (c.editing)
            list.longPress({0, 0});
        list.tapRightButton();
        EXPECT_FALSE(list.isExtended());
        EXPECT_FALSE(std::dynamic_pointer_cast<PdvExtendedSearch>(navigator_.top(Pane::master)));
        EXPECT_EQ(list.dataSource().size(), 2u) << "the own list stays";
        ASSERT_EQ(alerts_.shown().size(), 1u);
        EXPECT_EQ(alerts_.shown()[0].spec.title, c.title);
        EXPECT_EQ(alerts_.shown()[0].spec.message, c.message);
    }
}

TEST_F(PdvListExtended, ADownloadedPointOfSaleShowsAsFull) {
    auto head = pdv(u"0000100003", u"Bar Nuevo");
    // Starts as a head without its full row, which shows no accessory. Its name sorts before Bar
    // Sol, so it stays at row 0 of section 0 through the whole test.
    head.full = false;
    store_->rows.push_back(head);
    auto& list = open();
    ASSERT_EQ(list.cell({0, 0}).texts[0], u"Bar Nuevo");
    EXPECT_EQ(list.cell({0, 0}).accessory, ui::Accessory::none);
    // Changing the store alone tells the list nothing. The notification below, carrying the point
    // of sale's key, is what makes the row show its disclosure mark.
    store_->rows.back().full = true;
    AppContext::current().notificationCenter().post(std::u16string(PdvDownload::kDelivered),
                                                    platform::box(std::u16string(u"0000100003")));
    settle();
    EXPECT_EQ(list.cell({0, 0}).accessory, ui::Accessory::disclosure);
}

}  // namespace
}  // namespace app
