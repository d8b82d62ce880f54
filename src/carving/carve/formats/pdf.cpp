#include "carving/carve/formats/format.h"

namespace carving {
namespace {

constexpr std::string_view kHeadings[] = {"%PDF-"};

}  // namespace

// Through the last "%%EOF" after a "startxref", updates appended included.
extern constinit const Format kPdfFormat{.name = "pdf",
                                         .summary = "PDF document",
                                         .headings = kHeadings,
                                         .correction = 0,
                                         .end_name = "pdf",
                                         .begins = pdf_begins,
                                         .walker = pdf_walker};

}  // namespace carving
