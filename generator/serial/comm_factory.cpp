/*
 * Assembles the serial component over one of two channels, simulated or system driver, handing
 * each channel callables that look up the line format or device path when asked.
 */
#include "generator/serial/comm_factory.h"

#include "core/backends/serial_device_texts.h"
#include "generator/serial/comm_failures.h"
#include "generator/serial/driver_channel.h"
#include "generator/serial/simulated_channel.h"

namespace kv {

std::unique_ptr<ThgComm> makeSimulatedComm(SimulatedUart& uart, SimTransmitLines& lines,
                                           const Clock& clock, Scheduler& scheduler) {
    // Reads the registers at each call, so later reprogramming is seen.
    SimFormatSource formatOf = [&uart](std::uint16_t base) {
        return LineFormat{uart.divisor(base), uart.lineControl(base)};
    };
    return std::make_unique<ThgComm>(
        std::make_unique<SimulatedChannel>(std::move(formatOf), lines, clock, scheduler));
}

std::unique_ptr<ThgComm> makeDriverComm(const PortDevices& devices, const ConsoleGuard& guard,
                                        HeldDeviceSource held, LineFormatSource formatOf) {
    // DriverChannel::open runs this before it asks the held source, so the port range and
    // openableDevicePath are checked even when the device is already held.
    DeviceResolver resolve = [&devices, &guard](int port) {
        // A port the table does not have cannot be opened, like any other missing device.
        if (port < 1 || port > PortDevices::kPortCount) throw hgcomm::failure(noSuchPortText(port));
        return openableDevicePath(devices, guard, port);
    };
    auto channel = std::make_unique<DriverChannel>(std::move(resolve));
    channel->setHeldDevices(std::move(held));
    channel->setLineFormatSource(std::move(formatOf));
    return std::make_unique<ThgComm>(std::move(channel));
}

}  // namespace kv
