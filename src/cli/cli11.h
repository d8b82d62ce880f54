#pragma once

// CLI11, for the files that describe the command line to it. GCC 12 inlines
// CLI11's string handling into its includers and then warns of null
// dereferences it cannot rule out in the standard library's own code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CLI/CLI.hpp>
#pragma GCC diagnostic pop
