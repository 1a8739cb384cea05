#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv::test {

// What a UART puts on the transmit line for one byte in a line control format: the start bit,
// the data bits least significant first, the parity bit if any, the stop bits. '0' is space,
// '1' mark (idle).
inline std::string frameBits(std::uint8_t byte, std::uint8_t lineControl) {
    const int dataBits = 5 + (lineControl & 0x03);
    const bool twoStop = (lineControl & 0x04) != 0;
    const bool parityOn = (lineControl & 0x08) != 0;
    const bool even = (lineControl & 0x10) != 0;
    const bool forced = (lineControl & 0x20) != 0;
    std::string bits = "0";
    int ones = 0;
    for (int i = 0; i < dataBits; ++i) {
        const bool one = ((byte >> i) & 1) != 0;
        ones += one;
        bits += one ? '1' : '0';
    }
    if (parityOn) {
        bool parity;
        if (forced)
            parity = !even;  // stick parity: 1 with the even bit clear
        else
            parity = even ? (ones % 2 != 0) : (ones % 2 == 0);
        bits += parity ? '1' : '0';
    }
    bits += twoStop ? "11" : "1";
    return bits;
}

inline std::string lineBits(const std::string& bytes, std::uint8_t lineControl) {
    std::string bits;
    for (char c : bytes) bits += frameBits(static_cast<std::uint8_t>(c), lineControl);
    return bits;
}

// A pulse is a run of space bits: its first bit and its width.
struct Pulse {
    std::size_t start;
    std::size_t width;
    bool operator==(const Pulse&) const = default;
};

inline std::vector<Pulse> spacePulses(const std::string& bits) {
    std::vector<Pulse> pulses;
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (bits[i] != '0') continue;
        const std::size_t start = i;
        while (i < bits.size() && bits[i] == '0') ++i;
        pulses.push_back({start, i - start});
    }
    return pulses;
}

}  // namespace kv::test
