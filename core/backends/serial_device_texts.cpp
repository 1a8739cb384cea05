#include "core/backends/serial_device_texts.h"

#include <cerrno>
#include <cstring>

namespace kv {

std::string noSuchPortText(int port) {
    return "Порта COM" + std::to_string(port) + " нет: есть COM1..COM4";
}

std::string portDeviceText(int port, const std::string& path) {
    return "COM" + std::to_string(port) + " (" + path + ")";
}

std::string deviceErrorText(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "нет доступа (нужно членство в группе dialout)";
        case ENOENT:
        case ENOTDIR:
            return "устройство не найдено";
        case EISDIR:
            return "это каталог, а не устройство";
        case ENXIO:
        case ENODEV:
        case EIO:
            return "устройство не отвечает или отключено";
        case EBUSY:
            return "устройство занято";
        case ELOOP:
            return "символические ссылки на пути образуют петлю";
        case ENAMETOOLONG:
            return "слишком длинный путь";
        case EROFS:
            return "файловая система только для чтения";
        case EMFILE:
        case ENFILE:
            return "открыто слишком много файлов";
        case ENOMEM:
            return "не хватает памяти";
        case EAGAIN:
            return "устройство временно недоступно";
        default: {
            // The system's own description is English: name the error instead.
            const char* name = ::strerrorname_np(error);
            return "системная ошибка " + (name ? std::string(name) + " (" : std::string("(")) +
                   std::to_string(error) + ")";
        }
    }
}

bool meansDeviceGone(int error) {
    return error == EIO || error == ENXIO || error == ENODEV;
}

std::string openFailureText(int port, const std::string& path, int error) {
    return "Не удалось открыть порт " + portDeviceText(port, path) + ": " + deviceErrorText(error);
}

std::string notSerialPortText(int port, const std::string& path) {
    return "Устройство " + portDeviceText(port, path) + " не является последовательным портом";
}

std::string connectionLostText(int port, const std::string& path) {
    return "Связь с портом " + portDeviceText(port, path) + " потеряна: устройство отключено";
}

std::string deviceFailureText(const std::string& what, int port, const std::string& path,
                              int error) {
    return "Ошибка " + what + " порта " + portDeviceText(port, path) + ": " +
           deviceErrorText(error);
}

}  // namespace kv
