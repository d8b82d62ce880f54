// Writes one of bench/carve_walks.sh's crafted data files, on which walks of
// a file's structure used to take time growing faster than the file:
//
//   make_walk_data nested-riff COUNT FILE   COUNT RIFF...WAVE headers, each
//       one's chunk list the rest of the one before it: a "JUNK" chunk of 12
//       bytes holds the next header, and every file ends where the last does
//   make_walk_data unended-ogg COUNT FILE   COUNT Ogg pages that each begin a
//       stream of their own and never end it
//   make_walk_data sparse-rf64 SIZE FILE    an RF64 header whose ds64 sizes
//       cover SIZE bytes, and nothing else: the rest is a hole
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "carving/carve/formats/crc32.h"
#include "carving/files/file_descriptor.h"
#include "core_files.h"

namespace {

std::string little(std::uint64_t value, int width) {
    std::string bytes;
    for (int i = 0; i < width; ++i) {
        bytes.push_back(static_cast<char>(value >> (8 * i)));
    }
    return bytes;
}

std::span<const std::byte> bytes_of(const std::string& text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

std::string nested_riffs(std::uint64_t count) {
    const std::uint64_t total = 20 * count + 12;
    std::string data;
    data.reserve(total);
    for (std::uint64_t i = 0; i < count; ++i) {
        data += "RIFF" + little(total - 20 * i - 8, 4) + "WAVEJUNK" + little(12, 4);
    }
    return data + std::string(12, '\0');
}

std::string unended_oggs(std::uint64_t count) {
    std::string data;
    for (std::uint64_t serial = 0; serial < count; ++serial) {
        std::string page = "OggS";
        page += '\0';
        page += '\x02';  // begins a stream
        page += little(0, 8) + little(serial, 4) + little(0, 4) + little(0, 4);
        page += '\x01';
        page += '\x0A';
        page += "never ends";
        data += page.replace(22, 4, little(carving::ogg_crc32(bytes_of(page)), 4));
    }
    return data;
}

std::string rf64_header(std::uint64_t size) {
    return "RF64" + little(0xFFFFFFFF, 4) + "WAVEds64" + little(28, 4) + little(size - 8, 8) +
           little(size - 80, 8) + little(0, 8) + little(0, 4);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_walk_data nested-riff|unended-ogg|sparse-rf64 N FILE\n");
        return 2;
    }
    try {
        const std::string kind = argv[1];
        const std::uint64_t n = std::stoull(argv[2]);
        const auto file = carving::test_support::created_file(argv[3]);
        if (kind == "nested-riff") {
            file.write_all(bytes_of(nested_riffs(n)));
        } else if (kind == "unended-ogg") {
            file.write_all(bytes_of(unended_oggs(n)));
        } else if (kind == "sparse-rf64") {
            file.write_all(bytes_of(rf64_header(n)));
            if (::ftruncate(file.get(), static_cast<off_t>(n)) != 0) {
                std::perror(argv[3]);
                return 1;
            }
        } else {
            std::fprintf(stderr, "make_walk_data: no data of the kind '%s'\n", argv[1]);
            return 2;
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "make_walk_data: %s\n", failure.what());
        return 1;
    }
    return 0;
}
