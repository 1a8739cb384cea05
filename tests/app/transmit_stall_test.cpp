// Output 1 on a device that takes the bytes and never sends them: the main window's status bar
// says so a few seconds past the time the line needed, and "Стоп" ends it. All five windows on
// the simulated registers, the serial component over the held device, time driven by the test.

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analyzer/ui/main_window.h"
#include "app/start_up.h"
#include "app/transmit_stall_notice.h"
#include "core/backends/simulated_uart.h"
#include "core/clock.h"
#include "core/qt/failure_boundary.h"
#include "generator/serial/fake_scheduler.h"
#include "generator/serial/hg_comm.h"
#include "generator/ui/output_lines_window.h"
#include "tests/support/held_channel.h"
#include "tests/support/unexpected_boxes.h"

using namespace kv;

namespace {

struct HeldOutput : ::testing::Test {
    FakeClock clock;
    FakeScheduler scheduler{clock};
    SimulatedUart sim{clock};
    InstrumentState state;
    UartAccess uart{state, sim, showMessageBox};
    test::HeldChannel* device = nullptr;
    std::unique_ptr<ThgComm> comm;
    Windows w;
    std::unique_ptr<TransmitStallNotice> notice;
    std::vector<std::string> boxes;
    FailurePresenterScope boxRecorder{[this](const std::string& text) { boxes.push_back(text); }};

    HeldOutput() {
        auto channel = std::make_unique<test::HeldChannel>();
        device = channel.get();
        comm = std::make_unique<ThgComm>(std::move(channel));
        w = createWindows(state, uart, clock, *comm);
        notice = std::make_unique<TransmitStallNotice>(clock, scheduler, state, *comm, *w.form1);
        w.form1->controls().samplingTimer()->setEnabled(false);
    }
    ~HeldOutput() override {
        notice.reset();
        destroyWindows(w);
    }
    std::int64_t lineTimeNs() const {
        return frameTimeNs(state.TxString.size(), state.Divisor, state.LineControl);
    }
    QString said() const { return w.form1->transmitNoticeText(); }
};

TEST_F(HeldOutput, TheStatusBarSaysWhenOutputOneSendsNothingUntilStop) {
    w.form3->controls().continuousButton()->click();  // "Непрерывно"
    ASSERT_EQ(device->writes.size(), 1u);
    scheduler.advanceNs(lineTimeNs() + TransmitStallWatch::kGraceMs * 1'000'000 - 1);
    EXPECT_EQ(said(), QString());
    scheduler.advanceNs(1);
    EXPECT_EQ(said(), QString::fromUtf8(kTransmitStallNotice));
    auto* panel = w.form1->findChild<QLabel*>(QStringLiteral("TransmitPanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(panel->palette().color(QPalette::WindowText), QColor(255, 0, 0));

    w.form3->controls().stopButton()->click();  // "Стоп"
    EXPECT_EQ(said(), QString());
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(device->flushes, 1);
    EXPECT_EQ(boxes, std::vector<std::string>{});
}

TEST_F(HeldOutput, ADeviceThatSendsInTimeSaysNothing) {
    w.form3->controls().continuousButton()->click();
    for (int refill = 0; refill < 5; ++refill) {
        scheduler.advanceNs(lineTimeNs());
        device->txEmpty();  // the event sends the next string
    }
    EXPECT_EQ(device->writes.size(), 6u);
    scheduler.advanceNs(lineTimeNs() / 2);
    EXPECT_EQ(said(), QString());
    w.form3->controls().stopButton()->click();
    scheduler.advanceMs(60'000);
    EXPECT_EQ(said(), QString());
}

}  // namespace
