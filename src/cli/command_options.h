#pragma once

#include <string>

#include "commands.h"

namespace CLI {
class App;
}

namespace command_line {

// The arguments of one: the cut's options and the two addresses as typed.
struct OneArguments {
    CutOptions cut;
    std::string start_text;
    std::string end_text;
};

// Each adds its command to `app`, which reads the command's options into
// the object given, and gives the command.
CLI::App* add_find_command(CLI::App& app, FindOptions& find);
CLI::App* add_one_command(CLI::App& app, OneArguments& one);
CLI::App* add_all_command(CLI::App& app, AllOptions& all);
CLI::App* add_carve_command(CLI::App& app, CarveOptions& carve);
CLI::App* add_list_command(CLI::App& app, std::string& list_file);

// What the program's --help says after its commands: how numbers are
// written, how pieces are named, and the exit statuses.
std::string program_footer();

}  // namespace command_line
