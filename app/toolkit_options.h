#pragma once

#include <string>
#include <vector>

namespace kv {

// The GUI toolkit's own options (BackendOptions::toolkitArguments), checked before the toolkit
// reads them: a value it would abort on fails with a message in the program's words, as any
// other mistake on the command line does. Today that is -platform: an empty name, or none that
// a platform plugin of this system provides ("-platform =" aborts the toolkit).
void checkToolkitArguments(const std::vector<std::string>& toolkitArguments);

// The platform names the toolkit's platform plugins provide, from the folders it would load
// them from (-platformpluginpath, QT_QPA_PLATFORM_PLUGIN_PATH, QT_PLUGIN_PATH, its own plugin
// folder), read from the plugins' metadata without loading them. Empty when none was found.
std::vector<std::string> platformNames(const std::vector<std::string>& toolkitArguments);

// While the toolkit starts (the application's constructor runs), a failure it cannot survive
// (no platform plugin could be started: no display, say) ends the program with status 1 and a
// message in the program's words instead of an abort with the toolkit's own English text; what
// the toolkit says about its platform meanwhile is held back until it has started.
class ToolkitStart {
  public:
    explicit ToolkitStart(const std::vector<std::string>& toolkitArguments);
    ~ToolkitStart();  // started: the held-back messages are let through
    ToolkitStart(const ToolkitStart&) = delete;
    ToolkitStart& operator=(const ToolkitStart&) = delete;
};

}  // namespace kv
