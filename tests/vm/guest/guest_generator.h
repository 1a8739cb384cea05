#pragma once

#include <QTimer>

#include <functional>
#include <optional>
#include <string>

#include "core/backends/console_guard.h"
#include "core/backends/port_devices.h"
#include "core/instrument_state.h"
#include "core/uart_access.h"
#include "generator/engine/generator_engine.h"
#include "generator/engine/pattern/pattern.h"
#include "generator/engine/plain_generator_view.h"
#include "generator/serial/hg_comm.h"

namespace kv::vm {

// A periodic Qt timer behind the generator's timer interface.
struct QtTimer final : GeneratorTimer {
    explicit QtTimer(std::function<void()> tick);
    bool Enabled() const override { return timer.isActive(); }
    void setEnabled(bool enabled) override { enabled ? timer.start() : timer.stop(); }
    void setInterval(int ms) override { timer.setInterval(ms); }
    void setResolution(int) override {}
    QTimer timer;
};

// The output lines window's controls as plain fields; outputs 2 and 3 at "0" unless asked.
// While a pattern holds the lines, output 1's start re-asserts them as the pattern set them,
// as the window does. The guest toggles neither output.
struct GuestGeneratorView final : PlainGeneratorView {
    std::function<std::optional<PatternStep>()> patternHeld;
    std::function<void()> burstTick;
    QtTimer burst{[this] { burstTick(); }};
    QtTimer unused{[] {}};

    bool levelHighDown(HandshakeOutput output) const override;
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
    void setOnCommEvent(std::function<void()> handler) override;
    void setOnCommFailure(std::function<void(const Failure&)> handler) override {
        inner_.setOnCommFailure(std::move(handler));
    }

  private:
    SerialPort& inner_;
};

// The generator on one port, as the output lines window holds it; its creation handler (one
// open and close of the serial component) runs in the constructor.
struct Generator {
    Generator(int port, UartRegisters& registers, ThgComm& portComm,
              const PortDevices& portDevices);

    // Runs the event loop until done() or the time is up; false on time-out.
    static bool runUntil(const std::function<bool()>& done, int ms);

    // Outputs 2 and 3 at "1" and "Стоп", which leaves them so; then another component opens
    // the port for itself: the device was let go.
    void stop(const std::string& backend);
    // The "1" (or "0") buttons of outputs 2 and 3 pressed.
    void setOutputs(bool dtr, bool rts);
    void setOutputs(bool high) { setOutputs(high, high); }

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

// Bytes as hexadecimal digits, "-" for none.
std::string hex(const std::string& bytes);

struct Train {
    const char* name;
    Shape shape;
    DivisorDigits digits;
    const char* size;
};

// The trains of the single train checks; the first is 49 square-wave periods at divisor 1000.
extern const Train kTrains[5];

// "Однократно" with the train's shape, divisor and size, until "Стоп" comes back down: false
// when it did not within seconds; a failure to start is added to `failure`.
bool runSingleTrain(Generator& g, const Train& t, std::string& failure);
// The same reported as step `stepName`: the bytes, whether "Стоп" came back down, the events and
// whether the port stayed open.
void singleTrain(Generator& g, const Train& t, const std::string& stepName);

}  // namespace kv::vm
