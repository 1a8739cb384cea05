#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// The largest record file that is opened: 256 MB. A dump of a full record (kRecordCapacity
// samples) takes a few tens of MB, so this leaves room for other programs' dumps with signals
// that are not shown, and bounds how long a read can take.
inline constexpr std::uint64_t kLargestRecordFile = std::uint64_t{256} << 20;

// A record file opened for reading, refused at once rather than waited on: a folder, a FIFO, a
// device, a socket, and a file past kLargestRecordFile are turned down before a byte is read
// (a device is not even opened: opening a serial port would change its lines). Failures throw
// kv::Failure naming the file and the reason in the program's words.
class InputFile {
  public:
    explicit InputFile(std::string path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads the next bytes into `buffer`: how many, 0 at the end of the file. A file that grows
    // past kLargestRecordFile while it is read is refused as well.
    std::size_t read(char* buffer, std::size_t size);

    const std::string& path() const { return path_; }
    // The size when it was opened, and how much was read since.
    std::uint64_t size() const { return size_; }
    std::uint64_t done() const { return done_; }

  private:
    [[noreturn]] void fail(const std::string& reason) const;
    [[noreturn]] void failRead(int error) const;

    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t done_ = 0;
};

// "256 МБ", "256,1 МБ", "900 байт": a size as a message gives it, MB in tenths rounded up.
std::string sizeText(std::uint64_t bytes);

}  // namespace kv
