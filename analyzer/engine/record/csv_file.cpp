#include "analyzer/engine/record/csv_file.h"

#include "analyzer/engine/input_bits.h"
#include "core/failure.h"

namespace kv {

bool writeCsv(const CaptureRecord& record, TextSink& sink, const WriteControl& control) {
    if (record.empty()) throw Failure("Запись пуста: сохранять нечего");
    BufferedText out(sink);
    out.put(kCsvHeader);
    out.put("\r\n");
    const std::int64_t t0 = record.at(record.firstSample()).timeNs;
    std::uint64_t seq = record.firstSample();
    const double total = static_cast<double>(record.size());
    for (const auto& run : record.spans()) {
        for (const RecordSample& s : run) {
            const std::uint64_t done = seq - record.firstSample();
            if (done % kFileProgressEvery == 0 &&
                !control.report(static_cast<double>(done) / total))
                return false;
            const std::int64_t us = roundedMicroseconds(s.timeNs - t0);
            if (us < 0) out.put('-');
            out.putFixed(static_cast<std::uint64_t>(us < 0 ? -us : us), 3);
            out.put(',');
            out.putNumber(seq);
            out.put(',');
            out.putNumber(record.sweepNumber(s));
            for (std::uint8_t bit : kInputMasks) {
                out.put(',');
                out.put((s.status & bit) != 0 ? '1' : '0');
            }
            out.put("\r\n");
            ++seq;
        }
    }
    out.flush();
    return control.report(1.0);
}

bool writeCsv(const CaptureRecord& record, const std::string& path, const WriteControl& control) {
    if (record.empty()) throw Failure("Запись пуста: сохранять нечего");
    return writeFileAtomically(path,
                               [&](TextSink& file) { return writeCsv(record, file, control); });
}

}  // namespace kv
