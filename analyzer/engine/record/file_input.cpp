/*
 * Opens a record file for reading, turning down whatever is no regular file or is too large, and
 * hands out its bytes while counting them. The constructor checks the path and then the opened
 * descriptor; read() keeps to the same size limit afterwards, since the file may still grow.
 * Errors leave as Failure with a translated reason, and sizeText words the sizes in them.
 */
#include "analyzer/engine/record/file_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "analyzer/engine/record/file_output.h"
#include "core/failure.h"
#include "core/translate.h"

namespace kv {

std::string sizeText(std::uint64_t bytes) {
    constexpr std::uint64_t kMb = std::uint64_t{1} << 20;
    if (bytes < kMb)
        return withArguments(translate("FileInput", "%1 байт"), {std::to_string(bytes)});
    // In tenths, rounded up: a file a byte past a limit is not shown as the limit.
    std::uint64_t whole = bytes / kMb;
    // Adding kMb - 1 rounds up: one byte past 256 MB gives (10 + 1048575) / 1048576 = 1, shown as
    // "256,1".
    std::uint64_t tenths = (bytes % kMb * 10 + kMb - 1) / kMb;
    // Rounding up can reach ten tenths: a byte short of 2 MB gives whole 1 and tenths 10, carried
    // over to 2.
    if (tenths == 10) {
        ++whole;
        tenths = 0;
    }
    if (tenths == 0) return withArguments(translate("FileInput", "%1 МБ"), {std::to_string(whole)});
    return withArguments(translate("FileInput", "%1,%2 МБ"),
                         {std::to_string(whole), std::to_string(tenths)});
}

InputFile::InputFile(std::string path) : path_(std::move(path)) {
    // Looked at before it is opened: opening a FIFO waits for a writer, opening a device may
    // act on it.
    struct stat st;
    if (::stat(path_.c_str(), &st) != 0) fail(fileErrorReason(errno));
    if (const std::string refusal = notAFileReason(st.st_mode); !refusal.empty()) fail(refusal);
    // Without waiting, should it have been swapped for a FIFO since.
    fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) fail(fileErrorReason(errno));
    std::string refusal;
    // Asks the descriptor, not the path, so the answer is about the very file that was opened.
    if (::fstat(fd_, &st) != 0)
        refusal = fileErrorReason(errno);
    else
        refusal = notAFileReason(st.st_mode);
    if (refusal.empty() && static_cast<std::uint64_t>(st.st_size) > kLargestRecordFile)
        refusal = withArguments(
            translate("FileInput", "файл больше %1 (%2), такие записи не открываются"),
            {sizeText(kLargestRecordFile), sizeText(static_cast<std::uint64_t>(st.st_size))});
    // The destructor does not run when a constructor throws, so the descriptor is closed here
    // before fail().
    if (!refusal.empty()) {
        ::close(fd_);
        fd_ = -1;
        fail(refusal);
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

void InputFile::fail(const std::string& reason) const {
    throw Failure(
        "EReadError",
        withArguments(translate("FileInput", "Не удалось открыть файл «%1»: %2"), {path_, reason}));
}

void InputFile::failRead(int error) const {
    throw Failure("EReadError",
                  withArguments(translate("FileInput", "Не удалось прочитать файл «%1»: %2"),
                                {path_, fileErrorReason(error)}));
}

std::size_t InputFile::read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        // A signal arrived before any byte was read; nothing is lost by asking again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failRead(errno);
        done_ += static_cast<std::uint64_t>(n);
        // Counted over all calls: a file of exactly the limit passes, one byte more throws.
        if (done_ > kLargestRecordFile)
            throw Failure("EReadError",
                          withArguments(translate("FileInput",
                                                  "Не удалось прочитать файл «%1»: он вырос больше "
                                                  "%2, пока его читали"),
                                        {path_, sizeText(kLargestRecordFile)}));
        return static_cast<std::size_t>(n);
    }
}

}  // namespace kv
