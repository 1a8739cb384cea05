#include "tests/vm/guest/transmit_checks.h"

#include <sys/io.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "core/instrument_state.h"
#include "core/uart_access.h"
#include "generator/engine/generator_engine.h"
#include "generator/serial/comm_factory.h"
#include "generator/serial/hg_comm.h"
#include "tests/vm/guest/report.h"

namespace kv::vm {

namespace {

struct QtTimer final : GeneratorTimer {
    explicit QtTimer(std::function<void()> tick) {
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &timer, std::move(tick));
    }
    bool Enabled() const override { return timer.isActive(); }
    void setEnabled(bool enabled) override { enabled ? timer.start() : timer.stop(); }
    void setInterval(int ms) override { timer.setInterval(ms); }
    void setResolution(int) override {}
    QTimer timer;
};

// The output lines window's controls as plain fields; outputs 2 and 3 at "0" unless asked.
struct GuestGeneratorView final : GeneratorView {
    ModeButton mode = ModeButton::Stop;
    bool outputsHigh = false;
    std::string size = "49";
    std::string burstPeriod = "125";
    DivisorDigits digits = kStartDigits;
    std::function<void()> burstTick;
    QtTimer burst{[this] { burstTick(); }};
    QtTimer unused{[] {}};

    ModeButton modeButtonDown() const override { return mode; }
    void pressStop() override { mode = ModeButton::Stop; }
    std::string sizeText() const override { return size; }
    std::string burstPeriodText() const override { return burstPeriod; }
    void setBurstPeriodText(const std::string& text) override { burstPeriod = text; }
    int digitPosition(int picker) const override { return digits.at(picker - 1); }
    void setDigitPosition(int picker, int position) override { digits.at(picker - 1) = position; }
    void setDigitLabel(int, const std::string&) override {}
    void setFrequencyText(const std::string&) override {}
    void setPeriodText(const std::string&) override {}
    char decimalSeparator() const override { return '.'; }
    bool levelHighDown(HandshakeOutput) const override { return outputsHigh; }
    std::string toggleIntervalText(HandshakeOutput) const override { return "1000"; }
    GeneratorTimer& burstTimer() override { return burst; }
    GeneratorTimer& toggleTimer(HandshakeOutput) override { return unused; }
};

// The serial component, counting what the generator hands it and the events it gets back.
class CountingPort final : public SerialPort {
  public:
    explicit CountingPort(SerialPort& inner) : inner_(inner) {}
    int sends = 0;
    int events = 0;

    void setCommPort(int port) override { inner_.setCommPort(port); }
    int commPort() const override { return inner_.commPort(); }
    void open() override { inner_.open(); }
    void close() override { inner_.close(); }
    bool isOpen() const override { return inner_.isOpen(); }
    void sendString(const std::string& bytes) override {
        ++sends;
        inner_.sendString(bytes);
    }
    void flushOutBuffer() override { inner_.flushOutBuffer(); }
    void setOnCommEvent(std::function<void()> handler) override {
        inner_.setOnCommEvent([this, handler] {
            ++events;
            if (handler) handler();
        });
    }
    void setOnCommFailure(std::function<void(const Failure&)> handler) override {
        inner_.setOnCommFailure(std::move(handler));
    }

  private:
    SerialPort& inner_;
};

// The generator on one port, as the output lines window holds it.
struct Generator {
    Generator(int port, UartRegisters& registers, ThgComm& comm, const PortDevices& devices)
        : devices(devices),
          uart(state, registers, [](const std::string&, const std::string&) {}),
          comm(&comm),
          counting(comm),
          engine(state, uart, counting, view, [this](const std::exception& e) {
              failures += std::string(failures.empty() ? "" : "|") + e.what();
          }) {
        state.PortNumber = static_cast<std::uint16_t>(port);
        view.burstTick = [this] { engine.onBurstTick(); };
        engine.onWindowCreated();
    }

    // Runs the event loop until done() or the time is up; false on time-out.
    bool runUntil(const std::function<bool()>& done, int ms) {
        QDeadlineTimer deadline(ms);
        while (!done()) {
            if (deadline.hasExpired()) return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        return true;
    }

    // Outputs 2 and 3 at "1" and "Стоп", which leaves them so; then another component opens
    // the port for itself: the device was let go.
    void stop(const std::string& backend) {
        const auto modemControl = static_cast<std::uint16_t>(state.UartBase + uart::kModemControl);
        setOutputs(true);
        {
            Step step("stop_" + backend + "_com" + std::to_string(state.PortNumber));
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

    // The "1" (or "0") buttons of outputs 2 and 3 pressed.
    void setOutputs(bool high) {
        view.outputsHigh = high;
        engine.setLevel(HandshakeOutput::Output2);
        engine.setLevel(HandshakeOutput::Output3);
    }

    const PortDevices& devices;
    ConsoleGuard guard;
    InstrumentState state;
    UartAccess uart;
    ThgComm* comm;
    CountingPort counting;
    GuestGeneratorView view;
    GeneratorEngine engine;
    std::string failures;
};

std::string hex(const std::string& bytes) {
    std::string out;
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        out += buf;
    }
    return out.empty() ? "-" : out;
}

struct Train {
    const char* name;
    Shape shape;
    DivisorDigits digits;
    const char* size;
};

}  // namespace

namespace {

const Train kTrains[] = {
    {"meander", Shape::Meander, {0, 1, 0, 0, 0}, "49"},
    {"q3", Shape::Q3, {0, 1, 0, 0, 0}, "10"},
    {"q4", Shape::Q4, {0, 0, 5, 0, 0}, "5"},
    {"q3of4", Shape::Q3of4, {0, 0, 0, 0, 1}, "3"},
    {"q6", Shape::Q6, {0, 6, 0, 0, 0}, "3"},
};

void singleTrain(Generator& g, const Train& t, const std::string& stepName) {
    Step step(stepName);
    g.engine.selectShape(t.shape);
    g.view.digits = t.digits;
    g.view.size = t.size;
    g.view.mode = ModeButton::Single;
    const int events = g.counting.events;
    bool started = true;
    try {
        g.engine.startSingleTrain();
    } catch (const std::exception& e) {
        step.put("failure", e.what());
        started = false;
    }
    const bool ended = started && g.runUntil([&] { return g.view.mode == ModeButton::Stop; }, 5000);
    step.put("tx", hex(g.state.TxString));
    step.put("stop_shown", ended ? 1 : 0);
    step.put("events", g.counting.events - events);
    step.put("open", g.comm->isOpen() ? 1 : 0);
}

}  // namespace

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
