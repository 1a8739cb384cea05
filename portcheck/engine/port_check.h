#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/backends/backend_options.h"
#include "portcheck/engine/serial_info_query.h"

namespace kv {

// Who is asking: the user the check judges the permissions for.
struct UserIdentity {
    uid_t uid = 0;
    gid_t gid = 0;                     // the primary group
    std::vector<gid_t> sessionGroups;  // the groups of this login session (getgroups)
};

// Everything the port check looks at, so that it runs on a fake tree in tests.
struct PortCheckEnvironment {
    std::string root;  // "" for this system; see SystemRoot
    UserIdentity user;
    std::shared_ptr<SerialInfoQuery> serialInfo;
    // The program file, and whether it carries cap_sys_rawio in its permitted set.
    std::string programPath;
    std::function<bool(const std::string& programPath)> programHasRawio;
    pid_t ownPid = 0;  // this process, which never counts as holding a port

    // This process on this system.
    static PortCheckEnvironment thisSystem();
};

// One line of the report: what was found, and for a problem the one command that fixes it.
struct PortFinding {
    bool problem = false;
    std::string topic;  // "Устройство", "Доступ", ...
    std::string text;
    std::string fix;  // empty when there is nothing to run
};

struct PortHolder {
    pid_t pid = 0;
    std::string command;  // /proc/<pid>/comm
    uid_t uid = 0;
};

// One COM port or serial device.
struct PortEntry {
    std::string heading;               // "COM2 — /dev/ttyS1", "/dev/ttyUSB0"
    int comPort = 0;                   // 1..4, 0 for a device no COM port names
    std::string device;                // the system path, links followed
    std::vector<std::string> aliases;  // /dev/serial/by-id names of it
    bool present = false;
    bool console = false;
    bool mayOpen = false;
    bool openHere = false;            // this process has it open
    std::vector<PortHolder> holders;  // other processes that have it open
    std::vector<PortFinding> findings;
};

struct PortReport {
    std::vector<PortEntry> entries;
    std::vector<PortFinding> system;  // ModemManager, brltty, direct I/O, the backend choice
    BackendKind autoBackend = BackendKind::Simulated;
    bool directPossible = false;
    bool modemManagerRunning = false;

    int problemCount() const;
};

// Checks COM1..COM4 (as `options` maps them) and every /dev/ttyUSB*, /dev/ttyACM* and
// /dev/serial/by-id device present. Opens a device only to ask TIOCGSERIAL what sysfs does not
// tell, and only when no process has it open; never the console.
PortReport checkPorts(const BackendOptions& options, const PortCheckEnvironment& environment);

// The report as the program prints it.
std::string portReportText(const PortReport& report);

}  // namespace kv
