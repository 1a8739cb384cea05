#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/backends/simulated_uart.h"
#include "generator/engine/generator_view.h"
#include "generator/engine/serial_port.h"
#include "generator/serial/simulated_channel.h"

namespace kv::test {

// A timer's properties as plain fields, with the order they were set in.
struct FakeTimer : GeneratorTimer {
    bool enabled = false;
    int interval = 100;
    int resolution = 100;
    std::vector<std::string> log;

    bool Enabled() const override { return enabled; }
    void setEnabled(bool e) override {
        enabled = e;
        log.push_back(e ? "enable" : "disable");
    }
    void setInterval(int ms) override {
        interval = ms;
        log.push_back("interval " + std::to_string(ms));
    }
    void setResolution(int ms) override {
        resolution = ms;
        log.push_back("resolution " + std::to_string(ms));
    }
};

// The output lines window's controls as plain fields, in their design state.
struct FakeGeneratorView : GeneratorView {
    ModeButton mode = ModeButton::Stop;
    std::string size = "49";
    std::string burstPeriod = "125";
    std::array<int, 5> digits{0, 1, 0, 0, 0};
    std::array<std::string, 5> digitLabels{"0", "1", "0", "0", "0"};
    std::string frequency = "57,600 Гц";
    std::string period = "17,361 мс";
    char separator = ',';
    std::array<bool, 2> high{false, false};
    std::array<std::string, 2> toggleIntervals{"1000", "500"};
    FakeTimer burst;
    std::array<FakeTimer, 2> toggles;
    int stopPresses = 0;

    ModeButton modeButtonDown() const override { return mode; }
    void pressStop() override {
        mode = ModeButton::Stop;
        ++stopPresses;
    }
    std::string sizeText() const override { return size; }
    std::string burstPeriodText() const override { return burstPeriod; }
    void setBurstPeriodText(const std::string& text) override { burstPeriod = text; }
    int digitPosition(int picker) const override { return digits.at(picker - 1); }
    void setDigitPosition(int picker, int position) override { digits.at(picker - 1) = position; }
    void setDigitLabel(int picker, const std::string& text) override {
        digitLabels.at(picker - 1) = text;
    }
    void setFrequencyText(const std::string& text) override { frequency = text; }
    void setPeriodText(const std::string& text) override { period = text; }
    char decimalSeparator() const override { return separator; }
    bool levelHighDown(HandshakeOutput o) const override { return high[index(o)]; }
    std::string toggleIntervalText(HandshakeOutput o) const override {
        return toggleIntervals[index(o)];
    }
    GeneratorTimer& burstTimer() override { return burst; }
    GeneratorTimer& toggleTimer(HandshakeOutput o) override { return toggles[index(o)]; }

    static std::size_t index(HandshakeOutput o) { return o == HandshakeOutput::Output2 ? 0 : 1; }
};

// A serial port that records what it was asked to do; failures can be planted.
struct FakeSerialPort : SerialPort {
    int port = 0;
    bool opened = false;
    std::vector<std::string> calls;
    std::vector<std::string> sent;  // sends while open
    std::optional<Failure> openFailure, sendFailure, closeFailure;
    std::function<void()> onEvent;
    std::function<void(const Failure&)> onFailure;

    void setCommPort(int p) override {
        port = p;
        calls.push_back("port " + std::to_string(p));
    }
    int commPort() const override { return port; }
    void open() override {
        if (openFailure) throw *openFailure;
        if (!opened) calls.push_back("open");
        opened = true;
    }
    void close() override {
        if (closeFailure) throw *closeFailure;
        if (opened) calls.push_back("close");
        opened = false;
    }
    bool isOpen() const override { return opened; }
    void sendString(const std::string& bytes) override {
        if (sendFailure) throw *sendFailure;
        calls.push_back("send " + std::to_string(bytes.size()));
        if (opened) sent.push_back(bytes);
    }
    void flushOutBuffer() override { calls.push_back("flush"); }
    void setOnCommEvent(std::function<void()> handler) override { onEvent = std::move(handler); }
    void setOnCommFailure(std::function<void(const Failure&)> handler) override {
        onFailure = std::move(handler);
    }

    void transmitEmpty() { onEvent(); }
};

// The values written to one register, in order, from a simulated UART's access log.
inline std::vector<std::uint8_t> writesTo(const SimulatedUart& uart, std::uint16_t port) {
    std::vector<std::uint8_t> values;
    for (const SimulatedUart::Access& a : uart.accessLog())
        if (a.op == 'w' && a.port == port) values.push_back(a.value);
    return values;
}

// The format the simulated serial line takes from a simulated UART.
inline SimFormatSource formatsOf(const SimulatedUart& uart) {
    return [&uart](std::uint16_t base) {
        return LineFormat{uart.divisor(base), uart.lineControl(base)};
    };
}

using Access = SimulatedUart::Access;

}  // namespace kv::test
