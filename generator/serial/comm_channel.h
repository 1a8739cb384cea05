#pragma once

#include <functional>
#include <string>

#include "core/failure.h"

namespace kv {

// What an open asks of the device beyond the 9600 8N1 start-up format.
struct CommOpenSettings {
    int inBufferSize = 32;
    bool holdDtrLow = true;
    bool holdRtsLow = true;
};

// The device under the serial component: the simulated UART's transmit line or the system's
// serial driver. Every call and every notification is on the GUI thread.
class CommChannel {
  public:
    virtual ~CommChannel() = default;

    // Opens COM<port> for exclusive use; fails with a text that names the port, the device and
    // why.
    virtual void open(int port, const CommOpenSettings& settings) = 0;
    // The device open went away (hung up, or failed): opening again is no longer "nothing to
    // do", since the port may have its device back.
    virtual bool deviceGone() { return false; }
    // Discards what is still queued and releases the device.
    virtual void close() = 0;
    // Queues the bytes for transmission behind what is already queued (open only). Empty bytes
    // with nothing in flight are at once all sent: the event comes as a queued call, never from
    // inside write.
    virtual void write(const std::string& bytes) = 0;
    // Aborts the transmission in progress and discards the queue; its event never comes.
    virtual void flush() = 0;

    // txEmpty: the last bit of everything queued has left the line. failure: the device failed
    // while an event was due, in place of that event.
    virtual void setListener(std::function<void()> txEmpty,
                             std::function<void(const Failure&)> failure) = 0;
    // The device open now, as failures name it beside the port: its path, or "симуляция".
    virtual std::string deviceName() const = 0;
};

}  // namespace kv
