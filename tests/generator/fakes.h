#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/backends/simulated_uart.h"
#include "generator/engine/plain_generator_view.h"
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

// The output lines window's controls as plain fields, in their design state, with the count of
// "Стоп" shown down.
struct FakeGeneratorView : PlainGeneratorView {
    FakeGeneratorView() {
        frequency = "57,600 Гц";
        period = "17,361 мс";
        separator = ',';
    }

    FakeTimer burst;
    std::array<FakeTimer, 2> toggles;
    int stopPresses = 0;

    void pressStop() override {
        PlainGeneratorView::pressStop();
        ++stopPresses;
    }
    GeneratorTimer& burstTimer() override { return burst; }
    GeneratorTimer& toggleTimer(HandshakeOutput o) override { return toggles[index(o)]; }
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
