#include "analyzer/engine/analyzer_engine.h"

namespace kv {

Trace::Trace() {
    levels_.resize(kLongestSweepSamples);
    levels_.clear();
    // Two bytes a sample: "¯" is two in UTF-8.
    text_.resize(2 * kLongestSweepSamples);
    text_.clear();
}

void Trace::append(bool high) {
    levels_.push_back(high ? 1 : 0);
    text_ += high ? kTraceHigh : kTraceLow;
}

void Trace::clear() {
    levels_.clear();
    text_.clear();
}

}  // namespace kv
