/*
 * Holds the program's options and commands as two constant tables that serve both the parser and
 * the help. An option row carries a mask of scopes; optionsOf filters the rows by it, and the
 * parser works on the filtered list. The tables keep Russian source texts and pointers to
 * functions, because they are built before main, when no language has been chosen yet; the
 * functions translate as they run. Callers get pointers and references into the tables, which stay
 * valid because the vectors are const and live until the program ends.
 */
#include "app/option_table.h"

#include <algorithm>

#include "core/translate.h"
#include "generator/engine/pattern/pattern_presets.h"

namespace kv {

namespace {

// The cast is needed because a scoped enum does not convert to an integer by itself. Each Scope
// value is a separate power of two, so the masks can be joined with | and tested with &.
constexpr unsigned bit(Scope s) {
    return static_cast<unsigned>(s);
}
constexpr unsigned kWindows = bit(Scope::Windows);
constexpr unsigned kPorts = bit(Scope::Ports);
constexpr unsigned kGenerate = bit(Scope::Generate);
constexpr unsigned kCapture = bit(Scope::Capture);
// 1 | 4 | 8 = 13. The bit of the ports command is absent, so --sim-inputs is an unknown option
// there.
constexpr unsigned kInstrument = kWindows | kGenerate | kCapture;  // those that run the port
constexpr unsigned kExport = bit(Scope::Export);
// 1 | 2 | 4 | 8 = 15, which leaves out the export's bit, 16: the export takes neither --backend
// nor --com.
constexpr unsigned kEverywhere = kWindows | kPorts | kGenerate | kCapture;
// 15 | 16 = 31, the windows included. A new Scope has to be added here for --help and --lang to be
// taken in it.
constexpr unsigned kAllCommands = kEverywhere | kExport;  // the export, too, runs no port

// "      esp32-boot  <title>" for every preset.
std::string presetList() {
    // Reached through OptionSpec::more when the text is wanted, not when the table is built, so
    // the titles come out in the chosen language. They are looked up in the context
    // "PatternPresets", not "OptionTable".
    std::string list;
    for (const PatternPreset& p : patternPresets())
        list += p.name + "  " + translate("PatternPresets", p.title.c_str()) + "\n";
    return list;
}

// Fills the about or epilogue slot of a command that has no such text. Every row of the command
// table sets both pointers, so neither is nullptr, unlike OptionSpec::more.
std::string none() {
    return {};
}

// One row per option, in the order the help lists them.
const std::vector<OptionSpec> kOptions = {
    {"--backend", 0, "auto|sim|driver|direct",
     KV_TRANSLATE_NOOP(
         "OptionTable",
         "доступ к порту (по умолчанию auto):\n"
         "sim     симуляция, заглушка-петля на разъёме;\n"
         "driver  драйвер последовательного порта (/dev/ttyS0../dev/ttyS3);\n"
         "direct  прямой доступ к портам ввода-вывода (нужно setcap cap_sys_rawio+ep);\n"
         "auto    драйвер, если есть доступный порт (не консоль), иначе симуляция"),
     kEverywhere, nullptr},
    {"--com", 0, KV_TRANSLATE_NOOP("OptionTable", "N=устройство"),
     KV_TRANSLATE_NOOP("OptionTable", "устройство порта COMN, например --com 2=/dev/ttyUSB0"),
     kEverywhere, nullptr},
    {"--sim-inputs", 0, "loopback|demo",
     KV_TRANSLATE_NOOP("OptionTable",
                       "входы симуляции (--backend sim): заглушка-петля или\nдемонстрация"),
     kInstrument, nullptr},
    {"--port", 0, KV_TRANSLATE_NOOP("OptionTable", "N|УСТРОЙСТВО"),
     KV_TRANSLATE_NOOP("OptionTable",
                       "порт COM1..COM4 (по умолчанию 2) или устройство: путь (/dev/ttyUSB0)\n"
                       "или имя из /dev/serial/by-id; устройство занимает место COM2"),
     kGenerate | kCapture, nullptr},
    {"--root", 0, KV_TRANSLATE_NOOP("OptionTable", "ПАПКА"),
     KV_TRANSLATE_NOOP("OptionTable",
                       "проверить систему, файлы которой (sys, proc, dev, etc) лежат в ПАПКЕ"),
     kPorts, nullptr},
    {"--screenshot", 0, "DIR",
     KV_TRANSLATE_NOOP("OptionTable",
                       "нарисовать все окна в файлы PNG в папке DIR (на симуляции) и выйти"),
     kWindows, nullptr},
    // The generator.
    {"--shape", 0, "1..7",
     KV_TRANSLATE_NOOP("OptionTable",
                       "форма: 1 меандр, 2 Q = 3, 3 Q = 4, 4 Q = 5, 5 Q = 6, 6 Q = 3/4,\n7 Q = 4/5 "
                       "(по умолчанию 1)"),
     kGenerate, nullptr},
    {"--divisor", 0, "D",
     KV_TRANSLATE_NOOP("OptionTable", "делитель 1..65535: 115200/D бит/с (по умолчанию 1000)"),
     kGenerate, nullptr},
    {"--mode", 0, "single|bursts|continuous",
     KV_TRANSLATE_NOOP("OptionTable", "однократно, пачками или непрерывно"), kGenerate, nullptr},
    {"--size", 0, "N",
     KV_TRANSLATE_NOOP("OptionTable", "число периодов в цепочке или пачке (по умолчанию 49)"),
     kGenerate, nullptr},
    {"--period", 0, KV_TRANSLATE_NOOP("OptionTable", "МС"),
     KV_TRANSLATE_NOOP(
         "OptionTable",
         "период пачек в мс (по умолчанию 125; удлиняется, если пачка\nв него не помещается)"),
     kGenerate, nullptr},
    {"--count", 0, "N",
     KV_TRANSLATE_NOOP("OptionTable",
                       "число цепочек (single) или пачек (bursts); по умолчанию одна\nцепочка, "
                       "пачки — до Ctrl-C"),
     kGenerate, nullptr},
    {"--duration", 0, KV_TRANSLATE_NOOP("OptionTable", "С"),
     KV_TRANSLATE_NOOP("OptionTable", "сколько секунд работать (bursts, continuous, меандры)"),
     kGenerate, nullptr},
    {"--dtr", 0, "0|1|square",
     KV_TRANSLATE_NOOP("OptionTable", "уровень выхода 2 (DTR) или меандр"), kGenerate, nullptr},
    {"--rts", 0, "0|1|square",
     KV_TRANSLATE_NOOP("OptionTable", "уровень выхода 3 (RTS) или меандр"), kGenerate, nullptr},
    {"--dtr-clock", 0, KV_TRANSLATE_NOOP("OptionTable", "МС"),
     KV_TRANSLATE_NOOP("OptionTable", "такт изменения меандра DTR (по умолчанию 1000)"), kGenerate,
     nullptr},
    {"--rts-clock", 0, KV_TRANSLATE_NOOP("OptionTable", "МС"),
     KV_TRANSLATE_NOOP("OptionTable", "такт изменения меандра RTS (по умолчанию 500)"), kGenerate,
     nullptr},
    {"--pattern", 0, KV_TRANSLATE_NOOP("OptionTable", "ТЕКСТ"),
     KV_TRANSLATE_NOOP("OptionTable",
                       "шаблон на DTR и RTS, например \"DTR=1 RTS=0 100; DTR=0 RTS=1 50\"\n"
                       "(уровни и длительность шага в мс; шаги через «;»)"),
     kGenerate, nullptr},
    {"--repeat", 0, nullptr, KV_TRANSLATE_NOOP("OptionTable", "повторять шаблон до конца работы"),
     kGenerate, nullptr},
    {"--preset", 0, KV_TRANSLATE_NOOP("OptionTable", "ИМЯ"),
     KV_TRANSLATE_NOOP("OptionTable", "готовый шаблон:"), kGenerate, presetList},
    // The analyzer.
    {"--clock", 0, KV_TRANSLATE_NOOP("OptionTable", "МС"),
     KV_TRANSLATE_NOOP("OptionTable", "такт анализа в мс"), kCapture, nullptr},
    {"--samples", 0, "N", KV_TRANSLATE_NOOP("OptionTable", "число отсчётов"), kCapture, nullptr},
    {"--duration", 0, KV_TRANSLATE_NOOP("OptionTable", "ВРЕМЯ"),
     KV_TRANSLATE_NOOP("OptionTable",
                       "длительность записи: секунды или с единицей (90s, 30m, 24h), не более "
                       "суток"),
     kCapture, nullptr},
    {"--trigger", 0, KV_TRANSLATE_NOOP("OptionTable", "ВХОД:rising|falling"),
     KV_TRANSLATE_NOOP("OptionTable", "начать по фронту или спаду входа 1..4"), kCapture, nullptr},
    {"--edges", 0, nullptr,
     KV_TRANSLATE_NOOP("OptionTable",
                       "вместо такта записывать каждое изменение входов с его временем\n"
                       "(driver и sim; --samples — число изменений, --duration — время записи)"),
     kCapture, nullptr},
    {"--format", 0, "vcd|csv|csv-ru",
     KV_TRANSLATE_NOOP("OptionTable",
                       "формат файла (по умолчанию по расширению, иначе vcd);\n"
                       "csv-ru: таблица для LibreOffice и Excel с русскими настройками\n"
                       "(«;» между полями, десятичная запятая)"),
     kCapture | kExport, nullptr},
    {"--out", 0, KV_TRANSLATE_NOOP("OptionTable", "ФАЙЛ|-"),
     KV_TRANSLATE_NOOP("OptionTable",
                       "куда писать (по умолчанию стандартный вывод); capture в ФАЙЛ.kvr\n"
                       "пишет файл записи на диск по ходу записи, не держа её в памяти"),
     kCapture | kExport, nullptr},
    // The export of a record file.
    {"--from", 0, KV_TRANSLATE_NOOP("OptionTable", "ВРЕМЯ"),
     KV_TRANSLATE_NOOP("OptionTable",
                       "начало отрезка от начала записи: секунды или с единицей\n"
                       "(1.5, 90s, 30m, 2h; по умолчанию начало записи)"),
     kExport, nullptr},
    {"--to", 0, KV_TRANSLATE_NOOP("OptionTable", "ВРЕМЯ"),
     KV_TRANSLATE_NOOP("OptionTable",
                       "конец отрезка от начала записи (включительно; по умолчанию конец записи)"),
     kExport, nullptr},
    // Of the program itself.
    {"--lang", 0, "ru|en",
     KV_TRANSLATE_NOOP("OptionTable",
                       "язык программы: ru (русский, по умолчанию) или en (английский);\n"
                       "без параметра английский выбирается, если LANGUAGE, LC_ALL, LC_MESSAGES\n"
                       "или LANG начинается с en"),
     kAllCommands, nullptr},
    {"--help", 'h', nullptr, KV_TRANSLATE_NOOP("OptionTable", "этот текст"), kAllCommands, nullptr},
    {"--version", 0, nullptr, KV_TRANSLATE_NOOP("OptionTable", "версия программы"), kWindows,
     nullptr},
};

// The command lines at the end come from the command table, so a new row there appears in this
// text by itself.
std::string windowsEpilogue() {
    std::string text =
        translate("OptionTable",
                  "  --  конец параметров: следующее слово — файл, даже если начинается с «-»\n"
                  "  ФАЙЛ  открыть запись из файла (.vcd или .kvr) в окне «Запись»\n"
                  "Окна принимают и параметры Qt:\n");
    // Each name brings its own leading space, so this one makes the indent two columns. It is the
    // 1 that the column count starts from.
    text += " ";
    // A copy, because the flags are appended to it and the shared lists must stay as they are. The
    // "=" spellings in prefixes are not listed.
    std::vector<std::string> names = toolkitOptions().withValue;
    names.insert(names.end(), toolkitOptions().flags.begin(), toolkitOptions().flags.end());
    // Columns used on the current line. The sizes are bytes, which equal columns because the names
    // are plain ASCII.
    std::size_t line = 1;
    for (const std::string& name : names) {
        // The 1 is the space before the name. The first line stands at 84 after -qwindowicon;
        // -qwindowtitle would make 84 + 1 + 13 = 98, over 90, so it opens the second line.
        if (line + 1 + name.size() > 90) {
            text += "\n ";
            line = 1;
        }
        text += " " + name;
        line += 1 + name.size();
    }
    text += "\n" + translate("OptionTable", "Команды (без команды открываются окна):") + "\n";
    for (const CommandSpec& c : commandTable()) {
        if (c.scope == Scope::Windows) continue;
        std::string name = c.name;
        // Pads to 10 columns but keeps at least two spaces after the name: "ports" grows from 5 to
        // 10, while a name of 9 letters would get 11 and push its summary one column to the right.
        name.resize(std::max<std::size_t>(name.size() + 2, 10), ' ');
        text += "  kvillar " + name + translate("OptionTable", c.summary) + "\n";
    }
    return text + translate("OptionTable", "Справка по команде: kvillar КОМАНДА --help") + "\n";
}

std::string portsAbout() {
    return translate(
        "OptionTable",
        "Проверяет COM1..COM4 и все последовательные устройства (/dev/ttyUSB*, /dev/ttyACM*,\n"
        "/dev/serial/by-id): что это за устройство, не системная ли это консоль, можно ли\n"
        "его открыть и почему нет, кто держит его открытым, не мешают ли ModemManager и "
        "brltty,\nвозможен ли прямой доступ к портам и какой способ доступа выберет auto.\n"
        "Для каждой проблемы печатает команду, которая её исправляет.\n");
}

// The status is filled in from the constant, so "%1" reads 3 and the text follows a change of the
// number without a new translation.
std::string portsEpilogue() {
    return withArguments(translate("OptionTable",
                                   "Код выхода: 0 — проблем не найдено, %1 — найдены проблемы "
                                   "(каждая напечатана с командой,\nкоторая её исправляет), 1 — "
                                   "проверка не удалась, 2 — ошибка в командной строке.\n"),
                         {std::to_string(kPortProblemsFound)});
}

// States rules between options that a row cannot express: given --count and --duration together,
// the parser records both.
std::string generateAbout() {
    return translate("OptionTable",
                     "Генератор без окон: выход 1 (TxD) и выходы 2 и 3 (DTR и RTS).\n"
                     "Печатает частоту и период, как окно «Режимы выходных линий», период пачек\n"
                     "после удлинения и скорость, на которой работает порт.\n"
                     "--count и --duration, --pattern и --preset нельзя задавать вместе.\n");
}

std::string generateEpilogue() {
    return translate(
        "OptionTable",
        "По окончании (или по Ctrl-C) выход 1 остановлен, выходы 2 и 3 с уровнем 0 или 1\n"
        "остаются на этом уровне и после выхода из программы, меандр останавливается\n"
        "на низком уровне, шаблон оставляет линии такими, как выставил его последний шаг.\n"
        "Без --mode, меандров и шаблонов программа выставляет уровни и выходит.\n"
        "Каждый запуск выхода 1 заново выставляет DTR и RTS по --dtr и --rts, как в окне.\n");
}

// That --clock is needed is told in words here, because an option row has no field for it and the
// parser does not look for absent options.
std::string captureAbout() {
    return translate(
        "OptionTable",
        "Анализатор без окон: записывает входы 1..4 (DCD, DSR, CTS, RI) с тактом МС\n"
        "в файл VCD или CSV. На терминале показывает ход записи; в конце печатает\n"
        "итог: отсчёты, заданный и измеренный такт, опоздавшие такты, сбои короче такта.\n"
        "Нужны --clock МС и --samples N или --duration ВРЕМЯ (с --edges — без --clock).\n"
        "В ФАЙЛ.kvr запись идёт на диск по ходу, до суток (--duration 24h), не держа её\n"
        "в памяти; после сбоя питания или kill -9 в файле остаётся всё, кроме последней\n"
        "секунды.\n"
        "Ctrl-C, SIGTERM и SIGHUP завершают запись штатно: записанное сохраняется;\n"
        "если устройство пропало, записанное тоже сохраняется, а код выхода — 1.\n");
}

std::string exportAbout() {
    return translate(
        "OptionTable",
        "Сохраняет отрезок файла записи (.kvr) как VCD, CSV или таблицу с русскими\n"
        "настройками, теми же средствами, что «Сохранить запись…» в окне «Запись».\n"
        "Файл, оборванный на середине (kill -9, сбой питания), читается до последнего\n"
        "целого блока; об этом говорится в стандартный поток ошибок.\n");
}

// One row for each Scope value, the windows first because commandOf falls back to the front. The
// operands text is more than a part of the usage line: the parser lets a command have operands
// only if it is not empty, so clearing it in the export row would refuse the record file.
const std::vector<CommandSpec> kCommandTable = {
    {Scope::Windows, "", KV_TRANSLATE_NOOP("OptionTable", "[ФАЙЛ]"), "", none, windowsEpilogue},
    {Scope::Ports, "ports", "",
     KV_TRANSLATE_NOOP("OptionTable", "проверить последовательные порты"), portsAbout,
     portsEpilogue},
    {Scope::Generate, "generate", "", KV_TRANSLATE_NOOP("OptionTable", "генератор без окон"),
     generateAbout, generateEpilogue},
    {Scope::Capture, "capture", "",
     KV_TRANSLATE_NOOP("OptionTable", "запись входов в файл без окон"), captureAbout, none},
    {Scope::Export, "export", KV_TRANSLATE_NOOP("OptionTable", "ФАЙЛ.kvr"),
     KV_TRANSLATE_NOOP("OptionTable", "отрезок файла записи в VCD или CSV"), exportAbout, none},
};

}  // namespace

// The rows of all scopes together, so a name can occur twice: --duration has one row for the
// generator and another for the capture. A search by name needs the list from optionsOf.
const std::vector<OptionSpec>& optionTable() {
    return kOptions;
}

// Keeps the rows whose mask shares a bit with the scope. For Capture, 8, the --format row has 8 |
// 16 = 24 and 24 & 8 = 8, so it stays; the generator's --duration has 4, and 4 & 8 = 0 drops it.
// Within one scope each name has to be unique, because the parser stops at the first match.
std::vector<const OptionSpec*> optionsOf(Scope scope) {
    std::vector<const OptionSpec*> taken;
    // Taken by reference, since the address has to be that of the table's row and not of a loop
    // variable.
    for (const OptionSpec& o : kOptions)
        if (o.scopes & bit(scope)) taken.push_back(&o);
    return taken;
}

// The tables are filled during static initialization, whose order between source files is not
// fixed, so they are not to be read from another file's global initializer.
const std::vector<CommandSpec>& commandTable() {
    return kCommandTable;
}

const CommandSpec* commandNamed(const std::string& name) {
    for (const CommandSpec& c : kCommandTable)
        if (name == c.name) return &c;
    return nullptr;
}

// A reference needs an answer in every case. Each of the five scopes has a row, so the last line
// is reached only for a value that is no Scope member.
const CommandSpec& commandOf(Scope scope) {
    for (const CommandSpec& c : kCommandTable)
        if (c.scope == scope) return c;
    return kCommandTable.front();
}

// The list a name stands in decides how many words the parser takes: "-platform offscreen" is two.
// A stand-alone flag put in the first list would swallow the word after it, for example the record
// file. Names in the first two lists are compared whole, so -style=fusion is caught by the
// prefixes and "-style fusion" by the first list.
const ToolkitOptions& toolkitOptions() {
    // Built at the first call and shared from then on, so it does not depend on the order of
    // static initialization.
    static const ToolkitOptions options = {
        {"-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry",
         "-qwindowicon", "-qwindowtitle", "-session", "-display", "-geometry", "-style",
         "-stylesheet"},
        {"-reverse", "-widgetcount"},
        {"-style=", "-stylesheet=", "-qmljsdebugger="}};
    return options;
}

}  // namespace kv
