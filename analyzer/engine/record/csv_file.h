#pragma once

#include <string>

#include "analyzer/engine/record/capture_record.h"
#include "analyzer/engine/record/file_output.h"

namespace kv {

// The header row of a saved table.
inline constexpr const char* kCsvHeader =
    "\"Время, мс\",\"Отсчёт\",\"Развёртка\",\"Вх. 1 (DCD)\",\"Вх. 2 (DSR)\",\"Вх. 3 (CTS)\","
    "\"Вх. 4 (RI)\"";
// The column added when samples carry glitch marks: the inputs that changed unseen since the
// sample before, by number ("2", "1 4"), empty for none.
inline constexpr const char* kCsvGlitchHeader = "\"Сбои (входы)\"";

// Writes the record's kept samples as a table, one row a sample after the header row: time in
// ms from the first sample with microseconds ("12.345"), the sample's and its sweep's numbers
// as the record has them, and the four inputs' levels as 0 or 1, then the glitch column when any
// sample has a mark. Returns false when cancelled.
bool writeCsv(const CaptureRecord& record, TextSink& sink, const WriteControl& control = {});
// The same into a file, whole or not at all (see writeFileAtomically).
bool writeCsv(const CaptureRecord& record, const std::string& path,
              const WriteControl& control = {});

}  // namespace kv
