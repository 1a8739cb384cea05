/*
 * Decides whether a failing tick opens a box, from a list holding at most one entry per source. A
 * failure replaces its source's entry, a completed tick removes it, and a user action empties the
 * list.
 */
#include "core/qt/failure_episodes.h"

#include <algorithm>

namespace kv {

bool FailureEpisodes::tickFailed(const void* source, const std::string& text) {
    // Checked before tickCompleted drops this source's own entry; afterwards a repeat would look
    // new.
    const bool recurs = std::any_of(episodes_.begin(), episodes_.end(),
                                    [&](const auto& episode) { return episode.second == text; });
    tickCompleted(source);
    episodes_.emplace_back(source, text);
    return !recurs;
}

bool FailureEpisodes::tickCompleted(const void* source) {
    const auto ended = std::remove_if(episodes_.begin(), episodes_.end(),
                                      [&](const auto& episode) { return episode.first == source; });
    const bool any = ended != episodes_.end();
    episodes_.erase(ended, episodes_.end());
    return any;
}

bool FailureEpisodes::userActionStarts() {
    const bool any = !episodes_.empty();
    episodes_.clear();
    return any;
}

std::string FailureEpisodes::recurring() const {
    return episodes_.empty() ? std::string() : episodes_.back().second;
}

}  // namespace kv
