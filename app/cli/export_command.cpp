/*
 * Writes a time span of a recorded file as a CSV table or as VCD. The options are checked first;
 * then the record is opened, and --from and --to, counted from its start, become a half-open range
 * of sample indices. The output is opened once that range is known to hold samples, which then go
 * through a span into the chosen writer.
 */
#include <cmath>
#include <cstdio>

#include "analyzer/engine/record/csv_file.h"
#include "analyzer/engine/record/vcd_file.h"
#include "analyzer/engine/stream/stream_reader.h"
#include "app/cli/cli_arguments.h"
#include "app/cli/commands.h"
#include "app/cli/record_output.h"
#include "core/failure.h"
#include "core/translate.h"

namespace kv {

namespace {

// A time from the record's start, in ns.
std::optional<std::int64_t> spanTime(const CliArguments& a, const std::string& name) {
    const auto text = a.value(name);
    if (!text) return std::nullopt;
    const std::optional<double> seconds = secondsIn(*text);
    // Zero is allowed here, unlike in CliArguments::seconds(). The upper limit keeps the product
    // below at 1e18 or less, which fits 64 bits; "1.5" becomes 1500000000.
    if (!seconds || *seconds > 1e9)
        throw UsageError(withArguments(translate("ExportCommand",
                                                 "Параметр %1 ожидает время от начала записи: "
                                                 "секунды или с единицей (1.5, 90s, 30m, 2h), а "
                                                 "не «%2»"),
                                       {name, echoedValue(*text)}));
    return std::llround(*seconds * 1e9);
}

}  // namespace

int runExport(const CliArguments& a) {
    if (a.operands().size() != 1)
        throw UsageError(translate("ExportCommand",
                                   "Нужен один файл записи: kvillar export ФАЙЛ.kvr --out ФАЙЛ"));
    const std::string out = a.value("--out").value_or("-");
    if (out.empty())
        throw UsageError(translate("CaptureCommand", "Параметр --out ожидает имя файла или «-»"));
    const std::optional<CsvStyle> table = tableAsked(a, out);
    const std::optional<std::int64_t> from = spanTime(a, "--from"), to = spanTime(a, "--to");
    if (from && to && *to < *from)
        throw UsageError(translate("ExportCommand", "Конец отрезка (--to) раньше начала (--from)"));
    if (out == "-") requireStandardOutput();

    const std::string& path = a.operands().front();
    const auto file = stream::StreamRecord::open(path);
    // A record cut short is still exported; the warning goes to standard error, apart from data
    // that may be going to standard output.
    if (file->cutShort())
        std::fprintf(stderr, "%s\n",
                     withArguments(translate("ExportCommand",
                                             "Файл «%1» оборван: запись не была закрыта; "
                                             "прочитано всё до последнего целого блока "
                                             "(отсчётов: %2)."),
                                   {path, std::to_string(file->size())})
                         .c_str());
    const std::int64_t start = file->startNs();
    const std::uint64_t first = from ? file->firstAtOrAfter(start + *from) : 0;
    // The added 1 ns makes --to inclusive: a sample exactly at that time lies below end. With
    // --from equal to --to, samples at that very nanosecond remain.
    const std::uint64_t end = to ? file->firstAtOrAfter(start + *to + 1) : file->size();
    // Also refuses a record without samples, where with neither bound given both indices are 0.
    if (first >= end)
        throw Failure(
            "EExportError",
            withArguments(translate("ExportCommand", "В отрезке файла «%1» нет отсчётов"), {path}));
    // The target is opened before the span is read, so that one that cannot be written is
    // refused first.
    RecordOutput output(out);
    const stream::FileSpan span(*file, first, end);  // read a few chunks at a time
    output.write([&](TextSink& sink) {
        return table ? writeCsv(span, sink, {}, *table) : writeVcd(span, sink);
    });
    return 0;
}

}  // namespace kv
