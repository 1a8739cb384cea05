#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "core/failure.h"
#include "generator/engine/serial_port.h"
#include "generator/serial/comm_channel.h"
#include "generator/serial/transmit_stall_watch.h"

namespace kv {

// The component's events; the instrument asks for transmit-empty only, the one it raises.
enum class CommEvent { cevTxEmpty };
using CommEventSet = std::set<CommEvent>;

// The serial component: the settings the instrument relies on, an exclusive open of COM<n>,
// asynchronous sends, a flush and the transmit-empty event, over a channel that is either the
// simulated UART or the system's serial driver. Settings take effect at the next open.
class ThgComm final : public SerialPort {
  public:
    explicit ThgComm(std::unique_ptr<CommChannel> channel);
    ~ThgComm() override;

    ThgComm(const ThgComm&) = delete;
    ThgComm& operator=(const ThgComm&) = delete;

    void setCommPort(int port) override { commPort_ = port; }
    int commPort() const override { return commPort_; }
    void open() override;
    void close() override;
    bool isOpen() const override { return open_; }
    void sendString(const std::string& bytes) override;
    void flushOutBuffer() override;
    void setOnCommEvent(std::function<void()> handler) override { onCommEvent_ = handler; }
    void setOnCommFailure(std::function<void(const Failure&)> handler) override {
        onCommFailure_ = handler;
    }

    int InBufferSize() const { return inBufferSize_; }
    void setInBufferSize(int bytes) { inBufferSize_ = bytes; }
    int OutBufferSize() const { return outBufferSize_; }
    void setOutBufferSize(int bytes) { outBufferSize_ = bytes; }
    const CommEventSet& CommEventMask() const { return commEventMask_; }
    void setCommEventMask(CommEventSet events) { commEventMask_ = std::move(events); }
    bool DTRDisable() const { return dtrDisable_; }
    void setDTRDisable(bool disable) { dtrDisable_ = disable; }
    bool RTSDisable() const { return rtsDisable_; }
    void setRTSDisable(bool disable) { rtsDisable_ = disable; }
    int TThreshold() const { return tThreshold_; }
    void setTThreshold(int bytes) { tThreshold_ = bytes; }
    // The format the device is opened with; the instrument reprograms it afterwards.
    int BaudRate() const { return 9600; }

    CommChannel& channel() { return *channel_; }
    // Told of every send and of its end (event, flush, close); null for none. Must outlive
    // the component or be detached first.
    void setTransmitWatch(TransmitStallWatch* watch) { watch_ = watch; }

  private:
    void deliverTxEmpty();
    void deliverFailure(const Failure& failure);

    std::unique_ptr<CommChannel> channel_;
    int commPort_ = 1;
    int inBufferSize_ = 32;
    int outBufferSize_ = 2048;
    CommEventSet commEventMask_{CommEvent::cevTxEmpty};
    bool dtrDisable_ = true;
    bool rtsDisable_ = true;
    int tThreshold_ = 100;
    bool open_ = false;
    std::function<void()> onCommEvent_;
    std::function<void(const Failure&)> onCommFailure_;
    TransmitStallWatch* watch_ = nullptr;
};

}  // namespace kv
