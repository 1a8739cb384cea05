<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>AnalyzerEngine</name>
    <message>
        <source>Недопустимый такт анализа: %1 мс (допустимо %2..%3)</source>
        <translation>Invalid analyzer clock: %1 ms (%2..%3 allowed)</translation>
    </message>
    <message>
        <source>Такт = %1 мс</source>
        <translation>Clock = %1 ms</translation>
    </message>
    <message>
        <source>Длина = %1 мс</source>
        <translation>Length = %1 ms</translation>
    </message>
</context>
<context>
    <name>BackendArguments</name>
    <message>
        <source>Неизвестный вид входов симуляции «%1» (--sim-inputs): допустимы loopback, demo</source>
        <translation>Unknown kind of simulated inputs “%1” (--sim-inputs): loopback or demo are allowed</translation>
    </message>
    <message>
        <source>Параметр --com ожидает N=устройство, где N от 1 до 4, например --com 2=/dev/ttyUSB0</source>
        <translation>--com takes N=device, with N from 1 to 4, e.g. --com 2=/dev/ttyUSB0</translation>
    </message>
    <message>
        <source>Неизвестный способ доступа к порту «%1» (--backend): допустимы auto, sim, driver, direct</source>
        <translation>Unknown way to reach the port “%1” (--backend): auto, sim, driver, direct are allowed</translation>
    </message>
</context>
<context>
    <name>BackendOptions</name>
    <message>
        <source>Прямой доступ к портам ввода-вывода не был запрошен при запуске</source>
        <translation>Direct access to the I/O ports was not asked for at start</translation>
    </message>
</context>
<context>
    <name>BackendPanel</name>
    <message>
        <source> (замечаний: %1)</source>
        <translation> (remarks: %1)</translation>
    </message>
</context>
<context>
    <name>BitRate</name>
    <message>
        <source>%1 Гц</source>
        <translation>%1 Hz</translation>
    </message>
    <message>
        <source>%1 кГц</source>
        <translation>%1 kHz</translation>
    </message>
    <message>
        <source>%1 мс</source>
        <translation>%1 ms</translation>
    </message>
</context>
<context>
    <name>CaptureCommand</name>
    <message>
        <source>Не задано, сколько записывать: --samples N или --duration С</source>
        <translation>How much to record is not given: --samples N or --duration S</translation>
    </message>
    <message>
        <source>Параметр --out ожидает имя файла или «-»</source>
        <translation>--out takes a file name or “-”</translation>
    </message>
    <message>
        <source>Не задан такт анализа: --clock МС</source>
        <translation>The analyzer&apos;s clock is not given: --clock MS</translation>
    </message>
    <message>
        <source>Запись длиннее %1 отсчётов не помещается в память: уменьшите --duration или увеличьте --clock</source>
        <translation>A capture longer than %1 samples does not fit in memory: shorten --duration or lengthen --clock</translation>
    </message>
    <message>
        <source>Параметр --trigger ожидает ВХОД:rising или ВХОД:falling, где ВХОД от 1 до 4, а не «%1»</source>
        <translation>--trigger takes INPUT:rising or INPUT:falling, with INPUT from 1 to 4, not “%1”</translation>
    </message>
    <message>
        <source>Запись по запуску (--trigger) — одна развёртка, не более %1 отсчётов</source>
        <translation>A triggered capture (--trigger) is one sweep, %1 samples at most</translation>
    </message>
    <message>
        <source>Не удалось записать данные: стандартный вывод не открыт для записи</source>
        <translation>Could not write the data: standard output is not open for writing</translation>
    </message>
    <message>
        <source>Не удалось записать данные: стандартный вывод никто не читает</source>
        <translation>Could not write the data: nobody reads standard output</translation>
    </message>
    <message>
        <source>Не удалось записать данные: %1</source>
        <translation>Could not write the data: %1</translation>
    </message>
    <message>
        <source>Входы не прочитаны: устройство не сообщает их уровни, в записи все они низкие</source>
        <translation>The inputs were not read: the device does not tell their levels, the record has them all low</translation>
    </message>
    <message>
        <source>%1; запись прервана, записанное сохранено</source>
        <translation>%1; the capture was cut short, what was recorded is saved</translation>
    </message>
    <message>
        <source>%1 мс</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>Отсчётов: %1 из %2</source>
        <translation>Samples: %1 of %2</translation>
    </message>
    <message>
        <source>такт: задан %1 мс, измерен %2 (p99 %3)</source>
        <translation>clock: %1 ms asked, %2 measured (p99 %3)</translation>
    </message>
    <message>
        <source>такт: задан %1 мс, измерен —</source>
        <translation>clock: %1 ms asked, measured —</translation>
    </message>
    <message>
        <source>опоздавших тактов: %1, из них на целый такт: %2</source>
        <translation>late ticks: %1, of them by a whole clock: %2</translation>
    </message>
    <message>
        <source>опоздавших тактов: %1</source>
        <translation>late ticks: %1</translation>
    </message>
    <message>
        <source>сбоев короче такта: %1</source>
        <translation>glitches shorter than a clock: %1</translation>
    </message>
    <message>
        <source>ожидание запуска</source>
        <translation>waiting for the trigger</translation>
    </message>
    <message>
        <source>%1/%2, осталось %3 с</source>
        <translation>%1/%2, %3 s left</translation>
    </message>
    <message>
        <source>Способ доступа «%1» не сообщает о событиях линий: запись по фронтам (--edges) возможна через driver или sim</source>
        <translation>The backend “%1” tells no line events: capturing by edges (--edges) works through driver or sim</translation>
    </message>
    <message>
        <source>опрос линий</source>
        <translation>lines polled</translation>
    </message>
    <message>
        <source>наблюдение прервано</source>
        <translation>watch cut short</translation>
    </message>
    <message>
        <source>по прерываниям</source>
        <translation>by interrupts</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Событий: %1</source>
        <translation>Events: %1</translation>
    </message>
    <message>
        <source>потеряно: %1</source>
        <translation>lost: %1</translation>
    </message>
    <message>
        <source>скрытых изменений: %1</source>
        <translation>hidden changes: %1</translation>
    </message>
    <message>
        <source>Запись по фронтам прервана: устройство отключено; записанное сохранено.</source>
        <translation>The capture by edges was cut short: the device was disconnected; what was recorded is saved.</translation>
    </message>
    <message>
        <source>Запись на диск не успевала: потеряно отсчётов: %1</source>
        <translation>Writing to disk fell behind: samples lost: %1</translation>
    </message>
</context>
<context>
    <name>CliArguments</name>
    <message>
        <source>Параметр %1 ожидает целое число от %2 до %3, а не «%4»</source>
        <translation>%1 takes a whole number from %2 to %3, not “%4”</translation>
    </message>
    <message>
        <source>Параметр %1 ожидает одно из: %2, а не «%3»</source>
        <translation>%1 takes one of %2, not “%3”</translation>
    </message>
    <message>
        <source>Устройство «%1» (--port) доступно только через драйвер последовательного порта: --backend driver; прямой доступ (direct) — только к COM1..COM4</source>
        <translation>The device “%1” (--port) is reached only through the serial port driver: --backend driver; direct access (direct) reaches COM1..COM4 only</translation>
    </message>
    <message>
        <source>Параметры %1 и %2 нельзя задавать вместе</source>
        <translation>%1 and %2 cannot be given together</translation>
    </message>
    <message>
        <source>Параметр %1 ожидает время больше 0 и не более суток: секунды или с единицей (90s, 30m, 24h), а не «%2»</source>
        <translation>%1 takes a time above 0 and a day at most: seconds or with a unit (90s, 30m, 24h), not “%2”</translation>
    </message>
</context>
<context>
    <name>CliSession</name>
    <message>
        <source>Ни один из COM1..COM4 не доступен через драйвер последовательного порта: работает симуляция (что мешает портам, покажет kvillar ports)</source>
        <translation>None of COM1..COM4 can be used through the serial port driver: running on the simulation (kvillar ports shows what is in the ports&apos; way)</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Можно открыть только один файл записи; лишний: «%1»</source>
        <translation>Only one record file can be opened; one too many: “%1”</translation>
    </message>
    <message>
        <source>Пустое имя файла записи</source>
        <translation>Empty record file name</translation>
    </message>
    <message>
        <source>«%1» — команда, она пишется первой: kvillar %1 …; файл с таким именем указывается как ./%1</source>
        <translation>“%1” is a command, written first: kvillar %1 …; a file of that name is given as ./%1</translation>
    </message>
    <message>
        <source>Параметр --screenshot требует имени папки</source>
        <translation>--screenshot needs a folder name</translation>
    </message>
    <message>
        <source>Параметр --screenshot и файл записи нельзя задавать вместе</source>
        <translation>--screenshot and a record file cannot be given together</translation>
    </message>
</context>
<context>
    <name>Commands</name>
    <message>
        <source>kvillar %1: %2
Справка: kvillar %1 --help
</source>
        <translation>kvillar %1: %2
Help: kvillar %1 --help
</translation>
    </message>
    <message>
        <source>kvillar: %1
Справка: kvillar --help
</source>
        <translation>kvillar: %1
Help: kvillar --help
</translation>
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
    <name>DiskRecording</name>
    <message>
        <source>Запись на диск не успевала: потеряно отсчётов: %1</source>
        <translation>Writing to disk fell behind: samples lost: %1</translation>
    </message>
</context>
<context>
    <name>EdgeCapture</name>
    <message>
        <source>Запись по фронтам недоступна: этот способ доступа к порту не сообщает об изменениях входов (выберите драйвер последовательного порта или симуляцию)</source>
        <translation>Capture by edges is not available: this backend does not report the inputs&apos; changes (choose the serial port driver or the simulation)</translation>
    </message>
</context>
<context>
    <name>ExportCommand</name>
    <message>
        <source>Параметр %1 ожидает время от начала записи: секунды или с единицей (1.5, 90s, 30m, 2h), а не «%2»</source>
        <translation>%1 takes a time from the record&apos;s start: seconds or with a unit (1.5, 90s, 30m, 2h), not “%2”</translation>
    </message>
    <message>
        <source>Нужен один файл записи: kvillar export ФАЙЛ.kvr --out ФАЙЛ</source>
        <translation>One record file is needed: kvillar export FILE.kvr --out FILE</translation>
    </message>
    <message>
        <source>Конец отрезка (--to) раньше начала (--from)</source>
        <translation>The span&apos;s end (--to) is before its start (--from)</translation>
    </message>
    <message>
        <source>Файл «%1» оборван: запись не была закрыта; прочитано всё до последнего целого блока (отсчётов: %2).</source>
        <translation>The file “%1” is cut short: the capture did not close it; everything up to its last whole block was read (samples: %2).</translation>
    </message>
    <message>
        <source>В отрезке файла «%1» нет отсчётов</source>
        <translation>The span of the file “%1” holds no samples</translation>
    </message>
</context>
<context>
    <name>FailureBoundary</name>
    <message>
        <source>Квиллар</source>
        <translation>Kvillar</translation>
    </message>
</context>
<context>
    <name>FileInput</name>
    <message>
        <source>%1 байт</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>%1 МБ</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>%1,%2 МБ</source>
        <translation>%1.%2 MB</translation>
    </message>
    <message>
        <source>файл больше %1 (%2), такие записи не открываются</source>
        <translation>the file is larger than %1 (%2), such records are not opened</translation>
    </message>
    <message>
        <source>Не удалось открыть файл «%1»: %2</source>
        <translation>Could not open the file “%1”: %2</translation>
    </message>
    <message>
        <source>Не удалось прочитать файл «%1»: %2</source>
        <translation>Could not read the file “%1”: %2</translation>
    </message>
    <message>
        <source>Не удалось прочитать файл «%1»: он вырос больше %2, пока его читали</source>
        <translation>Could not read the file “%1”: it grew beyond %2 while it was read</translation>
    </message>
</context>
<context>
    <name>FileJob</name>
    <message>
        <source>Не хватило памяти для файла «%1»</source>
        <translation>Out of memory for the file “%1”</translation>
    </message>
</context>
<context>
    <name>FileOutput</name>
    <message>
        <source>из канала никто не читает</source>
        <translation>nobody reads from the pipe</translation>
    </message>
    <message>
        <source>ссылка ведёт к файлу, у которого больше нет имени</source>
        <translation>the link leads to a file that has no name any more</translation>
    </message>
    <message>
        <source>Не удалось записать файл «%1»: %2</source>
        <translation>Could not write the file “%1”: %2</translation>
    </message>
    <message>
        <source>нет права создавать файлы в папке «%1»</source>
        <translation>no permission to create files in the folder “%1”</translation>
    </message>
    <message>
        <source>Запись нельзя сохранить: её отсчёты отстоят друг от друга больше чем на %1 лет</source>
        <translation>The record cannot be saved: its samples lie more than %1 years apart</translation>
    </message>
    <message>
        <source>Запись пуста: сохранять нечего</source>
        <translation>The record is empty: there is nothing to save</translation>
    </message>
    <message>
        <source>Не удалось записать данные: %1</source>
        <translation>Could not write the data: %1</translation>
    </message>
    <message>
        <source>это канал (FIFO), а не файл</source>
        <translation>this is a pipe (FIFO), not a file</translation>
    </message>
    <message>
        <source>это устройство, а не файл</source>
        <translation>this is a device, not a file</translation>
    </message>
    <message>
        <source>это дисковое устройство, а не файл</source>
        <translation>this is a disk device, not a file</translation>
    </message>
    <message>
        <source>это сокет, а не файл</source>
        <translation>this is a socket, not a file</translation>
    </message>
    <message>
        <source>это не обычный файл</source>
        <translation>this is not a regular file</translation>
    </message>
    <message>
        <source>нет такого файла или папки</source>
        <translation>no such file or folder</translation>
    </message>
    <message>
        <source>нет доступа</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>на диске нет места</source>
        <translation>no space left on the disk</translation>
    </message>
    <message>
        <source>превышена квота диска</source>
        <translation>disk quota exceeded</translation>
    </message>
    <message>
        <source>диск доступен только для чтения</source>
        <translation>the disk is read-only</translation>
    </message>
    <message>
        <source>это папка, а не файл</source>
        <translation>this is a folder, not a file</translation>
    </message>
    <message>
        <source>часть пути не является папкой</source>
        <translation>a part of the path is not a folder</translation>
    </message>
    <message>
        <source>слишком длинное имя</source>
        <translation>the name is too long</translation>
    </message>
    <message>
        <source>ошибка ввода-вывода</source>
        <translation>input/output error</translation>
    </message>
    <message>
        <source>слишком много ссылок подряд: ссылка, видимо, ведёт сама на себя</source>
        <translation>too many links in a row: the link seems to lead to itself</translation>
    </message>
    <message>
        <source>на этом месте папка, и она не пуста</source>
        <translation>a folder is in that place, and it is not empty</translation>
    </message>
    <message>
        <source>такой файл уже есть</source>
        <translation>the file exists already</translation>
    </message>
    <message>
        <source>нет такого устройства</source>
        <translation>no such device</translation>
    </message>
    <message>
        <source>читающая сторона закрыла канал</source>
        <translation>the reading end closed the pipe</translation>
    </message>
    <message>
        <source>сокет не принимает соединений</source>
        <translation>the socket takes no connections</translation>
    </message>
    <message>
        <source>соединение разорвано</source>
        <translation>the connection was reset</translation>
    </message>
    <message>
        <source>сокет не потоковый</source>
        <translation>the socket is not a stream socket</translation>
    </message>
    <message>
        <source>файл или устройство заняты</source>
        <translation>the file or device is busy</translation>
    </message>
    <message>
        <source>файл занят: это запущенная программа</source>
        <translation>the file is busy: it is a running program</translation>
    </message>
    <message>
        <source>файл слишком велик</source>
        <translation>the file is too large</translation>
    </message>
    <message>
        <source>устройство сейчас не принимает данные</source>
        <translation>the device takes no data at the moment</translation>
    </message>
    <message>
        <source>файл и его новая копия оказались на разных дисках</source>
        <translation>the file and its new copy ended up on different disks</translation>
    </message>
    <message>
        <source>открыто слишком много файлов</source>
        <translation>too many open files</translation>
    </message>
    <message>
        <source>файл не открыт для записи</source>
        <translation>the file is not open for writing</translation>
    </message>
    <message>
        <source>ошибка %1 (%2)</source>
        <translation>error %1 (%2)</translation>
    </message>
</context>
<context>
    <name>GenerateCommand</name>
    <message>
        <source>Нет шаблона «%1» (--preset): есть %2</source>
        <translation>No pattern “%1” (--preset): there are %2</translation>
    </message>
    <message>
        <source>Шаблон (--pattern): %1</source>
        <translation>Pattern (--pattern): %1</translation>
    </message>
    <message>
        <source>Параметр --repeat повторяет шаблон: задайте --pattern</source>
        <translation>--repeat repeats a pattern: give --pattern</translation>
    </message>
    <message>
        <source>Нечего генерировать: задайте --mode, --dtr, --rts или --pattern</source>
        <translation>Nothing to generate: give --mode, --dtr, --rts or --pattern</translation>
    </message>
    <message>
        <source>Непрерывный режим (--mode continuous) не считает повторы: задайте --duration</source>
        <translation>The continuous mode (--mode continuous) counts no repeats: give --duration</translation>
    </message>
    <message>
        <source>Однократный режим (--mode single) длится столько, сколько цепочка: задайте --count</source>
        <translation>The single mode (--mode single) lasts as long as the train: give --count</translation>
    </message>
    <message>
        <source>Параметр --count относится к выходу 1: задайте --mode</source>
        <translation>--count is for output 1: give --mode</translation>
    </message>
    <message>
        <source>Уровни DTR и RTS держатся и после выхода: --duration нужен только меандру (square), шаблону или выходу 1</source>
        <translation>DTR and RTS levels are held after the exit too: --duration is only for a square wave (square), a pattern or output 1</translation>
    </message>
    <message>
        <source>Параметр %1 задаёт такт меандра: %2 square</source>
        <translation>%1 sets the clock of a square wave: %2 square</translation>
    </message>
    <message>
        <source>Частота: %1
Период: %2</source>
        <translation>Frequency: %1
Period: %2</translation>
    </message>
    <message>
        <source>Шаблон: %1 (%2 мс, однократно)</source>
        <translation>Pattern: %1 (%2 ms, once)</translation>
    </message>
    <message>
        <source>Шаблон: %1 (%2 мс, с повторами)</source>
        <translation>Pattern: %1 (%2 ms, repeated)</translation>
    </message>
    <message>
        <source>Передано цепочек: %1</source>
        <translation>Trains sent: %1</translation>
    </message>
    <message>
        <source>Передано пачек: %1</source>
        <translation>Bursts sent: %1</translation>
    </message>
    <message>
        <source>Выход 1 остановлен; DTR = %1, RTS = %2</source>
        <translation>Output 1 stopped; DTR = %1, RTS = %2</translation>
    </message>
    <message>
        <source>DTR и RTS не выставлены: устройство не управляет линиями модема</source>
        <translation>DTR and RTS were not set: the device does not drive modem lines</translation>
    </message>
    <message>
        <source>Период пачек: %1 мс</source>
        <translation>Burst period: %1 ms</translation>
    </message>
    <message>
        <source>Период пачек: %1 мс (удлинён: пачка длится %2 мс)</source>
        <translation>Burst period: %1 ms (lengthened: the burst lasts %2 ms)</translation>
    </message>
    <message>
        <source>Скорость: %1</source>
        <translation>Bit rate: %1</translation>
    </message>
</context>
<context>
    <name>HelpText</name>
    <message>
        <source>Использование: kvillar%1 [ПАРАМЕТРЫ]%2</source>
        <translation>Usage: kvillar%1 [OPTIONS]%2</translation>
    </message>
    <message>
        <source>Параметры:</source>
        <translation>Options:</translation>
    </message>
</context>
<context>
    <name>HgComm</name>
    <message>
        <source>Не удалось передать на порт %1 %2 байт: выходной буфер вмещает %3</source>
        <translation>Could not hand %2 bytes to the port %1: the output buffer holds %3</translation>
    </message>
    <message>
        <source>Не удалось сбросить вывод порта COM%1: порт не открыт</source>
        <translation>Could not flush the output of the port COM%1: the port is not open</translation>
    </message>
</context>
<context>
    <name>OptionParser</name>
    <message>
        <source>Параметр --lang ожидает ru или en, а не «%1»</source>
        <translation>--lang takes ru or en, not “%1”</translation>
    </message>
    <message>
        <source>Неизвестный параметр командной строки: «%1»</source>
        <translation>Unknown option on the command line: “%1”</translation>
    </message>
    <message>
        <source>Неизвестный параметр команды %1: «%2»</source>
        <translation>Unknown option of the command %1: “%2”</translation>
    </message>
    <message>
        <source>Лишний параметр команды %1: «%2»</source>
        <translation>Extra argument of the command %1: “%2”</translation>
    </message>
    <message>
        <source>Параметру %1 не хватает значения</source>
        <translation>%1 lacks its value</translation>
    </message>
    <message>
        <source>Параметр %1 не принимает значения</source>
        <translation>%1 takes no value</translation>
    </message>
</context>
<context>
    <name>OptionTable</name>
    <message>
        <source>доступ к порту (по умолчанию auto):
sim     симуляция, заглушка-петля на разъёме;
driver  драйвер последовательного порта (/dev/ttyS0../dev/ttyS3);
direct  прямой доступ к портам ввода-вывода (нужно setcap cap_sys_rawio+ep);
auto    драйвер, если есть доступный порт (не консоль), иначе симуляция</source>
        <translation>how to reach the port (auto by default):
sim     the simulation, a loopback plug on the connector;
driver  the serial port driver (/dev/ttyS0../dev/ttyS3);
direct  direct access to the I/O ports (needs setcap cap_sys_rawio+ep);
auto    the driver if a port can be used (not the console), else the simulation</translation>
    </message>
    <message>
        <source>N=устройство</source>
        <translation>N=DEVICE</translation>
    </message>
    <message>
        <source>устройство порта COMN, например --com 2=/dev/ttyUSB0</source>
        <translation>the device of port COMN, e.g. --com 2=/dev/ttyUSB0</translation>
    </message>
    <message>
        <source>входы симуляции (--backend sim): заглушка-петля или
демонстрация</source>
        <translation>the simulation&apos;s inputs (--backend sim): a loopback plug or
a demonstration</translation>
    </message>
    <message>
        <source>N|УСТРОЙСТВО</source>
        <translation>N|DEVICE</translation>
    </message>
    <message>
        <source>порт COM1..COM4 (по умолчанию 2) или устройство: путь (/dev/ttyUSB0)
или имя из /dev/serial/by-id; устройство занимает место COM2</source>
        <translation>the port COM1..COM4 (2 by default) or a device: a path (/dev/ttyUSB0)
or a name of /dev/serial/by-id; the device takes COM2&apos;s place</translation>
    </message>
    <message>
        <source>ПАПКА</source>
        <translation>DIR</translation>
    </message>
    <message>
        <source>проверить систему, файлы которой (sys, proc, dev, etc) лежат в ПАПКЕ</source>
        <translation>check the system whose files (sys, proc, dev, etc) lie in DIR</translation>
    </message>
    <message>
        <source>нарисовать все окна в файлы PNG в папке DIR (на симуляции) и выйти</source>
        <translation>draw every window into PNG files in the folder DIR (on the simulation) and exit</translation>
    </message>
    <message>
        <source>форма: 1 меандр, 2 Q = 3, 3 Q = 4, 4 Q = 5, 5 Q = 6, 6 Q = 3/4,
7 Q = 4/5 (по умолчанию 1)</source>
        <translation>the shape: 1 square wave, 2 Q = 3, 3 Q = 4, 4 Q = 5, 5 Q = 6, 6 Q = 3/4,
7 Q = 4/5 (1 by default)</translation>
    </message>
    <message>
        <source>делитель 1..65535: 115200/D бит/с (по умолчанию 1000)</source>
        <translation>the divisor 1..65535: 115200/D bit/s (1000 by default)</translation>
    </message>
    <message>
        <source>однократно, пачками или непрерывно</source>
        <translation>once, in bursts or continuously</translation>
    </message>
    <message>
        <source>число периодов в цепочке или пачке (по умолчанию 49)</source>
        <translation>periods in a train or burst (49 by default)</translation>
    </message>
    <message>
        <source>МС</source>
        <translation>MS</translation>
    </message>
    <message>
        <source>период пачек в мс (по умолчанию 125; удлиняется, если пачка
в него не помещается)</source>
        <translation>the burst period in ms (125 by default; lengthened when the burst
does not fit in it)</translation>
    </message>
    <message>
        <source>число цепочек (single) или пачек (bursts); по умолчанию одна
цепочка, пачки — до Ctrl-C</source>
        <translation>the number of trains (single) or bursts (bursts); by default one
train, bursts until Ctrl-C</translation>
    </message>
    <message>
        <source>С</source>
        <translation>S</translation>
    </message>
    <message>
        <source>сколько секунд работать (bursts, continuous, меандры)</source>
        <translation>how many seconds to run (bursts, continuous, square waves)</translation>
    </message>
    <message>
        <source>уровень выхода 2 (DTR) или меандр</source>
        <translation>the level of output 2 (DTR) or a square wave</translation>
    </message>
    <message>
        <source>уровень выхода 3 (RTS) или меандр</source>
        <translation>the level of output 3 (RTS) or a square wave</translation>
    </message>
    <message>
        <source>такт изменения меандра DTR (по умолчанию 1000)</source>
        <translation>the clock of the square wave on DTR (1000 by default)</translation>
    </message>
    <message>
        <source>такт изменения меандра RTS (по умолчанию 500)</source>
        <translation>the clock of the square wave on RTS (500 by default)</translation>
    </message>
    <message>
        <source>ТЕКСТ</source>
        <translation>TEXT</translation>
    </message>
    <message>
        <source>шаблон на DTR и RTS, например &quot;DTR=1 RTS=0 100; DTR=0 RTS=1 50&quot;
(уровни и длительность шага в мс; шаги через «;»)</source>
        <translation>a pattern on DTR and RTS, e.g. &quot;DTR=1 RTS=0 100; DTR=0 RTS=1 50&quot;
(the levels and a step&apos;s duration in ms; steps separated by “;”)</translation>
    </message>
    <message>
        <source>повторять шаблон до конца работы</source>
        <translation>repeat the pattern until the end of the run</translation>
    </message>
    <message>
        <source>ИМЯ</source>
        <translation>NAME</translation>
    </message>
    <message>
        <source>готовый шаблон:</source>
        <translation>a ready pattern:</translation>
    </message>
    <message>
        <source>такт анализа в мс</source>
        <translation>the analyzer&apos;s clock in ms</translation>
    </message>
    <message>
        <source>число отсчётов</source>
        <translation>the number of samples</translation>
    </message>
    <message>
        <source>ВХОД:rising|falling</source>
        <translation>INPUT:rising|falling</translation>
    </message>
    <message>
        <source>начать по фронту или спаду входа 1..4</source>
        <translation>start on a rising or falling edge of input 1..4</translation>
    </message>
    <message>
        <source>вместо такта записывать каждое изменение входов с его временем
(driver и sim; --samples — число изменений, --duration — время записи)</source>
        <translation>record every change of the inputs with its time instead of a clock
(driver and sim; --samples counts changes, --duration is the time to record)</translation>
    </message>
    <message>
        <source>формат файла (по умолчанию по расширению, иначе vcd);
csv-ru: таблица для LibreOffice и Excel с русскими настройками
(«;» между полями, десятичная запятая)</source>
        <translation>the file&apos;s format (by the extension by default, otherwise vcd);
csv-ru: a table for LibreOffice and Excel with Russian settings
(“;” between fields, the decimal comma)</translation>
    </message>
    <message>
        <source>ФАЙЛ|-</source>
        <translation>FILE|-</translation>
    </message>
    <message>
        <source>язык программы: ru (русский, по умолчанию) или en (английский);
без параметра английский выбирается, если LANGUAGE, LC_ALL, LC_MESSAGES
или LANG начинается с en</source>
        <translation>the program&apos;s language: ru (Russian, the default) or en (English);
without the option English is chosen if LANGUAGE, LC_ALL, LC_MESSAGES
or LANG begins with en</translation>
    </message>
    <message>
        <source>этот текст</source>
        <translation>this text</translation>
    </message>
    <message>
        <source>версия программы</source>
        <translation>the program&apos;s version</translation>
    </message>
    <message>
        <source>  --  конец параметров: следующее слово — файл, даже если начинается с «-»
  ФАЙЛ  открыть запись из файла (.vcd или .kvr) в окне «Запись»
Окна принимают и параметры Qt:
</source>
        <translation>  --  ends the options: the next word is the file, even if it starts with “-”
  FILE  open a record from the file (.vcd or .kvr) in the window “Record”
The windows also take Qt&apos;s options:
</translation>
    </message>
    <message>
        <source>Команды (без команды открываются окна):</source>
        <translation>Commands (without a command the windows open):</translation>
    </message>
    <message>
        <source>Справка по команде: kvillar КОМАНДА --help</source>
        <translation>Help on a command: kvillar COMMAND --help</translation>
    </message>
    <message>
        <source>Проверяет COM1..COM4 и все последовательные устройства (/dev/ttyUSB*, /dev/ttyACM*,
/dev/serial/by-id): что это за устройство, не системная ли это консоль, можно ли
его открыть и почему нет, кто держит его открытым, не мешают ли ModemManager и brltty,
возможен ли прямой доступ к портам и какой способ доступа выберет auto.
Для каждой проблемы печатает команду, которая её исправляет.
</source>
        <translation>Checks COM1..COM4 and every serial device (/dev/ttyUSB*, /dev/ttyACM*,
/dev/serial/by-id): what the device is, whether it is the system console, whether
it can be opened and why not, who holds it open, whether ModemManager and brltty
are in the way, whether direct port access is possible and which backend auto chooses.
For each problem it prints the command that fixes it.
</translation>
    </message>
    <message>
        <source>Код выхода: 0 — проблем не найдено, %1 — найдены проблемы (каждая напечатана с командой,
которая её исправляет), 1 — проверка не удалась, 2 — ошибка в командной строке.
</source>
        <translation>Exit status: 0 no problem found, %1 problems found (each printed with the command
that fixes it), 1 the check failed, 2 a mistake on the command line.
</translation>
    </message>
    <message>
        <source>Генератор без окон: выход 1 (TxD) и выходы 2 и 3 (DTR и RTS).
Печатает частоту и период, как окно «Режимы выходных линий», период пачек
после удлинения и скорость, на которой работает порт.
--count и --duration, --pattern и --preset нельзя задавать вместе.
</source>
        <translation>The generator without windows: output 1 (TxD) and outputs 2 and 3 (DTR and RTS).
Prints the frequency and the period as the window “Output line modes” does, the
burst period after lengthening and the bit rate the port runs at.
--count and --duration, --pattern and --preset cannot be given together.
</translation>
    </message>
    <message>
        <source>По окончании (или по Ctrl-C) выход 1 остановлен, выходы 2 и 3 с уровнем 0 или 1
остаются на этом уровне и после выхода из программы, меандр останавливается
на низком уровне, шаблон оставляет линии такими, как выставил его последний шаг.
Без --mode, меандров и шаблонов программа выставляет уровни и выходит.
Каждый запуск выхода 1 заново выставляет DTR и RTS по --dtr и --rts, как в окне.
</source>
        <translation>At the end (or on Ctrl-C) output 1 is stopped, outputs 2 and 3 at level 0 or 1
stay at that level after the program has exited too, a square wave stops
at the low level, a pattern leaves the lines as its last step set them.
Without --mode, square waves and patterns the program sets the levels and exits.
Every start of output 1 sets DTR and RTS again from --dtr and --rts, as the window does.
</translation>
    </message>
    <message>
        <source>[ФАЙЛ]</source>
        <translation>[FILE]</translation>
    </message>
    <message>
        <source>проверить последовательные порты</source>
        <translation>check the serial ports</translation>
    </message>
    <message>
        <source>генератор без окон</source>
        <translation>the generator without windows</translation>
    </message>
    <message>
        <source>запись входов в файл без окон</source>
        <translation>record the inputs into a file without windows</translation>
    </message>
    <message>
        <source>ВРЕМЯ</source>
        <translation>TIME</translation>
    </message>
    <message>
        <source>длительность записи: секунды или с единицей (90s, 30m, 24h), не более суток</source>
        <translation>the capture&apos;s duration: seconds or with a unit (90s, 30m, 24h), a day at most</translation>
    </message>
    <message>
        <source>куда писать (по умолчанию стандартный вывод); capture в ФАЙЛ.kvr
пишет файл записи на диск по ходу записи, не держа её в памяти</source>
        <translation>where to write (standard output by default); capture into FILE.kvr
writes the record file to disk as it runs, without holding it in memory</translation>
    </message>
    <message>
        <source>начало отрезка от начала записи: секунды или с единицей
(1.5, 90s, 30m, 2h; по умолчанию начало записи)</source>
        <translation>the span&apos;s start from the record&apos;s start: seconds or with a unit
(1.5, 90s, 30m, 2h; the record&apos;s start by default)</translation>
    </message>
    <message>
        <source>конец отрезка от начала записи (включительно; по умолчанию конец записи)</source>
        <translation>the span&apos;s end from the record&apos;s start (included; the record&apos;s end by default)</translation>
    </message>
    <message>
        <source>Анализатор без окон: записывает входы 1..4 (DCD, DSR, CTS, RI) с тактом МС
в файл VCD или CSV. На терминале показывает ход записи; в конце печатает
итог: отсчёты, заданный и измеренный такт, опоздавшие такты, сбои короче такта.
Нужны --clock МС и --samples N или --duration ВРЕМЯ (с --edges — без --clock).
В ФАЙЛ.kvr запись идёт на диск по ходу, до суток (--duration 24h), не держа её
в памяти; после сбоя питания или kill -9 в файле остаётся всё, кроме последней
секунды.
Ctrl-C, SIGTERM и SIGHUP завершают запись штатно: записанное сохраняется;
если устройство пропало, записанное тоже сохраняется, а код выхода — 1.
</source>
        <translation>The analyzer without windows: records inputs 1..4 (DCD, DSR, CTS, RI) at a clock of MS
into a VCD or CSV file. On a terminal it shows the progress; at the end it prints
a summary: the samples, the requested and measured clock, late ticks, glitches.
Needs --clock MS and --samples N or --duration TIME (with --edges, no --clock).
Into FILE.kvr the capture goes to disk as it runs, up to a day (--duration 24h),
without holding it in memory; after a power loss or kill -9 the file keeps all but
the last second.
Ctrl-C, SIGTERM and SIGHUP end the capture cleanly: what was recorded is saved;
if the device vanished, what was recorded is saved too, and the exit status is 1.
</translation>
    </message>
    <message>
        <source>Сохраняет отрезок файла записи (.kvr) как VCD, CSV или таблицу с русскими
настройками, теми же средствами, что «Сохранить запись…» в окне «Запись».
Файл, оборванный на середине (kill -9, сбой питания), читается до последнего
целого блока; об этом говорится в стандартный поток ошибок.
</source>
        <translation>Saves a span of a record file (.kvr) as VCD, CSV or a table with Russian settings,
with the same writers as “Save record…” in the “Record” window.
A file cut short (kill -9, a power loss) is read up to its last whole block;
standard error says so.
</translation>
    </message>
    <message>
        <source>ФАЙЛ.kvr</source>
        <translation>FILE.kvr</translation>
    </message>
    <message>
        <source>отрезок файла записи в VCD или CSV</source>
        <translation>a span of a record file as VCD or CSV</translation>
    </message>
</context>
<context>
    <name>Pattern</name>
    <message>
        <source>Шаг %1: %2</source>
        <translation>Step %1: %2</translation>
    </message>
    <message>
        <source>длительность %1 мс вне пределов %2..%3 мс</source>
        <translation>the duration %1 ms is outside %2..%3 ms</translation>
    </message>
    <message>
        <source>в шаблоне не больше %1 шагов</source>
        <translation>a pattern has %1 steps at most</translation>
    </message>
    <message>
        <source>В шаблоне нет ни одного шага</source>
        <translation>The pattern has no step</translation>
    </message>
</context>
<context>
    <name>PatternLibrary</name>
    <message>
        <source>Введите имя, под которым сохранить шаблон</source>
        <translation>Type the name to save the pattern under</translation>
    </message>
    <message>
        <source>Имя «%1» занято готовым шаблоном: выберите другое</source>
        <translation>The name “%1” belongs to a ready-made pattern: choose another</translation>
    </message>
    <message>
        <source>Не удалось сохранить шаблоны в файл «%1»</source>
        <translation>Could not save the patterns to the file “%1”</translation>
    </message>
</context>
<context>
    <name>PatternPresets</name>
    <message>
        <source>Импульс сброса на DTR, 100 мс</source>
        <translation>Reset pulse on DTR, 100 ms</translation>
    </message>
    <message>
        <source>Arduino: сброс в загрузчик</source>
        <translation>Arduino: reset into the boot loader</translation>
    </message>
    <message>
        <source>ESP32/ESP8266: вход в загрузчик</source>
        <translation>ESP32/ESP8266: enter the boot loader</translation>
    </message>
    <message>
        <source>ESP32/ESP8266: перезапуск программы</source>
        <translation>ESP32/ESP8266: restart the firmware</translation>
    </message>
    <message>
        <source>DTR и RTS в противофазе, 50 Гц</source>
        <translation>DTR and RTS in antiphase, 50 Hz</translation>
    </message>
</context>
<context>
    <name>PatternText</name>
    <message>
        <source>непонятно «%1»: ожидается DTR=0 или DTR=1, RTS=0 или RTS=1 и длительность в мс</source>
        <translation>“%1” is not understood: DTR=0 or DTR=1, RTS=0 or RTS=1 and a duration in ms are expected</translation>
    </message>
    <message>
        <source>уровень %1 задан дважды</source>
        <translation>the level of %1 is given twice</translation>
    </message>
    <message>
        <source>уровень %1 «%2»: должно быть 0 или 1</source>
        <translation>the level of %1 “%2”: it must be 0 or 1</translation>
    </message>
    <message>
        <source>длительность «%1»: нужно целое число миллисекунд</source>
        <translation>the duration “%1”: a whole number of milliseconds is needed</translation>
    </message>
    <message>
        <source>длительность задана дважды</source>
        <translation>the duration is given twice</translation>
    </message>
    <message>
        <source>не задан уровень DTR</source>
        <translation>the level of DTR is not given</translation>
    </message>
    <message>
        <source>не задан уровень RTS</source>
        <translation>the level of RTS is not given</translation>
    </message>
    <message>
        <source>не задана длительность в мс</source>
        <translation>the duration in ms is not given</translation>
    </message>
</context>
<context>
    <name>PortCheck</name>
    <message>
        <source>нет UART</source>
        <translation>no UART</translation>
    </message>
    <message>
        <source>неизвестный (%1)</source>
        <translation>unknown (%1)</translation>
    </message>
    <message>
        <source>Устройство</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Доступ</source>
        <translation>Access</translation>
    </message>
    <message>
        <source>USB-адаптер (%1)</source>
        <translation>USB adapter (%1)</translation>
    </message>
    <message>
        <source>USB-адаптер «%1» (%2)</source>
        <translation>USB adapter “%1” (%2)</translation>
    </message>
    <message>
        <source>%1, серийный номер %2</source>
        <translation>%1, serial number %2</translation>
    </message>
    <message>
        <source>%1, драйвер %2</source>
        <translation>%1, driver %2</translation>
    </message>
    <message>
        <source>по адресу %1 UART не найден: ядро держит для него место, но микросхема не отвечает</source>
        <translation>no UART found at %1: the kernel keeps a place for it, but the chip does not answer</translation>
    </message>
    <message>
        <source>UART %1, порт ввода-вывода %2, IRQ %3</source>
        <translation>UART %1, I/O port %2, IRQ %3</translation>
    </message>
    <message>
        <source>UART %1, порт ввода-вывода %2</source>
        <translation>UART %1, I/O port %2</translation>
    </message>
    <message>
        <source>последовательное устройство</source>
        <translation>serial device</translation>
    </message>
    <message>
        <source>последовательное устройство, драйвер %1</source>
        <translation>serial device, driver %1</translation>
    </message>
    <message>
        <source>есть</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>есть (администратор)</source>
        <translation>yes (administrator)</translation>
    </message>
    <message>
        <source>есть (через группу %1)</source>
        <translation>yes (through the group %1)</translation>
    </message>
    <message>
        <source>права %1, владелец %2, группа %3</source>
        <translation>mode %1, owner %2, group %3</translation>
    </message>
    <message>
        <source>нет: пользователь %1 состоит в группе %2, но не в этом сеансе входа (группа добавлена после входа); выйдите из сеанса и войдите снова или начните оболочку в группе</source>
        <translation>no: the user %1 is in the group %2, but not in this login session (the group was added after the login); log out and in again, or start a shell in the group</translation>
    </message>
    <message>
        <source>нет: устройство открыто группе %1 (%2), а пользователь %3 в неё не входит; после добавления войдите в систему снова</source>
        <translation>no: the device is open to the group %1 (%2), and the user %3 is not in it; log in again after being added</translation>
    </message>
    <message>
        <source>нет: %1 (до переподключения устройства)</source>
        <translation>no: %1 (until the device is plugged again)</translation>
    </message>
    <message>
        <source>%1 (PID %2, пользователь %3)</source>
        <translation>%1 (PID %2, user %3)</translation>
    </message>
    <message>
        <source>Открыт</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>%1: пока порт занят, программа не сможет с ним работать</source>
        <translation>%1: while the port is taken, the program cannot work with it</translation>
    </message>
    <message>
        <source>не трогает устройство (правило udev ID_MM_DEVICE_IGNORE)</source>
        <translation>leaves the device alone (the udev rule ID_MM_DEVICE_IGNORE)</translation>
    </message>
    <message>
        <source>запущен и может опрашивать устройство как модем: открывает его, переключает DTR и RTS, посылает AT-команды; его удержит правило udev ID_MM_DEVICE_IGNORE</source>
        <translation>running and may probe the device as a modem: it opens it, toggles DTR and RTS, sends AT commands; the udev rule ID_MM_DEVICE_IGNORE keeps it away</translation>
    </message>
    <message>
        <source>считает адаптер %1 брайлевским дисплеем и может забрать его себе</source>
        <translation>takes the adapter %1 for a braille display and may claim it</translation>
    </message>
    <message>
        <source>USB-адаптер %1 без последовательного устройства</source>
        <translation>USB adapter %1 without a serial device</translation>
    </message>
    <message>
        <source>адаптер подключён, но /dev/ttyUSB для него нет: его, по-видимому, забрал brltty</source>
        <translation>the adapter is plugged in, but there is no /dev/ttyUSB for it: brltty has probably taken it</translation>
    </message>
    <message>
        <source>адаптер «%1» подключён, но /dev/ttyUSB для него нет: его, по-видимому, забрал brltty</source>
        <translation>the adapter “%1” is plugged in, but there is no /dev/ttyUSB for it: brltty has probably taken it</translation>
    </message>
    <message>
        <source>%1; работает драйвер (--backend driver)</source>
        <translation>%1; the driver works (--backend driver)</translation>
    </message>
    <message>
        <source>Прямой доступ</source>
        <translation>Direct access</translation>
    </message>
    <message>
        <source>невозможен: ядро в режиме блокировки (lockdown: %1), обычно из-за Secure Boot</source>
        <translation>impossible: the kernel is locked down (lockdown: %1), usually because of Secure Boot</translation>
    </message>
    <message>
        <source>невозможен: ядро собрано без ioperm (CONFIG_X86_IOPL_IOPERM не задан), отказывает и администратору</source>
        <translation>impossible: the kernel is built without ioperm (CONFIG_X86_IOPL_IOPERM not set) and refuses the administrator too</translation>
    </message>
    <message>
        <source>невозможен: право cap_sys_rawio закрыто для всех процессов системы, и для администратора (например, в контейнере)</source>
        <translation>impossible: the capability cap_sys_rawio is withheld from every process of the system, the administrator&apos;s too (e.g. in a container)</translation>
    </message>
    <message>
        <source>программа запущена администратором (root)</source>
        <translation>the program runs as the administrator (root)</translation>
    </message>
    <message>
        <source>у программы есть право cap_sys_rawio (%1)</source>
        <translation>the program has the capability cap_sys_rawio (%1)</translation>
    </message>
    <message>
        <source>у программы нет права cap_sys_rawio; без него --backend direct завершается ошибкой, работает драйвер (--backend driver)</source>
        <translation>the program lacks the capability cap_sys_rawio; without it --backend direct fails, the driver works (--backend driver)</translation>
    </message>
    <message>
        <source>Выбор auto</source>
        <translation>Choice of auto</translation>
    </message>
    <message>
        <source>симуляция: ни один из COM1..COM4 не доступен через драйвер</source>
        <translation>the simulation: none of COM1..COM4 can be used through the driver</translation>
    </message>
    <message>
        <source>драйвер последовательного порта (доступны %1)</source>
        <translation>the serial port driver (%1 can be used)</translation>
    </message>
    <message>
        <source>Выбор driver</source>
        <translation>Choice of driver</translation>
    </message>
    <message>
        <source>ни один из COM1..COM4 не доступен: работа с портом завершится ошибкой открытия</source>
        <translation>none of COM1..COM4 can be used: working with the port will fail to open it</translation>
    </message>
    <message>
        <source>Выбор direct</source>
        <translation>Choice of direct</translation>
    </message>
    <message>
        <source>прямой доступ невозможен: --backend direct завершится ошибкой</source>
        <translation>direct access is impossible: --backend direct will fail</translation>
    </message>
    <message>
        <source>нет (%1 не существует)</source>
        <translation>none (%1 does not exist)</translation>
    </message>
    <message>
        <source>Консоль</source>
        <translation>Console</translation>
    </message>
    <message>
        <source>это системная консоль: программа с этим портом не работает</source>
        <translation>this is the system console: the program does not work with this port</translation>
    </message>
    <message>
        <source>запущен</source>
        <translation>running</translation>
    </message>
    <message>
        <source>не запущен</source>
        <translation>not running</translation>
    </message>
    <message>
        <source>установлен</source>
        <translation>installed</translation>
    </message>
    <message>
        <source>не установлен</source>
        <translation>not installed</translation>
    </message>
    <message>
        <source>Процессы</source>
        <translation>Processes</translation>
    </message>
    <message>
        <source>не все процессы удалось проверить (%1 чужих); полная проверка — от имени администратора</source>
        <translation>not every process could be checked (%1 of other users); a full check runs as the administrator</translation>
    </message>
    <message>
        <source>Проверка последовательных портов</source>
        <translation>Serial port check</translation>
    </message>
    <message>
        <source>Исправить: %1</source>
        <translation>Fix: %1</translation>
    </message>
    <message>
        <source>Команда: %1</source>
        <translation>Command: %1</translation>
    </message>
    <message>
        <source>Также: %1</source>
        <translation>Also: %1</translation>
    </message>
    <message>
        <source>Система</source>
        <translation>System</translation>
    </message>
    <message>
        <source>Проблем не найдено.</source>
        <translation>No problem found.</translation>
    </message>
    <message>
        <source>Найдено проблем: %1.</source>
        <translation>Problems found: %1.</translation>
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
    <name>QtTranslations</name>
    <message>
        <source>нет перевода Qt %1: стандартные окна Qt (выбор файла, кнопки) будут на английском; перевод ставит пакет qt6-translations-l10n</source>
        <translation>no Qt translation %1: Qt’s own windows (file choice, buttons) will be in English; the package qt6-translations-l10n installs it</translation>
    </message>
</context>
<context>
    <name>RealtimeRequest</name>
    <message>
        <source>нет права</source>
        <translation>not permitted</translation>
    </message>
    <message>
        <source>ядро не принимает такой приоритет</source>
        <translation>the kernel does not take that priority</translation>
    </message>
    <message>
        <source>системная ошибка %1 (%2)</source>
        <translation>system error %1 (%2)</translation>
    </message>
    <message>
        <source>RealtimeKit не установлен (пакет rtkit)</source>
        <translation>RealtimeKit is not installed (package rtkit)</translation>
    </message>
    <message>
        <source>RealtimeKit недоступен: нет системной шины D-Bus</source>
        <translation>RealtimeKit cannot be reached: no D-Bus system bus</translation>
    </message>
    <message>
        <source>RealtimeKit не ответил</source>
        <translation>RealtimeKit did not answer</translation>
    </message>
    <message>
        <source>RealtimeKit отказал (%1)</source>
        <translation>RealtimeKit refused (%1)</translation>
    </message>
    <message>
        <source>RealtimeKit отказал</source>
        <translation>RealtimeKit refused</translation>
    </message>
    <message>
        <source>не удалось ограничить время без сна (RLIMIT_RTTIME): %1</source>
        <translation>the time without sleep could not be bounded (RLIMIT_RTTIME): %1</translation>
    </message>
    <message>
        <source>RealtimeKit не спрошен</source>
        <translation>RealtimeKit not asked</translation>
    </message>
    <message>
        <source>RealtimeKit не даёт реального времени (%1 %2)</source>
        <translation>RealtimeKit gives no real time (%1 %2)</translation>
    </message>
    <message>
        <source>SCHED_FIFO не установлен: %1</source>
        <translation>SCHED_FIFO not set: %1</translation>
    </message>
    <message>
        <source>нет права на SCHED_FIFO (RLIMIT_RTPRIO %1, нет CAP_SYS_NICE)</source>
        <translation>no right to SCHED_FIFO (RLIMIT_RTPRIO %1, no CAP_SYS_NICE)</translation>
    </message>
</context>
<context>
    <name>RecordFileDialog</name>
    <message>
        <source>Таблица для LibreOffice и Excel с русскими настройками (*.csv)</source>
        <translation>Table for LibreOffice and Excel with Russian settings (*.csv)</translation>
    </message>
    <message>
        <source>Квиллар</source>
        <translation>Kvillar</translation>
    </message>
    <message>
        <source>Файл «%1» уже есть. Заменить его?</source>
        <translation>The file “%1” already exists. Replace it?</translation>
    </message>
    <message>
        <source>Заменить</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>Выбрать другое имя</source>
        <translation>Choose another name</translation>
    </message>
    <message>
        <source>Открыть запись</source>
        <translation>Open record</translation>
    </message>
    <message>
        <source>Записи Квиллара и VCD (*.kvr *.vcd);;Записи Квиллара (*.kvr);;Записи VCD (*.vcd);;Все файлы (*)</source>
        <translation>Kvillar and VCD records (*.kvr *.vcd);;Kvillar records (*.kvr);;VCD records (*.vcd);;All files (*)</translation>
    </message>
    <message>
        <source>Сохранить запись</source>
        <translation>Save record</translation>
    </message>
    <message>
        <source>запись.vcd</source>
        <translation>record.vcd</translation>
    </message>
    <message>
        <source>Сохранить картинку</source>
        <translation>Save picture</translation>
    </message>
    <message>
        <source>запись.png</source>
        <translation>record.png</translation>
    </message>
    <message>
        <source>Запись Квиллара (*.kvr)</source>
        <translation>Kvillar record (*.kvr)</translation>
    </message>
    <message>
        <source>Запись на диск</source>
        <translation>Record to disk</translation>
    </message>
    <message>
        <source>запись.kvr</source>
        <translation>record.kvr</translation>
    </message>
</context>
<context>
    <name>RecordSession</name>
    <message>
        <source>Файл ещё открывается</source>
        <translation>The file is still being opened</translation>
    </message>
    <message>
        <source>Запись ещё сохраняется</source>
        <translation>The record is still being saved</translation>
    </message>
    <message>
        <source>Файл оборван: запись не была закрыта; показано всё до последнего целого блока (отсчётов: %1)</source>
        <translation>The file was cut short: the record was not closed; everything up to the last whole block is shown (%1 samples)</translation>
    </message>
    <message>
        <source>На участке нет отсчётов</source>
        <translation>The span holds no samples</translation>
    </message>
</context>
<context>
    <name>RecordText</name>
    <message>
        <source>Планирование: %1</source>
        <translation>Scheduling: %1</translation>
    </message>
    <message>
        <source>Квиллар: запись пуста</source>
        <translation>Kvillar: the record is empty</translation>
    </message>
    <message>
        <source>Квиллар: такт %1 мс, тактов %2, порт %3, оборудование %4</source>
        <translation>Kvillar: clock %1 ms, %2 clocks, port %3, hardware %4</translation>
    </message>
    <message>
        <source>%1, развёрток %2</source>
        <translation>%1, %2 sweeps</translation>
    </message>
    <message>
        <source>Разрешение: неизвестно</source>
        <translation>Resolution: not known</translation>
    </message>
    <message>
        <source>Разрешение: такт %1 мс (изменение между отсчётами видно не раньше следующего отсчёта)</source>
        <translation>Resolution: clock %1 ms (a change between samples shows at the next sample at the earliest)</translation>
    </message>
    <message>
        <source>Разрешение по фронтам: %1</source>
        <translation>Resolution by edges: %1</translation>
    </message>
    <message>
        <source>Разрешение по фронтам: ≈ %1 мкс</source>
        <translation>Resolution by edges: ≈ %1 µs</translation>
    </message>
    <message>
        <source>Разрешение по фронтам: не измерено</source>
        <translation>Resolution by edges: not measured</translation>
    </message>
    <message>
        <source>Вх. 4 (RI): UART 8250 отмечает и считает изменения RI только по заднему фронту (спаду); подъём RI без спада не даёт отметки сбоя</source>
        <translation>In 4 (RI): an 8250 UART marks and counts RI changes on the trailing edge (the fall) only; a rise of RI without a fall leaves no glitch mark</translation>
    </message>
    <message>
        <source>Вх. 4 (RI): устройство считает каждое изменение RI</source>
        <translation>In 4 (RI): the device counts every change of RI</translation>
    </message>
</context>
<context>
    <name>Scheduling</name>
    <message>
        <source>реальное время, приоритет %1</source>
        <translation>real time, priority %1</translation>
    </message>
    <message>
        <source>обычный приоритет</source>
        <translation>normal priority</translation>
    </message>
    <message>
        <source>обычный приоритет: %1</source>
        <translation>normal priority: %1</translation>
    </message>
</context>
<context>
    <name>Screenshots</name>
    <message>
        <source>нет прав на запись</source>
        <translation>no permission to write</translation>
    </message>
    <message>
        <source>файловая система только для чтения</source>
        <translation>the file system is read-only</translation>
    </message>
    <message>
        <source>путь не найден</source>
        <translation>the path is not found</translation>
    </message>
    <message>
        <source>на этом пути файл, а не папка</source>
        <translation>there is a file on this path, not a folder</translation>
    </message>
    <message>
        <source>с таким именем уже есть папка</source>
        <translation>there is a folder of that name already</translation>
    </message>
    <message>
        <source>нет места на диске</source>
        <translation>no space left on the disk</translation>
    </message>
    <message>
        <source>слишком длинное имя</source>
        <translation>the name is too long</translation>
    </message>
    <message>
        <source>слишком много символических ссылок</source>
        <translation>too many symbolic links</translation>
    </message>
    <message>
        <source>системная ошибка %1</source>
        <translation>system error %1</translation>
    </message>
    <message>
        <source>Не удалось записать снимки окон в папку «%1»: %2</source>
        <translation>Could not write the pictures of the windows to the folder “%1”: %2</translation>
    </message>
    <message>
        <source>Не удалось записать снимок «%1» в папку «%2»: %3</source>
        <translation>Could not write the picture “%1” to the folder “%2”: %3</translation>
    </message>
    <message>
        <source>картинку не удалось сжать в PNG</source>
        <translation>the picture could not be compressed as PNG</translation>
    </message>
    <message>
        <source>временная папка не создана</source>
        <translation>the temporary folder was not made</translation>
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
    <name>SerialPortChoice</name>
    <message>
        <source>Адаптер «%1» подключён снова и снова используется</source>
        <translation>The adapter “%1” is plugged in again and in use again</translation>
    </message>
    <message>
        <source>Адаптер «%1» отключён; он будет взят снова, когда появится под тем же именем</source>
        <translation>The adapter “%1” is unplugged; it will be taken again when it comes back under the same name</translation>
    </message>
    <message>
        <source>Прямой доступ к портам ввода-вывода работает только с UART по адресам COM1–COM4; с устройством %1 программа работает через драйвер (--backend driver)</source>
        <translation>Direct I/O port access works only with UARTs at the addresses of COM1–COM4; with the device %1 the program works through the driver (--backend driver)</translation>
    </message>
    <message>
        <source>Устройство %1 — системная консоль; работа с ним запрещена</source>
        <translation>The device %1 is the system console; working with it is refused</translation>
    </message>
    <message>
        <source>Устройство %1 не найдено</source>
        <translation>The device %1 is not found</translation>
    </message>
    <message>
        <source>Нет доступа к устройству %1 (нужно членство в группе dialout: sudo adduser $USER dialout)</source>
        <translation>No access to the device %1 (membership of the group dialout is needed: sudo adduser $USER dialout)</translation>
    </message>
</context>
<context>
    <name>SimulatedChannel</name>
    <message>
        <source>симуляция</source>
        <translation>simulation</translation>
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
<context>
    <name>StreamFile</name>
    <message>
        <source>Файл записи «%1» повреждён</source>
        <translation>The record file “%1” is damaged</translation>
    </message>
    <message>
        <source>«%1» — не обычный файл</source>
        <translation>“%1” is not a regular file</translation>
    </message>
    <message>
        <source>Файл «%1» — не файл записи Kvillar</source>
        <translation>The file “%1” is not a Kvillar record file</translation>
    </message>
    <message>
        <source>Файл «%1» не помещается в памяти</source>
        <translation>The file “%1” does not fit in memory</translation>
    </message>
    <message>
        <source>Отрезок записи не помещается в памяти: выберите покороче</source>
        <translation>The stretch of the record does not fit in memory: choose a shorter one</translation>
    </message>
    <message>
        <source>Запись в файл уже остановлена</source>
        <translation>Writing to the file has stopped already</translation>
    </message>
</context>
<context>
    <name>SweepText</name>
    <message>
        <source>по входу 1</source>
        <translation>on input 1</translation>
    </message>
    <message>
        <source>по входу 2</source>
        <translation>on input 2</translation>
    </message>
    <message>
        <source>по входу 3</source>
        <translation>on input 3</translation>
    </message>
    <message>
        <source>по входу 4</source>
        <translation>on input 4</translation>
    </message>
    <message>
        <source>по тактам вых. 2</source>
        <translation>on the clocks of out 2</translation>
    </message>
    <message>
        <source>по тактам вых. 3</source>
        <translation>on the clocks of out 3</translation>
    </message>
    <message>
        <source>Развёртка %1</source>
        <translation>Sweep %1</translation>
    </message>
    <message>
        <source>%1, тактов %2</source>
        <translation>%1, %2 clocks</translation>
    </message>
    <message>
        <source>%1, синхронизация %2, по фронту</source>
        <translation>%1, triggered %2, rising edge</translation>
    </message>
    <message>
        <source>%1, синхронизация %2, по спаду</source>
        <translation>%1, triggered %2, falling edge</translation>
    </message>
    <message>
        <source>%1, начата %2</source>
        <translation>%1, started %2</translation>
    </message>
    <message>
        <source>Вх. %1 (%2)</source>
        <translation>In %1 (%2)</translation>
    </message>
    <message>
        <source>Заданный такт: %1</source>
        <translation>Clock asked: %1</translation>
    </message>
    <message>
        <source>Такта нет: каждый отсчёт — изменение входов в свой момент</source>
        <translation>No clock: each sample is a change of the inputs at its own moment</translation>
    </message>
    <message>
        <source>Интервалы не измерялись: отсчёты взяты из файла</source>
        <translation>Intervals not measured: the samples come from a file</translation>
    </message>
    <message>
        <source>Опоздавшие такты: %1</source>
        <translation>Late ticks: %1</translation>
    </message>
    <message>
        <source>Интервал: %1</source>
        <translation>Interval: %1</translation>
    </message>
    <message>
        <source>Интервал: среднее %1, p99 %2, макс. %3</source>
        <translation>Interval: mean %1, p99 %2, max. %3</translation>
    </message>
    <message>
        <source>Опоздавшие такты: %1 (из них слитых: %2)</source>
        <translation>Late ticks: %1 (merged: %2)</translation>
    </message>
    <message>
        <source>Отсчитана с заданным тактом</source>
        <translation>Sampled at the clock asked</translation>
    </message>
    <message>
        <source>Отсчитана не с заданным тактом</source>
        <translation>Not sampled at the clock asked</translation>
    </message>
    <message>
        <source>Отсчитана с заданным тактом (по оставшимся отсчётам)</source>
        <translation>Sampled at the clock asked (by the samples kept)</translation>
    </message>
    <message>
        <source>Отсчитана не с заданным тактом (по оставшимся отсчётам)</source>
        <translation>Not sampled at the clock asked (by the samples kept)</translation>
    </message>
    <message>
        <source>Старые отсчёты отброшены: %1; хранятся последние %2</source>
        <translation>Old samples dropped: %1; the last %2 are kept</translation>
    </message>
    <message>
        <source>Файл длиннее записи: показаны его первые %1 моментов; не прочитано моментов: %2, с %3 (#%4 в файле)</source>
        <translation>The file is longer than a record: its first %1 moments are shown; moments not read: %2, from %3 (#%4 in the file)</translation>
    </message>
    <message>
        <source>Сбоев между отсчётами нет</source>
        <translation>No glitches between samples</translation>
    </message>
    <message>
        <source>Сбои между отсчётами: %1 (%2)</source>
        <translation>Glitches between samples: %1 (%2)</translation>
    </message>
    <message>
        <source>По фронтам: каждое изменение будит драйвер</source>
        <translation>By edges: every change wakes the driver</translation>
    </message>
    <message>
        <source>По фронтам: входы опрашиваются</source>
        <translation>By edges: the inputs are polled</translation>
    </message>
    <message>
        <source>По фронтам: устройство пропало, запись остановлена</source>
        <translation>By edges: the device vanished, the capture stopped</translation>
    </message>
    <message>
        <source>По фронтам: остановлена</source>
        <translation>By edges: stopped</translation>
    </message>
    <message>
        <source>%1; событий %2, потеряно %3</source>
        <translation>%1; %2 events, %3 lost</translation>
    </message>
    <message>
        <source>%1; событий %2</source>
        <translation>%1; %2 events</translation>
    </message>
    <message>
        <source>Отсчётов нет</source>
        <translation>No samples</translation>
    </message>
    <message>
        <source>Сбой: вход изменился между двумя отсчётами, а отсчёты этого не показывают (бит изменения или счётчик драйвера); отмечен на дорожке</source>
        <translation>Glitch: the input changed between two samples that do not show it (a change bit or the driver&apos;s counter); marked on the lane</translation>
    </message>
</context>
<context>
    <name>TimeKeeping</name>
    <message>
        <source>Отсчёт времени идёт с обычным приоритетом (%1): под нагрузкой такты могут опаздывать; реальное время даёт пакет rtkit</source>
        <translation>Time is kept at normal priority (%1): under load, ticks may run late; the package rtkit gives real time</translation>
    </message>
</context>
<context>
    <name>TimeText</name>
    <message>
        <source>,</source>
        <translation>.</translation>
    </message>
    <message>
        <source>%1 с</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 мс</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>%1 мкс</source>
        <translation>%1 µs</translation>
    </message>
    <message>
        <source>%1 нс</source>
        <translation>%1 ns</translation>
    </message>
    <message>
        <source>%1 МГц</source>
        <translation>%1 MHz</translation>
    </message>
    <message>
        <source>%1 кГц</source>
        <translation>%1 kHz</translation>
    </message>
    <message>
        <source>%1 Гц</source>
        <translation>%1 Hz</translation>
    </message>
</context>
<context>
    <name>ToolkitOptions</name>
    <message>
        <source>графическая система</source>
        <translation>the graphics system</translation>
    </message>
    <message>
        <source>графическая платформа «%1»</source>
        <translation>the graphics platform “%1”</translation>
    </message>
    <message>
        <source>kvillar: Не удалось открыть окна: %1 не запустилась (нет связи с дисплеем?). Без дисплея работают команды kvillar ports, generate и capture; окна без дисплея: -platform offscreen.
</source>
        <translation>kvillar: Could not open the windows: %1 did not start (no connection to the display?). Without a display the commands kvillar ports, generate and capture work; windows without a display: -platform offscreen.
</translation>
    </message>
    <message>
        <source>Параметр -platform ожидает имя графической платформы, а не «%1»</source>
        <translation>-platform takes the name of a graphics platform, not “%1”</translation>
    </message>
    <message>
        <source>Параметр -platform ожидает имя графической платформы (%1), а не «%2»</source>
        <translation>-platform takes the name of a graphics platform (%1), not “%2”</translation>
    </message>
</context>
<context>
    <name>TransmitStallWatch</name>
    <message>
        <source>Выход 1 стоит: устройство не передаёт данные дольше расчётного времени</source>
        <translation>Output 1 stalls: the device has sent no data for longer than it should take</translation>
    </message>
</context>
<context>
    <name>VcdReader</name>
    <message>
        <source>Файл «%1», строка %2: слово длиннее %3</source>
        <translation>File “%1”, line %2: a word longer than %3</translation>
    </message>
    <message>
        <source>Файл «%1», строка %2: %3</source>
        <translation>File “%1”, line %2: %3</translation>
    </message>
    <message>
        <source>Файл «%1» обрывается на строке %2: %3</source>
        <translation>File “%1” breaks off at line %2: %3</translation>
    </message>
    <message>
        <source>команда %1 из строки %2 не закончена ($end)</source>
        <translation>the command %1 of line %2 is not finished ($end)</translation>
    </message>
    <message>
        <source>Файл «%1» пуст</source>
        <translation>File “%1” is empty</translation>
    </message>
    <message>
        <source>описание сигналов не закончено ($enddefinitions)</source>
        <translation>the signal definitions are not finished ($enddefinitions)</translation>
    </message>
    <message>
        <source>Файл «%1» — не VCD (дамп изменений значений): строка %2 начинается с «%3»</source>
        <translation>File “%1” is no VCD (value change dump): line %2 begins with “%3”</translation>
    </message>
    <message>
        <source>«%1» среди описаний, где ждут команду $…</source>
        <translation>“%1” among the definitions, where a command $… is expected</translation>
    </message>
    <message>
        <source>непонятный масштаб времени «%1»</source>
        <translation>a timescale not understood “%1”</translation>
    </message>
    <message>
        <source>в описании сигнала ($var) не хватает полей</source>
        <translation>a signal definition ($var) lacks fields</translation>
    </message>
    <message>
        <source>%1 (вещественный)</source>
        <translation>%1 (real)</translation>
    </message>
    <message>
        <source>%1 (%2 бит)</source>
        <translation>%1 (%2 bits)</translation>
    </message>
    <message>
        <source>В файле «%1» нет однобитных сигналов</source>
        <translation>File “%1” has no one-bit signals</translation>
    </message>
    <message>
        <source>время #%1 слишком велико: больше %2 лет</source>
        <translation>the time #%1 is too large: more than %2 years</translation>
    </message>
    <message>
        <source>«%1» после конца записи</source>
        <translation>“%1” after the end of the record</translation>
    </message>
    <message>
        <source>неверное время «%1»</source>
        <translation>an invalid time “%1”</translation>
    </message>
    <message>
        <source>время %1 раньше предыдущего #%2</source>
        <translation>the time %1 is before the previous #%2</translation>
    </message>
    <message>
        <source>лишний $end</source>
        <translation>an extra $end</translation>
    </message>
    <message>
        <source>у значения «%1» нет сигнала</source>
        <translation>the value “%1” has no signal</translation>
    </message>
    <message>
        <source>непонятная запись «%1»</source>
        <translation>an entry not understood “%1”</translation>
    </message>
    <message>
        <source>нет конца записи Квиллара (kvillar-end)</source>
        <translation>the end of Kvillar&apos;s record is missing (kvillar-end)</translation>
    </message>
    <message>
        <source>запись Квиллара кончается на #%1, а в файле последнее время #%2</source>
        <translation>Kvillar&apos;s record ends at #%1, but the file&apos;s last time is #%2</translation>
    </message>
    <message>
        <source>в файле нет ни одного значения сигналов</source>
        <translation>the file has no value of a signal</translation>
    </message>
    <message>
        <source>сигнал «%1» не описан</source>
        <translation>the signal “%1” is not defined</translation>
    </message>
    <message>
        <source>Не удалось открыть файл «%1»: не хватило памяти</source>
        <translation>Could not open the file “%1”: out of memory</translation>
    </message>
    <message>
        <source>(входы 1–4: %1)</source>
        <translation>(inputs 1–4: %1)</translation>
    </message>
    <message>
        <source>не показаны: %1 и ещё %2</source>
        <translation>not shown: %1 and %2 more</translation>
    </message>
    <message>
        <source>не показаны: %1</source>
        <translation>not shown: %1</translation>
    </message>
</context>
<context>
    <name>WaveShape</name>
    <message>
        <source>Меандр</source>
        <translation>Square wave</translation>
    </message>
</context>
<context>
    <name>kv::DiskRecorder</name>
    <message>
        <source>%1; запись на диск остановлена, записанное сохранено</source>
        <translation>%1; recording to disk stopped, what was written is kept</translation>
    </message>
    <message>
        <source>Запись на диск…</source>
        <translation>Record to disk…</translation>
    </message>
    <message>
        <source>Записывать всё, что снимают окна, в файл записи (.kvr), сколько угодно долго</source>
        <translation>Write everything the windows capture into a record file (.kvr), for as long as you like</translation>
    </message>
    <message>
        <source>Запись на диск: %1, отсчётов: %L2, %L3 МБ</source>
        <translation>Recording to disk: %1, samples: %L2, %L3 MB</translation>
    </message>
    <message>
        <source>Остановить запись на диск</source>
        <translation>Stop recording to disk</translation>
    </message>
</context>
<context>
    <name>kv::HelpWindow</name>
    <message>
        <source>Справка</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Справка: клавиши окон</source>
        <translation>Help: the keys of the windows</translation>
    </message>
    <message>
        <source>Окна</source>
        <translation>Windows</translation>
    </message>
    <message>
        <source>Клавиши</source>
        <translation>Keys</translation>
    </message>
    <message>
        <source>Действие</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Закрыть справку</source>
        <translation>Close the help</translation>
    </message>
    <message>
        <source>Клавиши: %1</source>
        <translation>Keys: %1</translation>
    </message>
    <message>
        <source>закрыть окно</source>
        <translation>close the window</translation>
    </message>
    <message>
        <source>Пробел</source>
        <translation>Space</translation>
    </message>
    <message>
        <source>Все окна</source>
        <translation>All windows</translation>
    </message>
    <message>
        <source>справка по окну, в котором нажата клавиша</source>
        <translation>help on the window the key is pressed in</translation>
    </message>
    <message>
        <source>к следующему и предыдущему элементу окна</source>
        <translation>to the next and the previous control of the window</translation>
    </message>
    <message>
        <source>нажать кнопку или переключить флажок, на котором фокус</source>
        <translation>press the button or toggle the check box that has the focus</translation>
    </message>
    <message>
        <source>в группе кнопок, из которых нажата одна: к соседней кнопке, ничего не нажимая</source>
        <translation>in a group of buttons of which one is down: to the next button, pressing nothing</translation>
    </message>
    <message>
        <source>Квиллар</source>
        <translation>Kvillar</translation>
    </message>
    <message>
        <source>«Вкл. светодиоды», «Вкл. синхрониз.», кнопки пуска</source>
        <translation>“LEDs on”, “Trigger on”, the run buttons</translation>
    </message>
    <message>
        <source>кнопки «Непрерывно», «Однократно», «Стоп»: к соседней</source>
        <translation>the buttons “Continuous”, “Single”, “Stop”: to the next one</translation>
    </message>
    <message>
        <source>нажать кнопку пуска, переключить флажок</source>
        <translation>press a run button, toggle a check box</translation>
    </message>
    <message>
        <source>меню; ←/→ — по пунктам, ↓ или Enter — открыть (меню «?» показывает и окно «О программе»)</source>
        <translation>the menu; ←/→ along the items, ↓ or Enter to open (the menu “?” shows the window “About” too)</translation>
    </message>
    <message>
        <source>Открыть запись…</source>
        <translation>Open record…</translation>
    </message>
    <message>
        <source>Сохранить запись…</source>
        <translation>Save record…</translation>
    </message>
    <message>
        <source>Развертка</source>
        <translation>Timebase</translation>
    </message>
    <message>
        <source>такт анализа, число тактов, «Применить», период анализа</source>
        <translation>clock, number of clocks, “Apply”, sweep length</translation>
    </message>
    <message>
        <source>«Применить»</source>
        <translation>“Apply”</translation>
    </message>
    <message>
        <source>Синхронизация</source>
        <translation>Trigger</translation>
    </message>
    <message>
        <source>от источника к фронту или спаду и обратно</source>
        <translation>from the source to the rising or falling edge and back</translation>
    </message>
    <message>
        <source>к соседней кнопке группы</source>
        <translation>to the next button of the group</translation>
    </message>
    <message>
        <source>выбрать кнопку в фокусе</source>
        <translation>choose the button that has the focus</translation>
    </message>
    <message>
        <source>Режимы выходных линий</source>
        <translation>Output line modes</translation>
    </message>
    <message>
        <source>форма, разряды делителя, режимы выхода 1, размер и период пачки, ВЫХ. 2, ВЫХ. 3</source>
        <translation>shape, divisor digits, output 1 modes, burst size and period, OUT 2, OUT 3</translation>
    </message>
    <message>
        <source>разряд делителя: больше, меньше</source>
        <translation>divisor digit: up, down</translation>
    </message>
    <message>
        <source>в группе кнопок: к соседней</source>
        <translation>in a group of buttons: to the next one</translation>
    </message>
    <message>
        <source>нажать кнопку в фокусе</source>
        <translation>press the button that has the focus</translation>
    </message>
    <message>
        <source>Произвольный сигнал на DTR и RTS</source>
        <translation>Custom signal on DTR and RTS</translation>
    </message>
    <message>
        <source>список шаблонов; удалить сохранённый шаблон</source>
        <translation>the list of patterns; delete a saved pattern</translation>
    </message>
    <message>
        <source>добавить шаг после выбранного; убрать выбранный шаг</source>
        <translation>add a step after the chosen one; remove the chosen step</translation>
    </message>
    <message>
        <source>текст шаблона</source>
        <translation>the pattern’s text</translation>
    </message>
    <message>
        <source>имя шаблона; сохранить под этим именем</source>
        <translation>the pattern’s name; save under this name</translation>
    </message>
    <message>
        <source>«Повторять»</source>
        <translation>“Repeat”</translation>
    </message>
    <message>
        <source>«Пуск»; «Стоп»</source>
        <translation>“Start”; “Stop”</translation>
    </message>
    <message>
        <source>таблица шагов: от ячейки к ячейке</source>
        <translation>step table: from cell to cell</translation>
    </message>
    <message>
        <source>таблица шагов: переключить уровень DTR или RTS</source>
        <translation>step table: toggle the level of DTR or RTS</translation>
    </message>
    <message>
        <source>таблица шагов: изменить длительность (или просто набрать число)</source>
        <translation>step table: change the duration (or just type a number)</translation>
    </message>
    <message>
        <source>закончить изменение; отменить его</source>
        <translation>finish the change; cancel it</translation>
    </message>
    <message>
        <source>Запись</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>кнопки, дорожки, прокрутка, таблица измерений</source>
        <translation>buttons, lanes, scroll bar, table of measurements</translation>
    </message>
    <message>
        <source>дорожки: сдвиг на восьмую часть ширины</source>
        <translation>lanes: move by an eighth of the width</translation>
    </message>
    <message>
        <source>дорожки: сдвиг на ширину</source>
        <translation>lanes: move by the width</translation>
    </message>
    <message>
        <source>дорожки: к началу записи</source>
        <translation>lanes: to the start of the record</translation>
    </message>
    <message>
        <source>дорожки: к новым отсчётам и «Следить»</source>
        <translation>lanes: to the newest samples and “Follow”</translation>
    </message>
    <message>
        <source>дорожки: крупнее</source>
        <translation>lanes: zoom in</translation>
    </message>
    <message>
        <source>дорожки: мельче</source>
        <translation>lanes: zoom out</translation>
    </message>
    <message>
        <source>дорожки: вписать запись</source>
        <translation>lanes: fit the record</translation>
    </message>
    <message>
        <source>выбрать курсор t1 или t2</source>
        <translation>choose the cursor t1 or t2</translation>
    </message>
    <message>
        <source>курсор на пиксель</source>
        <translation>cursor by a pixel</translation>
    </message>
    <message>
        <source>курсор на 10 пикселей</source>
        <translation>cursor by 10 pixels</translation>
    </message>
    <message>
        <source>курсор к ближайшему изменению входа</source>
        <translation>cursor to the nearest change of an input</translation>
    </message>
    <message>
        <source>убрать курсоры</source>
        <translation>remove the cursors</translation>
    </message>
    <message>
        <source>прокрутка: сдвиг по времени</source>
        <translation>scroll bar: move in time</translation>
    </message>
    <message>
        <source>таблица измерений: от ячейки к ячейке</source>
        <translation>table of measurements: from cell to cell</translation>
    </message>
    <message>
        <source>Проверка портов</source>
        <translation>Port check</translation>
    </message>
    <message>
        <source>отчёт, «Проверить снова», «Закрыть»</source>
        <translation>the report, “Check again”, “Close”</translation>
    </message>
    <message>
        <source>«Закрыть»</source>
        <translation>“Close”</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>список окон: выбрать окно</source>
        <translation>list of windows: choose a window</translation>
    </message>
    <message>
        <source>список окон, клавиши окна, «Закрыть»</source>
        <translation>the list of windows, the window’s keys, “Close”</translation>
    </message>
</context>
<context>
    <name>kv::PatternWindow</name>
    <message>
        <source>&amp;Шаблон:</source>
        <translation>&amp;Pattern:</translation>
    </message>
    <message>
        <source>&amp;Удалить</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>&amp;Добавить шаг</source>
        <translation>&amp;Add step</translation>
    </message>
    <message>
        <source>У&amp;брать шаг</source>
        <translation>&amp;Remove step</translation>
    </message>
    <message>
        <source>&amp;Текст:</source>
        <translation>Te&amp;xt:</translation>
    </message>
    <message>
        <source>&amp;Имя:</source>
        <translation>&amp;Name:</translation>
    </message>
    <message>
        <source>Со&amp;хранить</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>П&amp;овторять</source>
        <translation>Rep&amp;eat</translation>
    </message>
    <message>
        <source>&amp;Пуск</source>
        <translation>S&amp;tart</translation>
    </message>
    <message>
        <source>&amp;Стоп</source>
        <translation>St&amp;op</translation>
    </message>
    <message numerus="yes">
        <source>%n шаг(ов)</source>
        <comment>число шагов</comment>
        <translation>
            <numerusform>%n step</numerusform>
            <numerusform>%n steps</numerusform>
        </translation>
    </message>
    <message>
        <source>Длительность шага, мс</source>
        <translation>Step duration, ms</translation>
    </message>
    <message>
        <source>Произвольный сигнал на DTR и RTS</source>
        <translation>Custom signal on DTR and RTS</translation>
    </message>
    <message>
        <source>Шаблон</source>
        <translation>Pattern</translation>
    </message>
    <message>
        <source>Удалить сохранённый шаблон</source>
        <translation>Delete the saved pattern</translation>
    </message>
    <message>
        <source>Шаги шаблона</source>
        <translation>The pattern’s steps</translation>
    </message>
    <message>
        <source>Длительность, мс</source>
        <translation>Duration, ms</translation>
    </message>
    <message>
        <source>План, мс</source>
        <translation>Planned, ms</translation>
    </message>
    <message>
        <source>Факт, мс</source>
        <translation>Actual, ms</translation>
    </message>
    <message>
        <source>Опоздание, мкс</source>
        <translation>Late, µs</translation>
    </message>
    <message>
        <source>Добавить шаг после выбранного</source>
        <translation>Add a step after the chosen one</translation>
    </message>
    <message>
        <source>Убрать выбранный шаг</source>
        <translation>Remove the chosen step</translation>
    </message>
    <message>
        <source>Шаблон текстом</source>
        <translation>The pattern as text</translation>
    </message>
    <message>
        <source>Шаги через точку с запятой: DTR=1 RTS=0 100; DTR=0 RTS=1 50</source>
        <translation>Steps separated by semicolons: DTR=1 RTS=0 100; DTR=0 RTS=1 50</translation>
    </message>
    <message>
        <source>Имя шаблона</source>
        <translation>Pattern name</translation>
    </message>
    <message>
        <source>Сохранить шаблон под этим именем</source>
        <translation>Save the pattern under this name</translation>
    </message>
    <message>
        <source>Повторять</source>
        <translation>Repeat</translation>
    </message>
    <message>
        <source>Пуск</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Стоп</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Нет готового шаблона «%1»</source>
        <translation>There is no ready-made pattern “%1”</translation>
    </message>
    <message>
        <source>%1, %2 мс</source>
        <translation>%1, %2 ms</translation>
    </message>
    <message>
        <source>Идёт: проход %1, шаг %2 из %3</source>
        <translation>Playing: pass %1, step %2 of %3</translation>
    </message>
    <message>
        <source>Не запущен</source>
        <translation>Not started</translation>
    </message>
    <message>
        <source>Выполнен</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>Остановлен на шаге %1 из %2</source>
        <translation>Stopped at step %1 of %2</translation>
    </message>
    <message>
        <source>; наибольшее опоздание шага %1 мкс</source>
        <translation>; a step’s greatest lateness %1 µs</translation>
    </message>
</context>
<context>
    <name>kv::PortsWindow</name>
    <message>
        <source>Исправить:</source>
        <translation>Fix:</translation>
    </message>
    <message>
        <source>Команда:</source>
        <translation>Command:</translation>
    </message>
    <message>
        <source>&lt;p&gt;Также: %1&lt;/p&gt;</source>
        <translation>&lt;p&gt;Also: %1&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;h3&gt;Система&lt;/h3&gt;</source>
        <translation>&lt;h3&gt;System&lt;/h3&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;Проблем не найдено.&lt;/b&gt;&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;No problems found.&lt;/b&gt;&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;&lt;b&gt;Найдено проблем: %1.&lt;/b&gt;&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;Problems found: %1.&lt;/b&gt;&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Проверка портов</source>
        <translation>Port check</translation>
    </message>
    <message>
        <source>Отчёт о портах</source>
        <translation>Port report</translation>
    </message>
    <message>
        <source>Проверить снова</source>
        <translation>Check again</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>kv::RecordLanes</name>
    <message>
        <source>Дорожки записи</source>
        <translation>The record’s lanes</translation>
    </message>
    <message>
        <source>Колесо: масштаб, щелчок: курсор t1, правый щелчок: курсор t2, перетаскивание: сдвиг.
Клавиши: ← → сдвиг, + − масштаб, 0 вписать, End новые отсчёты, 1 и 2 выбор курсора,
Shift+← → курсор на пиксел, Ctrl+← → курсор к изменению входа, Esc убрать курсоры.</source>
        <translation>Wheel: zoom, click: cursor t1, right click: cursor t2, drag: move.
Keys: ← → move, + − zoom, 0 fit, End newest samples, 1 and 2 choose a cursor,
Shift+← → cursor by a pixel, Ctrl+← → cursor to a change of an input, Esc remove the cursors.</translation>
    </message>
    <message>
        <source>Показано от %1 до %2</source>
        <translation>Shown from %1 to %2</translation>
    </message>
    <message>
        <source>, в %1 нет отсчёта</source>
        <translation>, no sample at %1</translation>
    </message>
    <message>
        <source>, в %1 высокий уровень</source>
        <translation>, high at %1</translation>
    </message>
    <message>
        <source>, в %1 низкий уровень</source>
        <translation>, low at %1</translation>
    </message>
    <message>
        <source>, нет отсчётов</source>
        <translation>, no samples</translation>
    </message>
    <message>
        <source>Время</source>
        <translation>Time</translation>
    </message>
</context>
<context>
    <name>kv::RecordSearchWindow</name>
    <message>
        <source>Ход поиска</source>
        <translation>Search progress</translation>
    </message>
    <message>
        <source>Поиск: %p%</source>
        <translation>Searching: %p%</translation>
    </message>
    <message>
        <source>Отменить</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Отменить поиск</source>
        <translation>Cancel the search</translation>
    </message>
    <message>
        <source>Идёт поиск…</source>
        <translation>Searching…</translation>
    </message>
    <message>
        <source>Поиск отменён; найдено до того: %1</source>
        <translation>Search cancelled; found before: %1</translation>
    </message>
    <message>
        <source>Поиск в записи</source>
        <translation>Search the record</translation>
    </message>
    <message>
        <source>Импульс короче</source>
        <translation>Pulse shorter than</translation>
    </message>
    <message>
        <source>Импульс длиннее</source>
        <translation>Pulse longer than</translation>
    </message>
    <message>
        <source>Уровни входов</source>
        <translation>Input levels</translation>
    </message>
    <message>
        <source>Искать:</source>
        <translation>Find:</translation>
    </message>
    <message>
        <source>Вход:</source>
        <translation>Input:</translation>
    </message>
    <message>
        <source>высокий</source>
        <translation>high</translation>
    </message>
    <message>
        <source>низкий</source>
        <translation>low</translation>
    </message>
    <message>
        <source>любой</source>
        <translation>any</translation>
    </message>
    <message>
        <source>Уровень:</source>
        <translation>Level:</translation>
    </message>
    <message>
        <source>Ширина, мс:</source>
        <translation>Width, ms:</translation>
    </message>
    <message>
        <source>Найти</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>Начало</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Длительность</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>Уровень</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>Найденное</source>
        <translation>Found</translation>
    </message>
    <message>
        <source>◀ Сбой</source>
        <translation>◀ Glitch</translation>
    </message>
    <message>
        <source>К предыдущему сбою</source>
        <translation>To the previous glitch</translation>
    </message>
    <message>
        <source>Сбой ▶</source>
        <translation>Glitch ▶</translation>
    </message>
    <message>
        <source>К следующему сбою</source>
        <translation>To the next glitch</translation>
    </message>
    <message>
        <source>◀ Фронт</source>
        <translation>◀ Edge</translation>
    </message>
    <message>
        <source>К предыдущему фронту входа</source>
        <translation>To the previous edge of the input</translation>
    </message>
    <message>
        <source>Фронт ▶</source>
        <translation>Edge ▶</translation>
    </message>
    <message>
        <source>К следующему фронту входа</source>
        <translation>To the next edge of the input</translation>
    </message>
    <message>
        <source>Ширина импульса: введите число миллисекунд больше нуля, например 2,5</source>
        <translation>Pulse width: enter a number of milliseconds above zero, such as 2.5</translation>
    </message>
    <message>
        <source>Найдено больше %1; показаны первые</source>
        <translation>More than %1 found; the first ones are shown</translation>
    </message>
    <message>
        <source>Найдено: %1</source>
        <translation>Found: %1</translation>
    </message>
</context>
<context>
    <name>kv::RecordWindow</name>
    <message>
        <source>Фронты</source>
        <translation>Edges</translation>
    </message>
    <message>
        <source>Высокий</source>
        <translation>High</translation>
    </message>
    <message>
        <source>Период</source>
        <translation>Period</translation>
    </message>
    <message>
        <source>Частота</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>Мин. высокий</source>
        <translation>Min. high</translation>
    </message>
    <message>
        <source>Макс. высокий</source>
        <translation>Max. high</translation>
    </message>
    <message>
        <source>Мин. низкий</source>
        <translation>Min. low</translation>
    </message>
    <message>
        <source>Макс. низкий</source>
        <translation>Max. low</translation>
    </message>
    <message>
        <source>Запись</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>Сдвиг по времени</source>
        <translation>Move in time</translation>
    </message>
    <message>
        <source>Вписать</source>
        <translation>Fit</translation>
    </message>
    <message>
        <source>Вписать запись</source>
        <translation>Fit the record</translation>
    </message>
    <message>
        <source>Крупнее</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>Мельче</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>Следить</source>
        <translation>Follow</translation>
    </message>
    <message>
        <source>Следить за новыми отсчётами</source>
        <translation>Follow the newest samples</translation>
    </message>
    <message>
        <source>Идущая запись</source>
        <translation>Live record</translation>
    </message>
    <message>
        <source>Показать идущую запись</source>
        <translation>Show the live record</translation>
    </message>
    <message>
        <source>По фронтам</source>
        <translation>By edges</translation>
    </message>
    <message>
        <source>Запись по фронтам</source>
        <translation>Record by edges</translation>
    </message>
    <message>
        <source>Записывать каждое изменение входов со временем, которое сообщает драйвер, независимо от такта</source>
        <translation>Record every change of the inputs with the time the driver gives it, whatever the clock</translation>
    </message>
    <message>
        <source>Курсор t1</source>
        <translation>Cursor t1</translation>
    </message>
    <message>
        <source>Курсор t2</source>
        <translation>Cursor t2</translation>
    </message>
    <message>
        <source>Между курсорами</source>
        <translation>Between the cursors</translation>
    </message>
    <message>
        <source>Частота по курсорам</source>
        <translation>Frequency from the cursors</translation>
    </message>
    <message>
        <source>Измерения между курсорами</source>
        <translation>Measurements between the cursors</translation>
    </message>
    <message>
        <source>Отсчёты развёртки</source>
        <translation>The sweep’s samples</translation>
    </message>
    <message>
        <source>Отменить</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Сохранение записи</source>
        <translation>Saving the record</translation>
    </message>
    <message>
        <source>Отменить сохранение</source>
        <translation>Cancel the save</translation>
    </message>
    <message>
        <source>Открытие записи</source>
        <translation>Opening the record</translation>
    </message>
    <message>
        <source>Отменить открытие</source>
        <translation>Cancel the opening</translation>
    </message>
    <message>
        <source>Файл: %1</source>
        <translation>File: %1</translation>
    </message>
    <message>
        <source>Открытие: %p%</source>
        <translation>Opening: %p%</translation>
    </message>
    <message>
        <source>Запись ещё сохраняется</source>
        <translation>The record is still being saved</translation>
    </message>
    <message>
        <source>Сохранение: %p%</source>
        <translation>Saving: %p%</translation>
    </message>
    <message>
        <source>Не удалось записать картинку «%1»: ошибка кодирования PNG</source>
        <translation>Could not write the picture “%1”: PNG encoding failed</translation>
    </message>
    <message>
        <source>Поиск…</source>
        <translation>Search…</translation>
    </message>
    <message>
        <source>Поиск в записи</source>
        <translation>Search the record</translation>
    </message>
    <message>
        <source>Импульсы короче или длиннее заданной ширины, уровни входов, переход к сбою и к фронту (Ctrl+F)</source>
        <translation>Pulses shorter or longer than a width, input levels, going to a glitch or an edge (Ctrl+F)</translation>
    </message>
    <message>
        <source>Запись на диск</source>
        <translation>Record to disk</translation>
    </message>
</context>
<context>
    <name>kv::TAbout</name>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Генератор и анализатор сигналов интерфейса RS-232C</source>
        <translation>RS-232C interface signal generator and analyzer</translation>
    </message>
</context>
<context>
    <name>kv::TForm1</name>
    <message>
        <source>Оборудование</source>
        <translation>Hardware</translation>
    </message>
    <message>
        <source>Вх. %1</source>
        <translation>In %1</translation>
    </message>
    <message>
        <source>нет данных (белый)</source>
        <translation>no data (white)</translation>
    </message>
    <message>
        <source>высокий уровень (красный)</source>
        <translation>high level (red)</translation>
    </message>
    <message>
        <source>низкий уровень (синий)</source>
        <translation>low level (blue)</translation>
    </message>
    <message>
        <source>светодиоды выключены (жёлтый)</source>
        <translation>LEDs off (yellow)</translation>
    </message>
    <message>
        <source>Квиллар</source>
        <translation>Kvillar</translation>
    </message>
    <message>
        <source>Такты</source>
        <translation>Clock</translation>
    </message>
    <message>
        <source>Индикатор %1</source>
        <translation>Lamp %1</translation>
    </message>
    <message>
        <source>Вкл. светодиоды</source>
        <translation>LEDs on</translation>
    </message>
    <message>
        <source>Вкл. синхрониз.</source>
        <translation>Trigger on</translation>
    </message>
    <message>
        <source>Непрерывно</source>
        <translation>Continuous</translation>
    </message>
    <message>
        <source>Однократно</source>
        <translation>Single</translation>
    </message>
    <message>
        <source>Стоп</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Открыть запись…</source>
        <translation>Open record…</translation>
    </message>
    <message>
        <source>Сохранить запись…</source>
        <translation>Save record…</translation>
    </message>
    <message>
        <source>Сохранить картинку…</source>
        <translation>Save picture…</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Развертка</source>
        <translation>Timebase</translation>
    </message>
    <message>
        <source>Синхронизация</source>
        <translation>Trigger</translation>
    </message>
    <message>
        <source>Выходные линии</source>
        <translation>Output lines</translation>
    </message>
    <message>
        <source>Запись</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>Порт</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Проверить порты…</source>
        <translation>Check ports…</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Справка</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Такт = 100 мс</source>
        <translation>Clock = 100 ms</translation>
    </message>
    <message>
        <source>Длина =       мс</source>
        <translation>Length =       ms</translation>
    </message>
    <message>
        <source>Повторяющаяся ошибка</source>
        <translation>Recurring error</translation>
    </message>
    <message>
        <source>Выход 1</source>
        <translation>Output 1</translation>
    </message>
    <message>
        <source>Запись на диск</source>
        <translation>Record to disk</translation>
    </message>
    <message>
        <source>Сохранить участок…</source>
        <translation>Save span…</translation>
    </message>
</context>
<context>
    <name>kv::TForm2</name>
    <message>
        <source>Развертка</source>
        <translation>Timebase</translation>
    </message>
    <message>
        <source>Такт анализа</source>
        <translation>Clock</translation>
    </message>
    <message>
        <source>Такт анализа, мс</source>
        <translation>Clock, ms</translation>
    </message>
    <message>
        <source>мс</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>Период анализа</source>
        <translation>Sweep length</translation>
    </message>
    <message>
        <source>Период анализа, мс</source>
        <translation>Sweep length, ms</translation>
    </message>
    <message>
        <source>Число тактов</source>
        <translation>Number of clocks</translation>
    </message>
    <message>
        <source>тактов</source>
        <translation>clocks</translation>
    </message>
    <message>
        <source>Применить</source>
        <translation>Apply</translation>
    </message>
</context>
<context>
    <name>kv::TForm3</name>
    <message>
        <source>Режимы выходных линий</source>
        <translation>Output line modes</translation>
    </message>
    <message>
        <source>ВЫХОД 1</source>
        <translation>OUTPUT 1</translation>
    </message>
    <message>
        <source> Делитель</source>
        <translation> Divisor</translation>
    </message>
    <message>
        <source>Частота </source>
        <translation>Frequency </translation>
    </message>
    <message>
        <source>Период </source>
        <translation>Period </translation>
    </message>
    <message>
        <source>57,600 Гц</source>
        <translation>57.600 Hz</translation>
    </message>
    <message>
        <source>Частота</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>17,361 мс</source>
        <translation>17.361 ms</translation>
    </message>
    <message>
        <source>Период</source>
        <translation>Period</translation>
    </message>
    <message>
        <source>Пачка:</source>
        <translation>Burst:</translation>
    </message>
    <message>
        <source>Размер</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>мс</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>десятки тысяч</source>
        <translation>ten thousands</translation>
    </message>
    <message>
        <source>тысячи</source>
        <translation>thousands</translation>
    </message>
    <message>
        <source>сотни</source>
        <translation>hundreds</translation>
    </message>
    <message>
        <source>десятки</source>
        <translation>tens</translation>
    </message>
    <message>
        <source>единицы</source>
        <translation>units</translation>
    </message>
    <message>
        <source>Делитель: %1</source>
        <translation>Divisor: %1</translation>
    </message>
    <message>
        <source>Непрерывно</source>
        <translation>Continuous</translation>
    </message>
    <message>
        <source>Пачками</source>
        <translation>Bursts</translation>
    </message>
    <message>
        <source>Однократно</source>
        <translation>Single</translation>
    </message>
    <message>
        <source>Стоп</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Размер пачки</source>
        <translation>Burst size</translation>
    </message>
    <message>
        <source>Период пачки, мс</source>
        <translation>Burst period, ms</translation>
    </message>
    <message>
        <source>ВЫХ. 2</source>
        <translation>OUT 2</translation>
    </message>
    <message>
        <source>ВЫХ. 3</source>
        <translation>OUT 3</translation>
    </message>
    <message>
        <source>Такт изменения</source>
        <translation>Toggle clock</translation>
    </message>
    <message>
        <source>ВЫХ. 2: такт изменения, мс</source>
        <translation>OUT 2: toggle clock, ms</translation>
    </message>
    <message>
        <source>ВЫХ. 3: такт изменения, мс</source>
        <translation>OUT 3: toggle clock, ms</translation>
    </message>
    <message>
        <source>Произв.</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>Низкий уровень</source>
        <translation>Low level</translation>
    </message>
    <message>
        <source>Высокий уровень</source>
        <translation>High level</translation>
    </message>
    <message>
        <source>Меандр</source>
        <translation>Square wave</translation>
    </message>
</context>
<context>
    <name>kv::TForm4</name>
    <message>
        <source>Синхронизация</source>
        <translation>Trigger</translation>
    </message>
    <message>
        <source>по входу 1</source>
        <translation>input 1</translation>
    </message>
    <message>
        <source>по входу 2</source>
        <translation>input 2</translation>
    </message>
    <message>
        <source>по входу 3</source>
        <translation>input 3</translation>
    </message>
    <message>
        <source>по входу 4</source>
        <translation>input 4</translation>
    </message>
    <message>
        <source>по тактам вых. 2</source>
        <translation>output 2 clock</translation>
    </message>
    <message>
        <source>по тактам вых. 3</source>
        <translation>output 3 clock</translation>
    </message>
    <message>
        <source>По фронту</source>
        <translation>Rising edge</translation>
    </message>
    <message>
        <source>По спаду</source>
        <translation>Falling edge</translation>
    </message>
</context>
<context>
    <name>kv::TraceRow</name>
    <message>
        <source>Отсчётов: %1</source>
        <translation>Samples: %1</translation>
    </message>
    <message>
        <source>; последний: высокий уровень</source>
        <translation>; the last: high level</translation>
    </message>
    <message>
        <source>; последний: низкий уровень</source>
        <translation>; the last: low level</translation>
    </message>
</context>
<context>
    <name>kv::UpDown</name>
    <message>
        <source>Больше</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>Меньше</source>
        <translation>Down</translation>
    </message>
</context>
</TS>
