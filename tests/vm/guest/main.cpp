// Runs inside the QEMU guest, as root, on the guest's emulated UARTs: never on a real machine.
#include <sys/io.h>
#include <unistd.h>

#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <string>

#include "core/uart_access.h"
#include "tests/vm/guest/checks.h"
#include "tests/vm/guest/raw_port_registers.h"
#include "tests/vm/guest/report.h"
#include "tests/vm/guest/transmit_checks.h"

int main(int argc, char** argv) {
    alarm(60);  // the host kills the whole machine later; this ends a hung program sooner
    QCoreApplication app(argc, argv);
    for (std::uint16_t base : kv::UartPortTable) {
        if (ioperm(base, 8, 1) != 0) {
            std::perror("ioperm");
            return 2;
        }
    }
    const kv::DeviceResolver ttyS = [](int port) { return "/dev/ttyS" + std::to_string(port - 1); };
    try {
        kv::vm::RawPortRegisters raw;
        for (int port = 2; port <= 4; ++port) {
            kv::vm::checkRegisterSequences("raw", raw, port);
            kv::vm::checkLoopbackInputs("raw", raw, port);
        }
        kv::vm::checkSingleTrains("raw", raw, ttyS);
        kv::vm::checkContinuous("raw", raw, ttyS);
        kv::vm::checkBursts("raw", raw, ttyS);
    } catch (const std::exception& e) {
        std::printf("KV 0 failure message=%s\n", e.what());
        return 1;
    }
    return 0;
}
