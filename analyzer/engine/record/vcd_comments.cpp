/*
 * Turns free text into a single printable ASCII word and back, by writing troublesome bytes as '%'
 * and two hex digits. Since '%' is escaped too, decoding gives back the exact bytes.
 */
#include "analyzer/engine/record/vcd_comments.h"

#include <charconv>

namespace kv::vcd {

std::string escaped(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        // A plain char may be signed, and a byte such as 0xD0 would then give a negative index
        // into kHex.
        const auto u = static_cast<unsigned char>(c);
        if (u <= ' ' || u >= 0x7F || c == '$' || c == '%' || c == '=') {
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
        // Both characters after the '%' must be hex digits: "%3D" becomes '=', while "5%" stays as
        // it is.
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

}  // namespace kv::vcd
