#pragma once

#include <cstddef>
#include <string>

namespace kv::test {

// A dump of input 1 changing at every microsecond stamp 0 .. moments - 1, ending a unit later:
// moments + 1 samples.
inline std::string dumpOfMoments(std::size_t moments) {
    std::string text = "$timescale 1 us $end\n$var wire 1 ! DCD $end\n$enddefinitions $end\n";
    text.reserve(text.size() + moments * 16);
    for (std::size_t i = 0; i < moments; ++i) {
        text += '#';
        text += std::to_string(i);
        text += i % 2 == 0 ? "\n1!\n" : "\n0!\n";
    }
    text += "#" + std::to_string(moments) + "\n";
    return text;
}

}  // namespace kv::test
