#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "analyzer/engine/record/capture_record.h"
#include "analyzer/engine/record/file_output.h"

namespace kv {

// The four inputs' signal names in a value change dump, input 1..4.
inline constexpr std::array<std::string_view, 4> kVcdSignalNames{"DCD", "DSR", "CTS", "RI"};

// The suffix of the wire that marks an input's glitches: "DSR_glitch".
inline constexpr std::string_view kVcdGlitchSuffix = "_glitch";

// Writes the record's kept samples as an IEEE 1364 value change dump: one scope, four 1-bit
// wires, time in microseconds from the first sample. When samples carry glitch marks, a wire
// per input ("DCD_glitch" ..) is high over each sampling interval in which that input changed
// unseen: from the sample before the marked one to the marked one. A value is written only when it
// changes, at the time of the sample that saw it; each sweep's start is marked by a comment that
// carries its settings, and the last sample's time closes the dump. Returns false when cancelled.
bool writeVcd(const CaptureRecord& record, TextSink& sink, const WriteControl& control = {});
// The same into a file, whole or not at all (see writeFileAtomically).
bool writeVcd(const CaptureRecord& record, const std::string& path,
              const WriteControl& control = {});

struct VcdContents {
    CaptureRecord record;
    // The names of the signals taken as inputs 1..4 (fewer when the file has fewer).
    std::vector<std::string> inputNames;
    // 1-bit signals beyond the first four, and wider ones, that were left out.
    std::size_t signalsLeftOut = 0;
};

// Reads a value change dump: what writeVcd writes, and the common subset other programs write
// for 1-bit wires (#time, 0/1/x/z values, $dumpvars and the like). Signals named DCD, DSR, CTS
// and RI are those inputs; otherwise the first four 1-bit signals are inputs 1..4. x and z read
// as low. Each moment a value changes becomes a sample. A glitch wire written at a moment
// while it was high marks that moment's sample. A file that is not a dump, breaks off,
// or contradicts itself throws kv::Failure naming the file and the line.
// `name` is how the file is named in the messages.
VcdContents parseVcd(std::string_view text, const std::string& name);
VcdContents readVcd(const std::string& path);

// Opens a dump into `record`, which is left as it was when the file cannot be read.
void openVcd(const std::string& path, CaptureRecord& record);

}  // namespace kv
