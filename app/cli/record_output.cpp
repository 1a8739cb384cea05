/*
 * Sends a record to a file or to standard output and picks the table style from the options.
 * requireStandardOutput() and tableAsked() stand alone, while a RecordOutput settles its
 * destination when built and write() hands the producer to that sink. What fails on standard
 * output is thrown as EWriteError.
 */
#include "app/cli/record_output.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iostream>

#include "core/failure.h"
#include "core/translate.h"

namespace kv {

void requireStandardOutput() {
    const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
    // The access mode is a field, not a set of flags, so it is masked out and compared as a whole.
    // A closed descriptor makes fcntl fail.
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
        throw Failure("EWriteError",
                      translate("CaptureCommand",
                                "Не удалось записать данные: стандартный вывод не открыт для "
                                "записи"));
    // The zero timeout keeps this from blocking: a pipe that is merely full gives no error event
    // and passes.
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    if (::poll(&out, 1, 0) == 1 && (out.revents & (POLLERR | POLLHUP)) != 0)
        throw Failure("EWriteError",
                      translate("CaptureCommand",
                                "Не удалось записать данные: стандартный вывод никто не читает"));
}

std::optional<CsvStyle> tableAsked(const CliArguments& a, const std::string& out) {
    const auto format = a.word("--format", {"vcd", "csv", "csv-ru"});
    if (format == "csv-ru") return CsvStyle::Spreadsheet;
    // A given --format outranks the name: "--format vcd" with "a.csv" makes a dump.
    if (format ? *format == "csv" : namedWith(out, ".csv")) return CsvStyle::Machine;
    return std::nullopt;
}

bool namedWith(const std::string& name, std::string_view suffix) {
    // The strict comparison refuses a bare ".csv". Only the name is lowered, so the suffix must be
    // passed in lower case.
    return name.size() > suffix.size() &&
           std::equal(
               name.end() - static_cast<std::ptrdiff_t>(suffix.size()), name.end(), suffix.begin(),
               [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == y; });
}

RecordOutput::RecordOutput(const std::string& out) {
    if (out != "-") file_.emplace(out, OutputTarget::FifoReader::Wait);
}

void RecordOutput::write(const std::function<bool(TextSink& file)>& produce) {
    if (file_) {
        file_->write(produce);
        return;
    }
    StreamSink sink(std::cout);
    produce(sink);
    // Flushing here brings out a failure of data still buffered, while it can still be reported.
    if (!std::cout.flush())
        throw Failure("EWriteError",
                      withArguments(translate("CaptureCommand", "Не удалось записать данные: %1"),
                                    {fileErrorReason(errno)}));
}

}  // namespace kv
