// nareznik-cli: the window's commands on the command line, for scripts.
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "carving/carve/carve_kind.h"
#include "carving/files/error.h"
#include "cli11.h"
#include "command_options.h"
#include "commands.h"
#include "program_arguments.h"
#include "standard_error.h"
#include "standard_output.h"

namespace {

constexpr int kSuccess = 0;
constexpr int kFailedCommand = 1;
constexpr int kBadUsage = 2;

// A command as CLI11 reads it, and what runs it once the command line is read.
struct Command {
    CLI::App* app;
    std::function<void()> run;
};

// Describes a command to CLI11 with `add`, which ties its options to an
// Options of their own, and runs `run` on them once the line is read. The
// options live as long as the run, since CLI11 writes them while parsing.
template <typename Options, typename Add, typename Run>
Command command(CLI::App& app, Add add, Run run) {
    auto options = std::make_shared<Options>();
    CLI::App* described = add(app, *options);
    return {described, [options, run] { run(*options); }};
}

std::vector<Command> add_commands(CLI::App& app) {
    using namespace command_line;
    std::vector<Command> commands;
    commands.push_back(command<FindOptions>(app, add_find_command, [](const FindOptions& find) {
        find.kinds.empty() ? run_find(find) : run_find_kinds(find);
    }));
    commands.push_back(command<OneArguments>(app, add_one_command, [](const OneArguments& one) {
        run_one(one.cut, one.start_text, one.end_text);
    }));
    commands.push_back(command<AllOptions>(app, add_all_command, run_all));
    commands.push_back(command<CarveOptions>(app, add_carve_command, [](CarveOptions& carve) {
        if (carve.kinds.empty()) {
            carve.kinds.push_back(carving::default_kind());
        }
        run_carve(carve);
    }));
    commands.push_back(command<std::string>(app, add_list_command, run_list));
    return commands;
}

void describe(CLI::App& app) {
    // On Windows CLI11 would read /x as an option; here it is a path.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", "nareznik-cli " NAREZNIK_VERSION);
    app.require_subcommand(1);
    app.footer(command_line::program_footer());
}

// The names of the commands, for a message: "find, one, all, carve, list".
std::string command_names(const CLI::App& app) {
    std::string names;
    for (const CLI::App* command : app.get_subcommands({})) {
        names += (names.empty() ? "" : ", ") + command->get_name();
    }
    return names;
}

// What a usage error says: the program's name first, as every error of it
// has, then the fault, then where to read more. CLI11 says "A subcommand is
// required" both for a command line that names none and for one that names
// one it does not know; this says which.
std::string usage_error(const CLI::App& app, const CLI::ParseError& failure) {
    std::string fault = failure.what();
    std::string help = "nareznik-cli --help";
    const std::vector<CLI::App*> chosen = app.get_subcommands();
    if (!chosen.empty()) {
        help = "nareznik-cli " + chosen.front()->get_name() + " --help";
    } else if (const std::vector<std::string> words = app.remaining(); words.empty()) {
        fault = "a command is needed: " + command_names(app);
    } else if (dynamic_cast<const CLI::RequiredError*>(&failure) != nullptr) {
        const bool option = words.front().starts_with('-');
        fault = std::string(option ? "unknown option '" : "unknown command '") + words.front() +
                "'; the commands are " + command_names(app);
    }
    return "nareznik-cli: " + fault + "\nRun '" + help + "' for more information.\n";
}

// Runs the command the line named; a failure is reported on standard error.
int run_chosen(const std::vector<Command>& commands) {
    command_line::StandardOutput& out = command_line::StandardOutput::get();
    try {
        for (const Command& command : commands) {
            if (*command.app) {
                command.run();
            }
        }
        out.flush();
        return kSuccess;
    } catch (const std::exception& failure) {
        // What was printed before the failure comes out ahead of the report.
        try {
            out.flush();
        } catch (const carving::Error&) {
            // The failure being reported may be this very one.
        }
        command_line::write_notice(failure.what());
        return kFailedCommand;
    }
}

}  // namespace

int main(int argc, char** argv) {
    command_line::ProgramArguments arguments(argc, argv);
    CLI::App app("Нарезник: finds files embedded in a larger file and cuts them out.",
                 "nareznik-cli");
    describe(app);
    const std::vector<Command> commands = add_commands(app);
    try {
        app.parse(arguments.count(), arguments.values());
    } catch (const CLI::ParseError& failure) {
        // --help and --version end here too, successfully.
        if (failure.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            return app.exit(failure);
        }
        command_line::write_to_standard_error(usage_error(app, failure));
        return kBadUsage;
    }
    return run_chosen(commands);
}
