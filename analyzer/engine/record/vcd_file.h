#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "analyzer/engine/record/capture_record.h"
#include "analyzer/engine/record/file_input.h"
#include "analyzer/engine/record/file_output.h"

namespace kv {

// The four inputs' signal names in a value change dump, input 1..4.
inline constexpr std::array<std::string_view, 4> kVcdSignalNames{"DCD", "DSR", "CTS", "RI"};

// The suffix of the wire that marks an input's glitches: "DSR_glitch".
inline constexpr std::string_view kVcdGlitchSuffix = "_glitch";

// Writes the record's kept samples as an IEEE 1364 value change dump that the common loaders
// (GTKWave, libsigrok and so PulseView) read: pure ASCII, one scope, four 1-bit wires, time from
// the first sample in the coarsest unit that keeps every time exact as the record knows it (to
// its time grain): 1 us where all are whole microseconds, as the analyzer's own reads always are,
// else 100, 10 or 1 ns, so that a dump opened and saved again is the same. A record whose times lie
// further apart than kRecordTimeLimitNs fails before anything is written. When samples carry glitch
// marks, a wire per input
// ("DCD_glitch" ..) is high over each sampling interval in which that input changed unseen: from
// the sample before the marked one to the marked one. A value is written only when it changes,
// at the time of the sample that saw it; an input whose level is not known (x or z in another
// program's dump) as x. What the format has no place for stands in comments
// before $enddefinitions, as ASCII keys and values: the record (its samples and end time, so that
// a cut file can be told) and each sweep with the time it starts at and its settings. After
// $enddefinitions come only time stamps and values, the last sample's time closing the dump.
// Returns false when cancelled.
bool writeVcd(const CaptureRecord& record, TextSink& sink, const WriteControl& control = {});
// The same into a file, as a save goes to its kind of target (see OutputTarget).
bool writeVcd(const CaptureRecord& record, const std::string& path,
              const WriteControl& control = {});
// The same from any source of samples (a span of a record file), walked three times at most:
// the same bytes as from a record of the same samples, and nothing held whole.
class SampleSource;
bool writeVcd(const SampleSource& source, TextSink& sink, const WriteControl& control = {});
bool writeVcd(const SampleSource& source, const std::string& path,
              const WriteControl& control = {});

struct VcdContents {
    CaptureRecord record;
    // The names of the file's signals shown as inputs 1..4; empty where no signal is.
    std::array<std::string, 4> inputNames;
    // The file's signals that are not shown, each with why when it is not for want of an input:
    // "data[7:0] (8 бит)", "v (вещественный)", "D4".
    std::vector<std::string> notShown;
    // A dump of more moments than the record holds keeps its beginning: how many of its moments
    // were left out, and the first of them, as the file's time stamp and in the record's time.
    std::uint64_t momentsLeftOut = 0;
    std::uint64_t leftOutFromStamp = 0;
    std::int64_t leftOutFromNs = 0;
};

// Reads a value change dump: what writeVcd writes (and wrote in earlier versions, with the sweeps
// in comments among the values), and the common subset other programs write for 1-bit wires
// (#time, 0/1/x/z values, $dumpvars and the like). Signals named DCD, DSR, CTS and RI (in any
// case) are those inputs; the other 1-bit signals take the inputs left free, in the file's order.
// x and z are levels not known. Each moment a value changes becomes a sample, and the last time
// stamp is the record's end. A glitch wire written at a moment while it was high marks that
// moment's sample; past kRecordCapacity moments the rest are counted (momentsLeftOut), not kept.
// A file that is not a dump, breaks off, contradicts itself or has times past kRecordTimeLimitNs
// throws kv::Failure naming the file and the line; so does running out of memory, and a file is
// never given in part. `name` is how the file is named in the messages.
VcdContents parseVcd(std::string_view text, const std::string& name);
// The same from a file, read a buffer at a time, never as a whole: reports the share read and
// gives nothing when cancelled (both through `control`, as a writer does).
std::optional<VcdContents> readVcd(InputFile& file, const WriteControl& control);
// Opens the file (see InputFile) and reads it.
VcdContents readVcd(const std::string& path);

// What a file's signals became, after its name: "" when they are Kvillar's four inputs, else
// " (входы 1–4: D0, —, cts, D1)", then "; не показаны: bus (8 бит), D4" for the others.
std::string signalsNote(const VcdContents& contents);

// Opens a dump into `record`, which is left as it was when the file cannot be read.
void openVcd(const std::string& path, CaptureRecord& record);

}  // namespace kv
