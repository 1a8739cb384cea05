// RealtimeKit over sd-bus: plain blocking calls from whichever thread asks, with no event loop
// and no Qt, so that the Qt-free layers and their own threads (the line watcher) can ask too.
#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstring>

#include "core/realtime/realtime_request.h"

namespace kv {

namespace {

constexpr const char* kService = "org.freedesktop.RealtimeKit1";
constexpr const char* kPath = "/org/freedesktop/RealtimeKit1";
constexpr const char* kInterface = "org.freedesktop.RealtimeKit1";
// A thread waits for the answer as it starts: RealtimeKit answers in milliseconds, or not at all.
constexpr std::uint64_t kCallTimeoutUs = 2'000'000;

// The bus error wins where one is set, since it names the refusal exactly; otherwise the errno is
// named. sd-bus returns errors negative, so -ENOENT becomes "ENOENT", a form realtimeKitRefusal
// also matches. A number without a name is given as digits.
RealtimeKit::Reply failed(int error, const sd_bus_error* busError) {
    RealtimeKit::Reply r;
    if (busError && sd_bus_error_is_set(busError)) {
        r.errorName = busError->name;
        if (busError->message) r.message = busError->message;
    } else {
        const char* name = ::strerrorname_np(error < 0 ? -error : error);
        r.errorName = name ? name : std::to_string(error);
    }
    return r;
}

class SdBusRealtimeKit final : public RealtimeKit {
  public:
    ~SdBusRealtimeKit() override {
        if (bus_) sd_bus_flush_close_unref(bus_);
    }

    Reply maxRealtimePriority() override { return property("MaxRealtimePriority", 'i'); }
    Reply cpuTimeLimitMaxUs() override { return property("RTTimeUSecMax", 'x'); }

    // The thread must belong to this process, as the call carries only its id.
    Reply makeThreadRealtime(std::uint64_t thread, std::uint32_t priority) override {
        if (const int error = connect(); error < 0) return failed(error, nullptr);
        sd_bus_error busError = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        // "tu" tells sd-bus to read a 64-bit and a 32-bit unsigned value from the variadic
        // arguments, so the parameter types must keep exactly these widths.
        const int r = sd_bus_call_method(bus_, kService, kPath, kInterface, "MakeThreadRealtime",
                                         &busError, &reply, "tu", thread, priority);
        // The error's strings are copied into the result here, before the bus error is freed
        // below. After a failure the reply is still null, which the unref accepts.
        Reply result = r < 0 ? failed(r, &busError) : Reply{true, 0, {}, {}};
        sd_bus_message_unref(reply);
        sd_bus_error_free(&busError);
        return result;
    }

  private:
    // Opens the bus on first use and keeps it for later calls. A failure leaves bus_ null, so the
    // next call tries again.
    int connect() {
        if (bus_) return 0;
        const int r = sd_bus_open_system(&bus_);
        if (r < 0) {
            bus_ = nullptr;
            return r;
        }
        sd_bus_set_method_call_timeout(bus_, kCallTimeoutUs);
        return 0;
    }

    Reply property(const char* name, char type) {
        if (const int error = connect(); error < 0) return failed(error, nullptr);
        sd_bus_error busError = SD_BUS_ERROR_NULL;
        Reply result;
        int r = 0;
        // sd-bus writes the value through the pointer, so the variable must be as wide as the
        // D-Bus type: 'i' is 32 bits, 'x' is 64.
        if (type == 'i') {
            std::int32_t v = 0;
            r = sd_bus_get_property_trivial(bus_, kService, kPath, kInterface, name, &busError,
                                            type, &v);
            result.value = v;
        } else {
            std::int64_t v = 0;
            r = sd_bus_get_property_trivial(bus_, kService, kPath, kInterface, name, &busError,
                                            type, &v);
            result.value = v;
        }
        // A failure replaces the whole reply, so no half-read value goes out with it.
        if (r < 0)
            result = failed(r, &busError);
        else
            result.ok = true;
        sd_bus_error_free(&busError);
        return result;
    }

    // Not locked here: a bus connection must not be used by two threads at once, so callers take
    // turns, as RealtimeRequest does under its mutex.
    sd_bus* bus_ = nullptr;
};

}  // namespace

std::unique_ptr<RealtimeKit> makeRealtimeKitClient() {
    return std::make_unique<SdBusRealtimeKit>();
}

}  // namespace kv
