/*
 * Wraps carving's heading reader for the command line: a found signature is returned as it is, and
 * either problem becomes a carving::Error that quotes the heading and says which rule it broke.
 */
#include "heading.h"

#include <string>

#include "carving/error.h"
#include "carving/heading.h"

namespace command_line {

carving::Signature signature_from_heading(std::string_view heading) {
    const auto signature = carving::signature_from_heading(heading);
    if (const auto* found = std::get_if<carving::Signature>(&signature)) {
        return *found;
    }
    const bool too_short =
        std::get<carving::HeadingProblem>(signature) == carving::HeadingProblem::too_short;
    throw carving::Error("The heading '" + std::string(heading) +
                         (too_short
                              ? "' has fewer than four characters"
                              : "' has a character outside Windows-1251 among its first four"));
}

}  // namespace command_line
