#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"

extern char** environ;

namespace test_files {

// What a program run gave back.
struct Outcome {
    int exit_status;
    std::string out;
    std::string err;
};

// The argument vector exec wants for `arguments` (the program first):
// pointers into them, ended by a null one.
inline std::vector<char*> argument_vector(std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    return argv;
}

// Runs `program` with `arguments` as a script would: standard input from
// /dev/null, standard output into `out` and standard error into `err`, both
// files, so that neither can fill a pipe and stall it. Reads back and
// removes `err`, and `out` too when `read_out` says so.
inline Outcome run_program(const char* program, std::vector<std::string> arguments,
                           const std::string& out, const std::string& err, bool read_out) {
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv = argument_vector(arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return {-1, {}, {}};
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                    read_out ? read_file(out) : std::string(), read_file(err)};
    if (read_out) {
        std::filesystem::remove(out);
    }
    std::filesystem::remove(err);
    return outcome;
}

}  // namespace test_files
