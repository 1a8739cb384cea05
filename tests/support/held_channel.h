#pragma once

#include <functional>
#include <string>
#include <vector>

#include "generator/serial/comm_channel.h"

namespace kv::test {

// A device under the serial component that takes whatever it is given and reports it sent only
// when the test says so (a device that never drains, unless told).
class HeldChannel final : public CommChannel {
  public:
    std::vector<std::string> writes;
    int flushes = 0;
    std::function<void()> txEmpty;
    std::function<void(const Failure&)> failure;

    void open(int, const CommOpenSettings&) override {}
    void close() override {}
    void write(const std::string& bytes) override { writes.push_back(bytes); }
    void flush() override { ++flushes; }
    std::string deviceName() const override { return "/dev/held-test"; }
    void setListener(std::function<void()> empty,
                     std::function<void(const Failure&)> failed) override {
        txEmpty = std::move(empty);
        failure = std::move(failed);
    }
};

}  // namespace kv::test
