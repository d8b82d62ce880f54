#include "carving/carve/formats/format.h"

namespace carving {
namespace {

constexpr std::string_view kHeadings[] = {"MThd"};

}  // namespace

// A Standard MIDI File: the header chunk, then as many tracks as it counts.
extern constinit const Format kMidiFormat{.name = "midi",
                                          .summary = "MIDI sequence",
                                          .headings = kHeadings,
                                          .correction = 0,
                                          .end_name = "midi",
                                          .begins = midi_begins,
                                          .walker = midi_walker};

}  // namespace carving
