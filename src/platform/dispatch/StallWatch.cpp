#include "platform/dispatch/StallWatch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/RunLoop.h"

namespace platform {
namespace {

double now() {
    return std::chrono::duration<double>(RunLoop::Clock::now().time_since_epoch()).count();
}

struct TimedWork {
    std::string name;
    double seconds = 0;
    int depth = 0;
};

// Main thread only, apart from the flag.
struct WatchState {
    StallWatch::Sink sink;
    double threshold = StallWatch::kThreshold.count();
    std::shared_ptr<Timer> beat;
    double lastBeat = 0;
    std::vector<TimedWork> open;    // the scopes being run, outermost first (seconds: their start, or the last beat)
    std::vector<TimedWork> worked;  // scopes ended since the last beat that took a good part of a stall
    int noteKind = 0;
    std::string noted;
    std::optional<StallWatch::Stall> longest;
};

std::atomic<bool> gWatching{false};

WatchState& state() {
    static WatchState s;
    return s;
}

std::string milliseconds(double seconds) {
    return std::to_string(static_cast<long>(std::lround(seconds * 1000))) + " ms";
}

// "a (310 ms) > b (305 ms), after NOTE": the work that took at least half the stall, outermost first.
std::string nameStretch(const WatchState& s, double length) {
    std::vector<TimedWork> parts;
    for (const auto& w : s.worked)
        if (w.seconds * 2 >= length)
            parts.push_back(w);
    // A beat inside a scope (a timer that the scope's own drain runs) counts the scope's time so far.
    const double at = now();
    for (const auto& w : s.open)
        if ((at - w.seconds) * 2 >= length)
            parts.push_back({w.name, at - w.seconds, w.depth});
    std::stable_sort(parts.begin(), parts.end(),
                     [](const TimedWork& a, const TimedWork& b) { return a.depth < b.depth; });
    std::string what;
    for (const auto& p : parts)
        what += (what.empty() ? "" : " > ") + p.name + " (" + milliseconds(p.seconds) + ")";
    if (!s.noted.empty())
        what += (what.empty() ? "during " : ", during ") + s.noted;
    return what.empty() ? "unnamed work" : what;
}

void onBeat() {
    auto& s = state();
    const double at = now();
    const double length = at - s.lastBeat - StallWatch::kBeat.count();
    if (length > s.threshold) {
        StallWatch::Stall stall{Interval(length), nameStretch(s, length)};
        if (!s.longest || s.longest->length < stall.length)
            s.longest = stall;
        if (s.sink)
            s.sink(stall);
    }
    s.lastBeat = at;
    // The scopes still open go on into the next stretch, which is named by their time in it only.
    for (auto& w : s.open)
        w.seconds = at;
    s.worked.clear();
    s.noteKind = 0;
    s.noted.clear();
}

}  // namespace

void StallWatch::start(Sink sink, Interval threshold) {
    stop();
    auto& s = state();
    s.sink = std::move(sink);
    s.threshold = threshold.count();
    s.lastBeat = now();
    s.worked.clear();
    s.noteKind = 0;
    s.noted.clear();
    s.longest.reset();
    gWatching = true;
    s.beat = Timer::scheduleOnMainQueue(kBeat, true, [](Timer&) { onBeat(); });
}

void StallWatch::stop() {
    auto& s = state();
    gWatching = false;
    if (s.beat) {
        s.beat->cancel();
        s.beat.reset();
    }
    s.sink = nullptr;
}

bool StallWatch::watching() {
    return gWatching.load(std::memory_order_relaxed);
}

std::optional<StallWatch::Stall> StallWatch::takeLongest() {
    auto& s = state();
    auto longest = std::move(s.longest);
    s.longest.reset();
    return longest;
}

bool StallWatch::wantsNote(NoteKind kind) {
    return watching() && MainQueue::isMainThread() && static_cast<int>(kind) > state().noteKind;
}

void StallWatch::note(NoteKind kind, std::string what) {
    if (!wantsNote(kind))
        return;
    auto& s = state();
    s.noteKind = static_cast<int>(kind);
    s.noted = std::move(what);
}

StallWatch::Scope::Scope(std::string_view name) {
    if (!watching() || !MainQueue::isMainThread())
        return;
    auto& open = state().open;
    open.push_back({std::string(name), now(), static_cast<int>(open.size())});
    open_ = true;
}

StallWatch::Scope::~Scope() {
    auto& s = state();
    if (!open_ || s.open.empty())
        return;
    TimedWork work = std::move(s.open.back());
    s.open.pop_back();
    work.seconds = now() - work.seconds;
    // Pieces shorter than half the threshold cannot name a stall (they took less than half of it).
    if (watching() && work.seconds * 2 >= s.threshold)
        s.worked.push_back(std::move(work));
}

}  // namespace platform
