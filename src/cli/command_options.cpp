// What each command of nareznik-cli takes and what its --help says, as CLI11
// reads them.
#include "command_options.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "carving/carve/carve_kind.h"
#include "carving/carve/own_kinds_file.h"
#include "carving/files/error.h"
#include "carving/pieces/piece_range.h"
#include "carving/search/search_threads.h"
#include "cli11.h"
#include "option_values.h"

namespace command_line {
namespace {

using Check = std::function<std::string(const std::string&)>;

// A CLI11 check that hands the option's text to `take`, so that each text is
// read once: an empty result accepts the text; the Error `take` throws is the
// reason, which CLI11 prints after the option's name (exit 2).
Check taking(std::function<void(const std::string&)> take) {
    // The lambda owns `take` by move. CLI11 treats an empty returned string as acceptance and a
    // non-empty one as the rejection message. Only carving::Error becomes a message; any other
    // exception leaves the check.
    return [take = std::move(take)](const std::string& text) -> std::string {
        try {
            take(text);
            return {};
        } catch (const carving::Error& failure) {
            return failure.what();
        }
    };
}

// A check that reads the option's text into its value.
template <typename Value, typename Read>
Check read_into(Value& value, Read read) {
    // `value` is captured by reference, so the target must outlive parsing. The assignment happens
    // only when `read` returns, so a text that throws leaves the value as it was.
    return taking([&value, read](const std::string& text) { value = read(text); });
}

// Runs `check` once every option of the command is read, for a rule that
// ties two options together; the Error it throws is a usage error.
void check_when_read(CLI::App& command, std::function<void()> check) {
    // The final callback runs after every option of this subcommand has been read, so the order of
    // options on the command line does not matter. Rethrowing as CLI::ValidationError makes CLI11
    // report it as bad usage, like a rejected option text.
    command.final_callback([check = std::move(check)] {
        try {
            check();
        } catch (const carving::Error& failure) {
            throw CLI::ValidationError(failure.what());
        }
    });
}

// An option whose value is a number of bytes or an offset.
template <typename Value, typename Read>
void add_number_option(CLI::App& command, const char* name, Value& value, Read read,
                       const char* description) {
    // The option has no bound variable: only the check stores the value, through read_into, so an
    // absent option leaves the value at its starting state.
    command.add_option(name)
        ->description(description)
        ->type_name("N")
        ->check(read_into(value, read));
}

// What --help says of a command that works on a data file, named by its
// first positional argument.
struct DataFileCommand {
    // The subcommand's name as typed on the command line.
    const char* name;
    const char* description;
    // The help line for the FILE positional argument.
    const char* file_description;
};

constexpr DataFileCommand kFind{
    "find",
    "Print the position list a Find adds, as it is found: correction + offset for each "
    "occurrence of the heading, then the file's size.",
    "the data file to search (a regular file or a block device)"};
constexpr DataFileCommand kOne{
    "one", "Cut the bytes from Adress 1 up to, not including, Adress 2 into one piece.",
    "the data file to cut"};
constexpr DataFileCommand kAll{
    "all",
    "Cut one piece from each line of a list file up to the next line; the first failing piece "
    "ends the batch, and the pieces before it stay.",
    "the data file to cut"};
constexpr DataFileCommand kCarve{
    "carve",
    "Find every kind of embedded file in one pass over the data file and cut each out to its "
    "exact length.",
    "the data file to carve (a regular file or a block device)"};

CLI::App* add_data_file_command(CLI::App& app, const DataFileCommand& text,
                                std::string& data_file) {
    // The subcommand is owned by `app`; the returned pointer lets callers add their own options to
    // it.
    CLI::App* command = app.add_subcommand(text.name, text.description);
    // FILE is bound to data_file, which must outlive parsing; required() makes a missing file a
    // usage error.
    command->add_option("FILE", data_file, text.file_description)->required();
    return command;
}

void add_prefix_option(CLI::App& command, std::string& prefix) {
#ifdef _WIN32
    // On Windows either separator can end a folder, so the help names both.
    constexpr std::string_view kFolderEnd = "with '\\' (or '/')";
#else
    constexpr std::string_view kFolderEnd = "with '/'";
#endif
    // capture_default_str shows the prefix's starting value in --help.
    command
        .add_option("--prefix", prefix,
                    "put before each piece name as typed, nothing added: a folder must end " +
                        std::string(kFolderEnd) +
                        "; the folders it names that are not there yet are made")
        ->capture_default_str();
}

void add_cut_options(CLI::App& command, CutOptions& options) {
    add_prefix_option(command, options.prefix);
    // --ext writes through its check, which rejects a text read_extension refuses. default_str
    // only shows the starting extension in --help; it runs no check.
    command.add_option("--ext")
        ->description("put after each piece name; it holds no path separator")
        ->type_name("EXT")
        ->check(read_into(options.extension, read_extension))
        ->default_str(options.extension);
}

void add_format_option(CLI::App& command, RecordFormat& format, const char* description) {
    // The same option serves find, all and carve; only the description differs per command, since
    // each prints different fields.
    command.add_option("--format")
        ->description(description)
        ->type_name("lines|tsv|jsonl")
        ->check(read_into(format, read_format))
        ->default_val("lines");
}

// The window's rule for an address or a correction; and the rule for an
// offset or a size, which a large image needs past 32 bits.
constexpr const char* kIntegerTexts =
    ", as the window reads its fields: leading spaces, then decimal digits with an optional "
    "sign, or hexadecimal after $, x or 0x (at most eight digits, read as a 32-bit pattern: "
    "$FFFFFFFF is -1).";
// The upper bound is the largest signed 64-bit value, so every accepted count fits in
// std::int64_t.
constexpr const char* kByteCounts =
    ": decimal digits, or hexadecimal after 0x, then perhaps one of the suffixes K, M, G, T "
    "(times 2^10, 2^20, 2^30, 2^40; upper case only, no KB or KiB), at most "
    "9223372036854775807 (2^63 - 1); no sign, no space.";

constexpr const char* kPieceNames =
    "A piece is named <prefix><its address as typed><ext>; an existing file of that name is "
    "overwritten.";

constexpr const char* kExitStatuses =
    "Exit status: 0 on success; 1 when the command fails (the message names the file and the "
    "reason); 2 on bad usage (the message names the option and its text, and nothing is "
    "written).";

// A command's footer: its paragraphs, then the exit statuses.
std::string footer(std::initializer_list<std::string> paragraphs) {
    // Each paragraph ends with a newline, so the exit statuses start on their own line; with no
    // paragraphs the footer is the exit statuses alone.
    std::string text;
    for (const std::string& paragraph : paragraphs) {
        text += paragraph + "\n";
    }
    return text + kExitStatuses;
}

// For find and all.
constexpr const char* kRecordsAndProgress =
    "With --format tsv: a header row, then one row a record; a backslash, tab, line feed or "
    "carriage return in a field is written \\\\, \\t, \\n, \\r.\n"
    "With --format jsonl: one JSON object a line. Each byte of a path that is not part of valid "
    "UTF-8 is written as \\udcXX (XX the byte in hex), which Python's "
    "bytes.decode('utf-8', 'surrogateescape') also gives, so the exact path can be recovered.\n"
    "On a terminal whose TERM is not 'dumb', the progress, bytes per second and time left show "
    "on standard error.";

// For find --kind and carve.
std::string kind_help() {
    // The built-in kinds are listed by calling into the carving library each time the help is
    // built, so the text follows whatever kinds the library describes.
    return "a kind of file to look for; give it again for more kinds; 'all' for every built-in "
           "kind. Built in, each ended by walking its own structure: " +
           carving::built_in_kinds_described() +
           "; or a kind of one's own, as comma-separated key=value fields: heading=TEXT (1 to 16 "
           "characters in Windows-1251) or hex=HEX (1 to 16 bytes, ?? for any byte), case=any "
           "(letters in either case), correction=N (default 0), ext=.EXT (default .bin, no path "
           "separator), name=NAME, min=N and max=N (the shortest piece kept, the longest, cut "
           "there as by --max-size), end=RULE (default next)";
}

constexpr const char* kKindSyntax =
    "A kind of one's own ends by its end=RULE:\n"
    "  next                 at the next position, as the window cuts\n"
    "  fixed:N              N bytes\n"
    "  through:HEX          through the first occurrence of the bytes HEX after the heading\n"
    "  until:HEX            up to, not including, that occurrence (within --max-size)\n"
    "  last:HEX             through the last occurrence within the kind's max= or --max-size "
    "(one of them is needed)\n"
    "  field:OFF:W:le|be    the W-byte (1, 2, 4, 8) number at OFF from the piece's start, then "
    "numbers and more fields joined by *, + and - (* before + and -); a ':' may stand before "
    "each, as in field:4:4:le:+8\n"
    "Its numbers N, OFF, W and those of a formula, and min= and max=, are counts of bytes, as "
    "--from is. Examples:\n"
    "  --kind 'heading=RIFF,ext=.wav,end=field:4:4:le+8'        RIFF by its size field\n"
    "  --kind 'heading=SQLite format 3,ext=.db,end=field:16:2:be*field:28:4:be'\n"
    "                                                           SQLite: page size times pages\n"
    "  --kind 'heading=%PDF-,ext=.pdf,max=64M,end=last:2525454F46'\n"
    "                                                           PDF to its last %%EOF\n"
    "  --kind 'hex=FFD8FF??,ext=.jpg,end=through:FFD9'          JPEG to its end marker\n"
    "  --kind 'heading=GIF8,ext=.gif,end=through:003B'          GIF to its trailer\n"
    "  --kind 'heading=<!doctype html,case=any,ext=.html,max=4M,end=last:3C2F68746D6C3E'\n"
    "                                                           HTML in any case to its last "
    "</html>\n"
    "  --kind 'heading=BM,ext=.bmp,min=26,end=field:2:4:le'     BMP by its size field\n"
    "  --kind 'hex=1A45DFA3,ext=.mkv'                           Matroska, to the next position\n"
    "--kinds FILE reads kinds one a line in the same syntax; blank lines and lines that begin "
    "with # are left out. The kinds of --kind come first, then those of each --kinds file.";

// The kinds of a repeatable --kind option, each read as it is given.
CLI::Option* add_kind_option(CLI::App& command, std::vector<carving::CarveKind>& kinds) {
    // take_all keeps the values of every --kind given, while allow_extra_args(false) takes one
    // value per occurrence. The check adds each text's kinds to `kinds` as it runs, so they go in
    // the order the texts are checked; a bad text stops parsing with the reason from add_kinds.
    return command.add_option("--kind")
        ->description(kind_help())
        ->type_name("K")
        ->take_all()
        ->allow_extra_args(false)
        ->check(taking([&kinds](const std::string& text) { carving::add_kinds(kinds, text); }));
}

// With --by-kind, each kind's name must be able to name its folder.
void check_kind_folders(const CarveOptions& carve) {
    // Without --by-kind the names never become folders, so any name passes.
    if (!carve.by_kind) {
        return;
    }
    for (const carving::CarveKind& kind : carve.kinds) {
        // The first faulty name ends the check. Its Error, raised from the final callback, becomes
        // a usage error naming --by-kind.
        if (const std::optional<std::string> fault = carving::kind_folder_fault(kind.name)) {
            throw carving::Error("--by-kind: " + *fault);
        }
    }
}

// The kinds of a repeatable --kinds option, each file read as it is given.
void add_kinds_file_option(CLI::App& command, std::vector<carving::CarveKind>& kinds) {
    // Both --kind and --kinds append to the same vector, so a file's kinds land after whatever is
    // already there when its check runs.
    command.add_option("--kinds")
        ->description(
            "a rules file of kinds, one a line in the --kind syntax, # for a comment; give it "
            "again for more files")
        ->type_name("FILE")
        ->take_all()
        ->allow_extra_args(false)
        ->check(taking([&kinds](const std::string& path) {
            // The whole file is read before any of its kinds is added, so a file whose reading
            // throws adds none of its kinds.
            std::vector<carving::CarveKind> read = carving::read_kinds_file(path);
            kinds.insert(kinds.end(), std::make_move_iterator(read.begin()),
                         std::make_move_iterator(read.end()));
        }));
}

// How many threads read and scan the data file.
void add_threads_option(CLI::App& command, carving::SearchThreads& threads) {
    // default_str shows the count already in `threads` when the option is added, with the cap, so
    // the help reflects the machine it runs on.
    command.add_option("--threads")
        ->description(
            "read and scan the data file on N threads, each its own stretches of "
            "it; the output is the same for every N. 1 searches on one thread, and "
            "so does a file that cannot be read at any offset")
        ->type_name("N")
        ->check(read_into(threads.count, read_threads))
        ->default_str(std::to_string(threads.count) + " (the cores, at most " +
                      std::to_string(carving::kMostDefaultSearchThreads) + ")");
}

// Where carve looks and which pieces it keeps.
void add_carve_bounds(CLI::App& command, CarveOptions& carve) {
    // read_alignment decides which N are accepted; the value goes into the search settings
    // alongside --from and --to.
    add_number_option(command, "--align", carve.search.align, read_alignment,
                      "keep only positions that are a multiple of N (a sector, a cluster)");
    // --min-size and --max-size are read separately, so the rule tying them together is checked in
    // the final callback below.
    add_number_option(
        command, "--min-size", carve.min_size, read_byte_count,
        "skip pieces shorter than N bytes, N not past --max-size (--dry-run says so)");
    // read_max_size is used here instead of read_byte_count, so --max-size has its own accepted
    // range.
    add_number_option(command, "--max-size", carve.max_size, read_max_size,
                      "a piece longer than N bytes is cut at N, with a warning; a terminator is "
                      "looked for only that far");
    add_number_option(command, "--from", carve.search.from, read_byte_count,
                      "search and cut from this offset on");
    add_number_option(command, "--to", carve.search.to, read_byte_count,
                      "search only before this offset, past --from (a piece that starts "
                      "before it runs to its end)");
    // Each option's own check sees only its own text, so rules that span several options wait
    // until all are read. This way, for example, --to given before --from is still compared with
    // it.
    check_when_read(command, [&carve] {
        check_search_range(carve.search.from, carve.search.to);
        check_piece_sizes(carve.min_size, carve.max_size);
        // The --by-kind check needs the complete list of kinds, which --kind and --kinds may fill
        // in any order.
        check_kind_folders(carve);
    });
}

}  // namespace

CLI::App* add_carve_command(CLI::App& app, CarveOptions& carve) {
    CLI::App* command = add_data_file_command(app, kCarve, carve.data_file);
    // --kind and --kinds both fill carve.kinds; with neither, the vector keeps its starting
    // contents (wav, per the footer).
    add_kind_option(*command, carve.kinds);
    add_kinds_file_option(*command, carve.kinds);
    add_prefix_option(*command, carve.prefix);
    add_carve_bounds(*command, carve);
    add_threads_option(*command, carve.threads);
    command->add_flag("--skip-existing", carve.skip_existing,
                      "leave a piece whose file already exists with exactly the planned length, "
                      "and report it as kept: an interrupted carve resumes");
    command->add_flag("--dry-run", carve.dry_run, "print what would be cut and write no piece");
    command->add_flag("--keep-broken", carve.keep_broken,
                      "also write the pieces whose structure does not check out; without it "
                      "each is only reported, result 'broken'");
    command->add_flag("--by-kind", carve.by_kind,
                      "put each kind's pieces in a folder named after the kind under the prefix "
                      "(out/jpeg/...), made as the prefix's folders are");
    // --hash has no bound variable: its check sets carve.hash itself, accepting only the exact
    // text sha256.
    command->add_option("--hash")
        ->description("give each record the piece's SHA-256")
        ->type_name("sha256")
        ->check([&carve](const std::string& text) -> std::string {
            // The flag is set from the text before the reply, so a rejected text leaves carve.hash
            // false; "SHA256", for example, is refused, since the comparison is case-sensitive.
            carve.hash = text == "sha256";
            return carve.hash ? "" : "'" + text + "' is no hash this program knows: sha256";
        });
    // list_file stays empty unless --list is given, and run_carve writes a list only for a
    // non-empty name.
    command->add_option("--list", carve.list_file,
                        "also write the start of each piece written (or kept, or with --dry-run "
                        "planned), then the end, as a list file (RTF) the window can load; "
                        "never the data file itself");
    // The description must agree with what CarveRecords prints in each format, including the
    // result names.
    add_format_option(*command, carve.format,
                      "lines: '<path> ok!' ('kept' with --skip-existing; with --dry-run, and "
                      "for a broken piece not written, '<path> [start, end) N bytes, kind: K, "
                      "end: R, structure: S'); tsv and jsonl: kind, path, start, end, length, "
                      "end_reason, structure (checked, broken, truncated, unchecked), sha256 "
                      "with --hash, result (ok!, dry-run, kept, skipped, broken, error)");
    // The footer's paragraphs are printed in this order, ending with the exit statuses added by
    // footer().
    command->footer(
        footer({"Without --kind: wav (heading WAVE, correction -8, .wav, the RIFF "
                "end). A piece ends where its kind's rule says, even past the next "
                "position; where the rule finds no end, at the next position, with "
                "a warning. Nothing found: a notice, exit 0.",
                "A piece whose structure does not check out (structure 'broken'; the warning "
                "says why) is not written without --keep-broken. A piece the data file's end "
                "cuts short is written, structure 'truncated'. A chained or multiplexed Ogg "
                "file is one piece, through the last page of its last stream.",
                kKindSyntax,
                std::string("--from, --to, --align, --min-size and --max-size are "
                            "counts of bytes") +
                    kByteCounts,
                std::string("A kind's correction= is an integer text") + kIntegerTexts,
                kRecordsAndProgress}));
    return command;
}

CLI::App* add_find_command(CLI::App& app, FindOptions& find) {
    CLI::App* command = add_data_file_command(app, kFind, find.data_file);
    // Pointers to --heading and --correction are kept so the final check can tell whether either
    // was typed.
    const CLI::Option* heading =
        command->add_option("--heading")
            ->description("its first four characters, in Windows-1251, are the signature")
            ->check(read_into(find.signature, read_heading))
            ->default_val("WAVE");
    // The default correction of -8 is set the same way as the default heading, through
    // default_val.
    const CLI::Option* correction = command->add_option("--correction")
                                        ->description("added to every offset found")
                                        ->check(read_into(find.correction, read_integer))
                                        ->default_val("-8");
    command->add_option("--list", find.list_file,
                        "also write the lines to this list file (RTF), replacing it only "
                        "when the search is complete; never the data file itself");
    add_kind_option(*command, find.kinds)
        ->description(kind_help() +
                      "; each kind brings its headings and correction, so --heading and "
                      "--correction do not go with it");
    add_kinds_file_option(*command, find.kinds);
    add_threads_option(*command, find.threads);
    // The pointers are captured by value and stay valid as long as the subcommand owns its
    // options.
    check_when_read(*command, [&find, heading, correction] {
        for (const CLI::Option* replaced : {heading, correction}) {
            // count() counts only values given on the command line, not the default_val, so the
            // defaults never trip this rule; for example, `find img --kind all --heading RIFF`
            // fails, naming --heading.
            if (!find.kinds.empty() && replaced->count() > 0) {
                throw carving::Error(replaced->get_name() +
                                     " does not go with --kind: each kind brings its own "
                                     "headings and correction");
            }
        }
    });
    add_format_option(*command, find.format,
                      "lines: the list lines; tsv: kind, offset, position; jsonl: objects "
                      "{\"kind\",\"offset\",\"position\"}, kind \"found\" for an occurrence and "
                      "\"size\" for the last line");
    command->footer(footer({std::string("--correction and a kind's correction= are integer "
                                        "texts") +
                                kIntegerTexts,
                            "A data file that cannot be opened is an error naming it (exit 1); "
                            "the window's Find ends silently instead.",
                            kRecordsAndProgress}));
    return command;
}

CLI::App* add_one_command(CLI::App& app, OneArguments& one) {
    CLI::App* command = add_data_file_command(app, kOne, one.cut.data_file);
    // A1 and A2 are kept as text here and read as integer texts later, after parsing.
    command->add_option("A1", one.start_text, "Adress 1, the first byte; it names the piece")
        ->required();
    command->add_option("A2", one.end_text, "Adress 2, the byte after the last")->required();
    add_cut_options(*command, one.cut);
    command->footer(
        footer({std::string("A1 and A2 are integer texts") + kIntegerTexts, kPieceNames}));
    return command;
}

CLI::App* add_all_command(CLI::App& app, AllOptions& all) {
    CLI::App* command = add_data_file_command(app, kAll, all.cut.data_file);
    // The list is only read by this command, and it is required, since the pieces come from its
    // lines.
    command
        ->add_option("--list", all.list_file, "the list file of positions; no piece may replace it")
        ->required();
    add_cut_options(*command, all.cut);
    // read_piece_end turns next or riff into all.end; any other text is rejected with its reason.
    command->add_option("--end")
        ->description(
            "next: a piece ends at the next line, as the window cuts; riff: a piece "
            "that starts with a RIFF, RIFX, RF64 or BW64 header ends where the header "
            "says, even past the next line (the next line still gets its piece), and "
            "at the data file's end when the header says more (a warning); any other "
            "piece ends at the next line, with a warning")
        ->type_name("next|riff")
        ->check(read_into(all.end, read_piece_end))
        ->default_val("next");
    // The same reader and limits as carve's --max-size.
    add_number_option(*command, "--max-size", all.max_size, read_max_size,
                      "a piece longer than this many bytes is cut at it, with a warning");
    command->add_flag("--dry-run", all.dry_run,
                      "print what would be cut (path, start, end, length, why it ends "
                      "there) and write nothing; only the addresses are checked");
    add_format_option(*command, all.format,
                      "lines: '<path> ok!' (with --dry-run '<path> [start, end) N bytes, end: "
                      "<reason>'); tsv and jsonl: path, start, end, length, end_reason (next, "
                      "riff, file-end, max-size), result ('ok!', 'dry-run', or 'error' and the "
                      "error; in tsv the error's text stands in the result)");
    command->footer(
        footer({std::string("The lines of the list file are addresses, integer "
                            "texts") +
                    kIntegerTexts,
                std::string("--max-size is a count of bytes") + kByteCounts, kPieceNames,
                "A piece that comes out shorter than its range (the data file ends "
                "first) is still 'ok!', with a warning on standard error.",
                kRecordsAndProgress}));
    return command;
}

CLI::App* add_list_command(CLI::App& app, std::string& list_file) {
    // list works on a list file and takes no data file, so it is built directly instead of through
    // add_data_file_command.
    CLI::App* command =
        app.add_subcommand("list", "Print the lines of a list file (RTF or plain text).");
    command->add_option("LISTFILE", list_file, "the list file to read")->required();
    // With no paragraphs the footer is only the exit statuses.
    command->footer(footer({}));
    return command;
}

// The top-level help collects the number rules shared by several commands.
std::string program_footer() {
    return footer({std::string("Addresses (one's A1 and A2, the lines of a list file) and "
                               "corrections are integer texts") +
                       kIntegerTexts,
                   std::string("Offsets and sizes (--from, --to, --align, --min-size, --max-size "
                               "and the numbers of a kind's end=) are counts of bytes") +
                       kByteCounts,
                   kPieceNames});
}

}  // namespace command_line
