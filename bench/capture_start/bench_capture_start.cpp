// The first intervals of a 1 ms capture, where the start used to stall: `kvillar capture` on the
// simulation, run R times, half of them free and half on a trigger (the demonstration inputs'
// rising DCD), each writing its first samples as CSV. Prints the longest of the first 40
// intervals of any run (after the first sample, or after the trigger sample), and beside it the
// reference: the longest of 40 intervals of a bare real-time 1 ms sleep loop run after each
// capture, worst of R (what the machine's own wake-ups allow), and for each how many of the R
// runs went over the 1300 us the start is to hold:
//   capture_start runs=20 first=40 max_interval_us=1090 bare_max_interval_us=1060 bare_sched=fifo
//   runs_over_1300=0 bare_runs_over_1300=0
// Usage: bench_capture_start [runs] [program]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bare_sleep_loop.h"

extern char** environ;

namespace {

constexpr int kFirst = 40;
constexpr double kTargetUs = 1300;  // what a capture's first intervals are to stay within

// The times in ms of the first column of a Kvillar CSV (one header line).
std::vector<double> sampleTimesMs(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    std::vector<double> times;
    while (std::getline(in, line)) times.push_back(std::atof(line.c_str()));
    return times;
}

// Runs the program with these arguments, its standard error into `log`; true on success.
bool run(const std::string& program, const std::vector<std::string>& arguments,
         const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const std::string program = argc > 2 ? argv[2] : KVILLAR_PROGRAM;
    char name[] = "/tmp/kvillar-bench-start-XXXXXX";
    if (::mkdtemp(name) == nullptr) return 1;
    const std::filesystem::path dir = name;
    const std::string csv = (dir / "capture.csv").string(), log = (dir / "stderr.txt").string();

    double longestMs = 0;
    std::int64_t bareLongestNs = 0;
    int over = 0, bareOver = 0;
    bool bareRealtime = true;
    for (int i = 0; i < runs; ++i) {
        std::vector<std::string> args{"capture",
                                      "--backend",
                                      "sim",
                                      "--clock",
                                      "1",
                                      "--samples",
                                      std::to_string(kFirst + 1),
                                      "--format",
                                      "csv",
                                      "--out",
                                      csv};
        if (i % 2 == 1) args.insert(args.end(), {"--sim-inputs", "demo", "--trigger", "1:rising"});
        if (!run(program, args, log)) {
            std::ifstream in(log);
            std::stringstream text;
            text << in.rdbuf();
            std::fprintf(stderr, "capture failed: %s\n", text.str().c_str());
            std::filesystem::remove_all(dir);
            return 1;
        }
        const std::vector<double> t = sampleTimesMs(csv);
        if (t.size() < kFirst + 1) {
            std::fprintf(stderr, "capture_start: %zu samples, not %d\n", t.size(), kFirst + 1);
            std::filesystem::remove_all(dir);
            return 1;
        }
        double runLongestMs = 0;
        for (int k = 1; k <= kFirst; ++k) runLongestMs = std::max(runLongestMs, t[k] - t[k - 1]);
        longestMs = std::max(longestMs, runLongestMs);
        over += runLongestMs * 1000.0 > kTargetUs;
        const kv::bench::BareIntervals bare = kv::bench::bareLongestInterval(1, kFirst);
        bareLongestNs = std::max(bareLongestNs, bare.longestNs);
        bareOver += static_cast<double>(bare.longestNs) / 1000.0 > kTargetUs;
        bareRealtime = bareRealtime && bare.realtime;
    }
    std::filesystem::remove_all(dir);
    std::printf(
        "capture_start runs=%d first=%d max_interval_us=%.0f bare_max_interval_us=%.0f "
        "bare_sched=%s runs_over_%.0f=%d bare_runs_over_%.0f=%d\n",
        runs, kFirst, longestMs * 1000.0, static_cast<double>(bareLongestNs) / 1000.0,
        bareRealtime ? "fifo" : "other", kTargetUs, over, kTargetUs, bareOver);
    return 0;
}
