/*
 * Numbers the guest's steps from one process-wide counter and reports each of them. Fields gather
 * in the Step until its destructor prints them, so steps must follow each other and not nest: an
 * inner step's closing zero would also end the outer one's marker.
 */
#include "tests/vm/guest/report.h"

#include <sys/io.h>

#include <cstdio>
#include <cstdlib>

namespace kv::vm {

namespace {

int lastStep = 0;

// Keeps a value from breaking the space-separated line: "a b=1" becomes "a%20b%3D1". Step names
// and keys are not encoded, so they must hold no such characters.
std::string encoded(const std::string& value) {
    std::string out;
    for (unsigned char c : value) {
        if (c <= ' ' || c == '%' || c == '=') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

void writeMarker(std::uint8_t value) {
    outb(value, kMarkerPort);
}

void continueStepsFrom(int number) {
    // A Step increments before use: 101 stores 100, and the next step is 101.
    lastStep = number - 1;
}

Step::Step(std::string name) : number_(++lastStep), name_(std::move(name)) {
    // The marker is one byte and 0 means "between steps".
    if (number_ > 255) std::abort();
    writeMarker(static_cast<std::uint8_t>(number_));
}

Step::~Step() {
    writeMarker(0);
    std::string line = "KV " + std::to_string(number_) + " " + name_;
    for (const auto& [k, v] : fields_) line += " " + k + "=" + encoded(v);
    std::printf("%s\n", line.c_str());
    // Flushed at once, so the line survives a later crash.
    std::fflush(stdout);
}

void Step::put(const std::string& key, const std::string& value) {
    fields_.emplace_back(key, value);
}

void Step::put(const std::string& key, long value) {
    put(key, std::to_string(value));
}

void Step::putHex(const std::string& key, unsigned value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%02X", value);
    put(key, std::string(buf));
}

}  // namespace kv::vm
