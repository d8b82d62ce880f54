#include "carving/carve/formats/format.h"

namespace carving {
namespace {

constexpr std::string_view kHeadings[] = {{"SQLite format 3\0", 16}};

}  // namespace

// The page size times the page count of the database's header.
extern constinit const Format kSqliteFormat{.name = "sqlite",
                                            .summary = "SQLite 3 database",
                                            .headings = kHeadings,
                                            .correction = 0,
                                            .end_name = "sqlite",
                                            .begins = sqlite_begins,
                                            .walker = sqlite_walker};

}  // namespace carving
