#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kv {

// The rule for failures raised by ticks: a failure that recurs on every tick opens its box
// once per episode. An episode of a tick source begins with its failure and lasts while later
// ticks of that source raise the same failure; it ends when one of its ticks runs to the end,
// when it raises another failure (which is an episode of its own), or when any user action runs.
// While a failure recurs in any source, the same failure from another source opens no box
// either. GUI thread only.
class FailureEpisodes {
  public:
    // A tick of `source` failed with `text` (as the box shows it): true when its box is to open.
    bool tickFailed(const void* source, const std::string& text);
    // A tick of `source` ran to its end. True when that ended an episode.
    bool tickCompleted(const void* source);
    // A user action runs: every episode ends. True when one was going on.
    bool userActionStarts();

    // The failure that recurs now (the one raised last), empty when none.
    std::string recurring() const;

  private:
    // One entry per source in an episode, the latest failure last.
    std::vector<std::pair<const void*, std::string>> episodes_;
};

}  // namespace kv
