#pragma once

#include <string>

namespace kv {

// How every message names a serial device and what went wrong with it: the serial driver
// backend, the held devices of direct port access and the serial component say it alike.

// "Порта COM5 нет: есть COM1..COM4".
std::string noSuchPortText(int port);

// "COM2 (/dev/ttyS1)".
std::string portDeviceText(int port, const std::string& path);

// The reason a call on a device failed with errno `error`, in the program's words: "устройство
// не найдено", "нет доступа (нужно членство в группе dialout)", ...
std::string deviceErrorText(int error);

// The device is gone rather than failing one call: a hung-up tty answers every call with EIO.
bool meansDeviceGone(int error);

// "Не удалось открыть порт COM2 (/dev/ttyS1): устройство не найдено".
std::string openFailureText(int port, const std::string& path, int error);

// "Устройство COM2 (/dev/null) не является последовательным портом".
std::string notSerialPortText(int port, const std::string& path);

// "Связь с портом COM2 (/dev/ttyUSB0) потеряна: устройство отключено".
std::string connectionLostText(int port, const std::string& path);

// What was being done when a call on a device failed.
enum class DeviceStep { Open, Setup, ModemControl, ModemRead, SetSpeed, FlushOutput, Output };

// "Ошибка настройки порта COM2 (/dev/ttyS1): <reason>", and so on for each step.
std::string deviceFailureText(DeviceStep step, int port, const std::string& path, int error);

}  // namespace kv
