#pragma once

#include <functional>
#include <string>

#include "core/failure.h"

namespace kv {

// What the generator relies on from the serial component: an exclusive open of "COM<n>", close,
// asynchronous sends of byte strings, a flush, and the transmit-empty event on the GUI thread.
// Failures are kv::Failure of kind "EHgCommException" with the component's texts.
class SerialPort {
  public:
    virtual ~SerialPort() = default;

    virtual void setCommPort(int port) = 0;
    virtual int commPort() const = 0;
    virtual void open() = 0;   // opening an open port does nothing
    virtual void close() = 0;  // closing a closed port does nothing
    virtual bool isOpen() const = 0;
    // Hands the bytes over and returns at once; over 2048 bytes fails, naming the port, and
    // sends nothing; on a closed port does nothing. An empty string with
    // nothing in flight is sent at once: its transmit-empty event follows, queued.
    virtual void sendString(const std::string& bytes) = 0;
    // Aborts the transmission in progress and discards everything queued.
    virtual void flushOutBuffer() = 0;

    // Transmit-empty: the last bit of the output has left the UART. Runs on the GUI thread.
    virtual void setOnCommEvent(std::function<void()> handler) = 0;
    // The event could not be delivered (the device vanished under it): the failure, on the GUI
    // thread, in place of the event.
    virtual void setOnCommFailure(std::function<void(const Failure&)> handler) = 0;
};

}  // namespace kv
