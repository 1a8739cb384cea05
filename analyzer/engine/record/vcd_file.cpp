/*
 * Writes a capture record as a value change dump (VCD) and reads dumps back, those of this program
 * and those of others. Writing makes the same walk over the kept samples twice: first to learn
 * where sweeps start and where the dump ends, which the header has to state, then to write the
 * values. Reading splits the text into words, takes in the definitions, maps one-bit signals to
 * the four inputs and replays the changes, adding a sample when the time moves on. These steps
 * build on each other's state and must keep their order. A file that cannot be understood ends in
 * a Failure that names it.
 */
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
// The low four bits of a sample's flags mark glitches, bit 0 for input 1. The input levels are in
// the high four bits of its status, so the two masks must not be mixed up.
constexpr std::uint8_t kGlitchBits = 0x0F;

// Decides whether the dump has glitch wires at all. The answer is found once and passed on,
// because the header and the values must agree on it.
bool anyGlitch(const CaptureRecord& record) {
    for (const auto& span : record.spans())
        for (const RecordSample& s : span)
            if (s.flags & kGlitchBits) return true;
    return false;
}

// The comments that carry what the dump format has no place for, all before $enddefinitions:
// readers such as libsigrok end their input at a comment among the values. The record's comment
// states its end time, so that a cut file can be told.
constexpr std::string_view kRecordMark = "kvillar-record";
constexpr std::string_view kSweepMark = "kvillar-sweep";
// Earlier versions closed the dump with this comment, after the values.
constexpr std::string_view kEndMark = "kvillar-end";

// Percent escapes keep a value one ASCII word: spaces, '$', '%', '=' and every byte outside
// printable ASCII (the UTF-8 of Russian text) would end or split the field, or end a loader's
// input (GTKWave stops at a byte >= 0x80 starting a word).
std::string escaped(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Control characters fall under the first test along with the space, so a line break in a
        // text cannot split the word.
        if (u <= ' ' || u >= 0x7F || c == '$' || c == '%' || c == '=') {
            out += '%';
            // The high half of the byte comes first: '=' is 0x3D and becomes "%3D".
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// Undoes escaped. A '%' that two hex digits do not follow is kept as an ordinary character, so a
// text never escaped passes through where it holds no such sequence.
std::string unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int value = 0;
        // The size test makes sure that two characters follow the '%' before they are read, and
        // comparing the end pointer rejects a pair such as "4G", of which only the first is a
        // digit.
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

// Gives three words, date, time and "UTC", which is the form wallFromDate takes back. The fraction
// of a second is lost.
std::string utcDate(std::int64_t wallNs) {
    const std::time_t seconds = static_cast<std::time_t>(wallNs / 1'000'000'000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return text;
}

// One moment of the dump: a time stamp and the values written at it.
struct Moment {
    std::uint64_t seq = 0;          // the sample that brings it
    std::int64_t us = 0;            // its time stamp
    bool first = false;             // the dump's first moment: every value, in $dumpvars
    bool newSweep = false;          // the sample starts a sweep
    std::uint8_t changed = 0;       // the input status bits that change
    std::uint8_t glitchWrites = 0;  // the glitch wires written, bit per input
    std::uint8_t glitchNext = 0;    // and their values: high for a mark on the next sample
};

// Walks the kept samples and calls `emit` for each moment written; returns the time of the last
// sample (which closes the dump), or nothing when cancelled. Times are whole microseconds from
// the first sample and strictly increasing: a sample within the microsecond of the one written
// before it goes a microsecond on, so that neither value is lost.
template <class Emit>
std::optional<std::int64_t> walkMoments(const CaptureRecord& record, bool glitches,
                                        const WriteControl& control, Emit&& emit) {
    // Needs at least one sample, which writeVcd asks for before it walks. The first kept sample
    // becomes time 0 of the dump, even when older ones were dropped.
    const std::int64_t t0 = record.at(record.firstSample()).timeNs;
    // Below zero means that nothing is written yet. This also lets the first moment have the stamp
    // 0.
    std::int64_t written = -1;
    std::int64_t lastUs = 0;
    // Empty at the start, so that the first sample counts as the start of a sweep whatever its
    // sweep number is.
    std::optional<std::uint64_t> sweepNo;
    std::uint8_t levels = 0;
    std::uint8_t glitchHigh = 0;  // the glitch wires now high
    const bool whole =
        forEachKeptSample(record, control, [&](std::uint64_t seq, const RecordSample& s) {
            // An earlier stamp may have been pushed ahead of real time, so the time is never taken
            // below it. Three changes that all round to 0 get the stamps 0, 1 and 2. This is set
            // before the sample can be skipped, so that the result covers a last sample that
            // changes nothing.
            lastUs = std::max(roundedMicroseconds(s.timeNs - t0), written);
            Moment m;
            m.seq = seq;
            m.first = written < 0;
            const std::uint64_t n = record.sweepNumber(s);
            m.newSweep = n != sweepNo;
            // Compares with the levels last written. Skipped samples had no change, so these are
            // also the levels of the sample before.
            m.changed = static_cast<std::uint8_t>((s.status ^ levels) & 0xF0);
            // A mark on the next sample raises its wire here, for the interval up to it; a wire
            // high is written again (low, or high for a mark on the sample after) at the mark.
            m.glitchNext = glitches && seq + 1 < record.endSample()
                               ? record.at(seq + 1).flags & kGlitchBits
                               : 0;
            // For a mark on sample 5 alone, sample 4 writes the wire high and sample 5 writes it
            // low. With marks on 5 and 6, sample 5 writes it high once more, and that repeated
            // write tells the reader of the first mark.
            m.glitchWrites = m.glitchNext | glitchHigh;
            // A sample that brings nothing new is left out of the dump. Returning here leaves the
            // state below as it is, which is right, since neither levels nor glitch wires differ
            // from it.
            if (!m.first && !m.newSweep && m.changed == 0 && m.glitchWrites == 0) return;
            if (lastUs <= written) lastUs = written + 1;
            m.us = lastUs;
            written = lastUs;
            sweepNo = n;
            glitchHigh = m.glitchNext;
            levels = s.status;
            emit(m);
        });
    // The walk was stopped before its end, so the time reached is not the end of the dump and must
    // not be used as one.
    if (!whole) return std::nullopt;
    return lastUs;
}

// Writes the settings as key=value words, which VcdParser::sweepNote reads back by key. A key
// renamed here must be renamed there too, since the reader passes over unknown ones.
void putSweepComment(BufferedText& out, const CaptureRecord& record, const Sweep& sweep,
                     std::int64_t atUs, bool triggerKept) {
    const SweepSettings& s = sweep.settings;
    const RecordBackend& backend = record.backendOf(sweep);
    out.put("$comment ");
    out.put(kSweepMark);
    out.put(" at=");
    // The stamp comes from walkMoments, which counts from 0 upwards, so the cast cannot meet a
    // negative number.
    out.putNumber(static_cast<std::uint64_t>(atUs));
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
    // Names and descriptions are free text; a space or a '$' in them would break up the words of
    // the comment.
    out.put(escaped(backend.name));
    out.put(" description=");
    out.put(escaped(backend.description));
    // Stated just for a capture by edges; without the key the reader leaves the kind at its
    // default.
    if (s.kind == SweepKind::Edges) {
        out.put(" mode=edges resolution_ns=");
        out.put(std::to_string(s.resolutionNs));
        out.put(" resolution=");
        out.put(escaped(s.resolutionNote));
    }
    if (!s.riTrailingOnly) out.put(" ri=every");
    out.put(" $end\n");
}

// What the first walk notes about a sweep: its number in the record, the stamp of its first kept
// sample, and whether that sample is the one that triggered it.
struct SweepStart {
    std::uint64_t sweep = 0;
    std::int64_t us = 0;
    bool triggerKept = false;
};

// Needs at least one sweep, as it reads the first. The walk before it ensures this, because the
// first kept sample starts one.
void putHeader(BufferedText& out, const CaptureRecord& record, bool glitches,
               const std::vector<SweepStart>& sweeps, std::int64_t endUs) {
    const Sweep& first = record.sweep(sweeps.front().sweep);
    out.put("$date\n\t");
    // The reader takes a date only in utcDate's three-word form, so "unknown" comes back as an
    // unknown start.
    out.put(first.settings.wallStartNs != 0 ? utcDate(first.settings.wallStartNs) : "unknown");
    out.put("\n$end\n$version\n\tKvillar " KVILLAR_VERSION "\n$end\n");
    out.put("$comment ");
    out.put(kRecordMark);
    out.put(" samples=");
    out.putNumber(record.size());
    out.put(" sweeps=");
    out.putNumber(sweeps.size());
    // The reader compares this number with the last time stamp it meets, so it must equal the
    // final stamp that writeVcd puts out.
    out.put(" end=");
    out.putNumber(static_cast<std::uint64_t>(endUs));
    out.put(" $end\n");
    for (const SweepStart& s : sweeps)
        putSweepComment(out, record, record.sweep(s.sweep), s.us, s.triggerKept);
    out.put("$timescale 1 us $end\n$scope module kvillar $end\n");
    // The position ties code, name and input together: putValues uses the same index into kCodes
    // and kLineInputBits.
    for (std::size_t i = 0; i < kCodes.size(); ++i) {
        out.put("$var wire 1 ");
        out.put(kCodes[i]);
        out.put(' ');
        out.put(kVcdSignalNames[i]);
        out.put(" $end\n");
    }
    // Without any marks the loop ends at once and declares no wires. putValues has the same
    // condition, since a value for an undeclared code would be an error to a reader.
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

// The first moment lists the state of every declared wire, later ones just what changed. A sweep
// that starts without a change writes its time stamp alone, and that is enough for the reader to
// begin the sweep there.
void putValues(BufferedText& out, const RecordSample& s, const Moment& m, bool glitches) {
    out.put('#');
    out.putNumber(static_cast<std::uint64_t>(m.us));
    out.put('\n');
    if (m.first) out.put("$dumpvars\n");
    for (std::size_t i = 0; i < kLineInputBits.size(); ++i) {
        if (!m.first && (m.changed & kLineInputBits[i]) == 0) continue;
        out.put((s.status & kLineInputBits[i]) != 0 ? '1' : '0');
        out.put(kCodes[i]);
        out.put('\n');
    }
    for (std::size_t i = 0; glitches && i < kGlitchCodes.size(); ++i) {
        // Written wires and their values are separate masks: a wire can be written with the value
        // it already has, which is how marks on neighbouring samples are told apart.
        if (!m.first && (m.glitchWrites & (1u << i)) == 0) continue;
        out.put((m.glitchNext & (1u << i)) != 0 ? '1' : '0');
        out.put(kGlitchCodes[i]);
        out.put('\n');
    }
    if (m.first) out.put("$end\n");
}

}  // namespace

// Both walks must give the same moments, or the header's sweep stamps and end would not fit the
// values, so the record must not change in between. Returns false when cancelled.
bool writeVcd(const CaptureRecord& record, TextSink& sink, const WriteControl& control) {
    requireSamples(record);
    const bool glitches = anyGlitch(record);
    // The header names every sweep with its time stamp: a first walk finds them.
    std::vector<SweepStart> sweeps;
    // The first walk takes over just the cancel member, so the caller's other controls act in the
    // second walk alone.
    WriteControl quiet;
    quiet.cancel = control.cancel;
    const std::optional<std::int64_t> endUs =
        walkMoments(record, glitches, quiet, [&](const Moment& m) {
            if (!m.newSweep) return;
            const std::uint64_t n = record.sweepNumber(record.at(m.seq));
            // False when the trigger sample is no longer the first one kept, for example because
            // the beginning of the sweep was dropped.
            sweeps.push_back({n, m.us, record.sweep(n).triggerSample() == m.seq});
        });
    // A cancel during the first walk ends here, before any text goes to the sink.
    if (!endUs) return false;

    BufferedText out(sink);
    putHeader(out, record, glitches, sweeps, *endUs);
    std::int64_t written = -1;
    const std::optional<std::int64_t> whole =
        walkMoments(record, glitches, control, [&](const Moment& m) {
            putValues(out, record.at(m.seq), m, glitches);
            written = m.us;
        });
    if (!whole) return false;
    // When the last samples changed nothing, their time has not been written yet. With the last
    // change at 40 and the last sample at 100, a closing "#100" records how long the levels held.
    if (*endUs > written) {
        out.put('#');
        out.putNumber(static_cast<std::uint64_t>(*endUs));
        out.put('\n');
    }
    // The text may still sit in the buffer, and it has to reach the sink before the end is
    // reported.
    out.flush();
    return control.report(1.0);
}

// Asks for samples before writeFileAtomically is called, so that a record without them is dealt
// with before the file is touched.
bool writeVcd(const CaptureRecord& record, const std::string& path, const WriteControl& control) {
    requireSamples(record);
    return writeFileAtomically(path,
                               [&](TextSink& file) { return writeVcd(record, file, control); });
}

// ---- reading -------------------------------------------------------------------------------

namespace {

// The word is a view into the text being read, so that text must outlive it. The line is kept for
// error messages.
struct Token {
    std::string_view text;
    std::size_t line = 0;
};

// Splits the text at white space, as line breaks have no other meaning in a dump. A word it
// returns has at least one character, and readChanges relies on that when it looks at the first
// one unchecked.
class Tokens {
  public:
    explicit Tokens(std::string_view text) : text_(text) {}

    std::optional<Token> next() {
        while (pos_ < text_.size() && isSpace(text_[pos_])) {
            // Line breaks are counted while they are skipped, so a word gets the number of the
            // line it stands on.
            if (text_[pos_] == '\n') ++line_;
            ++pos_;
        }
        if (pos_ >= text_.size()) return std::nullopt;
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !isSpace(text_[pos_])) ++pos_;
        return Token{text_.substr(start, pos_ - start), line_};
    }
    // The line reached so far; at the end of the text it tells where a file breaks off.
    std::size_t line() const { return line_; }

  private:
    static bool isSpace(char c) {
        return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
    }
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
};

// Folds ASCII letters alone, regardless of the locale; the bytes of other letters must match
// exactly.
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

// A one-bit variable that may become an input. The code is a view into the text, while the name is
// a string of its own because an index may have been joined to it.
struct Signal {
    std::string_view code;
    std::string name;
};

// What a sweep comment says, to begin the sweep with when the values reach it.
struct SweepNote {
    std::uint64_t at = 0;  // in the file's time units; 0 in earlier versions' comments
    SweepSettings settings;
    RecordBackend backend;
};

// Reads one dump, once: parse moves the result out at the end. The object holds views into the
// text and a reference to the name, so the caller must keep both alive until parse returns.
class VcdParser {
  public:
    VcdParser(std::string_view text, const std::string& name) : tokens_(text), name_(name) {}

    // mapInputs needs all the declarations, and readChanges needs the code maps, the time scale,
    // the date and the sweep notes gathered before it.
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
    // For files that end too early: there is no faulty word to point at, so the line reached is
    // named.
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
            // The text ended inside the command, so the message names the command and the line
            // where it began.
            const std::optional<Token> t = tokens_.next();
            if (!t) failCutShort(unclosed(command));
            if (t->text == "$end") return words;
            words.push_back(t->text);
        }
    }

    void readDefinitions() {
        // Tells a file that is empty or no dump at all from one that goes wrong later, so that the
        // first gets a plain message about its kind.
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
            // Reads on to $end for every command, known or not, so that the next word is the start
            // of a new command.
            const std::vector<std::string_view> words = untilEnd(*t);
            if (t->text == "$enddefinitions") return;
            if (t->text == "$timescale") readTimescale(*t, words);
            if (t->text == "$date") date_ = words;
            if (t->text == "$var") readVar(*t, words);
            if (t->text == "$comment" && !words.empty()) readHeaderComment(words);
            // $scope, $upscope, other comments and commands of other programs carry nothing
            // needed.
        }
    }

    void readHeaderComment(const std::vector<std::string_view>& words) {
        if (words[0] == kSweepMark) {
            sweepNotes_.push_back(sweepNote(words));
        } else if (words[0] == kRecordMark) {
            kvillarRecord_ = true;
            // Looks for the stated end among the words. It counts only if the number fills the
            // rest of the word; otherwise statedEnd_ stays empty and the check at the end of the
            // file is not made.
            for (std::string_view w : words)
                if (w.starts_with("end=")) {
                    std::uint64_t end = 0;
                    const auto [ptr, error] =
                        std::from_chars(w.data() + 4, w.data() + w.size(), end);
                    if (error == std::errc() && ptr == w.data() + w.size()) statedEnd_ = end;
                }
        }
    }

    // Joins the words first, so "1 us" and "1us" are read alike. The number must be 1, 10 or 100.
    void readTimescale(const Token& at, const std::vector<std::string_view>& words) {
        std::string text;
        for (std::string_view w : words) text += w;
        std::size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
        const std::string number = text.substr(0, digits), unit = text.substr(digits);
        // Zero marks the units shorter than a nanosecond, which need a divisor instead of a
        // factor: "10 us" gives 10000 / 1 and "100 ps" gives 100 / 1000.
        const std::int64_t units[] = {1'000'000'000, 1'000'000, 1'000, 1, 0, 0};
        const char* names[] = {"s", "ms", "us", "ns", "ps", "fs"};
        std::int64_t n = 0;
        if (number == "1") n = 1;
        if (number == "10") n = 10;
        if (number == "100") n = 100;
        // A number that is not allowed leaves n at 0, which skips the loop and ends in the error
        // below.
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

    // $var TYPE SIZE CODE NAME [INDEX] $end
    void readVar(const Token& at, const std::vector<std::string_view>& words) {
        if (words.size() < 4) failAt(at.line, "в описании сигнала ($var) не хватает полей");
        // Each declared code is entered with no input bits yet. Changes of signals that are not
        // shown are thereby accepted and passed over, while an undeclared code is an error.
        codes_.emplace(words[2], 0);
        std::string name(words[3]);
        // An index may stand as a separate word: "data" and "[3]" become "data[3]".
        for (std::size_t i = 4; i < words.size(); ++i) name += words[i];
        const bool real = words[0] == "real" || words[0] == "realtime";
        if (real)
            contents_.notShown.push_back(name + " (вещественный)");
        else if (words[1] != "1")
            contents_.notShown.push_back(name + " (" + std::string(words[1]) + " бит)");
        else
            oneBit_.push_back({words[2], std::move(name)});
    }

    // "DSR_glitch" is input 2's glitch wire.
    static std::optional<std::size_t> glitchInput(std::string_view name) {
        // Without the suffix, or with an unknown name before it, the signal is treated as an
        // ordinary level.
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
        // The lists below point into oneBit_, which must not grow any more; it is complete once
        // the definitions are read.
        for (const Signal& s : oneBit_) {
            const std::optional<std::size_t> input = glitchInput(s.name);
            if (!input)
                levels.push_back(&s);
            else if (!glitchCodes_.contains(s.code))
                glitchCodes_.emplace(s.code, static_cast<std::uint8_t>(1u << *input));
        }
        // A file with glitch wires alone also ends here, as marks without levels give nothing to
        // show.
        if (levels.empty())
            throw Failure("EVcdError", "В файле «" + name_ + "» нет однобитных сигналов");
        // Named inputs take their places; the other signals the places left, in file order.
        std::array<const Signal*, 4> chosen{};
        std::vector<const Signal*> others;
        for (const Signal* s : levels) {
            const std::optional<std::size_t> input = inputNamed(s->name);
            // A second signal with the same name finds its place taken and joins the others.
            if (input && chosen[*input] == nullptr)
                chosen[*input] = s;
            else
                others.push_back(s);
        }
        std::size_t next = 0;
        // With "clk", "DSR" and "data", DSR holds place 2, clk takes place 1, data takes place 3,
        // and place 4 stays empty.
        for (const Signal*& place : chosen)
            if (place == nullptr && next < others.size()) place = others[next++];
        for (; next < others.size(); ++next) contents_.notShown.push_back(others[next]->name);
        for (std::size_t i = 0; i < 4; ++i) {
            if (chosen[i] == nullptr) continue;
            // Bits are added, not set: a dump may declare one code under two names, and a change
            // of it then moves both inputs.
            codes_[chosen[i]->code] |= kLineInputBits[i];
            contents_.inputNames[i] = chosen[i]->name;
        }
    }

    // Splits the time into whole multiples of the divisor and a rest, so that the product stays
    // small. At 100 ps per unit, time 1234 gives 1 * 100 + 234 * 100 / 1000 = 123 ns, rounded
    // down.
    std::int64_t nanoseconds(std::uint64_t time, std::size_t line) const {
        const auto mul = static_cast<std::uint64_t>(scaleMul_);
        const auto div = static_cast<std::uint64_t>(scaleDiv_);
        const std::uint64_t whole = time / div;
        // The 1 taken off leaves room for the rest, which is below one mul, so the sum still fits
        // into the signed result.
        if (whole > static_cast<std::uint64_t>(INT64_MAX) / mul - 1)
            failAt(line, "время слишком велико");
        return static_cast<std::int64_t>(whole * mul + time % div * mul / div);
    }

    // Adds a sample at time_ if something was written there. It must run before time_ moves on or
    // a new sweep begins, or the values would land at the wrong time or in the wrong sweep.
    void flush() {
        if (!dirty_) return;
        // The reverse of the writer's rule: a wire that was high at the last sample and is written
        // now marks a glitch on this one. The value written does not matter here, as it concerns
        // the next sample.
        const auto flags = static_cast<std::uint8_t>(glitchBefore_ & glitchWritten_);
        contents_.record.append(nanoseconds(time_, timeLine_), levels_, TickPace::Unknown, flags,
                                unknown_);
        sampled_ = time_;
        dirty_ = false;
        glitchBefore_ = glitchLevels_;
        glitchWritten_ = 0;
    }

    // Values still waiting belong to the sweep before, so the callers flush them first where there
    // can be any.
    void beginSweep(const SweepNote& note) {
        contents_.record.setBackend(note.backend);
        contents_.record.beginSweep(note.settings);
        dirty_ = true;  // the sweep's first sample is here, changed or not
    }

    // The sweeps the header announced begin once the values reach their time stamps.
    void reach(std::uint64_t time) {
        // Times are compared in the file's units, before scaling. The loop stops at the first note
        // that is still ahead, and nextNote_ keeps each from beginning twice.
        for (; nextNote_ < sweepNotes_.size() && sweepNotes_[nextNote_].at <= time; ++nextNote_)
            beginSweep(sweepNotes_[nextNote_]);
    }

    void readChanges() {
        // A plain sweep for dumps that carry no sweep notes, with the start taken from $date if it
        // can be read.
        SweepSettings plain;
        plain.ticksMeasured = false;
        plain.wallStartNs = wallFromDate();
        contents_.record.beginSweep(plain);
        // Sweeps noted at 0, or without a time, begin before the first value is read.
        reach(0);
        Token section;  // $dumpvars and the like, until their $end
        bool inSection = false;
        bool ended = false;
        for (;;) {
            const std::optional<Token> t = tokens_.next();
            if (!t) break;
            const std::string_view w = t->text;
            // The end mark closes an earlier version's dump, so any word behind it is an error.
            if (ended) failAt(t->line, "«" + shown(w) + "» после конца записи");
            const char c = w[0];
            if (c == '#') {
                if (inSection) failAt(t->line, unclosed(section));
                std::uint64_t time = 0;
                // The number must fill the word: "#12x" is refused, and so is a lone "#".
                const auto [end, error] = std::from_chars(w.data() + 1, w.data() + w.size(), time);
                if (w.size() < 2 || error != std::errc() || end != w.data() + w.size())
                    failAt(t->line, "неверное время «" + shown(w) + "»");
                // An equal time is allowed; its values then join the same sample.
                if (time < time_)
                    failAt(t->line, "время " + std::string(w) + " раньше предыдущего #" +
                                        std::to_string(time_));
                // The waiting sample belongs to the old stamp, so it is added before time_ and
                // timeLine_ change. reach comes after, so that a new sweep starts at the new
                // stamp.
                if (time != time_) flush();
                time_ = time;
                timeLine_ = t->line;
                timed_ = true;
                reach(time);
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
                    // Other commands among the values are skipped as a whole, so that their words
                    // are not mistaken for changes.
                    const std::vector<std::string_view> words = untilEnd(*t);
                    if (w == "$comment" && !words.empty() && words[0] == kSweepMark) {
                        // An earlier version's sweep, where it begins.
                        flush();
                        earlierVersion_ = true;
                        beginSweep(sweepNote(words));
                    } else if (w == "$comment" && !words.empty() && words[0] == kEndMark) {
                        ended = true;
                    }
                }
            } else if (c == '0' || c == '1' || c == 'x' || c == 'X' || c == 'z' || c == 'Z') {
                // For one-bit values the code follows directly: "1!" sets the signal "!" to 1.
                change(*t, w.substr(1), c);
            } else if (c == 'b' || c == 'B' || c == 'r' || c == 'R') {
                // For vectors and reals the code is the next word, so a file that ends here is cut
                // short.
                const std::optional<Token> code = tokens_.next();
                if (!code) failCutShort("у значения «" + shown(w) + "» нет сигнала");
                change(*code, code->text, valueOf(w));
            } else {
                failAt(t->line, "непонятная запись «" + shown(w) + "»");
            }
        }
        if (inSection) failCutShort(unclosed(section));
        if (earlierVersion_ && !ended) failCutShort("нет конца записи Квиллара (kvillar-end)");
        // Both numbers are in the file's time units. A dump cut after a complete line would
        // otherwise pass as a shorter recording.
        if (kvillarRecord_ && statedEnd_ && time_ != *statedEnd_)
            failCutShort("запись Квиллара кончается на #" + std::to_string(*statedEnd_) +
                         ", а в файле последнее время #" + std::to_string(time_));
        flush();
        if (contents_.record.empty()) failCutShort("в файле нет ни одного значения сигналов");
        // The last time stamp is where the dump ends: the levels hold until then.
        if (timed_ && time_ > sampled_) {
            // Forces a sample that repeats the levels: changes at 0 and 40 with a last stamp of
            // 100 give samples at 0, 40 and 100.
            dirty_ = true;
            flush();
        }
    }

    // The level a vector or real value gives a 1-bit signal: its last bit, or for a real, 1
    // unless it is zero.
    static char valueOf(std::string_view word) {
        if (word[0] == 'r' || word[0] == 'R')
            return word.find_first_of("123456789") != std::string_view::npos ? '1' : '0';
        // "b0101" gives 1, its lowest bit; a vector without digits counts as unknown.
        return word.size() > 1 ? word.back() : 'x';
    }

    void change(const Token& at, std::string_view code, char value) {
        if (code.empty()) failAt(at.line, "у значения «" + shown(at.text) + "» нет сигнала");
        const bool high = value == '1';
        const bool known = value == '0' || value == '1';
        // Glitch wires are looked up first, because readVar entered their codes in codes_ as well,
        // without input bits, and they would be passed over there.
        if (const auto glitch = glitchCodes_.find(code); glitch != glitchCodes_.end()) {
            const std::uint8_t bit = glitch->second;
            glitchLevels_ =
                static_cast<std::uint8_t>(high ? glitchLevels_ | bit : glitchLevels_ & ~bit);
            // Noted even if the value stays the same, since flush takes the write itself as the
            // sign of a mark.
            glitchWritten_ |= bit;
            dirty_ = true;
            return;
        }
        const auto found = codes_.find(code);
        if (found == codes_.end()) failAt(at.line, "сигнал «" + shown(code) + "» не описан");
        const std::uint8_t bits = found->second;
        // Declared but not shown, so the change neither moves an input nor calls for a sample.
        if (bits == 0) return;
        // Values x and z are kept as a low level, and the bit in unknown_ tells them from a real
        // 0. A later 0 or 1 clears that bit.
        levels_ = static_cast<std::uint8_t>(high ? levels_ | bits : levels_ & ~bits);
        unknown_ = static_cast<std::uint8_t>(known ? unknown_ & ~bits : unknown_ | bits);
        dirty_ = true;
    }

    // Reads the words putSweepComment writes, in any order. The mark itself has no '=' and is
    // passed over, and a missing key leaves its field at the default.
    SweepNote sweepNote(const std::vector<std::string_view>& words) {
        SweepNote note;
        SweepSettings& s = note.settings;
        // A dump holds no figures on how well the ticks were kept, so the sweep counts as not
        // measured.
        s.ticksMeasured = false;
        for (std::string_view w : words) {
            // Splits at the first '='. One inside a name or description was escaped on writing, so
            // it cannot be taken for this one.
            const std::size_t eq = w.find('=');
            if (eq == std::string_view::npos) continue;
            const std::string_view key = w.substr(0, eq), value = w.substr(eq + 1);
            auto number = [&](auto& field) {
                // A value that does not start with a number leaves the field as it was.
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
        }
        return note;
    }

    // Kvillar's own form of $date; any other leaves the start unknown.
    std::int64_t wallFromDate() const {
        // Three words ending in UTC are what utcDate writes; other forms may be in local time, and
        // taking them as UTC would give a wrong start.
        if (date_.size() != 3 || date_[2] != "UTC") return 0;
        std::tm tm{};
        const std::string text = std::string(date_[0]) + " " + std::string(date_[1]);
        // strptime must use up the whole text; anything left over means another form.
        const char* end = strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &tm);
        if (end == nullptr || *end != '\0') return 0;
        // timegm takes the fields as UTC, where mktime would shift them by the local time zone.
        return static_cast<std::int64_t>(timegm(&tm)) * 1'000'000'000;
    }

    static std::string shown(std::string_view text) {
        // Enough to recognise it, short enough for a message box.
        std::string s(text.substr(0, 40));
        // White space cannot occur in a word, but other control characters can, and they would
        // garble the message.
        for (char& c : s)
            if (static_cast<unsigned char>(c) < ' ') c = '?';
        return text.size() > 40 ? s + "…" : s;
    }

    Tokens tokens_;
    // A reference, so the caller's string must live as long as the parser.
    const std::string& name_;
    VcdContents contents_;
    std::vector<Signal> oneBit_;
    std::unordered_map<std::string_view, std::uint8_t> codes_;  // code → input bits (0: unused)
    std::unordered_map<std::string_view, std::uint8_t> glitchCodes_;  // code → glitch mark bit
    std::vector<std::string_view> date_;
    std::vector<SweepNote> sweepNotes_;  // from the header, in time order
    std::size_t nextNote_ = 0;
    bool kvillarRecord_ = false;              // written by Kvillar, with its record comment
    std::optional<std::uint64_t> statedEnd_;  // the last time stamp the record comment states
    bool earlierVersion_ = false;             // sweeps among the values: must end with the end mark
    std::int64_t scaleMul_ = 1;  // ns per time unit = scaleMul_ / scaleDiv_; 1 ns if not given
    std::int64_t scaleDiv_ = 1;

    // The stamp being read, in the file's units; nanoseconds converts it when a sample is added.
    // It starts at 0, so values before any stamp belong to time 0.
    std::uint64_t time_ = 0;
    std::size_t timeLine_ = 0;
    // Whether the file has any time stamp; without one there is no end to hold the levels until.
    bool timed_ = false;
    // The stamp of the last sample added, compared with the final stamp to see whether a closing
    // sample is needed.
    std::uint64_t sampled_ = 0;
    std::uint8_t levels_ = 0;
    std::uint8_t unknown_ = 0;  // input bits whose value is x or z
    // Something was written at time_ or a sweep begins there, so a sample is due. flush clears it.
    bool dirty_ = false;
    std::uint8_t glitchLevels_ = 0;   // the glitch wires now
    std::uint8_t glitchBefore_ = 0;   // as they were at the last sample
    std::uint8_t glitchWritten_ = 0;  // written since the last sample
};

}  // namespace

VcdContents parseVcd(std::string_view text, const std::string& name) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // With the mark left in place, the first word would not begin with '$' and the file would be
    // refused as no dump.
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    return VcdParser(text, name).parse();
}

VcdContents readVcd(const std::string& path) {
    // Binary mode keeps the bytes as they are; the parser itself treats '\r' as white space.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Failure("EReadError",
                      "Не удалось открыть файл «" + path + "»: " + fileErrorReason(errno));
    std::ostringstream text;
    text << in.rdbuf();
    // Tells a read error from a file without content, which goes on to the parser and is reported
    // there as empty.
    if (in.bad())
        throw Failure("EReadError",
                      "Не удалось прочитать файл «" + path + "»: " + fileErrorReason(errno));
    // The view points into the stream's buffer, which lives until parseVcd has returned.
    return parseVcd(text.view(), path);
}

// Empty when the inputs have their own names and nothing was left out. Otherwise it names the
// signals in the four places, with a dash for an empty one, and then those not shown.
std::string signalsNote(const VcdContents& contents) {
    // A long list is cut: the note stands in a title.
    constexpr std::size_t kNamesShown = 8;
    std::string note;
    bool own = true;
    // One name that differs, in case too, is enough for all four to be listed.
    for (std::size_t i = 0; i < contents.inputNames.size(); ++i)
        own = own && contents.inputNames[i] == kVcdSignalNames[i];
    if (!own) {
        note = " (входы 1–4: ";
        for (std::size_t i = 0; i < contents.inputNames.size(); ++i) {
            if (i > 0) note += ", ";
            note += contents.inputNames[i].empty() ? "—" : contents.inputNames[i];
        }
        note += ")";
    }
    if (!contents.notShown.empty()) {
        note += "; не показаны: ";
        for (std::size_t i = 0; i < contents.notShown.size() && i < kNamesShown; ++i) {
            if (i > 0) note += ", ";
            note += contents.notShown[i];
        }
        // With 11 signals left out, 8 are named and the rest becomes "и ещё 3".
        if (contents.notShown.size() > kNamesShown)
            note += " и ещё " + std::to_string(contents.notShown.size() - kNamesShown);
    }
    return note;
}

void openVcd(const std::string& path, CaptureRecord& record) {
    VcdContents contents = readVcd(path);
    // Reached only after the whole file was read, so a Failure from readVcd leaves the caller's
    // record as it was.
    record = std::move(contents.record);
}

}  // namespace kv
