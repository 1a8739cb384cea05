/*
 * Drives a serial component over a simulated channel in fake time and checks, to the nanosecond,
 * when its transmit-empty event comes and what the line carried. A string sent through comm is
 * turned into bit times on the shared lines, while the event waits as a task in the scheduler.
 * Time moves only when a test advances the scheduler, and the handler logs the clock as it runs,
 * so the tests compare exact due times. The fixture wires comm to COM2 but leaves it closed, so a
 * test that needs output must open it first.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/backends/sim_transmitter.h"
#include "core/clock.h"
#include "generator/serial/comm_failures.h"
#include "generator/serial/fake_scheduler.h"
#include "generator/serial/hg_comm.h"
#include "generator/serial/simulated_channel.h"

namespace kv {
namespace {

// The usual I/O base of COM2. It has to agree with setCommPort(2), since both the format table and
// line() are keyed by it.
constexpr std::uint16_t kCom2 = 0x2F8;

// The time the documented rate gives: bytes x frame bits x divisor / 115200 s, in whole ns.
std::int64_t framesNs(std::int64_t bytes, std::int64_t halfBitsPerFrame, std::int64_t divisor) {
    // Half bits keep a frame with 1.5 stop bits whole. Dividing last truncates just once: 1 byte
    // of 20 half bits at divisor 1000 gives 86,805,555 ns, and 10 bytes give 868,055,555, not ten
    // times the truncated figure.
    return bytes * halfBitsPerFrame * divisor * 1'000'000'000 / (2 * 115200);
}

class SimulatedComm : public ::testing::Test {
  protected:
    SimulatedComm() {
        // Moves the time on before anything is sent, so a lastBitEndNs() of 0 can't be mistaken
        // for output that ended at the present moment.
        clock.advanceMs(1000);
        comm = makeComm();
        comm->setCommPort(2);
        comm->setOnCommEvent([this] { events.push_back(clock.nowNs()); });
        comm->setOnCommFailure([this](const Failure& f) { failures.push_back(f.what()); });
    }

    std::unique_ptr<ThgComm> makeComm() {
        // The format is looked up through the map when the channel asks for it, so a test can
        // change the rate under an open port. A base not in the map gets a zeroed entry from
        // operator[].
        return std::make_unique<ThgComm>(std::make_unique<SimulatedChannel>(
            [this](std::uint16_t base) { return formats[base]; }, lines, clock, scheduler));
    }

    const SimTransmitter& line() { return lines.line(kCom2); }

    // Declaration order matters: the scheduler is built on the clock, and comm, which refers to
    // everything down to formats, is destroyed before them.
    FakeClock clock;
    FakeScheduler scheduler{clock};
    SimTransmitLines lines;
    // Divisor 1000 is 115.2 bit/s and 0x03 is 8N1, so by default one byte takes about 86.8 ms. The
    // waits in the tests below are chosen against that figure.
    std::map<std::uint16_t, LineFormat> formats{{kCom2, {1000, 0x03}}};
    std::unique_ptr<ThgComm> comm;
    std::vector<std::int64_t> events;
    std::vector<std::string> failures;
};

TEST_F(SimulatedComm, StartsWithTheInstrumentsSettings) {
    EXPECT_EQ(comm->InBufferSize(), 32);
    EXPECT_EQ(comm->OutBufferSize(), 2048);
    EXPECT_EQ(comm->CommEventMask(), CommEventSet{CommEvent::cevTxEmpty});
    EXPECT_TRUE(comm->DTRDisable());
    EXPECT_TRUE(comm->RTSDisable());
    EXPECT_EQ(comm->TThreshold(), 100);
    EXPECT_EQ(comm->BaudRate(), 9600);
    EXPECT_FALSE(comm->isOpen());
}

TEST_F(SimulatedComm, TransmitEmptyComesExactlyWhenTheLastBitLeaves) {
    struct {
        std::uint8_t lineControl;
        std::uint32_t divisor;
        int bytes;
        int halfBitsPerFrame;
    } cases[] = {{0x03, 1000, 10, 20},
                 {0x1F, 7, 220, 24},
                 {0x2F, 1, 2048, 24},
                 {0x01, 65535, 3, 16},
                 {0x04, 3, 5, 15}};
    comm->open();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line control " << int(c.lineControl));
        // Changed while the port stays open: each send must be timed by the format in force then,
        // not by the one found at opening.
        formats[kCom2] = {c.divisor, c.lineControl};
        events.clear();
        const std::int64_t start = clock.nowNs();
        const std::int64_t due = start + framesNs(c.bytes, c.halfBitsPerFrame, c.divisor);

        comm->sendString(std::string(static_cast<std::size_t>(c.bytes), '\x55'));
        EXPECT_EQ(line().lastBitEndNs(), due);
        // Nothing may come even 1 ns early. The next step overshoots by 50 ms, yet the logged time
        // must be the due time itself, and the line is idle again before the next case.
        scheduler.advanceTo(due - 1);
        EXPECT_TRUE(events.empty());
        scheduler.advanceTo(due + 50'000'000);
        EXPECT_EQ(events, std::vector<std::int64_t>{due});
    }
}

TEST_F(SimulatedComm, BytesSentWhileBusyExtendTheSameEvent) {
    comm->open();
    const std::int64_t start = clock.nowNs();
    comm->sendString(std::string(5, '\x55'));
    // 10 ms is still inside the first character, so the second string queues behind the first and
    // one event covers all ten bytes.
    scheduler.advanceMs(10);
    comm->sendString(std::string(5, '\x55'));
    scheduler.advanceMs(1000);
    EXPECT_EQ(events, std::vector<std::int64_t>{start + framesNs(10, 20, 1000)});
    // 0x55 goes out lowest bit first, so the low start bit and the data bits alternate: 5 separate
    // low pulses a frame, 50 for ten frames.
    EXPECT_EQ(line().countSpacePulses(start, clock.nowNs()), 50u);
}

TEST_F(SimulatedComm, FlushDiscardsTheQueueAndItsEvent) {
    comm->open();
    const std::int64_t start = clock.nowNs();
    comm->sendString(std::string(220, '\x55'));
    scheduler.advanceMs(200);  // 23 bits: into the third character
    const std::int64_t cut = clock.nowNs();
    comm->flushOutBuffer();

    // The flush cuts the line at the current instant. Two whole characters gave 10 low pulses, and
    // the third its start bit and one data bit, hence 12; the cut falls in a high data bit.
    EXPECT_EQ(line().lastBitEndNs(), cut);
    EXPECT_TRUE(line().levelAt(cut));
    EXPECT_EQ(line().countSpacePulses(start, cut + 1'000'000'000), 12u);
    scheduler.advanceMs(5000);
    EXPECT_TRUE(events.empty());
    // The 220 bytes would have ended about 19.1 s after the start, beyond the wait above, so it is
    // the empty task list that shows the event was cancelled.
    EXPECT_EQ(scheduler.pending(), 0u);

    // Sending again starts afresh, with an event of its own.
    const std::int64_t again = clock.nowNs();
    comm->sendString("\x55");
    scheduler.advanceMs(100);
    EXPECT_EQ(events, std::vector<std::int64_t>{again + framesNs(1, 20, 1000)});
}

// The limit is all or nothing: one byte over the 2048 of the output buffer refuses the whole
// string, with no partial send. The port stays usable, and exactly 2048 bytes, about 178 s of line
// time, go through.
TEST_F(SimulatedComm, TooLongAStringFailsAndSendsNothing) {
    comm->open();
    try {
        comm->sendString(std::string(2049, '\x55'));
        FAIL() << "no failure";
    } catch (const Failure& f) {
        EXPECT_EQ(f.kind(), "EHgCommException");
        EXPECT_STREQ(f.what(),
                     "Не удалось передать на порт COM2 (симуляция) 2049 байт: выходной буфер "
                     "вмещает 2048");
    }
    scheduler.advanceMs(60'000);
    EXPECT_EQ(line().lastBitEndNs(), 0);
    EXPECT_TRUE(events.empty());

    comm->sendString(std::string(2048, '\x55'));
    scheduler.advanceMs(200'000);
    EXPECT_EQ(events.size(), 1u);
}

// Sending while closed is dropped without a failure, and opening later doesn't bring the bytes or
// an event back.
TEST_F(SimulatedComm, ClosedComponentSendsNothing) {
    comm->sendString("\x55\x55");
    comm->sendString("");
    comm->open();
    scheduler.advanceMs(1000);
    EXPECT_EQ(line().lastBitEndNs(), 0);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(failures.empty());
}

// An empty string is all sent at once: its event follows, queued, unless output is in flight.
TEST_F(SimulatedComm, AnEmptyStringEndsAtOnceOrWithWhatIsInFlight) {
    comm->open();
    const std::int64_t start = clock.nowNs();
    comm->sendString("");
    EXPECT_TRUE(events.empty());  // never from inside the send
    // Advancing to the present moment moves no time but runs what is due now, which is how the
    // queued event gets out.
    scheduler.advanceTo(start);
    EXPECT_EQ(events, std::vector<std::int64_t>{start});
    EXPECT_EQ(line().lastBitEndNs(), 0);

    events.clear();
    comm->sendString("\x55");
    comm->sendString("");
    scheduler.advanceMs(1000);
    EXPECT_EQ(events, std::vector<std::int64_t>{start + framesNs(1, 20, 1000)});

    events.clear();
    // Both ways of dropping output must also cancel the event an empty string queued: the flush
    // takes the first, the close the second.
    comm->sendString("");
    comm->flushOutBuffer();
    comm->sendString("");
    comm->close();
    scheduler.advanceMs(1000);
    EXPECT_TRUE(events.empty());
}

TEST_F(SimulatedComm, OpenAndCloseAreIdempotentAndExclusive) {
    comm->close();
    comm->open();
    comm->open();
    EXPECT_TRUE(comm->isOpen());

    // Shares the fixture's lines, clock and scheduler with comm, so the two compete for the same
    // COM2. A refused open leaves it closed and free to take another port.
    auto other = makeComm();
    other->setCommPort(2);
    try {
        other->open();
        ADD_FAILURE() << "opened twice";
    } catch (const Failure& f) {
        EXPECT_STREQ(f.what(), "Не удалось открыть порт COM2 (симуляция): устройство занято");
    }
    EXPECT_FALSE(other->isOpen());
    other->setCommPort(3);
    other->open();
    EXPECT_TRUE(other->isOpen());

    // Closing with output queued discards it; no event follows.
    comm->sendString(std::string(10, '\x55'));
    comm->close();
    comm->close();
    EXPECT_FALSE(comm->isOpen());
    // Ten bytes need about 868 ms, so this wait would show the event had it outlived the close.
    scheduler.advanceMs(1000);
    EXPECT_TRUE(events.empty());
    other->close();
    other->setCommPort(2);
    other->open();  // released by the close
    EXPECT_TRUE(other->isOpen());
}

// The number is checked by open(), not by setCommPort(), which takes any of these values; the
// message repeats the number as given.
TEST_F(SimulatedComm, PortsOutsideOneToFourFailToOpen) {
    for (int port : {0, 5, -1}) {
        comm->setCommPort(port);
        try {
            comm->open();
            FAIL() << "port " << port << " opened";
        } catch (const Failure& f) {
            EXPECT_EQ(f.kind(), "EHgCommException");
            EXPECT_EQ(f.what(), "Порта COM" + std::to_string(port) + " нет: есть COM1..COM4");
        }
        EXPECT_FALSE(comm->isOpen());
    }
}

TEST_F(SimulatedComm, EventsFollowTheMaskAndAHandlersFailureIsDelivered) {
    comm->open();
    // With an empty mask the byte's 86.8 ms pass inside the wait, but the handler isn't called.
    comm->setCommEventMask({});
    comm->sendString("\x55");
    scheduler.advanceMs(100);
    EXPECT_TRUE(events.empty());

    comm->setCommEventMask({CommEvent::cevTxEmpty});
    // A Failure thrown in the handler must reach the failure callback with its text instead of
    // escaping from advanceMs().
    comm->setOnCommEvent([] { throw Failure("Range check error"); });
    comm->sendString("\x55");
    scheduler.advanceMs(100);
    EXPECT_EQ(failures, std::vector<std::string>{"Range check error"});
}

// Unlike a send or a close, which a closed component ignores, a flush without an open port is an
// error.
TEST_F(SimulatedComm, FlushOnAClosedComponentFails) {
    try {
        comm->flushOutBuffer();
        FAIL() << "no failure";
    } catch (const Failure& f) {
        EXPECT_STREQ(f.what(), "Не удалось сбросить вывод порта COM2: порт не открыт");
    }
}

}  // namespace
}  // namespace kv
