/*
 * Wraps a second tty object and hands each call to it with the same arguments, returning its
 * answer unchanged, so a derived test double replaces single calls and leaves the rest real. The
 * wrapper keeps no record of descriptors or settings and adds no checks, locking or retries. Calls
 * the wrapped object makes on itself stay inside it and don't reach a derived class's overrides.
 */
#pragma once

#include <memory>
#include <string>

#include "core/backends/tty_io.h"

namespace kv::test {

// The system's own tty calls, every one passed on; a test derives from it and changes the few
// it scripts.
class ForwardingTtyIo : public TtyIo {
  public:
    // The descriptor comes straight from the wrapped object. An override that returns a made-up
    // number must also replace the other calls that will receive it, or they pass that number to
    // the real ones.
    int open(const std::string& path) override { return real_->open(path); }
    void close(int fd) override { real_->close(fd); }
    int getAttributes(int fd, termios& t) override { return real_->getAttributes(fd, t); }
    int setAttributes(int fd, const termios& t) override { return real_->setAttributes(fd, t); }
    int getModemLines(int fd, int& lines) override { return real_->getModemLines(fd, lines); }
    int setModemLines(int fd, int lines) override { return real_->setModemLines(fd, lines); }
    int dropModemLines(int fd, int lines) override { return real_->dropModemLines(fd, lines); }
    int getSerialInfo(int fd, serial_struct& i) override { return real_->getSerialInfo(fd, i); }
    int setSerialInfo(int fd, const serial_struct& i) override {
        return real_->setSerialInfo(fd, i);
    }
    // `achieved` is passed by reference, so whatever the wrapped call stores there reaches the
    // caller directly.
    int setBitRate(int fd, std::uint32_t rate, std::uint32_t& achieved) override {
        return real_->setBitRate(fd, rate, achieved);
    }
    int writeByte(int fd, std::uint8_t byte) override { return real_->writeByte(fd, byte); }
    int waitModemChange(int fd, int lines) override { return real_->waitModemChange(fd, lines); }
    int getChangeCounts(int fd, LineCounts& counts) override {
        return real_->getChangeCounts(fd, counts);
    }
    // Replacing waitModemChange alone leaves this call real; a scripted wait that must be woken
    // needs its own version here too.
    void interruptWait(std::thread::native_handle_type thread) override {
        real_->interruptWait(thread);
    }
    TtyAnswer transmitterEmpty(int fd) override { return real_->transmitterEmpty(fd); }
    TtyAnswer outputQueueEmpty(int fd) override { return real_->outputQueueEmpty(fd); }
    bool drain(int fd) override { return real_->drain(fd); }
    bool hungUp(int fd) override { return real_->hungUp(fd); }
    int duplicate(int fd) override { return real_->duplicate(fd); }
    int lockExclusive(int fd) override { return real_->lockExclusive(fd); }
    void unlockExclusive(int fd) override { real_->unlockExclusive(fd); }
    int discardOutput(int fd) override { return real_->discardOutput(fd); }
    long writeSome(int fd, const char* data, std::size_t size) override {
        return real_->writeSome(fd, data, size);
    }
    long readSome(int fd, char* buffer, std::size_t size) override {
        return real_->readSome(fd, buffer, size);
    }
    int startChangeCounting(int fd) override { return real_->startChangeCounting(fd); }

  private:
    // Private, so an override that still wants the real call goes through ForwardingTtyIo::.
    // Copies of the wrapper share this one object.
    std::shared_ptr<TtyIo> real_ = makeLinuxTtyIo();
};

}  // namespace kv::test
