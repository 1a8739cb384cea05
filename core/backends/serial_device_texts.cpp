/*
 * Builds the Russian messages that name a serial device and say what failed, out of smaller
 * pieces. portDeviceText supplies the device's name and deviceErrorText the reason, and the other
 * functions that take a path put one or both into a translated template. Nothing here keeps state
 * or touches a device; callers throw or store the returned strings. In templates with two
 * placeholders, %1 is the device and %2 the reason.
 */
#include "core/backends/serial_device_texts.h"

#include <cerrno>
#include <cstring>

#include "core/translate.h"

namespace kv {

// The range COM1..COM4 is part of the translated text, so a different number of ports means
// changing this string too.
std::string noSuchPortText(int port) {
    return withArguments(translate("SerialDeviceTexts", "Порта COM%1 нет: есть COM1..COM4"),
                         {std::to_string(port)});
}

std::string portDeviceText(int port, const std::string& path) {
    return "COM" + std::to_string(port) + " (" + path + ")";
}

// Expects a positive errno value: the driver backend gets a negative result from a failed open and
// negates it before calling. Codes that call for the same words share one case.
std::string deviceErrorText(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return translate("SerialDeviceTexts", "нет доступа (нужно членство в группе dialout)");
        case ENOENT:
        case ENOTDIR:
            return translate("SerialDeviceTexts", "устройство не найдено");
        case EISDIR:
            return translate("SerialDeviceTexts", "это каталог, а не устройство");
        case ENXIO:
        case ENODEV:
        case EIO:
            return translate("SerialDeviceTexts", "устройство не отвечает или отключено");
        case EBUSY:
            return translate("SerialDeviceTexts", "устройство занято");
        case ELOOP:
            return translate("SerialDeviceTexts", "символические ссылки на пути образуют петлю");
        case ENAMETOOLONG:
            return translate("SerialDeviceTexts", "слишком длинный путь");
        case EROFS:
            return translate("SerialDeviceTexts", "файловая система только для чтения");
        case EMFILE:
        case ENFILE:
            return translate("SerialDeviceTexts", "открыто слишком много файлов");
        case ENOMEM:
            return translate("SerialDeviceTexts", "не хватает памяти");
        case EAGAIN:
            return translate("SerialDeviceTexts", "устройство временно недоступно");
        default: {
            // The system's own description is English: name the error instead.
            const char* name = ::strerrorname_np(error);
            return name ? withArguments(translate("SerialDeviceTexts", "системная ошибка %1 (%2)"),
                                        {name, std::to_string(error)})
                        : withArguments(translate("SerialDeviceTexts", "системная ошибка (%1)"),
                                        {std::to_string(error)});
        }
    }
}

bool meansDeviceGone(int error) {
    // These are the three codes deviceErrorText words as not answering or disconnected. The driver
    // backend marks the port lost on them, while after other errors the next access reopens it.
    // ENOENT stays out, so a path missing at open is tried again.
    return error == EIO || error == ENXIO || error == ENODEV;
}

std::string openFailureText(int port, const std::string& path, int error) {
    return withArguments(translate("SerialDeviceTexts", "Не удалось открыть порт %1: %2"),
                         {portDeviceText(port, path), deviceErrorText(error)});
}

std::string notSerialPortText(int port, const std::string& path) {
    // Takes no errno: the backend uses it whenever the terminal attributes can't be read or set
    // after a successful open.
    return withArguments(
        translate("SerialDeviceTexts", "Устройство %1 не является последовательным портом"),
        {portDeviceText(port, path)});
}

std::string connectionLostText(int port, const std::string& path) {
    // Ends without a full stop because the backend may append ". " and its reconnect advice.
    return withArguments(
        translate("SerialDeviceTexts", "Связь с портом %1 потеряна: устройство отключено"),
        {portDeviceText(port, path)});
}

std::string deviceFailureText(DeviceStep step, int port, const std::string& path, int error) {
    // The switch only picks the source text; the macro marks each literal for translation, and the
    // single translate call below looks it up. The context name must therefore be the same in both
    // places.
    const char* text = "";
    switch (step) {
        case DeviceStep::Open:
            text = KV_TRANSLATE_NOOP("SerialDeviceTexts", "Ошибка открытия порта %1: %2");
            break;
        case DeviceStep::Setup:
            text = KV_TRANSLATE_NOOP("SerialDeviceTexts", "Ошибка настройки порта %1: %2");
            break;
        case DeviceStep::ModemControl:
            text = KV_TRANSLATE_NOOP("SerialDeviceTexts",
                                     "Ошибка управления линиями модема порта %1: %2");
            break;
        case DeviceStep::ModemRead:
            text =
                KV_TRANSLATE_NOOP("SerialDeviceTexts", "Ошибка чтения линий модема порта %1: %2");
            break;
        case DeviceStep::SetSpeed:
            text = KV_TRANSLATE_NOOP("SerialDeviceTexts", "Ошибка установки скорости порта %1: %2");
            break;
        case DeviceStep::FlushOutput:
            text = KV_TRANSLATE_NOOP("SerialDeviceTexts", "Ошибка сброса вывода порта %1: %2");
            break;
        case DeviceStep::Output:
            text = KV_TRANSLATE_NOOP("SerialDeviceTexts", "Ошибка вывода порта %1: %2");
            break;
    }
    return withArguments(translate("SerialDeviceTexts", text),
                         {portDeviceText(port, path), deviceErrorText(error)});
}

}  // namespace kv
