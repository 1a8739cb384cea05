#pragma once

#include <exception>
#include <functional>

#include "core/instrument_state.h"
#include "core/uart_access.h"
#include "generator/engine/bit_rate.h"
#include "generator/engine/generator_view.h"
#include "generator/engine/serial_port.h"
#include "generator/engine/wave_shape.h"

namespace kv {

// Shows a failure to the user (the window layer passes kv::reportFailure).
using FailureReporter = std::function<void(const std::exception& failure)>;

// The signal generator behind the output lines window: shapes and divisor, the three modes of
// output 1 and its stop, and the two handshake outputs. Handlers raise failures; the window runs
// them inside the failure boundary. The serial port's transmit-empty event and its delivery
// failures are taken here: a failure while one is delivered is reported, the port is closed and
// "Стоп" is shown down.
class GeneratorEngine {
  public:
    GeneratorEngine(InstrumentState& state, UartAccess& uart, SerialPort& port, GeneratorView& view,
                    FailureReporter report);
    ~GeneratorEngine();
    GeneratorEngine(const GeneratorEngine&) = delete;
    GeneratorEngine& operator=(const GeneratorEngine&) = delete;

    // The window was created: the square-wave row, Divisor 1000, UartBase, and the port opened
    // and closed once.
    void onWindowCreated();
    // The window was activated: UartBase follows the selected port.
    void onWindowActivated();

    // A shape button: the shape's row is stored, then the frequency shown.
    void selectShape(Shape shape);
    // One of the five pickers moved: the divisor and the pickers as pickDivisor leaves them.
    void onDivisorPicked();

    // Output 1. Each start first opens the port and programs the UART (configureTransmitter).
    void startContinuous();   // "Непрерывно"
    void startSingleTrain();  // "Однократно"
    void startBursts();       // "Пачками"
    void stopOutput1();       // "Стоп"
    void onBurstTick();
    void onTransmitEmpty();

    // Outputs 2 and 3. A level button stops the output's square wave and writes both levels.
    void setLevel(HandshakeOutput output);
    void startSquareWave(HandshakeOutput output);
    // The output's toggle timer ticked: its modem control bit flips.
    void onSquareWaveTick(HandshakeOutput output);

  private:
    void showFrequency();
    // Base, port open, divisor from the pickers, divisor and frame into the UART, both levels.
    void configureTransmitter();
    DivisorDigits pickerDigits() const;
    // Both outputs' levels from their "1" buttons, as one modem control write.
    void writeLevels();
    void deliverCommEvent();
    void stopAfterEventFailure(const std::exception& failure);

    InstrumentState& state_;
    UartAccess& uart_;
    SerialPort& port_;
    GeneratorView& view_;
    FailureReporter report_;
};

}  // namespace kv
