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

    // Creation: the square-wave row, Divisor 1000, UartBase, and the port opened and closed once.
    void FormCreate();
    // Each activation of the window.
    void FormActivate();

    // Shape buttons: store the row, then ShowFrequency.
    void ShapeClick(Shape shape);
    void SpeedButton1Click() { ShapeClick(Shape::Meander); }
    void SpeedButton3Click() { ShapeClick(Shape::Q3); }
    void SpeedButton4Click() { ShapeClick(Shape::Q4); }
    void SpeedButton5Click() { ShapeClick(Shape::Q5); }
    void SpeedButton7Click() { ShapeClick(Shape::Q6); }
    void SpeedButton19Click() { ShapeClick(Shape::Q3of4); }
    void SpeedButton6Click() { ShapeClick(Shape::Q4of5); }
    // Any of the five pickers, after it has moved.
    void UpDown1Click();
    void ShowFrequency();

    // Output 1.
    void ConfigureTransmitter();
    void SpeedButton8Click();   // "Непрерывно"
    void SpeedButton9Click();   // "Однократно"
    void SpeedButton10Click();  // "Пачками"
    void SpeedButton2Click();   // "Стоп"
    void csHiResTimer1Timer();  // the burst
    void hgComm1CommEvent();    // transmit-empty

    // Outputs 2 and 3.
    void SpeedButton13Click() { levelClick(HandshakeOutput::Output2); }  // "0"/"1" of output 2
    void SpeedButton14Click() { levelClick(HandshakeOutput::Output3); }  // "0"/"1" of output 3
    void SpeedButton15Click() { squareWaveClick(HandshakeOutput::Output2); }
    void SpeedButton16Click() { squareWaveClick(HandshakeOutput::Output3); }
    void SpeedButton17Click() {}  // "Произв.": no behaviour
    void SpeedButton18Click() {}
    void csHiResTimer2Timer();
    void csHiResTimer3Timer();

  private:
    DivisorDigits pickerDigits() const;
    // Both outputs' levels from their "1" buttons, as one modem control write.
    void writeLevels();
    void levelClick(HandshakeOutput output);
    void squareWaveClick(HandshakeOutput output);
    void deliverCommEvent();
    void stopAfterEventFailure(const std::exception& failure);

    InstrumentState& state_;
    UartAccess& uart_;
    SerialPort& port_;
    GeneratorView& view_;
    FailureReporter report_;
};

}  // namespace kv
