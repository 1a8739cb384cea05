#pragma once

#include <memory>

namespace kv {

// The process's capabilities, as a seam so that giving them up is testable.
class Capabilities {
  public:
    virtual ~Capabilities() = default;
    // Clears the permitted, effective, inheritable and ambient sets and keeps none across a
    // change of user. 0 or errno.
    virtual int dropAll() = 0;
};

std::shared_ptr<Capabilities> makeProcessCapabilities();

// Gives up every capability of this process (for runs that use no direct port access).
// 0 or errno.
int dropAllCapabilities();

}  // namespace kv
