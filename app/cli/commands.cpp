#include "app/cli/commands.h"

#include <cstdio>
#include <exception>

#include "app/cli/cli_arguments.h"
#include "app/command_line.h"
#include "generator/engine/pattern/pattern_presets.h"

namespace kv {

namespace {

const char* const kBackendHelp =
    "  --backend auto|sim|driver|direct  доступ к порту (по умолчанию auto)\n"
    "  --com N=устройство  устройство порта COMN, например --com 2=/dev/ttyUSB0\n";

const char* const kSimInputsHelp =
    "  --sim-inputs loopback|demo  входы симуляции (--backend sim): заглушка-петля или\n"
    "      демонстрация\n";

// "      esp32-boot  <title>" for every preset.
std::string presetList() {
    std::string list;
    for (const PatternPreset& p : patternPresets())
        list += "      " + p.name + "  " + p.title + "\n";
    return list;
}

}  // namespace

std::string commandHelp(const std::string& command) {
    if (command == "ports")
        return "Использование: kvillar ports [--backend B] [--com N=устройство]\n"
               "Проверяет COM1..COM4 и все последовательные устройства (/dev/ttyUSB*, "
               "/dev/ttyACM*,\n/dev/serial/by-id): что это за устройство, не системная ли это "
               "консоль, можно ли\nего открыть и почему нет, кто держит его открытым, не мешают ли "
               "ModemManager и brltty,\nвозможен ли прямой доступ к портам и какой способ доступа "
               "выберет auto.\nДля каждой проблемы печатает команду, которая её исправляет.\n\n" +
               std::string(kBackendHelp) +
               "  --root ПАПКА  проверить систему, файлы которой (sys, proc, dev, etc) лежат в "
               "ПАПКЕ\n"
               "  --help  этот текст\n"
               "Код выхода: 0 — проблем не найдено, " +
               std::to_string(kPortProblemsFound) +
               " — найдены проблемы (каждая напечатана с командой,\nкоторая её исправляет), "
               "1 — проверка не удалась, 2 — ошибка в командной строке.\n";
    if (command == "generate")
        return "Использование: kvillar generate [--backend B] [--com N=устройство] [--port N]\n"
               "         [--shape 1..7] [--divisor D] [--mode single|bursts|continuous]\n"
               "         [--size N] [--period МС] [--count N | --duration С]\n"
               "         [--dtr 0|1|square] [--rts 0|1|square] [--dtr-clock МС] [--rts-clock МС]\n"
               "         [--pattern ТЕКСТ [--repeat] | --preset ИМЯ]\n"
               "Генератор без окон: выход 1 (TxD) и выходы 2 и 3 (DTR и RTS).\n"
               "Печатает частоту и период, как окно «Режимы выходных линий», период пачек\n"
               "после удлинения и скорость, на которой работает порт.\n\n" +
               std::string(kBackendHelp) + kSimInputsHelp +
               "  --port N  порт COM1..COM4 (по умолчанию 2)\n"
               "  --shape 1..7  форма: 1 меандр, 2 Q = 3, 3 Q = 4, 4 Q = 5, 5 Q = 6, 6 Q = 3/4,\n"
               "      7 Q = 4/5 (по умолчанию 1)\n"
               "  --divisor D  делитель 1..65535: 115200/D бит/с (по умолчанию 1000)\n"
               "  --mode single|bursts|continuous  однократно, пачками или непрерывно\n"
               "  --size N  число периодов в цепочке или пачке (по умолчанию 49)\n"
               "  --period МС  период пачек в мс (по умолчанию 125; удлиняется, если пачка\n"
               "      в него не помещается)\n"
               "  --count N  число цепочек (single) или пачек (bursts); по умолчанию одна\n"
               "      цепочка, пачки — до Ctrl-C\n"
               "  --duration С  сколько секунд работать (bursts, continuous, меандры)\n"
               "  --dtr 0|1|square, --rts 0|1|square  уровень выхода 2 (DTR) и 3 (RTS)\n"
               "      или меандр\n"
               "  --dtr-clock МС, --rts-clock МС  такт изменения меандра (по умолчанию 1000 и "
               "500)\n"
               "  --pattern ТЕКСТ  шаблон на DTR и RTS, например \"DTR=1 RTS=0 100; DTR=0 RTS=1 "
               "50\"\n"
               "      (уровни и длительность шага в мс; шаги через «;»)\n"
               "  --repeat  повторять шаблон до конца работы\n"
               "  --preset ИМЯ  готовый шаблон:\n" +
               presetList() +
               "  --help  этот текст\n"
               "По окончании (или по Ctrl-C) выход 1 остановлен, выходы 2 и 3 с уровнем 0 или 1\n"
               "остаются на этом уровне и после выхода из программы, меандр останавливается\n"
               "на низком уровне, шаблон оставляет линии такими, как выставил его последний шаг.\n"
               "Без --mode, меандров и шаблонов программа выставляет уровни и выходит.\n"
               "Каждый запуск выхода 1 заново выставляет DTR и RTS по --dtr и --rts, как в окне.\n";
    if (command == "capture")
        return "Использование: kvillar capture [--backend B] [--com N=устройство] [--port N]\n"
               "         --clock МС (--samples N | --duration С) [--trigger ВХОД:rising|falling]\n"
               "         [--edges]\n"
               "         [--format vcd|csv|csv-ru] [--out ФАЙЛ|-]\n"
               "Анализатор без окон: записывает входы 1..4 (DCD, DSR, CTS, RI) с тактом МС\n"
               "в файл VCD или CSV. На терминале показывает ход записи; в конце печатает\n"
               "итог: отсчёты, заданный и измеренный такт, опоздавшие такты, сбои короче такта.\n"
               "Ctrl-C, SIGTERM и SIGHUP завершают запись штатно: записанное сохраняется;\n"
               "если устройство пропало, записанное тоже сохраняется, а код выхода — 1.\n\n" +
               std::string(kBackendHelp) + kSimInputsHelp +
               "  --port N  порт COM1..COM4 (по умолчанию 2)\n"
               "  --clock МС  такт анализа в мс\n"
               "  --samples N  число отсчётов\n"
               "  --duration С  длительность записи в секундах\n"
               "  --trigger ВХОД:rising|falling  начать по фронту или спаду входа 1..4\n"
               "  --edges  вместо такта записывать каждое изменение входов с его временем\n"
               "      (driver и sim; --samples — число изменений, --duration — время записи)\n"
               "  --format vcd|csv|csv-ru  формат файла (по умолчанию по расширению, иначе vcd);\n"
               "      csv-ru: таблица для LibreOffice и Excel с русскими настройками\n"
               "      («;» между полями, десятичная запятая)\n"
               "  --out ФАЙЛ|-  куда писать (по умолчанию стандартный вывод)\n"
               "  --help  этот текст\n";
    return {};
}

std::optional<int> runCommand(int& argc, char** argv) {
    if (argc < 2) return std::nullopt;
    const std::string command = argv[1];
    bool known = false;
    for (const std::string& c : commandNames()) known |= command == c;
    if (!known) return std::nullopt;

    std::vector<std::string> arguments(argv + 2, argv + argc);
    for (const std::string& a : arguments) {
        if (a == "--help") {
            std::fputs(commandHelp(command).c_str(), stdout);
            return 0;
        }
    }
    try {
        if (command == "ports") return runPorts(arguments);
        if (command == "generate") return runGenerate(argc, argv, arguments);
        return runCapture(argc, argv, arguments);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "kvillar %s: %s\nСправка: kvillar %s --help\n", command.c_str(),
                     withEchoesShortened(e.what()).c_str(), command.c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kvillar: %s\n",
                     withClosingPeriod(withEchoesShortened(e.what())).c_str());
        return 1;
    }
}

}  // namespace kv
