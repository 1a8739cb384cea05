#include "app/cli/cli_arguments.h"
#include "app/cli/commands.h"

namespace kv {

int runCapture(int&, char**, const std::vector<std::string>&) {
    throw UsageError("Команда capture в этой версии программы недоступна");
}

}  // namespace kv
