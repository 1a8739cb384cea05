#include "analyzer/engine/record/file_output.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "core/failure.h"
#include "core/translate.h"

namespace kv {

namespace {

// Reasons of the program's own, where no errno says it.
// Source texts, translated where they are said.
constexpr const char* kNoReader = KV_TRANSLATE_NOOP("FileOutput", "из канала никто не читает");
constexpr const char* kUnnamedFile =
    KV_TRANSLATE_NOOP("FileOutput", "ссылка ведёт к файлу, у которого больше нет имени");
// Links followed one after another before the chain is taken for a loop, as the kernel does.
constexpr int kMostLinks = 40;
// The longest part of the target's name a temporary file's name repeats, so that it still fits
// in a folder entry (255 bytes) with the dot, the process number and the suffix.
constexpr std::size_t kLongestTemporaryBase = 200;

[[noreturn]] void failWrite(const std::string& path, const std::string& reason) {
    throw Failure("EWriteError",
                  withArguments(translate("FileOutput", "Не удалось записать файл «%1»: %2"),
                                {path, reason}));
}

// "dir/" of "dir/name", "" of "name".
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The name a chain of symbolic links ends at: the first that is no link, or the name a dangling
// link points to. The folders on the way are left to the kernel, so a relative link is read
// from the folder it lies in, whatever links lead there.
std::string endOfLinks(const std::string& path) {
    std::string name = path;
    for (int links = 0;; ++links) {
        struct stat st;
        if (::lstat(name.c_str(), &st) != 0) {
            if (errno == ENOENT) return name;  // a file still to be made
            failWrite(path, fileErrorReason(errno));
        }
        if (!S_ISLNK(st.st_mode)) return name;
        if (links == kMostLinks) failWrite(path, fileErrorReason(ELOOP));
        char to[PATH_MAX];
        const ssize_t n = ::readlink(name.c_str(), to, sizeof to);
        if (n < 0) failWrite(path, fileErrorReason(errno));
        if (static_cast<std::size_t>(n) == sizeof to)
            failWrite(path, fileErrorReason(ENAMETOOLONG));
        const std::string target(to, static_cast<std::size_t>(n));
        name = !target.empty() && target[0] == '/' ? target : folderOf(name) + target;
    }
}

// A reader that goes away turns a write into EPIPE, not into a signal that ends the program:
// SIGPIPE is held on this thread over the write, and one it raised is taken back.
class SigpipeHeld {
  public:
    SigpipeHeld() {
        ::sigemptyset(&pipe_);
        ::sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        ::sigpending(&pending);
        wasPending_ = ::sigismember(&pending, SIGPIPE) == 1;
        ::pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    ~SigpipeHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SigpipeHeld(const SigpipeHeld&) = delete;
    SigpipeHeld& operator=(const SigpipeHeld&) = delete;

    void takeBackRaised() {
        if (wasPending_) return;
        const timespec now{};
        while (::sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
        }
    }

  private:
    sigset_t pipe_;
    sigset_t old_;
    bool wasPending_ = false;
};

// Whole chunks into an open file, device, FIFO or socket.
class DescriptorSink final : public TextSink {
  public:
    DescriptorSink(int fd, bool socket, const std::string& path)
        : fd_(fd), socket_(socket), path_(path) {}

    void write(std::string_view chunk) override {
        while (!chunk.empty()) {
            ssize_t n;
            if (socket_) {
                n = ::send(fd_, chunk.data(), chunk.size(), MSG_NOSIGNAL);
            } else {
                SigpipeHeld held;
                n = ::write(fd_, chunk.data(), chunk.size());
                if (n < 0 && errno == EPIPE) held.takeBackRaised();
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failWrite(path_, fileErrorReason(errno));
            chunk.remove_prefix(static_cast<std::size_t>(n));
        }
    }

  private:
    int fd_;
    bool socket_;
    const std::string& path_;
};

// The rename on disk too. A file system that cannot sync a folder (EINVAL) has nothing to sync.
void syncFolder(const std::string& folder, const std::string& path) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // a folder one may write but not read: the rename stands
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (synced != 0 && error != EINVAL) failWrite(path, fileErrorReason(error));
}

}  // namespace

OutputTarget::OutputTarget(std::string path, FifoReader fifo) : path_(std::move(path)) {
    // A constructor that throws runs no destructor: what was opened is let go here.
    try {
        openTarget(fifo);
    } catch (...) {
        release();
        throw;
    }
}

OutputTarget::~OutputTarget() {
    release();
}

void OutputTarget::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

void OutputTarget::openTarget(FifoReader fifo) {
    struct stat st;
    if (::stat(path_.c_str(), &st) != 0) {
        // Nothing there yet, or a link that names nothing yet: a new file.
        if (errno != ENOENT) fail(errno);
        prepareReplacement(false);
        return;
    }
    switch (st.st_mode & S_IFMT) {
        case S_IFREG:
            prepareReplacement(true);
            return;
        case S_IFDIR:
            fail(EISDIR);
        case S_IFBLK:
            failWrite(path_, notAFileReason(st.st_mode));
        case S_IFSOCK:
            connectSocket();
            return;
        default:  // a character device or a FIFO
            openStream(S_ISFIFO(st.st_mode), fifo);
    }
}

void OutputTarget::fail(int error) const {
    failWrite(path_, fileErrorReason(error));
}

void OutputTarget::prepareReplacement(bool exists) {
    kind_ = Kind::Replace;
    replaced_ = endOfLinks(path_);
    struct stat old {};
    if (exists) {
        if (::lstat(replaced_.c_str(), &old) != 0) fail(errno);
        struct stat named;
        if (::stat(path_.c_str(), &named) != 0) fail(errno);
        // A link of /proc to a deleted file: its name leads nowhere.
        if (old.st_dev != named.st_dev || old.st_ino != named.st_ino)
            failWrite(path_, translate("FileOutput", kUnnamedFile));
        // A file one may not write is not replaced behind its back.
        if (::faccessat(AT_FDCWD, replaced_.c_str(), W_OK, AT_EACCESS) != 0) fail(errno);
    }
    const std::string folder = folderOf(replaced_);
    const std::string base = replaced_.substr(
        folder.size(), std::min(replaced_.size() - folder.size(), kLongestTemporaryBase));
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporary_ = folder + "." + base + "." + std::to_string(::getpid()) + "-" +
                     std::to_string(attempt) + ".tmp";
        // Created with the usual permissions less the umask, as a new target would be.
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        const int error = errno;
        temporary_.clear();
        if (error == EACCES)
            failWrite(path_, withArguments(
                                 translate("FileOutput", "нет права создавать файлы в папке «%1»"),
                                 {folder.empty() ? std::string(".") : folder}));
        fail(error);
    }
    if (!exists) return;
    // The old owner where the process may give the file away, else at least the old group;
    // first, since a change of owner drops the set-user-ID bits the mode then puts back.
    [[maybe_unused]] const bool owned = ::fchown(fd_, old.st_uid, old.st_gid) == 0 ||
                                        ::fchown(fd_, static_cast<uid_t>(-1), old.st_gid) == 0;
    if (::fchmod(fd_, old.st_mode & 07777) != 0) fail(errno);
}

void OutputTarget::openStream(bool fifo, FifoReader reader) {
    kind_ = Kind::Stream;
    // Without blocking: a FIFO without a reader, or a terminal waiting for its carrier, must not
    // hold the program here. No O_TRUNC: a device is written, not emptied.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        if (!fifo || errno != ENXIO) fail(errno);
        if (reader == FifoReader::Refuse) failWrite(path_, translate("FileOutput", kNoReader));
        if (::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) fail(errno);
        openWhenWriting_ = true;
        return;
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) fail(errno);
}

void OutputTarget::connectSocket() {
    kind_ = Kind::Socket;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path_.size() >= sizeof address.sun_path) fail(ENAMETOOLONG);
    std::memcpy(address.sun_path, path_.data(), path_.size());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) fail(errno);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        fail(errno);
}

bool OutputTarget::write(const std::function<bool(TextSink& file)>& produce) {
    if (written_) throw std::logic_error("OutputTarget::write: written already");
    written_ = true;
    if (openWhenWriting_) {
        // As a shell's ">" does: the FIFO opens once somebody reads it.
        do {
            fd_ = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0) fail(errno);
        openWhenWriting_ = false;
    }
    DescriptorSink sink(fd_, kind_ == Kind::Socket, path_);
    const bool whole = produce(sink);
    if (kind_ == Kind::Replace) {
        if (!whole) return false;  // the destructor takes the temporary file away
        commit();
        return true;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) fail(errno);
    return whole;
}

// Everything on disk, then into place, then the rename on disk.
void OutputTarget::commit() {
    if (::fsync(fd_) != 0) fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail(errno);
    if (::rename(temporary_.c_str(), replaced_.c_str()) != 0) fail(errno);
    temporary_.clear();
    syncFolder(folderOf(replaced_), path_);
}

std::int64_t nsFromFirst(std::int64_t timeNs, std::int64_t firstNs) {
    std::int64_t ns = 0;
    if (__builtin_sub_overflow(timeNs, firstNs, &ns) || ns > kRecordTimeLimitNs ||
        ns < -kRecordTimeLimitNs)
        failTimesTooFarApart();
    return ns;
}

void failTimesTooFarApart() {
    throw Failure("EWriteError",
                  withArguments(translate("FileOutput",
                                          "Запись нельзя сохранить: её отсчёты отстоят друг от "
                                          "друга больше чем на %1 лет"),
                                {std::to_string(kRecordTimeLimitYears)}));
}

void failNothingToSave() {
    throw Failure(translate("FileOutput", "Запись пуста: сохранять нечего"));
}

void requireSamples(const CaptureRecord& record) {
    if (record.empty()) failNothingToSave();
}

void StreamSink::write(std::string_view chunk) {
    out_.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    if (!out_)
        throw Failure("EWriteError",
                      withArguments(translate("FileOutput", "Не удалось записать данные: %1"),
                                    {fileErrorReason(errno)}));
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
    return OutputTarget(path).write(produce);
}

std::string notAFileReason(mode_t mode) {
    switch (mode & S_IFMT) {
        case S_IFREG:
            return {};
        case S_IFDIR:
            return fileErrorReason(EISDIR);
        case S_IFIFO:
            return translate("FileOutput", "это канал (FIFO), а не файл");
        case S_IFCHR:
            return translate("FileOutput", "это устройство, а не файл");
        case S_IFBLK:
            return translate("FileOutput", "это дисковое устройство, а не файл");
        case S_IFSOCK:
            return translate("FileOutput", "это сокет, а не файл");
        default:
            return translate("FileOutput", "это не обычный файл");
    }
}

std::string fileErrorReason(int error) {
    switch (error) {
        case ENOENT:
            return translate("FileOutput", "нет такого файла или папки");
        case EACCES:
        case EPERM:
            return translate("FileOutput", "нет доступа");
        case ENOSPC:
            return translate("FileOutput", "на диске нет места");
        case EDQUOT:
            return translate("FileOutput", "превышена квота диска");
        case EROFS:
            return translate("FileOutput", "диск доступен только для чтения");
        case EISDIR:
            return translate("FileOutput", "это папка, а не файл");
        case ENOTDIR:
            return translate("FileOutput", "часть пути не является папкой");
        case ENAMETOOLONG:
            return translate("FileOutput", "слишком длинное имя");
        case EIO:
            return translate("FileOutput", "ошибка ввода-вывода");
        case ELOOP:
            return translate("FileOutput",
                             "слишком много ссылок подряд: ссылка, видимо, ведёт сама на себя");
        case ENOTEMPTY:
            return translate("FileOutput", "на этом месте папка, и она не пуста");
        case EEXIST:
            return translate("FileOutput", "такой файл уже есть");
        case ENXIO:
        case ENODEV:
            return translate("FileOutput", "нет такого устройства");
        case EPIPE:
            return translate("FileOutput", "читающая сторона закрыла канал");
        case ECONNREFUSED:
            return translate("FileOutput", "сокет не принимает соединений");
        case ECONNRESET:
            return translate("FileOutput", "соединение разорвано");
        case EPROTOTYPE:
            return translate("FileOutput", "сокет не потоковый");
        case EBUSY:
            return translate("FileOutput", "файл или устройство заняты");
        case ETXTBSY:
            return translate("FileOutput", "файл занят: это запущенная программа");
        case EFBIG:
            return translate("FileOutput", "файл слишком велик");
        case EAGAIN:
            return translate("FileOutput", "устройство сейчас не принимает данные");
        case EXDEV:
            return translate("FileOutput", "файл и его новая копия оказались на разных дисках");
        case EMFILE:
        case ENFILE:
            return translate("FileOutput", "открыто слишком много файлов");
        case EBADF:
            return translate("FileOutput", "файл не открыт для записи");
        default:
            return withArguments(translate("FileOutput", "ошибка %1 (%2)"),
                                 {std::to_string(error), std::strerror(error)});
    }
}

}  // namespace kv
