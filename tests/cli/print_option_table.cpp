// The option table as the documentation check reads it: "kvillar --backend" for an option of
// the windows, "kvillar capture --clock" for one of a command, one a line.

#include <cstdio>

#include "app/option_table.h"

int main() {
    for (const kv::CommandSpec& command : kv::commandTable())
        for (const kv::OptionSpec* option : kv::optionsOf(command.scope))
            std::printf("kvillar%s%s %s\n", *command.name ? " " : "", command.name, option->name);
    return 0;
}
