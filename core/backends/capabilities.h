#pragma once

#include <memory>

namespace kv {

// The process's capabilities, as a seam so that giving them up is testable.
class Capabilities {
  public:
    virtual ~Capabilities() = default;
    // Clears the permitted, effective, inheritable and ambient sets and keeps none across a
    // change of user; only CAP_SYS_NICE stays where it is the process's one way to real time
    // for its time-keeping threads (timeKeepingNeedsSysNice). 0 or errno.
    virtual int dropAll() = 0;
};

std::shared_ptr<Capabilities> makeProcessCapabilities();

// Gives up every capability of this process (for runs that use no direct port access).
// 0 or errno.
int dropAllCapabilities();

}  // namespace kv
