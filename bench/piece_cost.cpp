// What a piece costs, and a search, against the plainest loops of the same
// work on the same platform, in one process: bench/windows_pieces.sh runs it
// from the Linux build and from the Windows build under wine.
//
//   all:  the core cutting 10,000 pieces of 1,000 bytes out of one data file
//         into a folder made for them (the command line's `all`), against a
//         loop that reads the same bytes and creates, writes and closes the
//         same files with the C runtime's open, write and close.
//   find: search_file on 1 GiB, warm, against a loop that reads the file
//         in 4 MiB blocks and adds up every byte 32 at a time (byte_sum.h),
//         faster than any search can look at them.
//
// Each is timed three times, alternating with its baseline, best of three.
// The calls a piece makes through the seam are counted on one more run.
//
//   piece_cost FOLDER [PIECES]
//
// FOLDER: an empty folder to work in; PIECES, 10,000 unless given: how many
// pieces `all` cuts (under wine a piece costs more the more files its folder
// holds, so that a few runs with different counts show by how much).
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "byte_sum.h"
#include "carving/files/file_descriptor.h"
#include "carving/files/system_calls.h"
#include "carving/pieces/piece_cut.h"
#include "carving/pieces/piece_range.h"
#include "carving/search/signature_search.h"
#include "counting_observer.h"

#ifdef _WIN32
#include <io.h>
constexpr int kBinary = O_BINARY;
#else
#include <unistd.h>
constexpr int kBinary = 0;
#endif

namespace {

namespace fs = std::filesystem;

int g_pieces = 10'000;
constexpr std::uint64_t kPieceBytes = 1'000;
constexpr std::uint64_t kSearchBytes = std::uint64_t{1} << 30;
constexpr std::size_t kReadBlock = std::size_t{4} << 20;

// Writes `size` bytes of a fixed pattern, "WAVE" once a mebibyte.
void make_file(const std::string& path, std::uint64_t size) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        throw std::runtime_error("cannot create " + path);
    }
    std::vector<char> block(std::size_t{1} << 20);
    std::uint32_t state = 12345;
    for (std::uint64_t written = 0; written < size; written += block.size()) {
        for (char& c : block) {
            state = state * 1103515245 + 12345;
            c = static_cast<char>(state >> 24);
        }
        std::copy_n("WAVE", 4, block.begin() + 1000);
        std::fwrite(block.data(), 1,
                    static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - written)),
                    out);
    }
    std::fclose(out);
}

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best of three of each, alternating; `reset` runs untimed before each.
std::pair<double, double> best_of_three(const std::function<void()>& program,
                                        const std::function<void()>& baseline,
                                        const std::function<void()>& reset) {
    double best_program = std::numeric_limits<double>::infinity();
    double best_baseline = best_program;
    for (int round = 0; round < 3; ++round) {
        reset();
        best_program = std::min(best_program, seconds(program));
        reset();
        best_baseline = std::min(best_baseline, seconds(baseline));
    }
    return {best_program, best_baseline};
}

void all_with_the_core(const std::string& data_file, const std::string& folder) {
    const carving::FileDescriptor data = carving::open_data_file(data_file);
    const carving::PieceCutter cutter(
        data, {.prefix = folder + "/", .extension = ".bin", .makes_folders = true});
    for (int k = 0; k < g_pieces; ++k) {
        const std::uint64_t start = static_cast<std::uint64_t>(k) * kPieceBytes;
        cutter.cut({start, start + kPieceBytes, std::to_string(start)});
    }
}

void all_plainly(const std::string& data_file, const std::string& folder) {
    fs::create_directory(folder);
    const int data = ::open(data_file.c_str(), O_RDONLY | kBinary);
    std::vector<char> bytes(kPieceBytes);
    for (int k = 0; k < g_pieces; ++k) {
        const std::uint64_t start = static_cast<std::uint64_t>(k) * kPieceBytes;
        ::lseek(data, static_cast<off_t>(start), SEEK_SET);
        if (::read(data, bytes.data(), kPieceBytes) != static_cast<int>(kPieceBytes)) {
            throw std::runtime_error("short read of " + data_file);
        }
        const std::string path = folder + "/" + std::to_string(start) + ".bin";
        const int piece = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | kBinary, 0666);
        if (piece < 0 ||
            ::write(piece, bytes.data(), kPieceBytes) != static_cast<int>(kPieceBytes) ||
            ::close(piece) != 0) {
            throw std::runtime_error("cannot write " + path);
        }
    }
    ::close(data);
}

std::uint64_t read_and_sum(const std::string& path) {
    const int file = ::open(path.c_str(), O_RDONLY | kBinary);
    std::vector<std::byte> block(kReadBlock);
    std::uint64_t sum = 0;
    for (int got; (got = static_cast<int>(::read(file, block.data(), kReadBlock))) > 0;) {
        sum += sum_of_every_byte({block.data(), static_cast<std::size_t>(got)});
    }
    ::close(file);
    return sum;
}

// The system's calls, counted by name.
class CountedCalls final : public carving::SystemCalls {
  public:
    std::map<std::string, long> counts;

#define COUNTED(result, name, parameters, arguments) \
    result name parameters override {                \
        ++counts[#name];                             \
        return SystemCalls::name arguments;          \
    }
    COUNTED(int, open, (const char* p, int f, mode_t m), (p, f, m))
    COUNTED(int, openat, (int d, const char* p, int f, mode_t m), (d, p, f, m))
    COUNTED(int, close, (int fd), (fd))
    COUNTED(int, fstat, (int fd, carving::FileStatus* i), (fd, i))
    COUNTED(int, stat, (const char* p, carving::FileStatus* i), (p, i))
    COUNTED(int, lstat, (const char* p, carving::FileStatus* i), (p, i))
    COUNTED(int, fstatat, (int d, const char* p, carving::FileStatus* i, int f), (d, p, i, f))
    COUNTED(ssize_t, read, (int fd, void* b, std::size_t s), (fd, b, s))
    COUNTED(ssize_t, pread, (int fd, void* b, std::size_t s, off_t o), (fd, b, s, o))
    COUNTED(ssize_t, write, (int fd, const void* b, std::size_t s), (fd, b, s))
    COUNTED(ssize_t, copy_file_range, (int i, off_t* io, int o, off_t* oo, std::size_t s),
            (i, io, o, oo, s))
    COUNTED(int, fchmod, (int fd, mode_t m), (fd, m))
    COUNTED(int, fchown, (int fd, uid_t o, gid_t g), (fd, o, g))
    COUNTED(int, fsync, (int fd), (fd))
    COUNTED(int, linkat, (int od, const char* op, int nd, const char* np, int f),
            (od, op, nd, np, f))
    COUNTED(int, renameat, (int od, const char* op, int nd, const char* np), (od, op, nd, np))
    COUNTED(int, unlinkat, (int d, const char* p, int f), (d, p, f))
    COUNTED(int, mkdirat, (int d, const char* p, mode_t m), (d, p, m))
    COUNTED(int, create_deleted_on_close, (int d, const char* p), (d, p))
    COUNTED(int, keep_when_closed, (int fd), (fd))
#undef COUNTED
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && (g_pieces = std::atoi(argv[2])) <= 0)) {
        std::fprintf(stderr, "usage: piece_cost FOLDER [PIECES]\n");
        return 2;
    }
    try {
        const std::string folder = argv[1];
        const std::string pieces_data = folder + "/pieces.bin";
        const std::string search_data = folder + "/search.bin";
        make_file(pieces_data, static_cast<std::uint64_t>(g_pieces) * kPieceBytes);
        make_file(search_data, kSearchBytes);
        const std::string core_out = folder + "/core";
        const std::string plain_out = folder + "/plain";
        const auto reset = [&] {
            fs::remove_all(core_out);
            fs::remove_all(plain_out);
        };

        const auto [all, plain] =
            best_of_three([&] { all_with_the_core(pieces_data, core_out); },
                          [&] { all_plainly(pieces_data, plain_out); }, reset);

        CountedCalls calls;
        reset();
        {
            const carving::ReplacedSystemCalls counted(calls);
            all_with_the_core(pieces_data, core_out);
        }
        reset();

        const carving::FileDescriptor searched = carving::FileDescriptor::open_for_reading(
            search_data, carving::AcceptedFiles::regular_files);
        constexpr carving::Signature kWave{std::byte{'W'}, std::byte{'A'}, std::byte{'V'},
                                           std::byte{'E'}};
        std::uint64_t hits = 0;
        std::uint64_t sum = 0;
        read_and_sum(search_data);  // warm
        const auto [find, read] = best_of_three(
            [&] {
                CountingObserver count;
                carving::search_file(searched, kWave, -8, count);
                hits = count.hits;
            },
            [&] { sum = read_and_sum(search_data); }, [] {});

        std::printf(
            "all, %d pieces of %llu bytes: %.3f s, plain create/write/close %.3f s: "
            "%.2f x\n",
            g_pieces, static_cast<unsigned long long>(kPieceBytes), all, plain, all / plain);
        std::printf(
            "find, %llu MiB, %llu hits: %.3f s, plain read and sum %.3f s: %.2f x "
            "(sum %llu)\n",
            static_cast<unsigned long long>(kSearchBytes >> 20),
            static_cast<unsigned long long>(hits), find, read, find / read,
            static_cast<unsigned long long>(sum % 1000));
        std::printf("calls through the seam a piece:");
        for (const auto& [name, count] : calls.counts) {
            std::printf(" %s %.2f", name.c_str(), static_cast<double>(count) / g_pieces);
        }
        std::printf("\n");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "piece_cost: %s\n", e.what());
        return 1;
    }
}
