// Runs inside the QEMU guest, as root, on the guest's emulated UARTs: never on a real machine.
#include <sys/io.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "core/uart_access.h"
#include "tests/vm/guest/checks.h"
#include "tests/vm/guest/raw_port_registers.h"
#include "tests/vm/guest/report.h"

int main() {
    alarm(60);  // the host kills the whole machine later; this ends a hung program sooner
    for (std::uint16_t base : kv::UartPortTable) {
        if (ioperm(base, 8, 1) != 0) {
            std::perror("ioperm");
            return 2;
        }
    }
    try {
        kv::vm::RawPortRegisters raw;
        for (int port = 2; port <= 4; ++port) {
            kv::vm::checkRegisterSequences("raw", raw, port);
            kv::vm::checkLoopbackInputs("raw", raw, port);
        }
    } catch (const std::exception& e) {
        std::printf("KV 0 failure message=%s\n", e.what());
        return 1;
    }
    return 0;
}
