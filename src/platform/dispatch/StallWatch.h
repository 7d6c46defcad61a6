// StallWatch: finds the stretches in which the main thread did not get back to its events.
//
// While it watches, a repeating timer on the main queue beats every kBeat; a beat that comes more than the
// threshold (0.1 s unless told) late means the main thread was busy that long without handling anything else: a
// stall, handed to the sink on the main thread when the late beat runs. What ran in the stretch is named from two
// sources: the timed pieces of work (Scope, and the main-queue tasks posted with a name), of which the longest is
// named with its own time; and the first noted event (a toolkit bridge notes the input events it delivers), with
// which the stretch began. A stall whose work nobody named says so.
//
// The length is measured between beats, so it is short by at most one beat: a stall always took at least what
// is reported.
//
// Threads: start(), stop(), longest() and Scope on the main thread; watching() and note() any thread (note() off
// the main thread does nothing).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dispatch/Interval.h"

namespace platform {

class StallWatch {
  public:
    struct Stall {
        Interval length{0};
        std::string what;
    };
    using Sink = std::function<void(const Stall&)>;

    static constexpr Interval kThreshold{0.1};
    static constexpr Interval kBeat{0.02};

    // Starts watching (or restarts with a new sink and threshold). The sink may be empty: longest() still counts.
    static void start(Sink sink, Interval threshold = kThreshold);
    static void stop();
    static bool watching();

    // The longest stall since the last call (or since start()), and forgets it; nullopt when there was none.
    static std::optional<Stall> takeLongest();

    // How strongly a note names a stretch: a person's input wins over what the program delivered itself.
    enum class NoteKind { delivered = 1, input = 2 };
    // True when a note of this kind would be kept now, so that a caller builds its text only then.
    static bool wantsNote(NoteKind kind);
    // Notes what the main thread starts to handle (an event); the first of the strongest kind since the last beat
    // names the stretch.
    static void note(NoteKind kind, std::string what);

    // A named piece of main-thread work, timed while the watch is on (a load when it is off).
    class Scope {
      public:
        explicit Scope(std::string_view name);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        bool open_ = false;
    };
};

}  // namespace platform
