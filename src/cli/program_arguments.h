#pragma once

#include <string>
#include <utility>
#include <vector>

namespace command_line {

// The program's arguments in UTF-8, whatever the system passed them in, and
// the standard streams made ready for the program's output: bytes as they
// are, and the console showing UTF-8. Called once, first thing in main.
class ProgramArguments {
  public:
    ProgramArguments(int argc, char** argv);

    int count() const noexcept { return static_cast<int>(pointers_.size()) - 1; }
    char** values() noexcept { return pointers_.data(); }

  private:
    // Holds `texts`, and pointers to them as argv has them.
    explicit ProgramArguments(std::vector<std::string> texts) : texts_(std::move(texts)) {
        for (std::string& text : texts_) {
            pointers_.push_back(text.data());
        }
        pointers_.push_back(nullptr);
    }

    std::vector<std::string> texts_;
    std::vector<char*> pointers_;  // into texts_, ending in a null pointer, as argv does
};

}  // namespace command_line
