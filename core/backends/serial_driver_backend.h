#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/backends/console_guard.h"
#include "core/backends/port_devices.h"
#include "core/backends/serial_device_texts.h"
#include "core/backends/serial_line_format.h"
#include "core/backends/serial_line_watcher.h"
#include "core/backends/tty_io.h"
#include "core/clock.h"
#include "core/line_events.h"
#include "core/translate.h"
#include "core/uart_registers.h"
#include "core/uart_shadow.h"
#include "core/wake_signal.h"

namespace kv {

// The UART registers through the system's serial driver (any tty with modem lines, USB
// adapters included). Each COM port's device is opened on the first access to its registers
// and kept open; the console is refused. The modem status is read with TIOCMGET; a modem
// control write sets DTR, RTS and the loopback bit with one TIOCMSET that keeps every other line
// (OUT1 and OUT2 stay the driver's), so the UART sees it as one write; and a divisor load
// followed by a line control write becomes the driver's bit rate and frame.
//
// Line events come from a watcher thread on the port's device (see SerialLineWatcher); each
// status read also reads the driver's change counters, so that a change between two reads sets
// its change bit as on the UART itself.
class SerialDriverBackend final : public UartRegisters, public LineEventSource {
  public:
    SerialDriverBackend(PortDevices devices, ConsoleGuard guard,
                        std::shared_ptr<TtyIo> io = makeLinuxTtyIo());
    ~SerialDriverBackend() override;
    SerialDriverBackend(const SerialDriverBackend&) = delete;
    SerialDriverBackend& operator=(const SerialDriverBackend&) = delete;

    std::uint8_t readRegister(std::uint16_t ioPort) override;
    void writeRegister(std::uint16_t ioPort, std::uint8_t value) override;
    // "Драйвер: /dev/ttyS1", naming the device of the port last used (COM2 before any use),
    // with the rate it runs at once a divisor was loaded: "Драйвер: /dev/ttyS1, 115200/7 ≈ 16457
    // бит/с".
    std::string description() const override;
    // A device that vanished (hung up, or answering EIO) is given up on until its port is
    // chosen again: every access fails with one text that says so, and then it is reopened.
    void portChosen(std::uint16_t base) override;
    // What that text tells the user to do to get the device back: by default the windows' way
    // (choose the port again in the menu "Порт"); the command line has none of its own.
    void setReconnectAdvice(std::string advice) { reconnectAdvice_ = std::move(advice); }
    // COM<port> works on this device from now on (a USB adapter chosen in the menu, or the same
    // adapter plugged in again): what the port had open is closed, a loss or a refusal is
    // forgotten, and the next access opens the device afresh, checked against the console.
    void useDevice(int port, std::string path);

    // The rate the driver runs at since the last divisor load on that UART.
    std::optional<AchievedRate> achievedRate(std::uint16_t base) const;
    std::optional<LineFormat> programmedFormat(std::uint16_t base) const override;
    // One-time remarks, such as a device without modem lines.
    std::vector<std::string> notes() const override { return notes_; }
    bool isOpen(std::uint16_t base) const;
    // A descriptor of the caller's own on COM<port>'s device, sharing the backend's open of it
    // (made first if need be): the serial component shares the device so, since another open of
    // a tty raises DTR and RTS. Fails as every access to the port does; the caller closes it.
    int shareDevice(int port);
    // The device of that UART refused the modem lines (a pseudo-terminal, say): its outputs 2
    // and 3 were not set and its inputs read low.
    bool modemLinesMissing(std::uint16_t base) const;
    // From now on the devices keep DTR and RTS as they are when the program closes them (the
    // driver otherwise drops both on the last close): for a command line run that leaves the
    // lines as the user asked.
    void keepModemLinesOnClose();

    LineEventSource* lineEvents() override { return this; }
    std::optional<LineCounts> lastChangeCounts(std::uint16_t base) const override;
    // Every tty but an 8250's (ttyS*): USB adapters count each change of RI.
    bool countsEveryRiChange(std::uint16_t base) const override;
    void startLineEvents(std::uint16_t base) override;
    void stopLineEvents() override;
    std::size_t takeLineEvents(std::vector<LineEvent>& out) override;
    LineEventStatus lineEventStatus() const override;
    int lineEventWakeFd() const override { return wake_.fd(); }
    // How often a device that cannot wait for changes is polled.
    void setPollPeriodNs(std::int64_t ns) { pollPeriodNs_ = ns; }

  private:
    struct Port {
        int fd = -1;
        std::optional<std::string> refusal;  // the console: refused for good
        std::optional<std::string> lost;     // the device vanished: refused until chosen again
        bool noModemLines = false;
        bool noLoopback = false;
        UartShadow regs;
        std::uint8_t appliedFrame = 0;
        bool divisorLoaded = false;
        std::optional<std::uint8_t> lastLines;
        bool noCounts = false;       // TIOCGICOUNT unsupported
        bool everyRiChange = false;  // counts RI's rises too (see countsEveryRiChange)
        std::optional<LineCounts> counts;
        std::optional<AchievedRate> rate;
        std::optional<LineFormat> programmed;
        std::optional<serial_struct> originalSerial;  // restored on close
    };

    Port& ensureOpen(int index);
    void closePort(Port& p);
    [[noreturn]] void deviceFailed(int index, DeviceStep what, int error);
    [[noreturn]] void deviceLost(int index);
    void noteNoModemLines(int index);
    void noteNoLoopback(int index);
    int setHandshakeLines(const Port& p, std::uint8_t modemControl, bool withLoop);
    std::uint8_t readModemStatus(int index);
    void writeModemControl(int index, std::uint8_t value);
    void applyLineFormat(int index);
    void clearHangUpOnClose(Port& p);
    bool applyCustomDivisor(Port& p, std::uint32_t divisor);

    PortDevices devices_;
    ConsoleGuard guard_;
    std::shared_ptr<TtyIo> io_;
    std::array<Port, 4> ports_{};
    int lastUsed_ = 1;  // COM2
    bool keepLinesOnClose_ = false;
    std::vector<std::string> notes_;
    // Translated where it is said.
    std::string reconnectAdvice_ = KV_TRANSLATE_NOOP(
        "SerialDriverBackend", "Чтобы подключиться снова, выберите этот порт в меню «Порт»");

    static const SteadyClock steadyClock_;
    const Clock* clock_ = &steadyClock_;
    std::int64_t pollPeriodNs_ = kNsPerMs;
    WakeSignal wake_;  // outlives the watcher that raises it
    std::unique_ptr<SerialLineWatcher> watcher_;
    int watchedIndex_ = -1;
};

}  // namespace kv
