#include "tests/vm/guest/transmit_checks.h"

#include <exception>
#include <string>

#include "tests/vm/guest/guest_generator.h"
#include "tests/vm/guest/report.h"

namespace kv::vm {

void checkSingleTrains(const char* backend, UartRegisters& registers, ThgComm& comm,
                       const PortDevices& devices) {
    Generator g(2, registers, comm, devices);
    for (const Train& t : kTrains)
        singleTrain(g, t, std::string("single_") + backend + "_" + t.name);
    g.stop(backend);
}

void checkUntouchedDriverStart(UartRegisters& registers, ThgComm& comm,
                               const PortDevices& devices) {
    Generator g(2, registers, comm, devices);
    singleTrain(g, kTrains[0], "single_untouched");
    g.view.mode = ModeButton::Stop;
    g.engine.stopOutput1();
}

void checkTrainAgainAfterStop(const char* backend, UartRegisters& registers, ThgComm& comm,
                              const PortDevices& devices) {
    Generator g(2, registers, comm, devices);
    const std::string prefix = std::string("again_") + backend + "_";
    singleTrain(g, kTrains[0], prefix + "first");
    g.stop(backend);
    singleTrain(g, kTrains[0], prefix + "second");
    g.view.mode = ModeButton::Stop;
    g.engine.stopOutput1();
}

void checkContinuous(const char* backend, UartRegisters& registers, ThgComm& comm,
                     const PortDevices& devices) {
    Generator g(3, registers, comm, devices);
    {
        Step step(std::string("continuous_") + backend);
        // 9600 bit/s: a refill of 220 bytes lasts 229 ms on the line.
        g.view.digits = {0, 0, 0, 1, 2};
        g.view.mode = ModeButton::Continuous;
        try {
            g.engine.startContinuous();
        } catch (const std::exception& e) {
            step.put("failure", e.what());
        }
        g.runUntil([&] { return g.counting.events >= 2; }, 15000);
        step.put("sends", g.counting.sends);
        step.put("events", g.counting.events);
        step.put("tx_size", static_cast<long>(g.state.TxString.size()));
    }
    g.stop(backend);
}

void checkBursts(const char* backend, UartRegisters& registers, ThgComm& comm,
                 const PortDevices& devices) {
    Generator g(4, registers, comm, devices);
    {
        Step step(std::string("bursts_") + backend);
        g.view.mode = ModeButton::Bursts;
        try {
            g.engine.startBursts();
        } catch (const std::exception& e) {
            step.put("failure", e.what());
        }
        step.put("period", g.view.burstPeriod);
        step.put("sends_at_click", g.counting.sends);
        // The bursts follow each other with no idle line between them (a burst of ten frames
        // lasts longer than its 852 ms period), so no transmit-empty event need come: wait for
        // the second burst, then a little for the driver to hand its bytes to the UART, well
        // before the third.
        g.runUntil([&] { return g.counting.sends >= 2; }, 15000);
        g.runUntil([] { return false; }, 200);
        step.put("sends", g.counting.sends);
        step.put("events", g.counting.events);
        step.put("tx", hex(g.state.TxString));
    }
    g.stop(backend);
}

}  // namespace kv::vm
