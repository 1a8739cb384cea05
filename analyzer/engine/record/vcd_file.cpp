#include "analyzer/engine/record/vcd_file.h"

#include <cerrno>
#include <charconv>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "analyzer/engine/record/record_text.h"
#include "core/failure.h"
#include "core/line_events.h"

namespace kv {

namespace {

// The identifier codes, input 1..4: the ones simulators hand out first, known to every reader.
constexpr std::array<char, 4> kCodes{'!', '"', '#', '$'};
// And of the glitch wires, input 1..4.
constexpr std::array<char, 4> kGlitchCodes{'%', '&', '\'', '('};
constexpr std::uint8_t kGlitchBits = 0x0F;

bool anyGlitch(const CaptureRecord& record) {
    for (const auto& span : record.spans())
        for (const RecordSample& s : span)
            if (s.flags & kGlitchBits) return true;
    return false;
}

// The comments that carry what the dump format has no place for. A sweep's comment stands at
// its start; the end comment closes a complete file, so that a cut one can be told.
constexpr std::string_view kSweepMark = "kvillar-sweep";
constexpr std::string_view kEndMark = "kvillar-end";

// Spaces, '$', '%' and '=' would end or split the field they stand in.
std::string escaped(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= ' ' || c == '$' || c == '%' || c == '=' || u == 0x7F) {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int value = 0;
        if (text[i] == '%' && i + 2 < text.size() &&
            std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16).ptr ==
                text.data() + i + 3) {
            out += static_cast<char>(value);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string utcDate(std::int64_t wallNs) {
    const std::time_t seconds = static_cast<std::time_t>(wallNs / 1'000'000'000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return text;
}

void putSweepMark(BufferedText& out, const CaptureRecord& record, const Sweep& sweep,
                  bool triggerKept) {
    const SweepSettings& s = sweep.settings;
    const RecordBackend& backend = record.backendOf(sweep);
    out.put("$comment ");
    out.put(kSweepMark);
    out.put(" clock_ms=");
    out.put(std::to_string(s.clockPeriodMs));
    out.put(" clocks=");
    out.putNumber(s.clockCount);
    out.put(s.triggerOn ? " trigger=on" : " trigger=off");
    out.put(" source=");
    out.put(triggerSourceKey(s.triggerSource));
    out.put(s.triggerEdge == TriggerEdge::Rising ? " edge=rising" : " edge=falling");
    out.put(" port=");
    out.putNumber(s.port);
    out.put(" start_ns=");
    out.put(std::to_string(s.wallStartNs));
    out.put(triggerKept ? " triggered=1" : " triggered=0");
    out.put(" backend=");
    out.put(escaped(backend.name));
    out.put(" description=");
    out.put(escaped(backend.description));
    if (s.kind == SweepKind::Edges) {
        out.put(" mode=edges resolution_ns=");
        out.put(std::to_string(s.resolutionNs));
        out.put(" resolution=");
        out.put(escaped(s.resolutionNote));
    }
    if (!s.riTrailingOnly) out.put(" ri=every");
    out.put(" $end\n");
}

void putHeader(BufferedText& out, const CaptureRecord& record, bool glitches) {
    const Sweep& first = record.sweep(record.sweepNumber(record.at(record.firstSample())));
    out.put("$date\n\t");
    out.put(first.settings.wallStartNs != 0 ? utcDate(first.settings.wallStartNs) : "unknown");
    out.put("\n$end\n$version\n\tKvillar " KVILLAR_VERSION "\n$end\n$comment\n\t");
    // For people reading the file: the settings the record began with.
    std::string about = recordSummary(record);
    for (char& c : about)
        if (c == '$') c = '?';
    out.put(about);
    out.put("\n$end\n$timescale 1 us $end\n$scope module kvillar $end\n");
    for (std::size_t i = 0; i < kCodes.size(); ++i) {
        out.put("$var wire 1 ");
        out.put(kCodes[i]);
        out.put(' ');
        out.put(kVcdSignalNames[i]);
        out.put(" $end\n");
    }
    for (std::size_t i = 0; glitches && i < kGlitchCodes.size(); ++i) {
        out.put("$var wire 1 ");
        out.put(kGlitchCodes[i]);
        out.put(' ');
        out.put(kVcdSignalNames[i]);
        out.put(kVcdGlitchSuffix);
        out.put(" $end\n");
    }
    out.put("$upscope $end\n$enddefinitions $end\n");
}

}  // namespace

bool writeVcd(const CaptureRecord& record, TextSink& sink, const WriteControl& control) {
    requireSamples(record);
    BufferedText out(sink);
    const bool glitches = anyGlitch(record);
    putHeader(out, record, glitches);

    const std::int64_t t0 = record.at(record.firstSample()).timeNs;
    std::int64_t written = -1;  // the last time written, us
    std::int64_t lastUs = 0;
    std::optional<std::uint64_t> sweepNo;
    std::uint8_t levels = 0;
    std::uint8_t glitchHigh = 0;  // the glitch wires now high
    const bool whole =
        forEachKeptSample(record, control, [&](std::uint64_t seq, const RecordSample& s) {
            lastUs = std::max(roundedMicroseconds(s.timeNs - t0), written);
            const std::uint64_t n = record.sweepNumber(s);
            const bool newSweep = n != sweepNo;
            const std::uint8_t changed = static_cast<std::uint8_t>((s.status ^ levels) & 0xF0);
            // A mark on the next sample raises its wire here, for the interval up to it; a wire
            // high is written again (low, or high for a mark on the sample after) at the mark.
            const std::uint8_t next = glitches && seq + 1 < record.endSample()
                                          ? record.at(seq + 1).flags & kGlitchBits
                                          : 0;
            const std::uint8_t glitchWrites = next | glitchHigh;
            if (newSweep || changed != 0 || written < 0 || glitchWrites != 0) {
                // Two samples inside one microsecond: the later one a microsecond on, so that
                // neither value is lost.
                if (lastUs <= written) lastUs = written + 1;
                out.put('#');
                out.putNumber(static_cast<std::uint64_t>(lastUs));
                out.put('\n');
                written = lastUs;
                if (newSweep) {
                    const Sweep& sweep = record.sweep(n);
                    putSweepMark(out, record, sweep, sweep.triggerSample() == seq);
                    sweepNo = n;
                }
                const bool first = seq == record.firstSample();
                if (first) out.put("$dumpvars\n");
                for (std::size_t i = 0; i < kLineInputBits.size(); ++i) {
                    if (!first && (changed & kLineInputBits[i]) == 0) continue;
                    out.put((s.status & kLineInputBits[i]) != 0 ? '1' : '0');
                    out.put(kCodes[i]);
                    out.put('\n');
                }
                for (std::size_t i = 0; glitches && i < kGlitchCodes.size(); ++i) {
                    if (!first && (glitchWrites & (1u << i)) == 0) continue;
                    out.put((next & (1u << i)) != 0 ? '1' : '0');
                    out.put(kGlitchCodes[i]);
                    out.put('\n');
                }
                glitchHigh = next;
                if (first) out.put("$end\n");
                levels = s.status;
            }
        });
    if (!whole) return false;
    if (lastUs > written) {
        out.put('#');
        out.putNumber(static_cast<std::uint64_t>(lastUs));
        out.put('\n');
    }
    out.put("$comment ");
    out.put(kEndMark);
    out.put(" samples=");
    out.putNumber(record.size());
    out.put(" $end\n");
    out.flush();
    return control.report(1.0);
}

bool writeVcd(const CaptureRecord& record, const std::string& path, const WriteControl& control) {
    requireSamples(record);
    return writeFileAtomically(path,
                               [&](TextSink& file) { return writeVcd(record, file, control); });
}

// ---- reading -------------------------------------------------------------------------------

namespace {

struct Token {
    std::string_view text;
    std::size_t line = 0;
};

class Tokens {
  public:
    explicit Tokens(std::string_view text) : text_(text) {}

    std::optional<Token> next() {
        while (pos_ < text_.size() && isSpace(text_[pos_])) {
            if (text_[pos_] == '\n') ++line_;
            ++pos_;
        }
        if (pos_ >= text_.size()) return std::nullopt;
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !isSpace(text_[pos_])) ++pos_;
        return Token{text_.substr(start, pos_ - start), line_};
    }
    std::size_t line() const { return line_; }

  private:
    static bool isSpace(char c) {
        return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
    }
    std::string_view text_;
    std::size_t pos_ = 0;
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
    std::string_view code;
    std::string_view name;
};

class VcdParser {
  public:
    VcdParser(std::string_view text, const std::string& name) : tokens_(text), name_(name) {}

    VcdContents parse() {
        readDefinitions();
        mapInputs();
        readChanges();
        return std::move(contents_);
    }

  private:
    [[noreturn]] void failAt(std::size_t line, const std::string& problem) const {
        throw Failure("EVcdError",
                      "Файл «" + name_ + "», строка " + std::to_string(line) + ": " + problem);
    }
    [[noreturn]] void failCutShort(const std::string& what) const {
        throw Failure("EVcdError", "Файл «" + name_ + "» обрывается на строке " +
                                       std::to_string(tokens_.line()) + ": " + what);
    }

    static std::string unclosed(const Token& command) {
        return "команда " + std::string(command.text) + " из строки " +
               std::to_string(command.line) + " не закончена ($end)";
    }

    // The words of a command up to its $end.
    std::vector<std::string_view> untilEnd(const Token& command) {
        std::vector<std::string_view> words;
        for (;;) {
            const std::optional<Token> t = tokens_.next();
            if (!t) failCutShort(unclosed(command));
            if (t->text == "$end") return words;
            words.push_back(t->text);
        }
    }

    void readDefinitions() {
        bool first = true;
        for (;;) {
            const std::optional<Token> t = tokens_.next();
            if (!t) {
                if (first) throw Failure("EVcdError", "Файл «" + name_ + "» пуст");
                failCutShort("описание сигналов не закончено ($enddefinitions)");
            }
            if (t->text.empty() || t->text[0] != '$') {
                if (first)
                    throw Failure("EVcdError", "Файл «" + name_ +
                                                   "» — не VCD (дамп изменений значений): строка " +
                                                   std::to_string(t->line) + " начинается с «" +
                                                   shown(t->text) + "»");
                failAt(t->line, "«" + shown(t->text) + "» среди описаний, где ждут команду $…");
            }
            first = false;
            const std::vector<std::string_view> words = untilEnd(*t);
            if (t->text == "$enddefinitions") return;
            if (t->text == "$timescale") readTimescale(*t, words);
            if (t->text == "$date") date_ = words;
            if (t->text == "$var") readVar(*t, words);
            // $scope, $upscope, $comment and commands of other programs carry nothing needed.
        }
    }

    void readTimescale(const Token& at, const std::vector<std::string_view>& words) {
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
        failAt(at.line, "непонятный масштаб времени «" + text + "»");
    }

    void readVar(const Token& at, const std::vector<std::string_view>& words) {
        if (words.size() < 4) failAt(at.line, "в описании сигнала ($var) не хватает полей");
        codes_.emplace(words[2], 0);
        if (words[1] == "1")
            oneBit_.push_back({words[2], words[3]});
        else
            ++contents_.signalsLeftOut;
    }

    // "DSR_glitch" is input 2's glitch wire.
    static std::optional<std::size_t> glitchInput(std::string_view name) {
        if (!name.ends_with(kVcdGlitchSuffix)) return std::nullopt;
        name.remove_suffix(kVcdGlitchSuffix.size());
        for (std::size_t i = 0; i < kVcdSignalNames.size(); ++i)
            if (equalsNoCase(name, kVcdSignalNames[i])) return i;
        return std::nullopt;
    }

    void mapInputs() {
        // The glitch wires first: they are marks, not inputs.
        std::vector<Signal> levels;
        for (const Signal& s : oneBit_) {
            const std::optional<std::size_t> input = glitchInput(s.name);
            if (!input)
                levels.push_back(s);
            else if (!glitchCodes_.contains(s.code))
                glitchCodes_.emplace(s.code, static_cast<std::uint8_t>(1u << *input));
        }
        oneBit_ = std::move(levels);
        if (oneBit_.empty())
            throw Failure("EVcdError", "В файле «" + name_ + "» нет однобитных сигналов");
        std::array<const Signal*, 4> chosen{};
        bool byName = false;
        for (const Signal& s : oneBit_)
            for (std::size_t i = 0; i < 4; ++i)
                if (equalsNoCase(s.name, kVcdSignalNames[i]) && chosen[i] == nullptr) {
                    chosen[i] = &s;
                    byName = true;
                }
        if (!byName)
            for (std::size_t i = 0; i < 4 && i < oneBit_.size(); ++i) chosen[i] = &oneBit_[i];
        std::size_t used = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            if (chosen[i] == nullptr) continue;
            codes_[chosen[i]->code] |= kLineInputBits[i];
            contents_.inputNames.emplace_back(chosen[i]->name);
            ++used;
        }
        contents_.signalsLeftOut += oneBit_.size() - used;
    }

    std::int64_t nanoseconds(std::uint64_t time, std::size_t line) const {
        const auto mul = static_cast<std::uint64_t>(scaleMul_);
        const auto div = static_cast<std::uint64_t>(scaleDiv_);
        const std::uint64_t whole = time / div;
        if (whole > static_cast<std::uint64_t>(INT64_MAX) / mul - 1)
            failAt(line, "время слишком велико");
        return static_cast<std::int64_t>(whole * mul + time % div * mul / div);
    }

    void flush() {
        if (!dirty_) return;
        const auto flags = static_cast<std::uint8_t>(glitchBefore_ & glitchWritten_);
        contents_.record.append(nanoseconds(time_, timeLine_), levels_, TickPace::Unknown, flags);
        sampled_ = time_;
        dirty_ = false;
        glitchBefore_ = glitchLevels_;
        glitchWritten_ = 0;
    }

    void readChanges() {
        CaptureRecord& record = contents_.record;
        SweepSettings plain;
        plain.ticksMeasured = false;
        plain.wallStartNs = wallFromDate();
        record.beginSweep(plain);
        Token section;  // $dumpvars and the like, until their $end
        bool inSection = false;
        bool ended = false;
        for (;;) {
            const std::optional<Token> t = tokens_.next();
            if (!t) break;
            const std::string_view w = t->text;
            if (ended) failAt(t->line, "«" + shown(w) + "» после конца записи");
            const char c = w[0];
            if (c == '#') {
                if (inSection) failAt(t->line, unclosed(section));
                std::uint64_t time = 0;
                const auto [end, error] = std::from_chars(w.data() + 1, w.data() + w.size(), time);
                if (w.size() < 2 || error != std::errc() || end != w.data() + w.size())
                    failAt(t->line, "неверное время «" + shown(w) + "»");
                if (time < time_)
                    failAt(t->line, "время " + std::string(w) + " раньше предыдущего #" +
                                        std::to_string(time_));
                if (time != time_) flush();
                time_ = time;
                timeLine_ = t->line;
                timed_ = true;
            } else if (c == '$') {
                if (w == "$end") {
                    if (!inSection) failAt(t->line, "лишний $end");
                    inSection = false;
                } else if (w == "$dumpvars" || w == "$dumpall" || w == "$dumpon" ||
                           w == "$dumpoff") {
                    if (inSection) failAt(t->line, unclosed(section));
                    section = *t;
                    inSection = true;
                } else {
                    const std::vector<std::string_view> words = untilEnd(*t);
                    if (w == "$comment" && !words.empty() && words[0] == kSweepMark) {
                        flush();
                        kvillarFile_ = true;
                        record.beginSweep(sweepSettings(words));
                        dirty_ = true;  // the sweep's first sample is here, changed or not
                    } else if (w == "$comment" && !words.empty() && words[0] == kEndMark) {
                        ended = true;
                    }
                }
            } else if (c == '0' || c == '1' || c == 'x' || c == 'X' || c == 'z' || c == 'Z') {
                change(*t, w.substr(1), c == '1');
            } else if (c == 'b' || c == 'B' || c == 'r' || c == 'R') {
                const std::optional<Token> code = tokens_.next();
                if (!code) failCutShort("у значения «" + shown(w) + "» нет сигнала");
                const bool high = (c == 'b' || c == 'B') && w.back() == '1';
                change(*code, code->text, high);
            } else {
                failAt(t->line, "непонятная запись «" + shown(w) + "»");
            }
        }
        if (inSection) failCutShort(unclosed(section));
        if (kvillarFile_ && !ended) failCutShort("нет конца записи Квиллара (kvillar-end)");
        flush();
        if (record.empty()) failCutShort("в файле нет ни одного значения сигналов");
        // The last time stamp says how long the dump went on after its last change.
        if (timed_ && time_ > sampled_) {
            dirty_ = true;
            flush();
        }
    }

    void change(const Token& at, std::string_view code, bool high) {
        if (code.empty()) failAt(at.line, "у значения «" + shown(at.text) + "» нет сигнала");
        if (const auto glitch = glitchCodes_.find(code); glitch != glitchCodes_.end()) {
            const std::uint8_t bit = glitch->second;
            glitchLevels_ =
                static_cast<std::uint8_t>(high ? glitchLevels_ | bit : glitchLevels_ & ~bit);
            glitchWritten_ |= bit;
            dirty_ = true;
            return;
        }
        const auto known = codes_.find(code);
        if (known == codes_.end()) failAt(at.line, "сигнал «" + shown(code) + "» не описан");
        const std::uint8_t bits = known->second;
        if (bits == 0) return;
        levels_ = static_cast<std::uint8_t>(high ? levels_ | bits : levels_ & ~bits);
        dirty_ = true;
    }

    SweepSettings sweepSettings(const std::vector<std::string_view>& words) {
        SweepSettings s;
        s.ticksMeasured = false;
        RecordBackend backend;
        for (std::string_view w : words) {
            const std::size_t eq = w.find('=');
            if (eq == std::string_view::npos) continue;
            const std::string_view key = w.substr(0, eq), value = w.substr(eq + 1);
            auto number = [&](auto& field) {
                std::from_chars(value.data(), value.data() + value.size(), field);
            };
            if (key == "clock_ms") number(s.clockPeriodMs);
            if (key == "clocks") number(s.clockCount);
            if (key == "port") number(s.port);
            if (key == "start_ns") number(s.wallStartNs);
            if (key == "trigger") s.triggerOn = value == "on";
            if (key == "triggered") s.triggered = value == "1";
            if (key == "edge")
                s.triggerEdge = value == "falling" ? TriggerEdge::Falling : TriggerEdge::Rising;
            if (key == "source") s.triggerSource = triggerSourceFromKey(value, s.triggerSource);
            if (key == "backend") backend.name = unescaped(value);
            if (key == "description") backend.description = unescaped(value);
            if (key == "mode" && value == "edges") s.kind = SweepKind::Edges;
            if (key == "resolution_ns") number(s.resolutionNs);
            if (key == "resolution") s.resolutionNote = unescaped(value);
            if (key == "ri") s.riTrailingOnly = value != "every";
        }
        contents_.record.setBackend(backend);
        return s;
    }

    // Kvillar's own form of $date; any other leaves the start unknown.
    std::int64_t wallFromDate() const {
        if (date_.size() != 3 || date_[2] != "UTC") return 0;
        std::tm tm{};
        const std::string text = std::string(date_[0]) + " " + std::string(date_[1]);
        const char* end = strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &tm);
        if (end == nullptr || *end != '\0') return 0;
        return static_cast<std::int64_t>(timegm(&tm)) * 1'000'000'000;
    }

    static std::string shown(std::string_view text) {
        // Enough to recognise it, short enough for a message box.
        std::string s(text.substr(0, 40));
        for (char& c : s)
            if (static_cast<unsigned char>(c) < ' ') c = '?';
        return text.size() > 40 ? s + "…" : s;
    }

    Tokens tokens_;
    const std::string& name_;
    VcdContents contents_;
    std::vector<Signal> oneBit_;
    std::unordered_map<std::string_view, std::uint8_t> codes_;  // code → input bits (0: unused)
    std::unordered_map<std::string_view, std::uint8_t> glitchCodes_;  // code → glitch mark bit
    std::vector<std::string_view> date_;
    bool kvillarFile_ = false;   // written by Kvillar, so it must end with the end mark
    std::int64_t scaleMul_ = 1;  // ns per time unit = scaleMul_ / scaleDiv_; 1 ns if not given
    std::int64_t scaleDiv_ = 1;

    std::uint64_t time_ = 0;
    std::size_t timeLine_ = 0;
    bool timed_ = false;
    std::uint64_t sampled_ = 0;
    std::uint8_t levels_ = 0;
    bool dirty_ = false;
    std::uint8_t glitchLevels_ = 0;   // the glitch wires now
    std::uint8_t glitchBefore_ = 0;   // as they were at the last sample
    std::uint8_t glitchWritten_ = 0;  // written since the last sample
};

}  // namespace

VcdContents parseVcd(std::string_view text, const std::string& name) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    return VcdParser(text, name).parse();
}

VcdContents readVcd(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Failure("EReadError",
                      "Не удалось открыть файл «" + path + "»: " + fileErrorReason(errno));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        throw Failure("EReadError",
                      "Не удалось прочитать файл «" + path + "»: " + fileErrorReason(errno));
    return parseVcd(text.view(), path);
}

void openVcd(const std::string& path, CaptureRecord& record) {
    VcdContents contents = readVcd(path);
    record = std::move(contents.record);
}

}  // namespace kv
