// `kvillar capture --clock 1` for 10 s on the simulation, as a user runs it: every sample
// present, the summary's measured p99 interval, and the time from starting the program to its
// first sample (the first sweep's wall-clock start in the file, against the clock read just
// before the program was started).
//   cli_capture samples=10000 expected=10000 p99_us=1012 startup_ms=31
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

extern char** environ;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

long long firstMatch(const std::string& text, const std::regex& pattern) {
    std::smatch m;
    return std::regex_search(text, m, pattern) ? std::atoll(m[1].str().c_str()) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string program = argc > 1 ? argv[1] : KVILLAR_PROGRAM;
    const std::string dir = "/tmp/kvillar-bench-" + std::to_string(::getpid());
    const std::string vcd = dir + ".vcd", summary = dir + ".txt";
    constexpr long kExpected = 10000;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, summary.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const char* args[] = {program.c_str(), "capture", "--backend", "sim",       "--clock", "1",
                          "--duration",    "10",      "--out",     vcd.c_str(), nullptr};
    const auto startWall = std::chrono::system_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char**>(args), environ) !=
        0) {
        std::fprintf(stderr, "cannot start %s\n", program.c_str());
        return 1;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);

    const std::string file = readAll(vcd), text = readAll(summary);
    std::remove(vcd.c_str());
    std::remove(summary.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "capture failed: %s\n", text.c_str());
        return 1;
    }
    const long long samples = firstMatch(file, std::regex(R"(kvillar-record samples=(\d+))"));
    const long long startNs = firstMatch(file, std::regex(R"(start_ns=(\d+))"));
    std::smatch p99;
    double p99Ms = -1;
    if (std::regex_search(text, p99, std::regex(R"(p99 (\d+)[.,](\d+) мс)")))
        p99Ms = std::atof((p99[1].str() + "." + p99[2].str()).c_str());
    const long long spawnNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(startWall.time_since_epoch()).count();
    std::printf("cli_capture samples=%lld expected=%ld p99_us=%.0f startup_ms=%.1f\n", samples,
                kExpected, p99Ms * 1000.0, static_cast<double>(startNs - spawnNs) / 1e6);
    return samples == kExpected ? 0 : 1;
}
