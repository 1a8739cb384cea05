#include "analyzer/engine/record/sample_source.h"

namespace kv {

bool RecordSampleSource::anyGlitch() const {
    for (const auto& span : record_.spans())
        for (const RecordSample& s : span)
            if ((s.flags & 0x0F) != 0) return true;
    return false;
}

bool RecordSampleSource::forEach(const WriteControl& control, const Visit& visit) const {
    return forEachKeptSample(record_, control, [&](std::uint64_t seq, const RecordSample& s) {
        visit(seq, record_.sweepNumber(s), s);
    });
}

void requireSamples(const SampleSource& source) {
    if (source.empty()) failNothingToSave();
}

WriteControl passOf(const WriteControl& control, double from, double to) {
    WriteControl pass;
    pass.cancel = control.cancel;
    if (control.progress)
        pass.progress = [&control, from, to](double done) {
            control.progress(from + (to - from) * done);
        };
    return pass;
}

}  // namespace kv
