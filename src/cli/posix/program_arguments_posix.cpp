#include "../program_arguments.h"

namespace command_line {

// POSIX passes the bytes of the arguments as they were given, and the
// streams carry bytes unchanged already.
ProgramArguments::ProgramArguments(int argc, char** argv) : texts_(argv, argv + argc) {
    for (std::string& text : texts_) {
        pointers_.push_back(text.data());
    }
    pointers_.push_back(nullptr);
}

}  // namespace command_line
