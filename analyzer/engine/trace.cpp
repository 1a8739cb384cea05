#include "analyzer/engine/analyzer_engine.h"

namespace kv {

void Trace::append(bool high) {
    levels_.push_back(high ? 1 : 0);
    text_ += high ? kTraceHigh : kTraceLow;
}

void Trace::clear() {
    levels_.clear();
    text_.clear();
}

}  // namespace kv
