#pragma once

#include <functional>
#include <optional>
#include <string>

#include "analyzer/engine/record/csv_file.h"
#include "analyzer/engine/record/file_output.h"
#include "app/cli/cli_arguments.h"

namespace kv {

// Standard output open for writing, and, for a pipe, still read by someone. Looked at before
// the session opens anything: a file opened with standard output closed would take its number.
void requireStandardOutput();

// The table --format asks for (or, without it, a name ending in .csv); none for a dump.
std::optional<CsvStyle> tableAsked(const CliArguments& arguments, const std::string& out);

// True for a name ending in `suffix`, in any case.
bool namedWith(const std::string& name, std::string_view suffix);

// Where a record goes: standard output ("-") or the file --out names, opened before the
// capture starts, so that one that cannot be written is refused before any sample is taken.
class RecordOutput {
  public:
    explicit RecordOutput(const std::string& out);
    void write(const std::function<bool(TextSink& file)>& produce);

  private:
    std::optional<OutputTarget> file_;
};

}  // namespace kv
