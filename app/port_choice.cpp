/*
 * Lets a serial device beyond the COM ports be used by lending it the place of one of them. choose
 * checks the device and saves the place's own path, useOnBackend points the backend and the
 * instrument state at the device, and giveBack restores the path. refresh, run at the start and on
 * the changes the watch reports, relists the devices and follows an adapter chosen by its by-id
 * name as it leaves and returns. While nothing is lent, slot_ is 0 and chosen_ is empty.
 */
#include "app/port_choice.h"

#include <unistd.h>

#include <QSocketNotifier>

#include <filesystem>
#include <mutex>

#include "core/backends/direct_io_backend.h"
#include "core/backends/serial_driver_backend.h"
#include "core/failure.h"
#include "core/instrument_lock.h"
#include "core/translate.h"
#include "portcheck/engine/serial_devices.h"

namespace kv {

namespace {

// A remark or refusal in the program's language, the name or path in its place.
std::string said(const std::string& text, const std::string& name) {
    return withArguments(text, {name});
}

const std::string kByIdFolder = "/dev/serial/by-id/";

// The error_code overload gives false on an error instead of throwing. A by-id link whose device
// node is gone counts as absent.
bool present(const std::string& rootedPath) {
    std::error_code ec;
    return std::filesystem::exists(rootedPath, ec);  // a link is followed as an open follows it
}

}  // namespace

SerialPortChoice::SerialPortChoice(TForm1& window, InstrumentState& state, UartAccess& uart,
                                   PortDevices& devices, ConsoleGuard guard, std::string root)
    : window_(window),
      state_(state),
      uart_(uart),
      devices_(devices),
      guard_(std::move(guard)),
      root_(std::move(root)),
      watch_(root_) {
    // Without a descriptor there is no live following: the list is filled once, by the refresh at
    // the end of the constructor.
    if (watch_.fd() >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(watch_.fd(), QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
            if (watch_.takeChanges()) refresh();
        });
    }
    window_.setPortChooser([this](const QString& path) { choose(path.toStdString()); },
                           [this](int) { giveBack(); });
    refresh();
}

SerialPortChoice::~SerialPortChoice() {
    // The two functions hold this, so the window has to drop them before the object goes; main
    // destroys the choice before the windows.
    window_.setPortChooser({}, {});
}

std::string SerialPortChoice::displayName() const {
    // /dev/serial/by-id/usb-x becomes usb-x, while /dev/ttyUSB0 stays whole.
    return chosen_.rfind(kByIdFolder, 0) == 0 ? chosen_.substr(kByIdFolder.size()) : chosen_;
}

std::string SerialPortChoice::shownName() const {
    if (chosen_.empty() || dynamic_cast<SerialDriverBackend*>(&uart_.registers())) return {};
    return displayName();
}

void SerialPortChoice::refresh() {
    // The adapter in a COM port's place is listed as a device, not as that port.
    PortDevices own = devices_;
    if (slot_ != 0) own.setDevicePath(slot_, slotPath_);
    std::vector<TForm1::SerialDeviceItem> items;
    for (const SerialDevice& d : findSerialDevices(root_, own))
        items.push_back({QString::fromStdString(d.path), QString::fromStdString(d.label())});
    window_.setSerialDevices(items);

    // A /dev/ttyUSB number can pass to another adapter, so only a device chosen by its by-id name
    // is followed.
    if (chosen_.empty() || chosen_.rfind(kByIdFolder, 0) != 0) return;
    const bool now = present(root_.rooted(chosen_));
    // Only a change of presence counts, so repeated notices add no second remark.
    if (now == present_) return;
    present_ = now;
    if (now) {
        // The same name is the same adapter, as udev names them: taken back without asking.
        useOnBackend(chosen_);
        remarks_.push_back(
            said(translate("SerialPortChoice", "Адаптер «%1» подключён снова и снова используется"),
                 displayName()));
    } else {
        remarks_.push_back(said(
            translate(
                "SerialPortChoice",
                "Адаптер «%1» отключён; он будет взят снова, когда появится под тем же именем"),
            displayName()));
    }
    if (changed_) changed_();
}

void SerialPortChoice::useOnBackend(const std::string& path) {
    const std::string opened = root_.rooted(path);
    // The sampling thread reads the port meanwhile.
    const std::lock_guard lock(instrumentLock());
    devices_.setDevicePath(slot_, opened);
    if (auto* driver = dynamic_cast<SerialDriverBackend*>(&uart_.registers()))
        driver->useDevice(slot_, opened);
    // portChosen is given UartBase, so PortNumber and deriveUartBase have to come before it.
    state_.PortNumber = static_cast<std::uint16_t>(slot_);
    uart_.deriveUartBase();
    uart_.registers().portChosen(state_.UartBase);
}

// Each refusal is thrown before a member changes, so it leaves the earlier choice in force. The
// file checks use the rooted path, the messages the path as it was chosen.
void SerialPortChoice::choose(const std::string& path) {
    const std::string opened = root_.rooted(path);
    if (dynamic_cast<DirectIoBackend*>(&uart_.registers()))
        throw Failure(said(
            translate(
                "SerialPortChoice",
                "Прямой доступ к портам ввода-вывода работает только с UART по адресам "
                "COM1–COM4; с устройством %1 программа работает через драйвер (--backend driver)"),
            path));
    if (guard_.isConsoleDevice(opened))
        throw Failure(said(translate("SerialPortChoice",
                                     "Устройство %1 — системная консоль; работа с ним запрещена"),
                           path));
    if (!present(opened))
        throw Failure(said(translate("SerialPortChoice", "Устройство %1 не найдено"), path));
    if (::access(opened.c_str(), R_OK | W_OK) != 0)
        throw Failure(said(
            translate(
                "SerialPortChoice",
                "Нет доступа к устройству %1 (нужно членство в группе dialout: sudo adduser $USER "
                "dialout)"),
            path));
    // Only the first choice saves the path. Going straight from one adapter to another keeps slot_
    // and slotPath_; otherwise the first adapter's path would be restored as the port's own.
    // PortNumber 3 lends place 3, while 0 is out of range and gives 2.
    if (slot_ == 0) {
        slot_ = state_.PortNumber >= 1 && state_.PortNumber <= PortDevices::kPortCount
                    ? state_.PortNumber
                    : 2;
        slotPath_ = devices_.devicePath(slot_);
    }
    chosen_ = path;
    // Set here so that the next refresh does not announce the adapter as connected again.
    present_ = true;
    useOnBackend(path);
    if (changed_) changed_();
}

void SerialPortChoice::giveBack() {
    if (slot_ == 0) return;
    {
        // The block releases the lock before changed_ is called.
        const std::lock_guard lock(instrumentLock());
        devices_.setDevicePath(slot_, slotPath_);
        if (auto* driver = dynamic_cast<SerialDriverBackend*>(&uart_.registers()))
            driver->useDevice(slot_, slotPath_);
    }
    slot_ = 0;
    chosen_.clear();
    present_ = true;
    if (changed_) changed_();
}

}  // namespace kv
