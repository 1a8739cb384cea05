#include "core/backends/serial_driver_backend.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "core/backends/modem_status_changes.h"
#include "core/backends/serial_device_texts.h"
#include "core/clock.h"
#include "core/failure.h"
#include "core/uart_access.h"
#include "core/uart_frame.h"

namespace kv {

namespace {

constexpr int kHandshakeLines = TIOCM_DTR | TIOCM_RTS;
// The lines TIOCMSET sets; it clears each of them that it is not given.
constexpr int kSettableLines =
    TIOCM_DTR | TIOCM_RTS | tty::kOut1Line | tty::kOut2Line | tty::kLoopLine;

bool refusesModemLines(int error) {
    return error == EINVAL || error == ENOTTY;
}

std::string portText(int index, const std::string& path) {
    return portDeviceText(index + 1, path);
}

}  // namespace

SerialDriverBackend::SerialDriverBackend(PortDevices devices, ConsoleGuard guard,
                                         std::shared_ptr<TtyIo> io)
    : devices_(std::move(devices)), guard_(std::move(guard)), io_(std::move(io)) {}

const SteadyClock SerialDriverBackend::steadyClock_;

SerialDriverBackend::~SerialDriverBackend() {
    stopLineEvents();
    for (Port& p : ports_) closePort(p);
}

std::string SerialDriverBackend::description() const {
    const std::string path = devices_.devicePath(lastUsed_ + 1);
    if (ports_[lastUsed_].lost)
        return withArguments(translate("SerialDriverBackend", "Драйвер: %1 — связь потеряна"),
                             {path});
    // The driver may run at a rate near the one asked for: say which.
    if (const auto& rate = ports_[lastUsed_].rate)
        return withArguments(translate("SerialDriverBackend", "Драйвер: %1, %2"),
                             {path, rate->text});
    return withArguments(translate("SerialDriverBackend", "Драйвер: %1"), {path});
}

std::optional<AchievedRate> SerialDriverBackend::achievedRate(std::uint16_t base) const {
    const int port = PortDevices::portForBase(base);
    if (port == 0) return std::nullopt;
    return ports_[port - 1].rate;
}

void SerialDriverBackend::portChosen(std::uint16_t base) {
    const int port = PortDevices::portForBase(base);
    if (port != 0) ports_[port - 1].lost.reset();
    // A watch of another port ends: the instrument works on this one now.
    if (port != 0 && watcher_ && !watcher_->finished() && watchedIndex_ != port - 1)
        watcher_->endWith(withArguments(
            translate("SerialDriverBackend", "Выбран порт COM%1: события входов %2 прекращены"),
            {std::to_string(port),
             portText(watchedIndex_, devices_.devicePath(watchedIndex_ + 1))}));
}

void SerialDriverBackend::useDevice(int port, std::string path) {
    const bool sameDevice = devices_.devicePath(port) == path;  // fails for a port not 1..4
    Port& p = ports_[static_cast<std::size_t>(port - 1)];
    closePort(p);
    p.refusal.reset();
    p.lost.reset();
    // The same device plugged in again is known already: what it lacks was said once.
    if (!sameDevice) p.noModemLines = p.noLoopback = p.noCounts = p.everyRiChange = false;
    devices_.setDevicePath(port, std::move(path));
}

void SerialDriverBackend::keepModemLinesOnClose() {
    keepLinesOnClose_ = true;
    for (Port& p : ports_) clearHangUpOnClose(p);
}

void SerialDriverBackend::clearHangUpOnClose(Port& p) {
    termios t{};
    if (p.fd < 0 || io_->getAttributes(p.fd, t) != 0 || !(t.c_cflag & HUPCL)) return;
    t.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    io_->setAttributes(p.fd, t);
}

std::optional<LineFormat> SerialDriverBackend::programmedFormat(std::uint16_t base) const {
    const int port = PortDevices::portForBase(base);
    if (port == 0) return std::nullopt;
    return ports_[port - 1].programmed;
}

bool SerialDriverBackend::isOpen(std::uint16_t base) const {
    const int port = PortDevices::portForBase(base);
    return port != 0 && ports_[port - 1].fd >= 0;
}

int SerialDriverBackend::shareDevice(int port) {
    if (port < 1 || port > PortDevices::kPortCount) throw Failure(noSuchPortText(port));
    const int index = port - 1;
    const Port& p = ensureOpen(index);
    const int fd = io_->duplicate(p.fd);
    if (fd < 0)
        throw Failure(deviceFailureText(DeviceStep::Open, port, devices_.devicePath(port), -fd));
    return fd;
}

bool SerialDriverBackend::modemLinesMissing(std::uint16_t base) const {
    const int port = PortDevices::portForBase(base);
    return port != 0 && ports_[port - 1].noModemLines;
}

SerialDriverBackend::Port& SerialDriverBackend::ensureOpen(int index) {
    Port& p = ports_[index];
    lastUsed_ = index;
    if (p.fd >= 0) return p;
    if (p.refusal) throw Failure(*p.refusal);
    if (p.lost) throw Failure(*p.lost);

    const std::string& path = devices_.devicePath(index + 1);
    if (guard_.isConsoleDevice(path)) {
        p.refusal = consoleRefusalText(index + 1, path);
        throw Failure(*p.refusal);
    }
    const int fd = io_->open(path);
    if (fd < 0) throw Failure(openFailureText(index + 1, path, -fd));

    // Raw bytes, no echo of what comes in, and no wait for a carrier.
    termios t{};
    int error = io_->getAttributes(fd, t);
    if (error == 0) {
        ::cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        error = io_->setAttributes(fd, t);
    }
    if (error != 0) {
        io_->close(fd);
        throw Failure(notSerialPortText(index + 1, path));
    }
    p.fd = fd;
    std::error_code ec;
    std::filesystem::path device = std::filesystem::canonical(path, ec);
    if (ec) device = path;
    p.everyRiChange = !device.filename().string().starts_with("ttyS");
    p.appliedFrame = uart::kLcrWordLength;  // raw is 8N1: eight data bits, no parity, one stop
    if (keepLinesOnClose_) clearHangUpOnClose(p);

    // The outputs start low; the first open of a tty raises DTR and RTS.
    if (!p.noModemLines) {
        error = io_->dropModemLines(fd, kHandshakeLines);
        if (refusesModemLines(error))
            noteNoModemLines(index);
        else if (error != 0)
            deviceFailed(index, DeviceStep::ModemControl, error);
    }
    // An 8250 driver counts the inputs' changes only while its modem status interrupt is on,
    // which it otherwise leaves off; its TIOCMGET reads the change bits away uncounted.
    io_->startChangeCounting(fd);
    return p;
}

void SerialDriverBackend::closePort(Port& p) {
    if (p.fd < 0) return;
    // The watcher works on this descriptor: it ends first.
    if (watcher_ && watchedIndex_ >= 0 && &ports_[watchedIndex_] == &p) watcher_->stop();
    if (p.originalSerial) io_->setSerialInfo(p.fd, *p.originalSerial);
    io_->close(p.fd);
    p.fd = -1;
    p.regs.write(uart::kModemControl, 0);
    p.divisorLoaded = false;
    p.lastLines.reset();
    p.counts.reset();
    p.rate.reset();
    p.programmed.reset();
    p.originalSerial.reset();
}

void SerialDriverBackend::deviceFailed(int index, DeviceStep what, int error) {
    if (meansDeviceGone(error)) deviceLost(index);
    closePort(ports_[index]);  // the next access opens it afresh
    throw Failure(deviceFailureText(what, index + 1, devices_.devicePath(index + 1), error));
}

void SerialDriverBackend::deviceLost(int index) {
    Port& p = ports_[index];
    closePort(p);
    // Said the same way on every access until the user chooses the port again: a device that
    // comes back under the same name may be another one.
    p.lost = connectionLostText(index + 1, devices_.devicePath(index + 1));
    if (!reconnectAdvice_.empty())
        p.lost =
            withArguments(translate("SerialDriverBackend", "%1. %2"),
                          {*p.lost, translate("SerialDriverBackend", reconnectAdvice_.c_str())});
    throw Failure(*p.lost);
}

void SerialDriverBackend::noteNoModemLines(int index) {
    Port& p = ports_[index];
    if (p.noModemLines) return;
    p.noModemLines = true;
    notes_.push_back(withArguments(translate("SerialDriverBackend",
                                             "Устройство %1 не поддерживает линии модема: входы "
                                             "читаются как низкий уровень, выходы 2 и 3 не "
                                             "действуют"),
                                   {portText(index, devices_.devicePath(index + 1))}));
}

std::uint8_t SerialDriverBackend::readModemStatus(int index) {
    Port& p = ensureOpen(index);
    // Read on every tick: where the device vanished, this is where it is noticed, also on a
    // device without modem lines.
    if (io_->hungUp(p.fd)) deviceLost(index);
    std::uint8_t lines = 0;
    if (!p.noModemLines) {
        int bits = 0;
        const int error = io_->getModemLines(p.fd, bits);
        if (refusesModemLines(error))
            noteNoModemLines(index);
        else if (error != 0)
            deviceFailed(index, DeviceStep::ModemRead, error);
        else
            lines = tty::modemStatusFromLines(bits);
    }
    std::uint8_t changes = p.lastLines ? modemStatusChanges(*p.lastLines, lines) : 0;
    if (!p.noCounts) {
        // A counter that moved is a change the UART saw, even one undone before this read.
        LineCounts counts{};
        const int error = io_->getChangeCounts(p.fd, counts);
        if (error != 0) {
            p.noCounts = true;
            p.counts.reset();
        } else {
            if (p.counts)
                for (std::size_t i = 0; i < counts.size(); ++i)
                    if (counts[i] != (*p.counts)[i]) changes |= kLineDeltaBits[i];
            p.counts = counts;
        }
    }
    p.lastLines = lines;
    return lines | changes;
}

std::optional<LineCounts> SerialDriverBackend::lastChangeCounts(std::uint16_t base) const {
    const int port = PortDevices::portForBase(base);
    if (port == 0) return std::nullopt;
    return ports_[port - 1].counts;
}

bool SerialDriverBackend::countsEveryRiChange(std::uint16_t base) const {
    const int port = PortDevices::portForBase(base);
    return port != 0 && ports_[port - 1].everyRiChange;
}

void SerialDriverBackend::startLineEvents(std::uint16_t base) {
    stopLineEvents();
    const int port = PortDevices::portForBase(base);
    if (port == 0) return;
    const int index = port - 1;
    Port& p = ensureOpen(index);
    const std::string& path = devices_.devicePath(port);
    SerialLineWatcher::Options options;
    options.portText = portText(index, path);
    options.pollPeriodNs = pollPeriodNs_;
    if (const std::optional<UsbLatency> usb = readUsbLatency(guard_.sysfsRoot(), path)) {
        options.driverLatencyNs = std::int64_t{usb->ms} * kNsPerMs;
        options.driverLatencyRemark = usb->remark;
    }
    options.riTrailingOnly = !countsEveryRiChange(base);
    options.wake = &wake_;
    watcher_ = std::make_unique<SerialLineWatcher>(io_, p.fd, *clock_, std::move(options));
    watchedIndex_ = index;
}

void SerialDriverBackend::stopLineEvents() {
    if (watcher_) watcher_->stop();
}

std::size_t SerialDriverBackend::takeLineEvents(std::vector<LineEvent>& out) {
    wake_.clear();
    if (!watcher_) return 0;
    // What the watcher found out about the device joins the backend's remarks, once each.
    for (const std::string& remark : watcher_->deviceRemarks())
        if (std::find(notes_.begin(), notes_.end(), remark) == notes_.end())
            notes_.push_back(remark);
    return watcher_->take(out);
}

LineEventStatus SerialDriverBackend::lineEventStatus() const {
    return watcher_ ? watcher_->status() : LineEventStatus{};
}

void SerialDriverBackend::noteNoLoopback(int index) {
    Port& p = ports_[index];
    if (p.noLoopback) return;
    p.noLoopback = true;
    notes_.push_back(withArguments(
        translate("SerialDriverBackend", "Устройство %1 не поддерживает режим петли UART"),
        {portText(index, devices_.devicePath(index + 1))}));
}

// The lines as the driver has them, then all of them at once: DTR and RTS (and the loopback bit
// when `withLoop`) as the modem control value asks, the rest as read. One call is one write of
// the UART's modem control register, so the lines never pass through a state nobody asked for.
int SerialDriverBackend::setHandshakeLines(const Port& p, std::uint8_t modemControl,
                                           bool withLoop) {
    int lines = 0;
    if (const int error = io_->getModemLines(p.fd, lines); error != 0) return error;
    const int asked = kHandshakeLines | (withLoop ? tty::kLoopLine : 0);
    const int next =
        (lines & kSettableLines & ~asked) | (tty::modemLinesFromControl(modemControl) & asked);
    return io_->setModemLines(p.fd, next);
}

void SerialDriverBackend::writeModemControl(int index, std::uint8_t value) {
    Port& p = ensureOpen(index);
    const std::uint8_t before = p.regs.modemControl();
    p.regs.write(uart::kModemControl, value);
    if (p.noModemLines) {
        // Nothing to set, but a device that vanished is told as on a read.
        if (io_->hungUp(p.fd)) deviceLost(index);
        return;
    }

    const bool loopChange = ((before ^ value) & uart::kMcrLoop) && !p.noLoopback;
    int error = setHandshakeLines(p, value, loopChange);
    if (loopChange && refusesModemLines(error)) {
        // A driver may refuse the whole change for the loopback bit alone.
        noteNoLoopback(index);
        error = setHandshakeLines(p, value, false);
    }
    if (refusesModemLines(error)) return noteNoModemLines(index);
    if (error != 0) deviceFailed(index, DeviceStep::ModemControl, error);
    if (loopChange && (value & uart::kMcrLoop)) {
        // Others take the bit and ignore it.
        int lines = 0;
        if (io_->getModemLines(p.fd, lines) == 0 && !(lines & tty::kLoopLine))
            noteNoLoopback(index);
    }
}

bool SerialDriverBackend::applyCustomDivisor(Port& p, std::uint32_t divisor) {
    serial_struct info{};
    if (io_->getSerialInfo(p.fd, info) != 0) return false;
    const std::optional<int> custom = tty::exactCustomDivisor(divisor, info.baud_base);
    if (!custom) return false;
    if (!p.originalSerial) p.originalSerial = info;
    if (io_->setSerialInfo(p.fd, tty::withCustomDivisor(info, *custom)) != 0) return false;
    // Some drivers accept the call and keep their own settings.
    serial_struct check{};
    return io_->getSerialInfo(p.fd, check) == 0 && check.custom_divisor == *custom &&
           (check.flags & ASYNC_SPD_MASK) == ASYNC_SPD_CUST;
}

void SerialDriverBackend::applyLineFormat(int index) {
    Port& p = ensureOpen(index);
    const std::uint8_t frame = p.regs.lineControl() & uart::kLcrFrame;
    if (!p.divisorLoaded && frame == p.appliedFrame) return;

    termios t{};
    int error = io_->getAttributes(p.fd, t);
    if (error != 0) deviceFailed(index, DeviceStep::Setup, error);
    t.c_cflag = tty::controlFlagsFor(t.c_cflag, frame);

    if (!p.divisorLoaded) {
        error = io_->setAttributes(p.fd, t);
        if (error != 0) deviceFailed(index, DeviceStep::Setup, error);
        p.appliedFrame = frame;
        return;
    }
    p.divisorLoaded = false;
    const std::uint32_t divisor = uart::effectiveDivisor(p.regs.divisorLatch());
    if (applyCustomDivisor(p, divisor)) {
        // The custom divisor takes the place of 38400 bit/s; the input rate follows the
        // output rate (no separate one left over from an earlier BOTHER rate).
        t.c_cflag &= ~CIBAUD;
        ::cfsetospeed(&t, B38400);
        error = io_->setAttributes(p.fd, t);
        if (error != 0) deviceFailed(index, DeviceStep::Setup, error);
        p.rate = exactRate(divisor);
    } else {
        error = io_->setAttributes(p.fd, t);
        if (error != 0) deviceFailed(index, DeviceStep::Setup, error);
        std::uint32_t achieved = 0;
        error = io_->setBitRate(p.fd, tty::nearestBitRate(divisor), achieved);
        if (error != 0) deviceFailed(index, DeviceStep::SetSpeed, error);
        p.rate = approximateRate(divisor, achieved);
    }
    p.appliedFrame = frame;
}

std::uint8_t SerialDriverBackend::readRegister(std::uint16_t ioPort) {
    const std::optional<UartRegisterAddress> at = uartRegisterAt(ioPort);
    if (!at) return uart::kFloatingBus;
    const int index = static_cast<int>(at->uart);
    switch (at->offset) {
        case uart::kModemStatus:
            return readModemStatus(index);
        case uart::kInterruptId:
            ensureOpen(index);
            return uart::kIirNone;
        case uart::kLineStatus:
            ensureOpen(index);
            return uart::kLsrIdle;
        default:
            return ensureOpen(index).regs.read(at->offset);
    }
}

void SerialDriverBackend::writeRegister(std::uint16_t ioPort, std::uint8_t value) {
    const std::optional<UartRegisterAddress> at = uartRegisterAt(ioPort);
    if (!at) return;
    const int index = static_cast<int>(at->uart);
    if (at->offset == uart::kModemControl) return writeModemControl(index, value);

    Port& p = ensureOpen(index);
    switch (p.regs.write(at->offset, value)) {
        case UartShadow::WriteEffect::DataByte:
            io_->writeByte(p.fd, value);  // like the register, a lost byte reports nothing
            break;
        case UartShadow::WriteEffect::DivisorByte:
            p.divisorLoaded = true;
            break;
        case UartShadow::WriteEffect::LatchClosed: {
            const bool divisorLoaded = p.divisorLoaded;
            applyLineFormat(index);
            if (divisorLoaded || p.programmed)
                p.programmed = LineFormat{p.regs.divisorLatch(), p.regs.lineControl()};
            break;
        }
        case UartShadow::WriteEffect::None:
            break;
    }
}

}  // namespace kv
