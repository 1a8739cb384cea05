#pragma once

#include <string>
#include <string_view>

// What a value change dump has no place for, as Kvillar writes it into comments: the comments'
// marks, and values as single ASCII words.
namespace kv::vcd {

// The comments that carry what the dump format has no place for, all before $enddefinitions:
// readers such as libsigrok end their input at a comment among the values. The record's comment
// states its end time, so that a cut file can be told.
inline constexpr std::string_view kRecordMark = "kvillar-record";
inline constexpr std::string_view kSweepMark = "kvillar-sweep";
// Earlier versions closed the dump with this comment, after the values.
inline constexpr std::string_view kEndMark = "kvillar-end";

// Percent escapes keep a value one ASCII word: spaces, '$', '%', '=' and every byte outside
// printable ASCII (the UTF-8 of Russian text) would end or split the field, or end a loader's
// input (GTKWave stops at a byte >= 0x80 starting a word).
std::string escaped(std::string_view text);
std::string unescaped(std::string_view text);

}  // namespace kv::vcd
