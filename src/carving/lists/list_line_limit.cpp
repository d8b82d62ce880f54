/*
 * Builds the message for a line longer than kLongestListLine and throws it as ListLineError.
 */
#include "carving/lists/list_line_limit.h"

#include <string>

namespace carving {

void throw_line_too_long(std::uint64_t line_number) {
    throw ListLineError("line " + std::to_string(line_number) + " is longer than " +
                        std::to_string(kLongestListLine) + " characters");
}

}  // namespace carving
