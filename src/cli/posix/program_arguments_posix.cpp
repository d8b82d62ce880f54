#include "../program_arguments.h"

namespace command_line {

// POSIX passes the bytes of the arguments as they were given, and the
// streams carry bytes unchanged already.
ProgramArguments::ProgramArguments(int argc, char** argv)
    : ProgramArguments(std::vector<std::string>(argv, argv + argc)) {}

}  // namespace command_line
