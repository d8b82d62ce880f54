// nareznik-cli: the window's commands on the command line, for scripts.
// GCC 12 inlines CLI11's string handling into this file and then warns of
// null dereferences it cannot rule out in the standard library's own code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CLI/CLI.hpp>
#pragma GCC diagnostic pop
#include <cstdio>
#include <exception>
#include <string>

#include "carving/error.h"
#include "carving/integer_text.h"
#include "commands.h"
#include "heading.h"
#include "standard_output.h"

namespace {

constexpr int kSuccess = 0;
constexpr int kFailedCommand = 1;
constexpr int kBadUsage = 2;

// CLI11 checks: an empty text accepts the value, any other is the reason.
template <typename Read>
std::string refusal_of(Read&& read) {
    try {
        read();
        return {};
    } catch (const carving::Error& failure) {
        return failure.what();
    }
}

std::string heading_refusal(const std::string& heading) {
    return refusal_of([&] { command_line::signature_from_heading(heading); });
}

std::string integer_text_refusal(const std::string& text) {
    return refusal_of([&] { carving::parse_integer_text(text); });
}

// A command that works on a data file, named by its first positional argument.
CLI::App* add_data_file_command(CLI::App& app, const char* name, const char* description,
                                std::string& data_file, const char* file_description) {
    CLI::App* command = app.add_subcommand(name, description);
    command->add_option("FILE", data_file, file_description)->required();
    return command;
}

void add_cut_options(CLI::App& command, command_line::CutOptions& options) {
    command
        .add_option("--prefix", options.prefix,
                    "put before each piece name as typed, nothing added: a directory must "
                    "end with '/'")
        ->capture_default_str();
    command.add_option("--ext", options.extension, "put after each piece name")
        ->capture_default_str();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("Нарезник: finds files embedded in a larger file and cuts them out.",
                 "nareznik-cli");
    app.set_version_flag("--version", "nareznik-cli " NAREZNIK_VERSION);
    app.require_subcommand(1);
    app.footer(
        "Addresses and the correction are integer texts: decimal, or hexadecimal after $, x "
        "or 0x (at most eight digits, read as a 32-bit pattern).\n"
        "A piece is named <prefix><Adress 1 as typed><ext>; an existing file of that name is "
        "overwritten.\n"
        "Exit status: 0 on success, 1 when a command fails, 2 on bad usage.");

    command_line::FindOptions find;
    CLI::App* find_command = add_data_file_command(
        app, "find",
        "Print the position list a Find adds: correction + offset for each occurrence of the "
        "heading, then the file's size.",
        find.data_file, "the data file to search");
    find_command
        ->add_option("--heading", find.heading,
                     "its first four characters, in Windows-1251, are the signature")
        ->capture_default_str()
        ->check(heading_refusal);
    find_command->add_option("--correction", find.correction, "added to every offset found")
        ->capture_default_str()
        ->check(integer_text_refusal);
    find_command->add_option("--list", find.list_file, "also write the lines to this list file");
    find_command->footer(
        "A data file that cannot be opened is an error naming it (exit 1); the window's Find "
        "ends silently instead.");

    command_line::CutOptions one;
    std::string start_text;
    std::string end_text;
    CLI::App* one_command = add_data_file_command(
        app, "one", "Cut the bytes from Adress 1 up to, not including, Adress 2 into one piece.",
        one.data_file, "the data file to cut");
    one_command->add_option("A1", start_text, "Adress 1, the first byte; it names the piece")
        ->required();
    one_command->add_option("A2", end_text, "Adress 2, the byte after the last")->required();
    add_cut_options(*one_command, one);

    command_line::CutOptions all;
    std::string all_list;
    CLI::App* all_command = add_data_file_command(
        app, "all",
        "Cut one piece from each line of a list file up to the next line; the first failing "
        "piece ends the batch, and the pieces before it stay.",
        all.data_file, "the data file to cut");
    all_command->add_option("--list", all_list, "the list file of positions")->required();
    add_cut_options(*all_command, all);

    std::string shown_list;
    CLI::App* list_command =
        app.add_subcommand("list", "Print the lines of a list file (RTF or plain text).");
    list_command->add_option("LISTFILE", shown_list, "the list file to read")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& failure) {
        // --help and --version end here too, successfully.
        return app.exit(failure) == 0 ? kSuccess : kBadUsage;
    }

    try {
        if (*find_command) {
            command_line::run_find(find);
        } else if (*one_command) {
            command_line::run_one(one, start_text, end_text);
        } else if (*all_command) {
            command_line::run_all(all, all_list);
        } else if (*list_command) {
            command_line::run_list(shown_list);
        }
        command_line::flush_standard_output();
        return kSuccess;
    } catch (const std::exception& failure) {
        // What was printed before the failure comes out ahead of the report.
        std::fflush(stdout);
        std::fprintf(stderr, "nareznik-cli: %s\n", failure.what());
        return kFailedCommand;
    }
}
