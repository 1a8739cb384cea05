/*
 * Puts a generator together around a port without its window and drives it as button presses
 * would. Callers set fields of the view, call the engine and, where the result comes later, run
 * the Qt event loop until the view or a counter shows it. The engine reaches the serial component
 * through CountingPort, while errors handed to the engine's callback pile up in failures.
 */
#include "tests/vm/guest/guest_generator.h"

#include <sys/io.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cstdio>
#include <exception>
#include <memory>

#include "generator/serial/comm_factory.h"
#include "tests/vm/guest/report.h"

namespace kv::vm {

QtTimer::QtTimer(std::function<void()> tick) {
    // Qt's default coarse timers may be off by 5 percent of the interval.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &timer, std::move(tick));
}

bool GuestGeneratorView::levelHighDown(HandshakeOutput output) const {
    const bool dtr = output == HandshakeOutput::Output2;
    // Two tests, because no pattern source may be attached, or the attached one may hold no step;
    // in both cases the plain view answers.
    if (patternHeld)
        if (const std::optional<PatternStep> held = patternHeld())
            return dtr ? held->dtr : held->rts;
    return PlainGeneratorView::levelHighDown(output);
}

void CountingPort::setOnCommEvent(std::function<void()> handler) {
    // Installed even for an empty handler, so that events are counted anyway. The wrapper captures
    // this, so the object has to live as long as events can come.
    inner_.setOnCommEvent([this, handler] {
        ++events;
        if (handler) handler();
    });
}

Generator::Generator(int port, UartRegisters& registers, ThgComm& portComm,
                     const PortDevices& portDevices)
    : devices(portDevices),
      uart(state, registers, [](const std::string&, const std::string&) {}),
      comm(&portComm),
      counting(portComm),
      engine(state, uart, counting, view, [this](const std::exception& e) {
          failures += std::string(failures.empty() ? "" : "|") + e.what();
      }) {
    state.PortNumber = static_cast<std::uint16_t>(port);
    // Set before the engine starts up: the burst timer calls burstTick without testing it, and an
    // empty std::function throws.
    view.burstTick = [this] { engine.onBurstTick(); };
    engine.onWindowCreated();
}

bool Generator::runUntil(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    // done() is tested before the deadline, so a condition already met succeeds even with no time
    // left. Qt timers tick only while events are processed, so a plain sleep here would hold them
    // back.
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

void Generator::stop(const std::string& backend) {
    const auto modemControl = static_cast<std::uint16_t>(state.UartBase + uart::kModemControl);
    setOutputs(true);
    {
        Step step("stop_" + backend + "_com" + std::to_string(state.PortNumber));
        // Read from the port itself, not from the copy in state.
        step.putHex("mcr_before", inb(modemControl));
        view.mode = ModeButton::Stop;
        engine.stopOutput1();
        step.putHex("mcr_after", inb(modemControl));
        step.put("open_after_stop", comm->isOpen() ? 1 : 0);
        step.put("failures", failures.empty() ? "-" : failures);
    }
    setOutputs(false);
    Step step("reopen_" + backend + "_com" + std::to_string(state.PortNumber));
    std::unique_ptr<ThgComm> other = makeDriverComm(devices, guard);
    other->setCommPort(state.PortNumber);
    std::string outcome = "opened";
    try {
        other->open();
        other->close();
    } catch (const std::exception& e) {
        outcome = e.what();
    }
    step.put("outcome", outcome);
}

void Generator::setOutputs(bool dtr, bool rts) {
    // setLevel is given only the output, not the level, so the view must hold the new levels
    // first.
    view.high[0] = dtr;
    view.high[1] = rts;
    engine.setLevel(HandshakeOutput::Output2);
    engine.setLevel(HandshakeOutput::Output3);
}

std::string hex(const std::string& bytes) {
    std::string out;
    char buf[4];
    // A plain char may be signed: 0x80 would then print as FFFFFF80, cut to FFF by the buffer.
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        out += buf;
    }
    return out.empty() ? "-" : out;
}

const Train kTrains[5] = {
    {"meander", Shape::Meander, {0, 1, 0, 0, 0}, "49"},
    {"q3", Shape::Q3, {0, 1, 0, 0, 0}, "10"},
    {"q4", Shape::Q4, {0, 0, 5, 0, 0}, "5"},
    {"q3of4", Shape::Q3of4, {0, 0, 0, 0, 1}, "3"},
    {"q6", Shape::Q6, {0, 6, 0, 0, 0}, "3"},
};

// False means either that the start threw or that 5 seconds passed; only the first adds text to
// failure.
bool runSingleTrain(Generator& g, const Train& t, std::string& failure) {
    g.engine.selectShape(t.shape);
    g.view.digits = t.digits;
    g.view.size = t.size;
    g.view.mode = ModeButton::Single;
    try {
        g.engine.startSingleTrain();
    } catch (const std::exception& e) {
        failure += e.what();
        return false;
    }
    return Generator::runUntil([&] { return g.view.mode == ModeButton::Stop; }, 5000);
}

void singleTrain(Generator& g, const Train& t, const std::string& stepName) {
    Step step(stepName);
    // The counter runs on over the generator's life, so the step reports the difference.
    const int events = g.counting.events;
    std::string failure;
    const bool ended = runSingleTrain(g, t, failure);
    if (!failure.empty()) step.put("failure", failure);
    step.put("tx", hex(g.state.TxString));
    step.put("stop_shown", ended ? 1 : 0);
    step.put("events", g.counting.events - events);
    step.put("open", g.comm->isOpen() ? 1 : 0);
}

}  // namespace kv::vm
