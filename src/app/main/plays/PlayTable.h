// A play written as a table: its rows in order, over one state that the play makes new for each run and that its
// rows share. A row is a step of the play's own (its name, its poll over the state and how long it may wait) or
// steps that the plays share (PdvPlaySteps.h, play::openMenuEntry), made over the state. A new play is a table:
//
//   using State = std::shared_ptr<ListState>;
//   PlayResult showTheList(PlayRun& run, const State& state);  // one poll of the step
//   constexpr PlayRow<ListState> kListPlay[] = {
//       {.step = [](const State&) { return play::openMenuEntry(u"Mis Clientes"); }},
//       {"the list", showTheList},
//       {"the filter popover", openTheFilter},
//   };
//
// and its entry in PlaySequences.cpp: `built.add("list", [] { return playTable(kListPlay); })`. The rows are
// constants; each run's state and steps are made when the play is.
//
// Threads: main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "app/main/plays/PlaySequences.h"

namespace app {

template <class S>
struct PlayRow {
    using State = std::shared_ptr<S>;
    // A step of the play's own.
    const char* name = nullptr;
    PlayResult (*poll)(PlayRun&, const State&) = nullptr;
    double limitSeconds = PlayStep::kLimitSeconds;
    // Or one shared step, or several, made over the state.
    PlayStep (*step)(const State&) = nullptr;
    std::vector<PlayStep> (*steps)(const State&) = nullptr;
};

// The steps of a new run of the table over `state`.
template <class S, std::size_t N>
std::vector<PlayStep> playTable(const PlayRow<S> (&rows)[N], std::shared_ptr<S> state = std::make_shared<S>()) {
    std::vector<PlayStep> out;
    for (const auto& row : rows) {
        if (row.poll) {
            out.push_back(
                {row.name, [state, poll = row.poll](PlayRun& run) { return poll(run, state); }, row.limitSeconds});
        } else if (row.step) {
            out.push_back(row.step(state));
        } else if (row.steps) {
            for (auto& s : row.steps(state))
                out.push_back(std::move(s));
        }
    }
    return out;
}

}  // namespace app
