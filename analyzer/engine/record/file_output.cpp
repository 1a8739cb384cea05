#include "analyzer/engine/record/file_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "core/failure.h"

namespace kv {

namespace {

// The file being written beside the target; removed unless it was renamed into place.
class TemporaryFile final : public TextSink {
  public:
    explicit TemporaryFile(const std::string& target) {
        const std::size_t slash = target.rfind('/');
        const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            path_ = dir + "." + base + "." + std::to_string(::getpid()) + "-" +
                    std::to_string(attempt) + ".tmp";
            // Created with the usual permissions less the umask, as the target itself would be.
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST) break;
        }
        if (fd_ < 0) fail(target, errno);
        target_ = target;
    }
    ~TemporaryFile() override {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void write(std::string_view chunk) override {
        while (!chunk.empty()) {
            const ssize_t n = ::write(fd_, chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail(target_, errno);
            chunk.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Everything on disk, then into place.
    void commit() {
        if (::fsync(fd_) != 0) fail(target_, errno);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) fail(target_, errno);
        if (::rename(path_.c_str(), target_.c_str()) != 0) fail(target_, errno);
        path_.clear();
    }

  private:
    [[noreturn]] static void fail(const std::string& target, int error) {
        throw Failure("EWriteError",
                      "Не удалось записать файл «" + target + "»: " + fileErrorReason(error));
    }

    std::string target_;
    std::string path_;
    int fd_ = -1;
};

}  // namespace

void requireSamples(const CaptureRecord& record) {
    if (record.empty()) throw Failure("Запись пуста: сохранять нечего");
}

void StreamSink::write(std::string_view chunk) {
    out_.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    if (!out_)
        throw Failure("EWriteError", "Не удалось записать данные: " + fileErrorReason(errno));
}

void BufferedText::putNumber(std::uint64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void BufferedText::putFixed(std::uint64_t value, int decimals, char separator) {
    std::uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    putNumber(value / scale);
    if (decimals == 0) return;
    char fraction[24];
    std::uint64_t rest = value % scale;
    for (int i = decimals - 1; i >= 0; --i) {
        fraction[i] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    put(separator);
    put(std::string_view(fraction, static_cast<std::size_t>(decimals)));
}

void BufferedText::flush() {
    if (buffer_.empty()) return;
    sink_.write(buffer_);
    buffer_.clear();
}

bool writeFileAtomically(const std::string& path,
                         const std::function<bool(TextSink& file)>& produce) {
    TemporaryFile file(path);
    if (!produce(file)) return false;
    file.commit();
    return true;
}

std::string fileErrorReason(int error) {
    switch (error) {
        case ENOENT:
            return "нет такого файла или папки";
        case EACCES:
        case EPERM:
            return "нет доступа";
        case ENOSPC:
            return "на диске нет места";
        case EDQUOT:
            return "превышена квота диска";
        case EROFS:
            return "диск доступен только для чтения";
        case EISDIR:
            return "это папка, а не файл";
        case ENOTDIR:
            return "часть пути не является папкой";
        case ENAMETOOLONG:
            return "слишком длинное имя";
        case EIO:
            return "ошибка ввода-вывода";
        default:
            return std::string("ошибка ") + std::to_string(error) + " (" + std::strerror(error) +
                   ")";
    }
}

}  // namespace kv
