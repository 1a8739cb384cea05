// `kvillar capture --clock 1` for 10 s on the simulation while this benchmark keeps every core
// busy (two spinning threads per core): once as the program starts (real time where it may have
// it: as root, or with rtkit) and once with real time withheld (no CAP_SYS_NICE, RLIMIT_RTPRIO 0,
// no system bus to reach RealtimeKit through), the reference. The scheduling printed is the one
// the program wrote into the record. Lateness is each sample's time against the 1 ms grid of
// the capture's own deadlines (the earliest-aligned one).
//   capture_load busy=30 sched=fifo late_p99_us=… delivered=10000 expected=10000 …
//   capture_load busy=30 sched=other late_p99_us=… delivered=10000 expected=10000 …
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench/busy_loops.h"
#include "bench/percentile.h"
#include "bench/withheld_realtime.h"

namespace {

constexpr long kExpected = 10000;
constexpr long kClockUs = 1000;

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program with its real time withheld, or as it is; false when it failed.
bool capture(const std::string& program, const std::string& dir, bool withhold,
             std::string& summary) {
    const std::string csv = dir + "/capture.csv", err = dir + "/summary.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (withhold) kv::bench::withholdRealtime(dir + "/no-bus");
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) ::dup2(fd, STDERR_FILENO);
        // CSV: one row a sample, with its time.
        ::execl(program.c_str(), program.c_str(), "capture", "--backend", "sim", "--clock", "1",
                "--duration", "10", "--format", "csv", "--out", csv.c_str(),
                static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    summary = readAll(err);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Figures {
    long delivered = 0;
    std::int64_t lateP99Us = 0, lateMaxUs = 0;
};

Figures figuresOf(const std::string& csvPath) {
    std::ifstream in(csvPath);
    std::string line;
    std::getline(in, line);  // the header
    std::vector<std::int64_t> times;
    while (std::getline(in, line)) {
        const std::size_t comma = line.find(',');
        const std::string ms = line.substr(0, comma);
        const std::size_t dot = ms.find_first_of(".,");
        if (dot == std::string::npos) continue;
        times.push_back(std::atoll(ms.substr(0, dot).c_str()) * 1000 +
                        std::atoll(ms.substr(dot + 1).c_str()));
    }
    Figures f;
    f.delivered = static_cast<long>(times.size());
    if (times.empty()) return f;
    std::vector<std::int64_t> late(times.size());
    for (std::size_t i = 0; i < times.size(); ++i)
        late[i] = times[i] - times[0] - static_cast<std::int64_t>(i) * kClockUs;
    const std::int64_t earliest = *std::min_element(late.begin(), late.end());
    for (std::int64_t& l : late) l -= earliest;
    std::sort(late.begin(), late.end());
    f.lateP99Us = kv::bench::percentile(late, 0.99);
    f.lateMaxUs = late.back();
    return f;
}

std::string scheduling(const std::string& summary) {
    if (summary.find("реальное время, приоритет") != std::string::npos) return "fifo";
    if (summary.find("обычный приоритет") != std::string::npos) return "other";
    return "unknown";
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 1 ? argv[1] : KVILLAR_PROGRAM;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("kvillar-bench-load-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const unsigned busy = kv::bench::BusyLoops::perMachine();
    int failed = 0;
    for (const bool withhold : {false, true}) {
        std::string summary;
        bool ok = false;
        {
            // Bounded well past the capture's 10 s, and ended with it.
            const kv::bench::BusyLoops load(busy, std::chrono::seconds(40));
            ok = capture(program, dir.string(), withhold, summary);
        }
        if (!ok) {
            std::fprintf(stderr, "capture failed: %s\n", summary.c_str());
            ++failed;
            continue;
        }
        const Figures f = figuresOf((dir / "capture.csv").string());
        std::smatch p99;
        long intervalP99Us = -1;
        if (std::regex_search(summary, p99, std::regex(R"(p99 (\d+)[.,](\d+) мс)")))
            intervalP99Us =
                std::atol(p99[1].str().c_str()) * 1000 + std::atol(p99[2].str().c_str());
        std::printf(
            "capture_load busy=%u sched=%s late_p99_us=%lld delivered=%ld expected=%ld "
            "late_max_us=%lld interval_p99_us=%ld\n",
            busy, scheduling(summary).c_str(), static_cast<long long>(f.lateP99Us), f.delivered,
            kExpected, static_cast<long long>(f.lateMaxUs), intervalP99Us);
        std::fflush(stdout);
    }
    std::filesystem::remove_all(dir);
    return failed == 0 ? 0 : 1;
}
