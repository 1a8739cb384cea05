/*
 * Turns samples into delimited text rows. The overloads funnel into the one taking a source and a
 * sink: a record is wrapped as a source, and a path becomes a sink through writeFileAtomically. A
 * cancel comes back as false along that same path, which leaves a regular target as it was.
 */
#include "analyzer/engine/record/csv_file.h"

#include "analyzer/engine/record/sample_source.h"
#include "core/line_events.h"

namespace kv {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kRowEnd = "\r\n";

struct Punctuation {
    char field;
    char decimal;
};

constexpr Punctuation punctuation(CsvStyle style) {
    // Cells are written unquoted, so the two marks must differ: "12,345" between commas would read
    // as two cells.
    return style == CsvStyle::Spreadsheet ? Punctuation{';', ','} : Punctuation{',', '.'};
}

}  // namespace

std::string csvHeader(CsvStyle style) {
    std::string row;
    for (const char* cell : kCsvHeaderCells) {
        if (!row.empty()) row += punctuation(style).field;
        row += cell;
    }
    return row;
}

bool writeCsv(const SampleSource& source, TextSink& sink, const WriteControl& control,
              CsvStyle style) {
    requireSamples(source);
    const Punctuation p = punctuation(style);
    BufferedText out(sink);
    if (style == CsvStyle::Spreadsheet) out.put(kByteOrderMark);
    out.put(csvHeader(style));
    out.put(kRowEnd);
    const std::int64_t t0 = source.first().timeNs;
    const bool whole =
        source.forEach(control, [&](std::uint64_t seq, std::uint64_t sweep, const RecordSample& s) {
            const std::int64_t us = roundedMicroseconds(nsFromFirst(s.timeNs, t0));
            // putFixed takes an unsigned value, so the sign goes out first: -5 us becomes
            // "-0.005", 12345 us "12.345".
            if (us < 0) out.put('-');
            out.putFixed(static_cast<std::uint64_t>(us < 0 ? -us : us), 3, p.decimal);
            out.put(p.field);
            out.putNumber(seq);
            out.put(p.field);
            out.putNumber(sweep);
            for (std::uint8_t bit : kLineInputBits) {
                out.put(p.field);
                out.put((s.status & bit) != 0 ? '1' : '0');
            }
            // Bit 0 belongs to the first input, so flags 0x05 gives 1, 0, 1, 0.
            for (std::size_t input = 0; input < kLineInputBits.size(); ++input) {
                out.put(p.field);
                out.put((s.flags & (1u << input)) != 0 ? '1' : '0');
            }
            out.put(kRowEnd);
        });
    if (!whole) return false;
    out.flush();
    // A false here cancels as well, although every row has been written.
    return control.report(1.0);
}

bool writeCsv(const SampleSource& source, const std::string& path, const WriteControl& control,
              CsvStyle style) {
    // Checked before the target is opened, so a refusal creates and opens nothing.
    requireSamples(source);
    return writeFileAtomically(
        path, [&](TextSink& file) { return writeCsv(source, file, control, style); });
}

bool writeCsv(const CaptureRecord& record, TextSink& sink, const WriteControl& control,
              CsvStyle style) {
    return writeCsv(RecordSampleSource(record), sink, control, style);
}

bool writeCsv(const CaptureRecord& record, const std::string& path, const WriteControl& control,
              CsvStyle style) {
    return writeCsv(RecordSampleSource(record), path, control, style);
}

}  // namespace kv
