// Reads of the package that fail while the application runs, as a rep meets them: the week agenda opened and moved
// while its reads fail (the engine's reason: a full device, a page that cannot be read) says so in one sentence,
// whose "Aceptar" leaves the agenda open and usable; once the reads come back, a move shows the week again.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/activity/KolvaAgendaSource.h"
#include "app/activity/XoWeekCalendar.h"
#include "app/activity/qt/AgendaViews.h"
#include "app/e2e/DemoAppFixture.h"
#include "app/e2e/screens/ActivityTouchSteps.h"
#include "app/main/AppMain.h"
#include "app/shell/ReadFailures.h"
#include "platform/text/Utf.h"
#include "platform/ui/qt/QtAlertPresenter.h"
#include "platform/ui/qt/QtTestApp.h"

namespace app {
// A namespace of its own: the screens' end-to-end tests share one program.
namespace read_failure_end_to_end {
namespace {

constexpr testsupport::SyncDate kWednesday{2015, 3, 4};

// The package's agenda whose reads of the week and of the unplanned visits raise, while armed, what the package
// raises when the engine fails a read.
class FailingAgendaSource final : public AgendaWeekSource {
  public:
    explicit FailingAgendaSource(std::shared_ptr<AgendaWeekSource> inner) : inner_(std::move(inner)) {}
    std::atomic<const char16_t*> reason{nullptr};  // armed when set

    Week week(platform::Date first, platform::Date last) override {
        fail();
        return inner_->week(first, last);
    }
    void forgetKept() override { inner_->forgetKept(); }
    std::vector<SourceRow> unplanned() override {
        fail();
        return inner_->unplanned();
    }
    std::vector<SourceRow> firstUnplanned(std::size_t count) override {
        fail();
        return inner_->firstUnplanned(count);
    }
    void plan(const std::u16string& id, platform::Date start, platform::Date end, PlanningDone done) override {
        inner_->plan(id, start, end, std::move(done));
    }
    void unplan(const std::u16string& id, PlanningDone done) override { inner_->unplan(id, std::move(done)); }
    std::map<std::u16string, int64_t> replayPending(const std::vector<std::u16string>& ids) override {
        return inner_->replayPending(ids);
    }
    std::optional<PopoverActivity> popoverActivity(const std::u16string& id) override {
        return inner_->popoverActivity(id);
    }
    std::optional<PartnerAddress> partnerAddress(const std::u16string& bp) override {
        return inner_->partnerAddress(bp);
    }
    std::vector<SourceRow> search(const SourceCriteria& c, platform::Date now, platform::Date first,
                                  platform::Date last) override {
        fail();
        return inner_->search(c, now, first, last);
    }
    bool partnerOnDevice(const std::u16string& bp, bool pointOfSale) override {
        return inner_->partnerOnDevice(bp, pointOfSale);
    }
    std::optional<std::u16string> pointOfSaleName(const std::u16string& bp) override {
        return inner_->pointOfSaleName(bp);
    }

  private:
    void fail() const {
        if (const char16_t* r = reason.load())
            throw testing::readFailure(r);
    }
    std::shared_ptr<AgendaWeekSource> inner_;
};

class ReadFailureEndToEnd : public testing::ActivityTouchTest {
  protected:
    void SetUp() override { useDemoHome("read-failure"); }
};

TEST_F(ReadFailureEndToEnd, TheAgendaSaysWhatItCannotReadAndStaysUsable) {
    auto backend = startBackend(kWednesday);
    ASSERT_EQ(importBackendSettings(*backend), "");
    AppOptions options;
    options.today = AppOptions::Day{kWednesday.year, kWednesday.month, kWednesday.day};
    KolvaetApp app(options);
    app.start();
    ASSERT_TRUE(reachesSplitView(app)) << "the first start did not reach the split view";
    testing::settle();
    auto source = std::make_shared<FailingAgendaSource>(makeKolvaAgendaSource());
    registerWeekAgenda(source);

    // Opened while its reads fail for want of room: the sentence, then an empty week.
    source->reason = testing::kNoRoomReason;
    ASSERT_TRUE(pressMenuEntry(app, u"Mi Agenda"));
    EXPECT_EQ(platform::u8(acceptAlert(app)), platform::u8(testing::kNoRoomToReadText)) << "the opening";
    std::shared_ptr<XoWeekCalendar> agenda;
    ASSERT_TRUE(ui::qt::testing::processUntil(
        [&] {
            agenda = shownAgenda(app);
            return agenda && !agenda->busy();
        },
        30))
        << "the agenda stays open";
    EXPECT_TRUE(agenda->blocks().empty());
    auto* view = viewShowing<activityqt::WeekCalendarWidget>(app, agenda);
    ASSERT_TRUE(view);

    // The reads back: a move shows the next week's visits, and back this week's.
    source->reason = nullptr;
    const auto shows = [&](std::u16string_view title) {
        return ui::qt::testing::processUntil([&] { return !agenda->busy() && agenda->header().title == title; }, 30);
    };
    ASSERT_TRUE(tapNamed(app, view, QStringLiteral("nextWeek")));
    ASSERT_TRUE(shows(u"Semana 11 (Mar 9 - Mar 13, 2015)"));
    ASSERT_TRUE(tapNamed(app, view, QStringLiteral("previousWeek")));
    ASSERT_TRUE(shows(u"Semana 10 (Mar 2 - Mar 6, 2015)"));
    EXPECT_FALSE(agenda->blocks().empty()) << "this week's visits";
    EXPECT_FALSE(app.window().alerts().visibleAlert());

    // A page that cannot be read as the week moves: its sentence, an empty week, and the agenda still there.
    source->reason = testing::kFailedReason;
    ASSERT_TRUE(tapNamed(app, view, QStringLiteral("nextWeek")));
    EXPECT_EQ(platform::u8(acceptAlert(app)), platform::u8(testing::kCannotReadText)) << "a week move";
    ASSERT_TRUE(shows(u"Semana 11 (Mar 9 - Mar 13, 2015)"));
    EXPECT_TRUE(agenda->blocks().empty());
    source->reason = nullptr;
    EXPECT_TRUE(closeAgenda(app)) << "the agenda closes as ever";
}

}  // namespace
}  // namespace read_failure_end_to_end
}  // namespace app
