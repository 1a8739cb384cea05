/*
 * Drives the serial output and the two handshake lines from what the window shows. Each start
 * configures the port and UART, builds the string in the shared instrument state and then sends
 * it, or leaves that to the burst timer; the port's transmit-empty event decides by the mode
 * button what follows. State, UART, port and view are held by reference and must outlive the
 * engine. Failures in the port's events end in one stop path, while those of the other handlers go
 * to their caller.
 */
#include "generator/engine/generator_engine.h"

#include <optional>

#include "core/checked.h"
#include "core/text_convert.h"
#include "core/uart_registers.h"
#include "generator/engine/bit_rate.h"
#include "generator/engine/timer_rules.h"
#include "generator/engine/tx_string.h"

namespace kv {

GeneratorEngine::GeneratorEngine(InstrumentState& state, UartAccess& uart, SerialPort& port,
                                 GeneratorView& view, FailureReporter report)
    : state_(state), uart_(uart), port_(port), view_(view), report_(std::move(report)) {
    port_.setOnCommEvent([this] { deliverCommEvent(); });
    port_.setOnCommFailure([this](const Failure& failure) { stopAfterEventFailure(failure); });
}

// The port's handlers capture this, so they are emptied before the engine goes; a later event
// would otherwise call into a destroyed object.
GeneratorEngine::~GeneratorEngine() {
    port_.setOnCommEvent({});
    port_.setOnCommFailure({});
}

void GeneratorEngine::onWindowCreated() {
    applyShape(state_, Shape::Meander);
    state_.Divisor = 1000;
    uart_.deriveUartBase();
    port_.setCommPort(state_.PortNumber);
    port_.open();
    port_.close();
}

void GeneratorEngine::onWindowActivated() {
    uart_.deriveUartBase();
}

void GeneratorEngine::selectShape(Shape shape) {
    applyShape(state_, shape);
    showFrequency();
}

DivisorDigits GeneratorEngine::pickerDigits() const {
    DivisorDigits digits{};
    for (int i = 0; i < 5; ++i) digits[i] = view_.digitPosition(i + 1);
    return digits;
}

void GeneratorEngine::onDivisorPicked() {
    // Kept so that only corrected pickers are written back: all zeros give divisor 1, and just
    // picker 5 is set.
    const DivisorDigits before = pickerDigits();
    const PickedDivisor picked = pickDivisor(before);
    state_.Divisor = picked.divisor;
    for (int i = 0; i < 5; ++i)
        if (picked.digits[i] != before[i]) view_.setDigitPosition(i + 1, picked.digits[i]);
    // Read back from the view after the corrections, so the labels match the pickers' final
    // positions.
    for (int i = 0; i < 5; ++i) view_.setDigitLabel(i + 1, intToText(view_.digitPosition(i + 1)));
    showFrequency();
}

void GeneratorEngine::showFrequency() {
    const char separator = view_.decimalSeparator();
    view_.setFrequencyText(frequencyText(state_.Divisor, state_.PeriodBits, separator));
    view_.setPeriodText(periodText(state_.Divisor, state_.PeriodBits, separator));
}

void GeneratorEngine::configureTransmitter() {
    uart_.deriveUartBase();
    port_.setCommPort(state_.PortNumber);
    port_.open();
    // Taken from the pickers afresh, without pickDivisor's limits, so it relies on
    // onDivisorPicked() having already corrected them.
    state_.Divisor = toU16(digitsValue(pickerDigits()));
    uart_.programLineFormat(state_.Divisor, state_.LineControl);
    writeLevels();
}

void GeneratorEngine::startContinuous() {
    configureTransmitter();
    // Sent once here; onTransmitEmpty() sends the same string again for as long as the continuous
    // button is down.
    buildContinuousTxString(state_);
    port_.sendString(state_.TxString);
}

void GeneratorEngine::startSingleTrain() {
    configureTransmitter();
    const std::int32_t n = textToInt(view_.sizeText());
    buildTxString(state_, n, TrainKind::Single);
    port_.sendString(state_.TxString);
}

// Sends nothing itself: the string is built here and goes out from onBurstTick(), so it must be
// ready before the timer starts.
void GeneratorEngine::startBursts() {
    configureTransmitter();
    const std::int32_t n = textToInt(view_.sizeText());
    buildTxString(state_, n, TrainKind::Burst);
    const double period = textToFloat(view_.burstPeriodText(), view_.decimalSeparator());
    // With 49 periods, divisor 1000 and 2 bits a period the burst lasts about 850.69 ms; a period
    // of 125 then becomes 852, from 851.69 rounded.
    const double duration = burstDurationMs(n, state_.Divisor, state_.PeriodBits);
    // A burst that does not fit in its period stretches the period to just past it.
    if (period < duration) view_.setBurstPeriodText(intToText(roundHalfEven(duration + 1)));
    // The text is read again because the line above may have replaced it.
    startTimer(view_.burstTimer(), textToInt(view_.burstPeriodText()));
}

void GeneratorEngine::stopOutput1() {
    // The timer goes first, so that no further burst is started on a port being closed.
    stopTimer(view_.burstTimer());
    if (port_.isOpen()) {
        port_.flushOutBuffer();
        port_.close();
    }
}

void GeneratorEngine::onBurstTick() {
    port_.sendString(state_.TxString);
}

// In burst mode the timer paces the sending, so an empty transmitter needs no answer. After a
// single train only the button changes: pressStop() runs no click action, so the port is not
// closed here.
void GeneratorEngine::onTransmitEmpty() {
    switch (view_.modeButtonDown()) {
        case ModeButton::Single:
            view_.pressStop();
            break;
        case ModeButton::Continuous:
            port_.sendString(state_.TxString);
            break;
        case ModeButton::Bursts:
        case ModeButton::Stop:
            break;
    }
}

void GeneratorEngine::deliverCommEvent() {
    try {
        onTransmitEmpty();
    } catch (const std::exception& failure) {
        // Handled here, so a standard exception from the handler does not travel on into the
        // port's code that raised the event.
        stopAfterEventFailure(failure);
    }
}

void GeneratorEngine::stopAfterEventFailure(const std::exception& failure) {
    // Stop first, so that nothing more is sent while the error box is open.
    stopTimer(view_.burstTimer());
    // A failed close is set aside, so that the stop button is still shown and the original failure
    // is reported first.
    std::optional<Failure> closeFailure;
    try {
        port_.close();
    } catch (const Failure& f) {
        closeFailure = f;
    } catch (const std::exception& e) {
        closeFailure = Failure(e.what());
    }
    view_.pressStop();
    if (!report_) return;
    report_(failure);
    if (closeFailure) report_(*closeFailure);
}

void GeneratorEngine::writeLevels() {
    uart_.writeModemControl(view_.levelHighDown(HandshakeOutput::Output2),
                            view_.levelHighDown(HandshakeOutput::Output3));
}

void GeneratorEngine::setLevel(HandshakeOutput output) {
    // Stopped before the write, or a late tick could flip the level just set. The write covers
    // both lines, so the other output also takes its button's level, even while its square wave
    // runs.
    stopTimer(view_.toggleTimer(output));
    writeLevels();
}

void GeneratorEngine::startSquareWave(HandshakeOutput output) {
    // The line is left alone until the first tick, which flips it from whatever level it has.
    startTimer(view_.toggleTimer(output), textToInt(view_.toggleIntervalText(output)));
}

void GeneratorEngine::onSquareWaveTick(HandshakeOutput output) {
    uart_.toggleModemControl(output == HandshakeOutput::Output2 ? uart::kMcrDtr : uart::kMcrRts);
}

}  // namespace kv
