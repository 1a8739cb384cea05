#include <cstdio>

#include "app/cli/cli_arguments.h"
#include "app/cli/commands.h"
#include "core/backends/capabilities.h"
#include "portcheck/engine/port_check.h"

namespace kv {

int runPorts(const CliArguments& a) {
    const BackendOptions options = a.backend();
    // The check needs no privilege; a binary given cap_sys_rawio keeps nothing it does not use.
    dropAllCapabilities();
    PortCheckEnvironment environment = PortCheckEnvironment::thisSystem();
    environment.root = a.value("--root").value_or("");
    const PortReport report = checkPorts(options, environment);
    std::fputs(portReportText(report).c_str(), stdout);
    return report.problemCount() > 0 ? kPortProblemsFound : 0;
}

}  // namespace kv
