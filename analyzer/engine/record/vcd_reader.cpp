#include <cerrno>
#include <charconv>
#include <ctime>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>

#include "analyzer/engine/record/record_text.h"
#include "analyzer/engine/record/vcd_comments.h"
#include "analyzer/engine/record/vcd_file.h"
#include "core/clock.h"
#include "core/failure.h"
#include "core/line_events.h"
#include "core/translate.h"

namespace kv {

using vcd::kEndMark;
using vcd::kRecordMark;
using vcd::kSweepMark;
using vcd::unescaped;

namespace {

// The longest word a dump may hold (a vector value of millions of bits is none of ours): the
// words are read from a buffer, and one that runs past it is gathered in memory.
constexpr std::size_t kLongestWord = std::size_t{4} << 20;
// The words of a command kept at most: a $comment of a million words is read, not kept. Every
// command this reader understands has far fewer.
constexpr std::size_t kWordsKept = 64;
// How much of a file is read at a time.
constexpr std::size_t kReadChunk = std::size_t{1} << 16;

// Where the text comes from: in chunks, each valid until the next is asked for; an empty one at
// the end.
class ChunkSource {
  public:
    virtual ~ChunkSource() = default;
    virtual std::string_view next() = 0;
};

// A text in memory: one chunk.
class TextChunks final : public ChunkSource {
  public:
    explicit TextChunks(std::string_view text) : text_(text) {}
    std::string_view next() override { return std::exchange(text_, std::string_view()); }

  private:
    std::string_view text_;
};

// Reading stopped by the control's cancel flag.
struct Cancelled {};

// A file, a buffer at a time, reporting the share read.
class FileChunks final : public ChunkSource {
  public:
    FileChunks(InputFile& file, const WriteControl& control)
        : file_(file), control_(control), buffer_(std::make_unique<char[]>(kReadChunk)) {}

    std::string_view next() override {
        const double share =
            file_.size() > 0 ? static_cast<double>(file_.done()) / static_cast<double>(file_.size())
                             : 0.0;
        if (!control_.report(std::min(share, 1.0))) throw Cancelled{};
        return {buffer_.get(), file_.read(buffer_.get(), kReadChunk)};
    }

  private:
    InputFile& file_;
    const WriteControl& control_;
    std::unique_ptr<char[]> buffer_;
};

struct Token {
    std::string_view text;  // valid until the next token is read
    std::size_t line = 0;
};

// The words of the text, separated by white space, with the lines they are on.
class Tokens {
  public:
    Tokens(ChunkSource& source, const std::string& name) : source_(source), name_(name) {}

    std::optional<Token> next() {
        for (;;) {
            while (pos_ < chunk_.size() && isSpace(chunk_[pos_])) {
                if (chunk_[pos_] == '\n') ++line_;
                ++pos_;
            }
            if (pos_ < chunk_.size()) break;
            if (!refill()) return std::nullopt;
        }
        const std::size_t start = pos_;
        while (pos_ < chunk_.size() && !isSpace(chunk_[pos_])) ++pos_;
        if (pos_ < chunk_.size()) return word(chunk_.substr(start, pos_ - start));
        // The word runs on into the next chunk.
        gathered_.assign(chunk_.substr(start));
        while (refill()) {
            while (pos_ < chunk_.size() && !isSpace(chunk_[pos_])) ++pos_;
            gathered_.append(chunk_.substr(0, pos_));
            if (gathered_.size() > kLongestWord) word(gathered_);
            if (pos_ < chunk_.size()) break;
        }
        return word(gathered_);
    }
    std::size_t line() const { return line_; }

  private:
    static bool isSpace(char c) {
        return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
    }

    bool refill() {
        chunk_ = source_.next();
        pos_ = 0;
        if (first_) {
            constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
            if (chunk_.starts_with(kByteOrderMark)) pos_ = kByteOrderMark.size();
            first_ = false;
        }
        return !chunk_.empty();
    }

    Token word(std::string_view text) const {
        if (text.size() > kLongestWord)
            throw Failure(
                "EVcdError",
                withArguments(translate("VcdReader", "Файл «%1», строка %2: слово длиннее %3"),
                              {name_, std::to_string(line_), sizeText(kLongestWord)}));
        return Token{text, line_};
    }

    ChunkSource& source_;
    const std::string& name_;
    std::string_view chunk_;
    std::size_t pos_ = 0;
    bool first_ = true;
    std::string gathered_;
    std::size_t line_ = 1;
};

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

struct Signal {
    std::string code;
    std::string name;
};

// What a sweep comment says, to begin the sweep with when the values reach it.
struct SweepNote {
    std::uint64_t at = 0;  // in the file's time units; 0 in earlier versions' comments
    SweepSettings settings;
    RecordBackend backend;
};

// Identifier codes looked up by the words read, without a copy of each.
struct CodeHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view code) const {
        return std::hash<std::string_view>()(code);
    }
};
template <class Value>
using CodeMap = std::unordered_map<std::string, Value, CodeHash, std::equal_to<>>;

// A command of the dump ($var, $dumpvars ..) and the line it starts on, kept while the words
// after it are read.
struct Command {
    std::string name;
    std::size_t line = 0;
};

using Words = std::vector<std::string>;

class VcdParser {
  public:
    VcdParser(ChunkSource& source, const std::string& name) : tokens_(source, name), name_(name) {}

    VcdContents parse() {
        // The file's times are kept as they are, to be saved again as they were.
        contents_.record.setTimeGrainNs(1);
        readDefinitions();
        mapInputs();
        readChanges();
        return std::move(contents_);
    }

  private:
    [[noreturn]] void failAt(std::size_t line, const std::string& problem) const {
        throw Failure("EVcdError", withArguments(translate("VcdReader", "Файл «%1», строка %2: %3"),
                                                 {name_, std::to_string(line), problem}));
    }
    [[noreturn]] void failCutShort(const std::string& what) const {
        throw Failure("EVcdError",
                      withArguments(translate("VcdReader", "Файл «%1» обрывается на строке %2: %3"),
                                    {name_, std::to_string(tokens_.line()), what}));
    }

    static std::string unclosed(const Command& command) {
        return withArguments(translate("VcdReader", "команда %1 из строки %2 не закончена ($end)"),
                             {command.name, std::to_string(command.line)});
    }

    // The words of a command up to its $end, the first kWordsKept of them.
    Words untilEnd(const Command& command) {
        Words words;
        for (;;) {
            const std::optional<Token> t = tokens_.next();
            if (!t) failCutShort(unclosed(command));
            if (t->text == "$end") return words;
            if (words.size() < kWordsKept) words.emplace_back(t->text);
        }
    }

    void readDefinitions() {
        bool first = true;
        for (;;) {
            const std::optional<Token> t = tokens_.next();
            if (!t) {
                if (first)
                    throw Failure("EVcdError",
                                  withArguments(translate("VcdReader", "Файл «%1» пуст"), {name_}));
                failCutShort(
                    translate("VcdReader", "описание сигналов не закончено ($enddefinitions)"));
            }
            if (t->text.empty() || t->text[0] != '$') {
                if (first)
                    throw Failure(
                        "EVcdError",
                        withArguments(translate("VcdReader",
                                                "Файл «%1» — не VCD (дамп изменений значений): "
                                                "строка %2 начинается с «%3»"),
                                      {name_, std::to_string(t->line), shown(t->text)}));
                failAt(t->line, withArguments(translate("VcdReader",
                                                        "«%1» среди описаний, где ждут команду $…"),
                                              {shown(t->text)}));
            }
            first = false;
            const Command command{std::string(t->text), t->line};
            Words words = untilEnd(command);
            if (command.name == "$enddefinitions") return;
            if (command.name == "$timescale") readTimescale(command, words);
            if (command.name == "$date") date_ = std::move(words);
            if (command.name == "$var") readVar(command, words);
            if (command.name == "$comment" && !words.empty()) readHeaderComment(words);
            // $scope, $upscope, other comments and commands of other programs carry nothing
            // needed.
        }
    }

    void readHeaderComment(const Words& words) {
        if (words[0] == kSweepMark) {
            sweepNotes_.push_back(sweepNote(words));
        } else if (words[0] == kRecordMark) {
            kvillarRecord_ = true;
            for (std::string_view w : words)
                if (w.starts_with("end=")) {
                    std::uint64_t end = 0;
                    const auto [ptr, error] =
                        std::from_chars(w.data() + 4, w.data() + w.size(), end);
                    if (error == std::errc() && ptr == w.data() + w.size()) statedEnd_ = end;
                }
        }
    }

    void readTimescale(const Command& at, const Words& words) {
        std::string text;
        for (std::string_view w : words) text += w;
        std::size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
        const std::string number = text.substr(0, digits), unit = text.substr(digits);
        const std::int64_t units[] = {1'000'000'000, 1'000'000, 1'000, 1, 0, 0};
        const char* names[] = {"s", "ms", "us", "ns", "ps", "fs"};
        std::int64_t n = 0;
        if (number == "1") n = 1;
        if (number == "10") n = 10;
        if (number == "100") n = 100;
        for (std::size_t i = 0; i < 6 && n != 0; ++i) {
            if (unit != names[i]) continue;
            if (units[i] != 0) {
                scaleMul_ = n * units[i];
                scaleDiv_ = 1;
            } else {
                scaleMul_ = n;
                scaleDiv_ = i == 4 ? 1'000 : 1'000'000;
            }
            return;
        }
        failAt(at.line,
               withArguments(translate("VcdReader", "непонятный масштаб времени «%1»"), {text}));
    }

    // $var TYPE SIZE CODE NAME [INDEX] $end
    void readVar(const Command& at, const Words& words) {
        if (words.size() < 4)
            failAt(at.line, translate("VcdReader", "в описании сигнала ($var) не хватает полей"));
        codes_.emplace(words[2], 0);
        std::string name(words[3]);
        for (std::size_t i = 4; i < words.size(); ++i) name += words[i];
        const bool real = words[0] == "real" || words[0] == "realtime";
        if (real)
            contents_.notShown.push_back(
                withArguments(translate("VcdReader", "%1 (вещественный)"), {name}));
        else if (words[1] != "1")
            contents_.notShown.push_back(withArguments(translate("VcdReader", "%1 (%2 бит)"),
                                                       {name, std::string(words[1])}));
        else
            oneBit_.push_back({words[2], std::move(name)});
    }

    // "DSR_glitch" is input 2's glitch wire.
    static std::optional<std::size_t> glitchInput(std::string_view name) {
        if (!name.ends_with(kVcdGlitchSuffix)) return std::nullopt;
        name.remove_suffix(kVcdGlitchSuffix.size());
        return inputNamed(name);
    }

    static std::optional<std::size_t> inputNamed(std::string_view name) {
        for (std::size_t i = 0; i < kVcdSignalNames.size(); ++i)
            if (equalsNoCase(name, kVcdSignalNames[i])) return i;
        return std::nullopt;
    }

    void mapInputs() {
        // The glitch wires first: they are marks, not inputs.
        std::vector<const Signal*> levels;
        for (const Signal& s : oneBit_) {
            const std::optional<std::size_t> input = glitchInput(s.name);
            if (!input)
                levels.push_back(&s);
            else if (!glitchCodes_.contains(s.code))
                glitchCodes_.emplace(s.code, static_cast<std::uint8_t>(1u << *input));
        }
        if (levels.empty())
            throw Failure(
                "EVcdError",
                withArguments(translate("VcdReader", "В файле «%1» нет однобитных сигналов"),
                              {name_}));
        // Named inputs take their places; the other signals the places left, in file order.
        std::array<const Signal*, 4> chosen{};
        std::vector<const Signal*> others;
        for (const Signal* s : levels) {
            const std::optional<std::size_t> input = inputNamed(s->name);
            if (input && chosen[*input] == nullptr)
                chosen[*input] = s;
            else
                others.push_back(s);
        }
        std::size_t next = 0;
        for (const Signal*& place : chosen)
            if (place == nullptr && next < others.size()) place = others[next++];
        for (; next < others.size(); ++next) contents_.notShown.push_back(others[next]->name);
        for (std::size_t i = 0; i < 4; ++i) {
            if (chosen[i] == nullptr) continue;
            codes_[chosen[i]->code] |= kLineInputBits[i];
            contents_.inputNames[i] = chosen[i]->name;
        }
    }

    // A time stamp in ns. Times past kRecordTimeLimitNs are refused: no record could be saved
    // with them.
    std::int64_t nanoseconds(std::uint64_t time, std::size_t line) const {
        const auto mul = static_cast<std::uint64_t>(scaleMul_);
        const auto div = static_cast<std::uint64_t>(scaleDiv_);
        const auto limit = static_cast<std::uint64_t>(kRecordTimeLimitNs);
        const std::uint64_t whole = time / div;
        // time % div * mul stays small: a unit finer than 1 ns is at most 100 ps or 100 fs.
        const std::uint64_t ns =
            whole > limit / mul ? limit + 1 : whole * mul + time % div * mul / div;
        if (ns > limit)
            failAt(line,
                   withArguments(translate("VcdReader", "время #%1 слишком велико: больше %2 лет"),
                                 {std::to_string(time), std::to_string(kRecordTimeLimitYears)}));
        return static_cast<std::int64_t>(ns);
    }

    bool full() const { return contents_.record.size() == contents_.record.capacity(); }

    void flush() {
        if (!dirty_) return;
        if (full()) {
            // The beginning is kept: the moments that do not fit are counted, not kept.
            if (contents_.momentsLeftOut++ == 0) {
                contents_.leftOutFromStamp = time_;
                contents_.leftOutFromNs = timeNs_;
            }
        } else {
            const auto flags = static_cast<std::uint8_t>(glitchBefore_ & glitchWritten_);
            contents_.record.append(timeNs_, levels_, TickPace::Unknown, flags, unknown_);
        }
        sampled_ = time_;
        dirty_ = false;
        glitchBefore_ = glitchLevels_;
        glitchWritten_ = 0;
    }

    void beginSweep(const SweepNote& note) {
        if (!full()) {
            contents_.record.setBackend(note.backend);
            contents_.record.beginSweep(note.settings);
        }
        dirty_ = true;  // the sweep's first sample is here, changed or not
    }

    // The sweeps the header announced begin once the values reach their time stamps.
    void reach(std::uint64_t time) {
        for (; nextNote_ < sweepNotes_.size() && sweepNotes_[nextNote_].at <= time; ++nextNote_)
            beginSweep(sweepNotes_[nextNote_]);
    }

    void readChanges() {
        SweepSettings plain;
        plain.ticksMeasured = false;
        plain.wallStartNs = wallFromDate();
        contents_.record.beginSweep(plain);
        reach(0);
        Command section;  // $dumpvars and the like, until their $end
        bool inSection = false;
        bool ended = false;
        for (;;) {
            const std::optional<Token> t = tokens_.next();
            if (!t) break;
            const std::string_view w = t->text;
            if (ended)
                failAt(t->line, withArguments(translate("VcdReader", "«%1» после конца записи"),
                                              {shown(w)}));
            const char c = w[0];
            if (c == '#') {
                if (inSection) failAt(t->line, unclosed(section));
                std::uint64_t time = 0;
                const auto [end, error] = std::from_chars(w.data() + 1, w.data() + w.size(), time);
                if (w.size() < 2 || error != std::errc() || end != w.data() + w.size())
                    failAt(t->line, withArguments(translate("VcdReader", "неверное время «%1»"),
                                                  {shown(w)}));
                if (time < time_)
                    failAt(t->line,
                           withArguments(translate("VcdReader", "время %1 раньше предыдущего #%2"),
                                         {std::string(w), std::to_string(time_)}));
                const std::int64_t ns = nanoseconds(time, t->line);
                if (time != time_) flush();
                time_ = time;
                timeNs_ = ns;
                timed_ = true;
                reach(time);
            } else if (c == '$') {
                if (w == "$end") {
                    if (!inSection) failAt(t->line, translate("VcdReader", "лишний $end"));
                    inSection = false;
                } else if (w == "$dumpvars" || w == "$dumpall" || w == "$dumpon" ||
                           w == "$dumpoff") {
                    if (inSection) failAt(t->line, unclosed(section));
                    section = {std::string(w), t->line};
                    inSection = true;
                } else {
                    const bool comment = w == "$comment";
                    const Words words = untilEnd({std::string(w), t->line});
                    if (comment && !words.empty() && words[0] == kSweepMark) {
                        // An earlier version's sweep, where it begins.
                        flush();
                        earlierVersion_ = true;
                        beginSweep(sweepNote(words));
                    } else if (comment && !words.empty() && words[0] == kEndMark) {
                        ended = true;
                    }
                }
            } else if (c == '0' || c == '1' || c == 'x' || c == 'X' || c == 'z' || c == 'Z') {
                change(*t, w.substr(1), c);
            } else if (c == 'b' || c == 'B' || c == 'r' || c == 'R') {
                // The value's word goes with the next one read.
                const char value = valueOf(w);
                valueWord_.assign(w.substr(0, kShownLength + 1));
                const std::optional<Token> code = tokens_.next();
                if (!code)
                    failCutShort(
                        withArguments(translate("VcdReader", "у значения «%1» нет сигнала"),
                                      {shown(valueWord_)}));
                change(*code, code->text, value);
            } else {
                failAt(t->line,
                       withArguments(translate("VcdReader", "непонятная запись «%1»"), {shown(w)}));
            }
        }
        if (inSection) failCutShort(unclosed(section));
        if (earlierVersion_ && !ended)
            failCutShort(translate("VcdReader", "нет конца записи Квиллара (kvillar-end)"));
        if (kvillarRecord_ && statedEnd_ && time_ != *statedEnd_)
            failCutShort(withArguments(
                translate("VcdReader",
                          "запись Квиллара кончается на #%1, а в файле последнее время #%2"),
                {std::to_string(*statedEnd_), std::to_string(time_)}));
        flush();
        if (contents_.record.empty())
            failCutShort(translate("VcdReader", "в файле нет ни одного значения сигналов"));
        // The last time stamp is where the dump ends: the levels hold until then.
        if (timed_ && time_ > sampled_) {
            dirty_ = true;
            flush();
        }
    }

    // The level a vector or real value gives a 1-bit signal: its last bit, or for a real, 1
    // unless it is zero.
    static char valueOf(std::string_view word) {
        if (word[0] == 'r' || word[0] == 'R')
            return word.find_first_of("123456789") != std::string_view::npos ? '1' : '0';
        return word.size() > 1 ? word.back() : 'x';
    }

    void change(const Token& at, std::string_view code, char value) {
        if (code.empty())
            failAt(at.line, withArguments(translate("VcdReader", "у значения «%1» нет сигнала"),
                                          {shown(at.text)}));
        const bool high = value == '1';
        const bool known = value == '0' || value == '1';
        if (const auto glitch = glitchCodes_.find(code); glitch != glitchCodes_.end()) {
            const std::uint8_t bit = glitch->second;
            glitchLevels_ =
                static_cast<std::uint8_t>(high ? glitchLevels_ | bit : glitchLevels_ & ~bit);
            glitchWritten_ |= bit;
            dirty_ = true;
            return;
        }
        const auto found = codes_.find(code);
        if (found == codes_.end())
            failAt(at.line,
                   withArguments(translate("VcdReader", "сигнал «%1» не описан"), {shown(code)}));
        const std::uint8_t bits = found->second;
        if (bits == 0) return;
        levels_ = static_cast<std::uint8_t>(high ? levels_ | bits : levels_ & ~bits);
        unknown_ = static_cast<std::uint8_t>(known ? unknown_ & ~bits : unknown_ | bits);
        dirty_ = true;
    }

    SweepNote sweepNote(const Words& words) {
        SweepNote note;
        SweepSettings& s = note.settings;
        s.ticksMeasured = false;
        std::string_view sched;
        std::string schedReason;
        for (std::string_view w : words) {
            const std::size_t eq = w.find('=');
            if (eq == std::string_view::npos) continue;
            const std::string_view key = w.substr(0, eq), value = w.substr(eq + 1);
            auto number = [&](auto& field) {
                std::from_chars(value.data(), value.data() + value.size(), field);
            };
            if (key == "at") number(note.at);
            if (key == "clock_ms") number(s.clockPeriodMs);
            if (key == "clocks") number(s.clockCount);
            if (key == "port") number(s.port);
            if (key == "start_ns") number(s.wallStartNs);
            if (key == "trigger") s.triggerOn = value == "on";
            if (key == "triggered") s.triggered = value == "1";
            if (key == "edge")
                s.triggerEdge = value == "falling" ? TriggerEdge::Falling : TriggerEdge::Rising;
            if (key == "source") s.triggerSource = triggerSourceFromKey(value, s.triggerSource);
            if (key == "backend") note.backend.name = unescaped(value);
            if (key == "description") note.backend.description = unescaped(value);
            if (key == "mode" && value == "edges") s.kind = SweepKind::Edges;
            if (key == "resolution_ns") number(s.resolutionNs);
            if (key == "resolution") s.resolutionNote = unescaped(value);
            if (key == "ri") s.riTrailingOnly = value != "every";
            if (key == "sched") sched = value;
            if (key == "sched_reason") schedReason = unescaped(value);
        }
        s.scheduling = schedulingFromKey(sched, std::move(schedReason));
        return note;
    }

    // Kvillar's own form of $date; any other leaves the start unknown.
    std::int64_t wallFromDate() const {
        if (date_.size() != 3 || date_[2] != "UTC") return 0;
        std::tm tm{};
        const std::string text = std::string(date_[0]) + " " + std::string(date_[1]);
        const char* end = strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &tm);
        if (end == nullptr || *end != '\0') return 0;
        // A year past 2262 has no place in 64 bits of ns: its start stays unknown too.
        const std::int64_t seconds = timegm(&tm);
        if (seconds > INT64_MAX / kNsPerS || seconds < INT64_MIN / kNsPerS) return 0;
        return seconds * kNsPerS;
    }

    // Enough of a word to recognise it, short enough for a message box.
    static constexpr std::size_t kShownLength = 40;
    static std::string shown(std::string_view text) {
        std::string s(text.substr(0, kShownLength));
        for (char& c : s)
            if (static_cast<unsigned char>(c) < ' ') c = '?';
        return text.size() > kShownLength ? s + "…" : s;
    }

    Tokens tokens_;
    const std::string& name_;
    VcdContents contents_;
    std::vector<Signal> oneBit_;
    CodeMap<std::uint8_t> codes_;        // code → input bits (0: unused)
    CodeMap<std::uint8_t> glitchCodes_;  // code → glitch mark bit
    Words date_;
    std::vector<SweepNote> sweepNotes_;  // from the header, in time order
    std::size_t nextNote_ = 0;
    bool kvillarRecord_ = false;              // written by Kvillar, with its record comment
    std::optional<std::uint64_t> statedEnd_;  // the last time stamp the record comment states
    bool earlierVersion_ = false;             // sweeps among the values: must end with the end mark
    std::int64_t scaleMul_ = 1;  // ns per time unit = scaleMul_ / scaleDiv_; 1 ns if not given
    std::int64_t scaleDiv_ = 1;

    std::uint64_t time_ = 0;
    std::int64_t timeNs_ = 0;  // the same in ns
    bool timed_ = false;
    std::uint64_t sampled_ = 0;
    std::uint8_t levels_ = 0;
    std::uint8_t unknown_ = 0;  // input bits whose value is x or z
    bool dirty_ = false;
    std::uint8_t glitchLevels_ = 0;   // the glitch wires now
    std::uint8_t glitchBefore_ = 0;   // as they were at the last sample
    std::uint8_t glitchWritten_ = 0;  // written since the last sample
    std::string valueWord_;           // a vector's value while its code is read
};

// Memory running out is a failure to open the file like any other, never part of a record.
template <class Read>
auto readNamed(const std::string& name, Read&& read) {
    try {
        return read();
    } catch (const std::bad_alloc&) {
        throw Failure(
            "EReadError",
            withArguments(translate("VcdReader", "Не удалось открыть файл «%1»: не хватило памяти"),
                          {name}));
    }
}

}  // namespace

VcdContents parseVcd(std::string_view text, const std::string& name) {
    return readNamed(name, [&] {
        TextChunks source(text);
        return VcdParser(source, name).parse();
    });
}

std::optional<VcdContents> readVcd(InputFile& file, const WriteControl& control) {
    return readNamed(file.path(), [&]() -> std::optional<VcdContents> {
        try {
            FileChunks source(file, control);
            VcdContents contents = VcdParser(source, file.path()).parse();
            if (!control.report(1.0)) return std::nullopt;
            return contents;
        } catch (const Cancelled&) {
            return std::nullopt;
        }
    });
}

VcdContents readVcd(const std::string& path) {
    InputFile file(path);
    return *readVcd(file, {});
}

std::string signalsNote(const VcdContents& contents) {
    // A long list is cut: the note stands in a title.
    constexpr std::size_t kNamesShown = 8;
    std::string note;
    bool own = true;
    for (std::size_t i = 0; i < contents.inputNames.size(); ++i)
        own = own && contents.inputNames[i] == kVcdSignalNames[i];
    if (!own) {
        std::string names;
        for (std::size_t i = 0; i < contents.inputNames.size(); ++i) {
            if (i > 0) names += ", ";
            names += contents.inputNames[i].empty() ? "—" : contents.inputNames[i];
        }
        note = " " + withArguments(translate("VcdReader", "(входы 1–4: %1)"), {names});
    }
    if (!contents.notShown.empty()) {
        std::string names;
        for (std::size_t i = 0; i < contents.notShown.size() && i < kNamesShown; ++i) {
            if (i > 0) names += ", ";
            names += contents.notShown[i];
        }
        note += "; " + (contents.notShown.size() > kNamesShown
                            ? withArguments(
                                  translate("VcdReader", "не показаны: %1 и ещё %2"),
                                  {names, std::to_string(contents.notShown.size() - kNamesShown)})
                            : withArguments(translate("VcdReader", "не показаны: %1"), {names}));
    }
    return note;
}

void openVcd(const std::string& path, CaptureRecord& record) {
    VcdContents contents = readVcd(path);
    record = std::move(contents.record);
}

}  // namespace kv
