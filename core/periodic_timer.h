#pragma once

namespace kv {

// The few properties of a periodic timer the engines set (TcsHiResTimer's, without Qt).
class PeriodicTimer {
  public:
    virtual ~PeriodicTimer() = default;
    virtual bool Enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void setInterval(int ms) = 0;
    virtual void setResolution(int ms) = 0;
};

}  // namespace kv
