#pragma once

#include <string>

#include "analyzer/engine/record/capture_record.h"
#include "analyzer/engine/record/file_output.h"

namespace kv {

// Who a table is written for.
enum class CsvStyle {
    // Scripts and plain readers: "," between fields, "." in numbers, UTF-8.
    Machine,
    // Spreadsheets set to a Russian locale: ";" between fields, the decimal comma, UTF-8 with a
    // byte order mark so that they take the encoding without asking.
    Spreadsheet
};

// The header row's cells, without separators: no cell needs quoting, so simple readers split
// the row as spreadsheets do. The four input columns, then one glitch column per input.
inline constexpr const char* kCsvHeaderCells[] = {
    "Время (мс)", "Отсчёт",       "Развёртка",    "Вх. 1 (DCD)",  "Вх. 2 (DSR)", "Вх. 3 (CTS)",
    "Вх. 4 (RI)", "Сбой 1 (DCD)", "Сбой 2 (DSR)", "Сбой 3 (CTS)", "Сбой 4 (RI)"};

// The header row as written in `style`.
std::string csvHeader(CsvStyle style);

// Writes the record's kept samples as a table, one row a sample after the header row: time in
// ms from the first sample with microseconds ("12.345"), the sample's and its sweep's numbers
// as the record has them, the four inputs' levels as 0 or 1, then for each input 1 when it
// changed unseen since the sample before (a glitch mark), else 0. The columns are the same
// whatever the record holds. Returns false when cancelled.
bool writeCsv(const CaptureRecord& record, TextSink& sink, const WriteControl& control = {},
              CsvStyle style = CsvStyle::Machine);
// The same into a file, as a save goes to its kind of target (see OutputTarget).
bool writeCsv(const CaptureRecord& record, const std::string& path,
              const WriteControl& control = {}, CsvStyle style = CsvStyle::Machine);
// The same from any source of samples (a span of a record file), row by row as they come.
class SampleSource;
bool writeCsv(const SampleSource& source, TextSink& sink, const WriteControl& control = {},
              CsvStyle style = CsvStyle::Machine);
bool writeCsv(const SampleSource& source, const std::string& path, const WriteControl& control = {},
              CsvStyle style = CsvStyle::Machine);

}  // namespace kv
