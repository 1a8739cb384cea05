// The RealtimeKit client on a real bus: a private dbus-daemon of the test's own, named to the
// client as the system bus, with a stand-in for RealtimeKit's service on it. What goes over the
// wire (the properties' types, MakeThreadRealtime's arguments, the errors) is what the real
// daemon sees and answers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/realtime/realtime_request.h"
#include "tests/support/temp_dir.h"

// Handed to posix_spawn, so the daemon inherits the test's environment.
extern char** environ;

namespace {

using namespace std::chrono_literals;

const char* kDaemon = "/usr/bin/dbus-daemon";

// A bus daemon of the test's own, listening in its folder, ended with the test.
class PrivateBus {
  public:
    // Writes the configuration, starts the daemon and waits for it, at most 500 tries 10 ms apart.
    // A failure does not throw: the test learns of it from up().
    explicit PrivateBus(const kv::test::TempDir& dir) : socket_(dir.at("bus")) {
        const std::string config = dir.at("bus.conf");
        // The stream is a temporary, closed at the end of this statement, so the configuration is
        // complete on disk before the daemon reads it.
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                                 "Configuration 1.0//EN\" "
                                 "\"http://www.freedesktop.org/standards/dbus/1.0/"
                                 "busconfig.dtd\">\n<busconfig><type>custom</type>"
                                 "<listen>unix:path="
                              << socket_
                              << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                 "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                                 "<allow own=\"*\"/><allow user=\"*\"/></policy>"
                                 "</busconfig>\n";
        // Kept in a named string because args holds only the pointer, which must stay valid until
        // the spawn.
        const std::string configArg = "--config-file=" + config;
        // With --nofork the daemon stays the very process that was spawned, so pid_ is the one to
        // signal and to wait for. The null pointer ends the list.
        const char* args[] = {kDaemon, configArg.c_str(), "--nofork", "--nopidfile", nullptr};
        // Its chatter goes to its folder.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, dir.at("bus.log").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // posix_spawn returns its error instead of setting errno, and pid_ is not to be relied on
        // after a failure, hence the reset to 0, which the other methods read as no daemon.
        if (::posix_spawn(&pid_, kDaemon, &actions, nullptr, const_cast<char**>(args), environ) !=
            0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        // Up once it takes a connection: the socket's file comes before the daemon listens.
        for (int i = 0; i < 500 && pid_ > 0 && !accepts(); ++i) std::this_thread::sleep_for(10ms);
    }
    // The check matters: kill with pid 0 would signal the test's whole process group. The wait
    // afterwards reaps the child, and the daemon has ended before the test goes on.
    ~PrivateBus() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    bool up() const { return pid_ > 0 && accepts(); }
    std::string address() const { return "unix:path=" + socket_; }

  private:
    // Tries one real connection and drops it at once. Nothing is sent, so it can be repeated while
    // the daemon is starting.
    bool accepts() const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // string::copy writes no terminator. The zeroed structure and the one byte held back leave
        // a zero at the end of the path.
        socket_.copy(address.sun_path, sizeof address.sun_path - 1);
        const bool ok =
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return ok;
    }

    std::string socket_;
    // 0 means that no daemon is running.
    pid_t pid_ = 0;
};

// RealtimeKit's service as the client sees it: its two limits and MakeThreadRealtime, which
// notes what it was asked.
class FakeRealtimeKitService {
  public:
    // Connects, publishes the object and takes the name on the calling thread, then leaves the
    // connection to a thread of its own. Failures end up in ok(), which the test checks before
    // using the service.
    explicit FakeRealtimeKitService(const std::string& address) {
        sd_bus_new(&bus_);
        sd_bus_set_address(bus_, address.c_str());
        // Makes the connection say Hello to the daemon when it starts; without that it gets no
        // name on the bus and could not request the well-known one.
        sd_bus_set_bus_client(bus_, 1);
        // The chain stops at the first failure. The object is added before the name is requested,
        // so whoever finds the name also finds the object behind it.
        ok_ = sd_bus_start(bus_) >= 0 &&
              sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/RealtimeKit1",
                                       "org.freedesktop.RealtimeKit1", kVtable, this) >= 0 &&
              sd_bus_request_name(bus_, "org.freedesktop.RealtimeKit1", 0) >= 0;
        // Started last, since an sd_bus connection is not to be used by two threads at once: from
        // here until the join only this thread touches bus_.
        thread_ = std::thread([this] {
            while (!stop_) {
                // A positive result means something was processed and more may be queued, so the
                // queue is emptied before waiting.
                if (sd_bus_process(bus_, nullptr) > 0) continue;
                // In microseconds: the wait ends after 20 ms even on a quiet bus, so stop_ is seen
                // soon after it is set.
                sd_bus_wait(bus_, 20'000);
            }
        });
    }
    // The order counts: the thread must have left its loop before the connection it uses is closed
    // and released.
    ~FakeRealtimeKitService() {
        stop_ = true;
        thread_.join();
        sd_bus_flush_close_unref(bus_);
    }
    bool ok() const { return ok_; }

    struct Call {
        std::uint64_t thread;
        std::uint32_t priority;
    };
    // Returns a copy made under the lock, because the service thread may be appending to the list
    // meanwhile.
    std::vector<Call> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

  private:
    // The value goes through variable arguments, so its width must match the type letter: "i"
    // takes 32 bits, and "x" in the next getter takes 64.
    static int maxPriority(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                           void*, sd_bus_error*) {
        return sd_bus_message_append(reply, "i", std::int32_t{20});
    }
    static int cpuTimeMax(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                          void*, sd_bus_error*) {
        return sd_bus_message_append(reply, "x", std::int64_t{200'000});
    }
    // Runs on the service thread. The self pointer is the one given when the vtable was added, and
    // a negative result makes sd-bus answer the caller with an error.
    static int make(sd_bus_message* m, void* self, sd_bus_error* error) {
        std::uint64_t thread = 0;
        std::uint32_t priority = 0;
        // "tu" is an unsigned 64-bit thread id, then an unsigned 32-bit priority, and the
        // variables must have exactly these widths.
        const int r = sd_bus_message_read(m, "tu", &thread, &priority);
        if (r < 0) return r;
        auto* s = static_cast<FakeRealtimeKitService*>(self);
        {
            // Noted before the priority is judged, so refused calls are in the list too. The lock
            // is released before the reply is made.
            std::lock_guard lock(s->mutex_);
            s->calls_.push_back({thread, priority});
        }
        // The real daemon refuses above its ceiling as an access error.
        if (priority > 20)
            return sd_bus_error_set(error, "org.freedesktop.DBus.Error.AccessDenied",
                                    "Operation not permitted");
        return sd_bus_reply_method_return(m, "");
    }
    // Static because sd-bus keeps a pointer to the table rather than a copy, so it must outlive
    // the connection. The letters here are what the bus checks calls and replies against.
    static constexpr sd_bus_vtable kVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("MaxRealtimePriority", "i", maxPriority, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("RTTimeUSecMax", "x", cpuTimeMax, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_METHOD("MakeThreadRealtime", "tu", "", make, 0), SD_BUS_VTABLE_END};

    sd_bus* bus_ = nullptr;
    bool ok_ = false;
    // Atomic because the destructor sets it on one thread while the service's loop reads it on
    // another.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Call> calls_;
};

TEST(RealtimeKitClient, AsksRealtimeKitOnTheSystemBusAsTheDaemonExpects) {
    if (::access(kDaemon, X_OK) != 0)
        GTEST_SKIP() << "dbus-daemon not found (Debian package dbus-daemon; scripts/deps.sh)";
    kv::test::TempDir dir("rtkit-bus");
    PrivateBus bus(dir);
    ASSERT_TRUE(bus.up());
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().c_str(), 1);

    // The bus without the service: RealtimeKit is not installed.
    {
        // This client lives only in this block; the checks with the service use a new one. The bus
        // configuration names no service folder, so the daemon cannot start RealtimeKit by itself.
        const auto client = kv::makeRealtimeKitClient();
        const kv::RealtimeKit::Reply r = client->maxRealtimePriority();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(kv::realtimeKitRefusal(r), "RealtimeKit не установлен (пакет rtkit)")
            << r.errorName;
    }

    // Declared after the bus, hence destroyed before it: the service closes its connection while
    // the daemon is still running.
    FakeRealtimeKitService service(bus.address());
    ASSERT_TRUE(service.ok());
    const auto client = kv::makeRealtimeKitClient();
    const kv::RealtimeKit::Reply priority = client->maxRealtimePriority();
    ASSERT_TRUE(priority.ok) << priority.errorName << ": " << priority.message;
    EXPECT_EQ(priority.value, 20);
    const kv::RealtimeKit::Reply cpu = client->cpuTimeLimitMaxUs();
    ASSERT_TRUE(cpu.ok) << cpu.errorName;
    EXPECT_EQ(cpu.value, 200'000);
    // The kernel's thread id, which differs from the pthread_t that pthread_self gives.
    const std::uint64_t thread = static_cast<std::uint64_t>(::gettid());
    EXPECT_TRUE(client->makeThreadRealtime(thread, 10).ok);
    // 30 is above the service's 20, so this takes the error path, whose D-Bus name has to come
    // through to the refusal text.
    const kv::RealtimeKit::Reply refused = client->makeThreadRealtime(thread, 30);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(kv::realtimeKitRefusal(refused),
              "RealtimeKit отказал (org.freedesktop.DBus.Error.AccessDenied)");
    const auto calls = service.calls();
    // Two, because the refused request also reached the service.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].thread, thread);
    EXPECT_EQ(calls[0].priority, 10u);
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

TEST(RealtimeKitClient, NoSystemBusIsSaidSo) {
    // Nothing in this folder creates the socket named below, so connecting fails before any
    // service could be asked.
    kv::test::TempDir dir("rtkit-nobus");
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + dir.at("none")).c_str(), 1);
    const auto client = kv::makeRealtimeKitClient();
    const kv::RealtimeKit::Reply r = client->makeThreadRealtime(1, 10);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(kv::realtimeKitRefusal(r), "RealtimeKit недоступен: нет системной шины D-Bus")
        << r.errorName;
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

}  // namespace
