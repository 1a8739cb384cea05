<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>BackendOptions</name>
    <message>
        <source>Прямой доступ к портам ввода-вывода не был запрошен при запуске</source>
        <translation>Direct access to the I/O ports was not asked for at start</translation>
    </message>
</context>
<context>
    <name>ConsoleGuard</name>
    <message>
        <source>Порт COM%1 (%2) — системная консоль; работа с ним запрещена</source>
        <translation>Port COM%1 (%2) is the system console; working on it is refused</translation>
    </message>
</context>
<context>
    <name>DirectIoBackend</name>
    <message>
        <source>%1. Без прямого доступа порт доступен через драйвер: --backend driver</source>
        <translation>%1. Without direct access the port is reached through the driver: --backend driver</translation>
    </message>
    <message>
        <source>Прямой доступ к портам ввода-вывода запрещён (у программы нет права cap_sys_rawio, или ядро закрыло доступ, например при Secure Boot)</source>
        <translation>Direct access to the I/O ports is refused (the program lacks the capability cap_sys_rawio, or the kernel closed the access, e.g. under Secure Boot)</translation>
    </message>
    <message>
        <source>Ядро не поддерживает прямой доступ к портам ввода-вывода (ioperm)</source>
        <translation>The kernel does not support direct access to the I/O ports (ioperm)</translation>
    </message>
    <message>
        <source>Прямой доступ к портам ввода-вывода недоступен (код ошибки %1)</source>
        <translation>Direct access to the I/O ports is not available (error code %1)</translation>
    </message>
    <message>
        <source>Не удалось отказаться от привилегий (код ошибки %1), поэтому прямой доступ к портам ввода-вывода отключён</source>
        <translation>Could not give up the privileges (error code %1), so direct access to the I/O ports is off</translation>
    </message>
    <message>
        <source>сбои короче такта — по счётчикам изменений драйвера: его обработчик прерываний сам читает регистр состояния модема (пока выход 1 передаёт и при изменении входов) и сбрасывает биты изменений раньше анализатора</source>
        <translation>glitches shorter than a clock come from the driver&apos;s change counters: its interrupt handler reads the modem status register itself (while output 1 transmits and when the inputs change) and clears the change bits before the analyzer does</translation>
    </message>
    <message>
        <source>Прямой доступ к портам ввода-вывода</source>
        <translation>Direct access to the I/O ports</translation>
    </message>
</context>
<context>
    <name>OptionParser</name>
    <message>
        <source>Параметр --lang ожидает ru или en, а не «%1»</source>
        <translation>--lang takes ru or en, not “%1”</translation>
    </message>
</context>
<context>
    <name>PortDevices</name>
    <message>
        <source>Недопустимый номер порта</source>
        <translation>Invalid port number</translation>
    </message>
</context>
<context>
    <name>SerialDeviceTexts</name>
    <message>
        <source>Порта COM%1 нет: есть COM1..COM4</source>
        <translation>There is no port COM%1: there are COM1..COM4</translation>
    </message>
    <message>
        <source>нет доступа (нужно членство в группе dialout)</source>
        <translation>permission denied (membership of the group dialout is needed)</translation>
    </message>
    <message>
        <source>устройство не найдено</source>
        <translation>device not found</translation>
    </message>
    <message>
        <source>это каталог, а не устройство</source>
        <translation>this is a folder, not a device</translation>
    </message>
    <message>
        <source>устройство не отвечает или отключено</source>
        <translation>the device does not answer or is disconnected</translation>
    </message>
    <message>
        <source>устройство занято</source>
        <translation>the device is busy</translation>
    </message>
    <message>
        <source>символические ссылки на пути образуют петлю</source>
        <translation>the symbolic links on the path form a loop</translation>
    </message>
    <message>
        <source>слишком длинный путь</source>
        <translation>the path is too long</translation>
    </message>
    <message>
        <source>файловая система только для чтения</source>
        <translation>read-only file system</translation>
    </message>
    <message>
        <source>открыто слишком много файлов</source>
        <translation>too many open files</translation>
    </message>
    <message>
        <source>не хватает памяти</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>устройство временно недоступно</source>
        <translation>the device is not available for the moment</translation>
    </message>
    <message>
        <source>системная ошибка %1 (%2)</source>
        <translation>system error %1 (%2)</translation>
    </message>
    <message>
        <source>системная ошибка (%1)</source>
        <translation>system error (%1)</translation>
    </message>
    <message>
        <source>Не удалось открыть порт %1: %2</source>
        <translation>Could not open the port %1: %2</translation>
    </message>
    <message>
        <source>Устройство %1 не является последовательным портом</source>
        <translation>The device %1 is not a serial port</translation>
    </message>
    <message>
        <source>Связь с портом %1 потеряна: устройство отключено</source>
        <translation>The connection to the port %1 is lost: the device was disconnected</translation>
    </message>
    <message>
        <source>Ошибка открытия порта %1: %2</source>
        <translation>Failed to open the port %1: %2</translation>
    </message>
    <message>
        <source>Ошибка настройки порта %1: %2</source>
        <translation>Failed to set up the port %1: %2</translation>
    </message>
    <message>
        <source>Ошибка управления линиями модема порта %1: %2</source>
        <translation>Failed to set the modem lines of the port %1: %2</translation>
    </message>
    <message>
        <source>Ошибка чтения линий модема порта %1: %2</source>
        <translation>Failed to read the modem lines of the port %1: %2</translation>
    </message>
    <message>
        <source>Ошибка установки скорости порта %1: %2</source>
        <translation>Failed to set the bit rate of the port %1: %2</translation>
    </message>
    <message>
        <source>Ошибка сброса вывода порта %1: %2</source>
        <translation>Failed to flush the output of the port %1: %2</translation>
    </message>
    <message>
        <source>Ошибка вывода порта %1: %2</source>
        <translation>Failed to write to the port %1: %2</translation>
    </message>
</context>
<context>
    <name>SerialDriverBackend</name>
    <message>
        <source>Драйвер: %1 — связь потеряна</source>
        <translation>Driver: %1 — connection lost</translation>
    </message>
    <message>
        <source>Драйвер: %1, %2</source>
        <translation>Driver: %1, %2</translation>
    </message>
    <message>
        <source>Драйвер: %1</source>
        <translation>Driver: %1</translation>
    </message>
    <message>
        <source>Выбран порт COM%1: события входов %2 прекращены</source>
        <translation>Port COM%1 chosen: the input events of %2 ended</translation>
    </message>
    <message>
        <source>%1. %2</source>
        <translation>%1. %2</translation>
    </message>
    <message>
        <source>Устройство %1 не поддерживает линии модема: входы читаются как низкий уровень, выходы 2 и 3 не действуют</source>
        <translation>The device %1 has no modem lines: the inputs read low, outputs 2 and 3 do nothing</translation>
    </message>
    <message>
        <source>Устройство %1 не поддерживает режим петли UART</source>
        <translation>The device %1 has no UART loopback mode</translation>
    </message>
    <message>
        <source>Чтобы подключиться снова, выберите этот порт в меню «Порт»</source>
        <translation>To connect again, choose this port in the menu “Port”</translation>
    </message>
</context>
<context>
    <name>SerialLineFormat</name>
    <message>
        <source>%1 = %2 бит/с (точно)</source>
        <translation>%1 = %2 bit/s (exact)</translation>
    </message>
    <message>
        <source>%1 ≈ %2 бит/с</source>
        <translation>%1 ≈ %2 bit/s</translation>
    </message>
</context>
<context>
    <name>SerialLineWatcher</name>
    <message>
        <source>%1 мс</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>%1 мкс</source>
        <translation>%1 µs</translation>
    </message>
    <message>
        <source>Устройство %1 не отвечает или отключено: события входов прекращены</source>
        <translation>The device %1 does not answer or is disconnected: the input events ended</translation>
    </message>
    <message>
        <source>Устройство %1 не считает изменения входов (TIOCGICOUNT не поддерживается): импульс между двумя чтениями линий не обнаруживается</source>
        <translation>The device %1 does not count the inputs&apos; changes (no TIOCGICOUNT): a pulse between two reads of the lines goes unseen</translation>
    </message>
    <message>
        <source>≈ %1: пробуждение потока и чтение линий (измерено), с задержкой адаптера USB %2</source>
        <translation>≈ %1: the thread&apos;s wake-up and the read of the lines (measured), with the USB adapter&apos;s latency %2</translation>
    </message>
    <message>
        <source>≈ %1: пробуждение потока и чтение линий (измерено)</source>
        <translation>≈ %1: the thread&apos;s wake-up and the read of the lines (measured)</translation>
    </message>
    <message>
        <source>Устройство %1 не сообщает об изменениях входов (TIOCMIWAIT не поддерживается): входы опрашиваются каждые %2, импульсы короче могут быть не видны</source>
        <translation>The device %1 does not report the inputs&apos; changes (no TIOCMIWAIT): the inputs are polled every %2, shorter pulses may go unseen</translation>
    </message>
    <message>
        <source>%1: входы опрашиваются (устройство не сообщает об изменениях)</source>
        <translation>%1: the inputs are polled (the device does not report changes)</translation>
    </message>
    <message>
        <source>Адаптер USB (%1) сообщает об изменениях входов с задержкой до %2 мс (latency_timer); чтобы уменьшить её: echo 1 | sudo tee /sys/bus/usb-serial/devices/%1/latency_timer</source>
        <translation>The USB adapter (%1) reports the inputs&apos; changes up to %2 ms late (latency_timer); to shorten it: echo 1 | sudo tee /sys/bus/usb-serial/devices/%1/latency_timer</translation>
    </message>
    <message>
        <source>Адаптер USB (%1) сообщает об изменениях входов с задержкой до %2 мс (latency_timer)</source>
        <translation>The USB adapter (%1) reports the inputs&apos; changes up to %2 ms late (latency_timer)</translation>
    </message>
</context>
<context>
    <name>SimulatedUart</name>
    <message>
        <source>Симуляция (сценарий входов)</source>
        <translation>Simulation (input script)</translation>
    </message>
    <message>
        <source>Симуляция (заглушка-петля)</source>
        <translation>Simulation (loopback plug)</translation>
    </message>
    <message>
        <source>Симуляция (входы не подключены)</source>
        <translation>Simulation (inputs not connected)</translation>
    </message>
    <message>
        <source>точно: фронты сценария симуляции</source>
        <translation>exact: the edges of the simulation&apos;s script</translation>
    </message>
</context>
</TS>
