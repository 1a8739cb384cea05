#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kv::vm {

// One step of the guest program. Beginning a step writes its number to the marker register, so
// the host can cut QEMU's register trace into steps; ending it prints one line
// "KV <number> <name> key=value ..." (values percent-encoded) for the host to check.
class Step {
  public:
    explicit Step(std::string name);
    ~Step();
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

    void put(const std::string& key, const std::string& value);
    void put(const std::string& key, long value);
    void putHex(const std::string& key, unsigned value);

  private:
    int number_;
    std::string name_;
    std::vector<std::pair<std::string, std::string>> fields_;
};

// COM4's scratch register, which neither the kernel's driver nor the instrument touches.
inline constexpr std::uint16_t kMarkerPort = 0x2EF;

// Must run once, with access to the marker register already granted, before the first step.
void writeMarker(std::uint8_t value);
// The next step is number `number`: a second run of the program numbers its steps apart.
void continueStepsFrom(int number);

}  // namespace kv::vm
