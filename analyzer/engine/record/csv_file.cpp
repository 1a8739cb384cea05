#include "analyzer/engine/record/csv_file.h"

#include "core/line_events.h"

namespace kv {

bool writeCsv(const CaptureRecord& record, TextSink& sink, const WriteControl& control) {
    requireSamples(record);
    BufferedText out(sink);
    bool glitches = false;
    for (const auto& span : record.spans())
        for (const RecordSample& s : span) glitches = glitches || (s.flags & 0x0F) != 0;
    out.put(kCsvHeader);
    if (glitches) {
        out.put(',');
        out.put(kCsvGlitchHeader);
    }
    out.put("\r\n");
    const std::int64_t t0 = record.at(record.firstSample()).timeNs;
    const bool whole =
        forEachKeptSample(record, control, [&](std::uint64_t seq, const RecordSample& s) {
            const std::int64_t us = roundedMicroseconds(s.timeNs - t0);
            if (us < 0) out.put('-');
            out.putFixed(static_cast<std::uint64_t>(us < 0 ? -us : us), 3);
            out.put(',');
            out.putNumber(seq);
            out.put(',');
            out.putNumber(record.sweepNumber(s));
            for (std::uint8_t bit : kLineInputBits) {
                out.put(',');
                out.put((s.status & bit) != 0 ? '1' : '0');
            }
            if (glitches) {
                out.put(',');
                bool any = false;
                for (char input = 0; input < 4; ++input) {
                    if ((s.flags & (1u << input)) == 0) continue;
                    if (any) out.put(' ');
                    out.put(static_cast<char>('1' + input));
                    any = true;
                }
            }
            out.put("\r\n");
        });
    if (!whole) return false;
    out.flush();
    return control.report(1.0);
}

bool writeCsv(const CaptureRecord& record, const std::string& path, const WriteControl& control) {
    requireSamples(record);
    return writeFileAtomically(path,
                               [&](TextSink& file) { return writeCsv(record, file, control); });
}

}  // namespace kv
