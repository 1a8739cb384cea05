#include "generator/serial/hg_comm.h"

#include <exception>

#include "core/backends/serial_device_texts.h"
#include "core/translate.h"
#include "generator/serial/comm_failures.h"

namespace kv {

ThgComm::ThgComm(std::unique_ptr<CommChannel> channel) : channel_(std::move(channel)) {
    channel_->setListener([this] { deliverTxEmpty(); },
                          [this](const Failure& failure) { deliverFailure(failure); });
}

ThgComm::~ThgComm() {
    if (open_) channel_->close();
}

void ThgComm::open() {
    // A device that went away is no longer open: an adapter plugged in again under the same
    // name is the port's device once more, and the descriptor of the old one is dead.
    if (open_ && channel_->deviceGone()) close();
    if (open_) return;
    CommOpenSettings settings;
    settings.inBufferSize = inBufferSize_;
    settings.holdDtrLow = dtrDisable_;
    settings.holdRtsLow = rtsDisable_;
    channel_->open(commPort_, settings);
    open_ = true;
}

void ThgComm::close() {
    if (!open_) return;
    open_ = false;
    if (watch_) watch_->settled();
    channel_->close();
}

void ThgComm::sendString(const std::string& bytes) {
    if (!open_) return;
    const std::size_t room = static_cast<std::size_t>(outBufferSize_ < 0 ? 0 : outBufferSize_);
    if (bytes.size() > room) {
        throw hgcomm::failure(withArguments(
            translate("HgComm",
                      "Не удалось передать на порт %1 %2 байт: выходной буфер вмещает %3"),
            {portDeviceText(commPort_, channel_->deviceName()), std::to_string(bytes.size()),
             std::to_string(room)}));
    }
    channel_->write(bytes);
    if (watch_) watch_->sent(bytes.size());
}

void ThgComm::flushOutBuffer() {
    if (!open_)
        throw hgcomm::failure(withArguments(
            translate("HgComm", "Не удалось сбросить вывод порта COM%1: порт не открыт"),
            {std::to_string(commPort_)}));
    channel_->flush();
    if (watch_) watch_->settled();
}

// The handlers run straight from the event loop: nothing they throw may unwind into it, so an
// event handler's failure is delivered as a failure, and one from the failure handler itself
// has nowhere left to go.
void ThgComm::deliverTxEmpty() {
    if (watch_ && open_) watch_->settled();
    if (!open_ || commEventMask_.count(CommEvent::cevTxEmpty) == 0 || !onCommEvent_) return;
    try {
        onCommEvent_();
    } catch (const Failure& failure) {
        deliverFailure(failure);
    } catch (const std::exception& failure) {
        deliverFailure(Failure(failure.what()));
    }
}

void ThgComm::deliverFailure(const Failure& failure) {
    if (watch_) watch_->settled();  // the event will not come
    if (!onCommFailure_) return;
    try {
        onCommFailure_(failure);
    } catch (...) {
    }
}

}  // namespace kv
