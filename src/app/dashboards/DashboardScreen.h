// DashboardScreen: what the dashboards' screens share. A dashboard is a full-screen modal with a navigation bar
// ("Atrás" on the left, a two-segment switch on the right), one table at a time with its frame, a loading overlay
// while it reads, and, on most of them, a links bar. Its reading runs on a background thread of its own, started
// each time it appears; the rows reach the main thread through the main queue. A newer reading supersedes an
// older one: each reading carries the generation it was started in, and a result whose generation is no longer
// the current one is dropped, so an old result never overwrites a newer one. A reading holds the screen alive
// until it has handed its result over. A failure of the data layer ends the overlay and shows an "Error" alert.
//
// The widget (qt/DashboardView) draws what the screen publishes: the frame, the rows in the table's frame, the
// links, the segments and the overlay; it forwards the taps, the segment changes and the pinch (Esc).
//
// Threads: main thread, except the reading bodies.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dashboards/DashboardFrame.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/ui/DisplayList.h"
#include "platform/ui/Screen.h"

namespace app {

class PdvCuadroDeMandoDelegate;

// The links of the distributor detail towards its dashboards.
class CuadroDeMandoDISTDelegate {
  public:
    virtual ~CuadroDeMandoDISTDelegate() = default;
    virtual void distDatosLogis() = 0;
    virtual void distActiv() = 0;
    virtual void distCR() = 0;
    virtual void distIC() = 0;
    virtual void distComment() = 0;
};

class DashboardScreen : public ui::Screen {
  public:
    static constexpr double kViewWidth = 1024;
    static constexpr double kNavigationBarHeight = 44;

    std::u16string title() const override { return navigationTitle_; }
    void pinch() override { closeModal(); }

    // The shown table: its frame's drawing, its rows and where they go (in the content area's coordinates, whose
    // origin is contentOrigin() in the screen's).
    virtual ui::DisplayList frameDrawing() const = 0;
    virtual ui::Rect tableFrame() const = 0;
    virtual double rowHeight() const = 0;
    virtual int numberOfRows() const = 0;
    virtual ui::DisplayList rowDrawing(int row) const = 0;
    virtual double contentOrigin() const { return kNavigationBarHeight; }
    // Whether the shown table's reading found no figures (the view says so under the headers).
    virtual bool nothingToShow() const { return false; }
    // The links bar, in the screen's coordinates.
    virtual std::vector<LinkButton> links() const { return {}; }
    // The switch's titles (none: no switch) and the selected segment.
    virtual std::vector<std::u16string> segmentTitles() const { return {}; }
    int selectedSegment() const { return segment_; }
    bool loading() const { return loading_; }
    const std::u16string& navigationTitle() const { return navigationTitle_; }

    // Intents.
    virtual void changeView(int segment) = 0;
    virtual void tapLink(int tag) = 0;
    virtual void closeModal() = 0;

    // How many readings have been started (the generation of the newest).
    std::uint64_t generation() const { return generation_; }

    // Waits, up to `seconds`, until no dashboard's reading thread is left (the application's end calls it before
    // the package databases close). Whether none is left. Main thread.
    static bool waitForReadings(double seconds);
    static int readingsInProgress();

  protected:
    // Runs `read` on a thread of its own; `done` gets its result on the main thread unless a newer reading has
    // started meanwhile. A read that throws ends the overlay and shows the error alert.
    template <typename Result>
    void startReading(std::function<Result()> read, std::function<void(Result)> done);
    // Supersedes any reading in progress without starting one.
    void dropReadings() { ++generation_; }

    void setLoading(bool loading) {
        loading_ = loading;
        notifyChanged();
    }
    void setNavigationTitle(std::u16string title) {
        navigationTitle_ = std::move(title);
        notifyChanged();
    }
    void setSegment(int segment) { segment_ = segment; }
    // The "Error" alert with "Aceptar".
    void showError(const std::exception_ptr& error);
    void dismissSelf();
    // Closes this dashboard, then calls `method` of `opener`, taken before the closing (which may drop the last
    // reference to this screen).
    template <typename Opener>
    void dismissThenCall(Opener* opener, void (Opener::*method)()) {
        auto keep = shared_from_this();
        dismissSelf();
        if (opener)
            (opener->*method)();
    }

  private:
    // Counts the reading threads: runInBackground adds one, readingEnded (on that thread, last) takes it away.
    void runInBackground(std::function<void()> body);
    static void readingEnded();

    std::uint64_t generation_ = 0;
    bool loading_ = false;
    int segment_ = 0;
    std::u16string navigationTitle_;
};

template <typename Result>
void DashboardScreen::startReading(std::function<Result()> read, std::function<void(Result)> done) {
    const std::uint64_t generation = ++generation_;
    setLoading(true);
    // The reading holds the screen until the main queue has taken its result.
    auto self = std::static_pointer_cast<DashboardScreen>(shared_from_this());
    runInBackground([self, generation, read = std::move(read), done = std::move(done)]() mutable {
        std::optional<Result> result;
        std::exception_ptr error;
        try {
            result.emplace(read());
        } catch (...) {  // the data layer's failure is shown to the user on the main thread
            error = std::current_exception();
        }
        platform::MainQueue::async([self, generation, done = std::move(done), result = std::move(result),
                                    error]() mutable {
            if (generation != self->generation_)
                return;  // a newer reading owns the screen
            if (error) {
                self->setLoading(false);
                self->showError(error);
                return;
            }
            done(std::move(*result));
            self->setLoading(false);
        });
        readingEnded();
    });
}

}  // namespace app
