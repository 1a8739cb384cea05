#pragma once

#include <pty.h>
#include <unistd.h>

#include <string>

namespace kv::test {

// A pseudo-terminal of the test's own: the serial driver's path is tried on its slave, never on
// a serial port of the machine.
struct Pty {
    int master = -1, slave = -1;
    std::string path;  // of the slave

    Pty() {
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
    }
    ~Pty() {
        closeOtherEnd();
        if (slave >= 0) ::close(slave);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // The device as it vanishes: its other end closed.
    void closeOtherEnd() {
        if (master >= 0) ::close(master);
        master = -1;
    }
};

}  // namespace kv::test
