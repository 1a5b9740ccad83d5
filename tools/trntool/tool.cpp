#include "tools/trntool/tool.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "tools/trntool/card_text.h"
#include "tools/trntool/deals.h"
#include "tools/trntool/description.h"
#include "tools/trntool/release.h"
#include "tools/trntool/schema.h"
#include "tools/trntool/tool_files.h"

namespace kordalia::trntool {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kOverview = R"(trntool: the tournament author's tool

usage: trntool COMMAND [ARGUMENTS]

commands:
  build DESCRIPTION.json -o RELEASE.exe [--stub PATH] [--strict]
                                           pack, make the release and check it, in one step
  pack DESCRIPTION.json -o FILE.trn        build a tournament file from its description
  dump FILE [--extract DIR]                print a tournament file or a release as its description
  deal NUMBER [--fixed PILES] [--json]     show the hands of a deal number
  stats --style S --count N [--seed X]     show how a deal style spreads the suits
  installer FILE.trn -o RELEASE.exe [--stub PATH]
                                           make a release: the installer with the tournament
  check FILE                               tell whether a release or a tournament file is readable
  schema                                   print the JSON Schema of a description

'trntool COMMAND --help' explains a command.
Exit status: 0 done, 1 bad input, 2 wrong usage.
)";

constexpr std::string_view kPackHelp = R"(usage: trntool pack DESCRIPTION.json -o FILE.trn [--strict] [--as-stored]

Builds a tournament file from a description: JSON in UTF-8 whose texts are
written in code page 1251. Keys (all optional):
  "name", "info"      texts ("|" cannot be part of the name)
  "extra"             [two texts]
  "lines"             [banner lines]
  "settings"          the settings block, 72 hex digits
  "inOrder"           true: rounds are dealt in order (settings byte 3, bit 20 hex)
  "countOnly", "roundTotal"
                      a tournament that stores only how many rounds it has
  "rounds"            [{"seats": [seat E, seat S, seat W]}], a seat being
                      {"style": 0-5, "reserved": "6 hex digits",
                       "fixed": ["cards of hand 0", "hand 1", "hand 2", "talon"],
                       "deal": NUMBER}
                      with cards named s7 s8 s9 s10 sJ sQ sK sA, likewise c, d, h;
                      at most 10 cards in a hand, 2 in the talon, each card once.
                      Cards not fixed are dealt anew at every play. "deal" pins
                      a deal: its 32 cards as 'trntool deal NUMBER' shows them
                      (dealt from "fixed", when given) become the fixed piles,
                      and the style is NUMBER mod 5.
  "wallpaper"         {"stretch": "none"|"stretch"|"wall", "center": bool,
                       "shift": 0-65535, "vertical": bool} or {"word": "0x..."}
  "pictures"          [{"slot": 0-11, "kind": "bitmap"|"icon"|"gif"|"jpeg",
                        "file": "picture file"}]; the installer shows slot 8 as
                      its wallpaper and slots 11 and 10 in its dialog
  "terms"             {"file": "terms.rtf"} or null; RTF is stored as it is, plain
                      text in UTF-8, UTF-16 (with a byte-order mark) or cp1251
                      as cp1251
File names are relative to the description's folder. "version", "size" and
"sha256", which dump adds, and "$schema" are ignored. The format is described
in docs/tournament-format.md; 'trntool schema' prints its JSON Schema.

Warnings (on stderr; the file is still written): rounds that leave cards to
chance, styles above 5, pictures far larger than where they are shown, a
wallpaper that the dialog hides.
--strict     a warning is an error: nothing is written
--as-stored  piles that cannot be dealt as written (more cards than a pile
             holds, a card in two piles) are packed with a warning, for a
             file from elsewhere that is dumped and packed again
)";

constexpr std::string_view kBuildHelp = R"(usage: trntool build DESCRIPTION.json -o RELEASE.exe [--stub PATH] [--strict]

Packs the description as pack does (with the same warnings), makes the release
as installer does and checks the release as check does, printing its report.
Nothing is written unless every step succeeds.
--stub PATH  the installer stub; by default trnsetup.exe beside trntool.
--strict     a warning is an error
)";

constexpr std::string_view kDumpHelp = R"(usage: trntool dump FILE [--extract DIR]

Prints a tournament file, or the tournament a release carries, as the
description that pack reads, with the body version and the size and SHA-256 of
every picture and of the terms. A file that cannot be read is refused with the
check that failed and its offset in the tournament's body.
--extract DIR  also writes the pictures, the terms and DIR/tournament.json, whose
               "file" entries name them; 'trntool pack DIR/tournament.json'
               gives back the same file. Plain-text terms are written as
               UTF-8, RTF terms as they are.
)";

constexpr std::string_view kDealHelp = R"(usage: trntool deal NUMBER [--fixed "CARDS|CARDS|CARDS|CARDS"] [--json]

Shows the deal of a deal number (0 to 2147483647; its style is NUMBER mod 5):
three hands of ten cards and a talon of two, cards in ascending order.
--fixed  cards each pile starts from: hand 0, hand 1, hand 2 and the talon,
         separated by "|", e.g. --fixed "sA sK|||hA"
--json   prints {"number", "style", "hands", "masks"} instead; "hands" are the
         piles as a seat's "fixed" takes them, and a seat's "deal": NUMBER
         stores exactly these piles
)";

constexpr std::string_view kStatsHelp = R"(usage: trntool stats --style S --count N [--seed X]

Deals N deals (1 to 100000000) of style S (0 to 4, or 5 for a style drawn for
every deal) without fixed cards and shows how the suits fell in the players'
hands: how often each longest-suit length occurred, and the mean number of
voids per hand.
--seed X  the dealer's starting seed (0 to 4294967295); by default the clock's.
          The seed used is printed, so a run can be repeated.
)";

constexpr std::string_view kInstallerHelp = R"(usage: trntool installer FILE.trn -o RELEASE.exe [--stub PATH]

Makes a release: the installer stub followed by the tournament file, byte for
byte. The stub must satisfy the image-size rule (SizeOfCode +
SizeOfInitializedData + SizeOfHeaders equals its file size) and the tournament
file must load. A signed stub breaks the rule: sign the release instead.
--stub PATH  the installer stub; by default trnsetup.exe beside trntool.
)";

constexpr std::string_view kCheckHelp = R"(usage: trntool check FILE

Tells whether a release carries a readable tournament: finds the payload behind
the image as the installer does (up to the Authenticode signature when the
release is signed) and prints the tournament's name, the signature, rounds,
pictures and terms, or says why it cannot be read: which check failed at which
offset of the tournament's body. A file that is no Windows executable is
checked as a tournament file.
)";

constexpr std::string_view kSchemaHelp = R"(usage: trntool schema

Prints the JSON Schema (draft 2020-12) of a description. Saved beside the
description and named in it as "$schema": "tournament.schema.json", it lets an
editor complete and check the description as it is typed; pack ignores the
"$schema" key. The schema cannot see what only the files tell (a missing
picture, a picture of another kind) nor a card fixed in two piles of a seat:
pack checks those. The format is described in docs/tournament-format.md.
)";

// An error is one line, even when a file name in it holds a line break.
std::string OneLine(std::string text) {
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // by long name; flags hold ""

    bool Has(const std::string& name) const { return options.contains(name); }
    std::optional<std::string> Get(const std::string& name) const {
        const auto it = options.find(name);
        return it == options.end() ? std::nullopt : std::optional(it->second);
    }
};

struct OptionRule {
    std::string_view name;   // long form, "--output"
    std::string_view alias;  // short form or ""
    bool takesValue;
};

struct Command {
    std::string_view name;
    std::string_view help;
    std::size_t positionals;
    std::string_view positionalName;
    std::vector<OptionRule> options;
    void (*run)(const Arguments&, std::ostream& out, std::ostream& err);
};

const OptionRule* FindOption(const Command& command, std::string_view word) {
    for (const OptionRule& option : command.options)
        if (word == option.name || (!option.alias.empty() && word == option.alias)) return &option;
    return nullptr;
}

Arguments ParseArguments(const Command& command, std::span<const std::string> words) {
    Arguments args;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string word = words[i];
        if (word.size() < 2 || word[0] != '-') {
            args.positional.push_back(word);
            continue;
        }
        std::optional<std::string> inlineValue;
        if (const auto eq = word.find('='); word.starts_with("--") && eq != std::string::npos) {
            inlineValue = word.substr(eq + 1);
            word.erase(eq);
        }
        const OptionRule* option = FindOption(command, word);
        if (!option) throw UsageError("unknown option " + word);
        const std::string name(option->name);
        if (args.Has(name)) throw UsageError(name + " is given twice");
        if (!option->takesValue) {
            if (inlineValue) throw UsageError(name + " takes no value");
            args.options[name] = "";
        } else if (inlineValue) {
            args.options[name] = *inlineValue;
        } else {
            if (i + 1 == words.size()) throw UsageError(name + " needs a value");
            args.options[name] = words[++i];
        }
    }
    if (args.positional.size() != command.positionals) {
        if (command.positionals == 0) throw UsageError("unexpected argument " + args.positional.front());
        if (args.positional.empty()) throw UsageError("missing " + std::string(command.positionalName));
        throw UsageError("expected one " + std::string(command.positionalName) + ", found " +
                         std::to_string(args.positional.size()) + " arguments");
    }
    return args;
}

std::string Required(const Arguments& args, const std::string& name, std::string_view what) {
    const auto value = args.Get(name);
    if (!value) throw UsageError("missing " + name + " " + std::string(what));
    if (value->empty()) throw UsageError(name + " needs a value");
    return *value;
}

std::uint64_t ParseNumber(const std::string& text, std::uint64_t max, const std::string& what) {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > max)
        throw UsageError(what + " must be a whole number 0 to " + std::to_string(max) + ", found '" + text + "'");
    return value;
}

// Packs the description of the arguments, telling its warnings on Err; with
// --strict a warning fails the command before anything is written.
std::vector<std::uint8_t> PackWithWarnings(const Arguments& args, std::string_view command, std::ostream& err) {
    Warnings warnings;
    std::vector<std::uint8_t> file =
        PackDescriptionFile(PathFromUtf8(args.positional[0]), warnings, args.Has("--as-stored"));
    for (const std::string& warning : warnings) err << "trntool " << command << ": warning: " << OneLine(warning) << "\n";
    if (args.Has("--strict") && !warnings.empty())
        throw Exception(std::to_string(warnings.size()) + (warnings.size() == 1 ? " warning" : " warnings") +
                        " and --strict: nothing written");
    return file;
}

void RunPack(const Arguments& args, std::ostream& out, std::ostream& err) {
    const fs::path output = PathFromUtf8(Required(args, "--output", "FILE.trn"));
    const std::vector<std::uint8_t> file = PackWithWarnings(args, "pack", err);
    WriteFileAtomically(output, file);
    out << "wrote " << PathToUtf8(output) << " (" << file.size() << " bytes)\n";
}

// A failure takes back the files written so far (and the folder, when this
// call made it), so that no half extraction is left behind.
void WriteExtracted(const fs::path& folder, const TournamentDump& dump) {
    std::error_code ec;
    const bool folderExisted = fs::exists(folder, ec);
    fs::create_directories(folder, ec);
    if (ec) throw Exception("cannot create the folder " + PathToUtf8(folder) + ": " + ec.message());
    std::vector<fs::path> written;
    try {
        for (const ExtractedFile& file : dump.files) {
            const fs::path path = folder / PathFromUtf8(file.name);
            WriteFileAtomically(path, file.bytes);
            written.push_back(path);
        }
        // Last, so that a folder with a tournament.json holds everything it names.
        WriteFileAtomically(folder / "tournament.json", JsonText(dump.description));
    } catch (...) {
        for (const fs::path& path : written) fs::remove(path, ec);
        if (!folderExisted) fs::remove(folder, ec);
        throw;
    }
}

void RunDump(const Arguments& args, std::ostream& out, std::ostream&) {
    const auto extract = args.Get("--extract");
    if (extract && extract->empty()) throw UsageError("--extract needs a folder");
    const TournamentDump dump = DumpTournamentFile(PathFromUtf8(args.positional[0]), extract.has_value());
    if (extract) WriteExtracted(PathFromUtf8(*extract), dump);
    out << JsonText(dump.description);
}

void RunDeal(const Arguments& args, std::ostream& out, std::ostream&) {
    const auto number = static_cast<std::uint32_t>(ParseNumber(args.positional[0], 0x7FFFFFFF, "the deal number"));
    Hands fixed{};
    if (const auto piles = args.Get("--fixed")) {
        try {
            fixed = ParsePiles(*piles);
        } catch (const Exception& e) {
            throw UsageError("--fixed: " + e.Message());
        }
    }
    const Deal deal = DealOfNumber(number, fixed);
    out << (args.Has("--json") ? FormatDealJson(deal) : FormatDeal(deal));
}

void RunStats(const Arguments& args, std::ostream& out, std::ostream&) {
    const auto style = static_cast<int>(ParseNumber(Required(args, "--style", "S"), 5, "--style"));
    const auto count = static_cast<std::uint32_t>(ParseNumber(Required(args, "--count", "N"), 100000000, "--count"));
    if (count == 0) throw UsageError("--count must be at least 1");
    std::optional<std::uint32_t> seed;
    if (const auto text = args.Get("--seed")) seed = static_cast<std::uint32_t>(ParseNumber(*text, 0xFFFFFFFF, "--seed"));
    out << FormatSuitSpread(MeasureSuitSpread(style, count, seed));
}

fs::path StubPath(const Arguments& args) {
    if (const auto stub = args.Get("--stub")) {
        if (stub->empty()) throw UsageError("--stub needs a path");
        return PathFromUtf8(*stub);
    }
    const fs::path stub = ExecutableFolder() / "trnsetup.exe";
    std::error_code ec;
    if (!fs::exists(stub, ec))
        throw Exception("no installer stub: " + PathToUtf8(stub) +
                        " does not exist (trnsetup.exe is looked for beside trntool; name another with --stub PATH)");
    return stub;
}

void RunInstaller(const Arguments& args, std::ostream& out, std::ostream&) {
    const fs::path output = PathFromUtf8(Required(args, "--output", "RELEASE.exe"));
    const fs::path stubPath = StubPath(args);
    const fs::path tournamentPath = PathFromUtf8(args.positional[0]);
    const std::vector<std::uint8_t> stub = ReadFileBytes(stubPath);
    const std::vector<std::uint8_t> tournament = ReadFileBytes(tournamentPath);
    const std::vector<std::uint8_t> release =
        BuildRelease(stub, PathToUtf8(stubPath), tournament, PathToUtf8(tournamentPath));
    WriteFileAtomically(output, release);
    out << "wrote " << PathToUtf8(output) << " (" << stub.size() << " bytes of installer and " << tournament.size()
        << " of tournament)\n";
}

// The release is checked in memory before it is written, so that a release
// that would not install is never left behind.
void RunBuild(const Arguments& args, std::ostream& out, std::ostream& err) {
    const fs::path output = PathFromUtf8(Required(args, "--output", "RELEASE.exe"));
    const fs::path stubPath = StubPath(args);
    const std::vector<std::uint8_t> tournament = PackWithWarnings(args, "build", err);
    const std::vector<std::uint8_t> stub = ReadFileBytes(stubPath);
    const std::vector<std::uint8_t> release =
        BuildRelease(stub, PathToUtf8(stubPath), tournament, PathToUtf8(PathFromUtf8(args.positional[0])));
    const std::string report = FormatReleaseReport(CheckRelease(release));
    WriteFileAtomically(output, release);
    out << "wrote " << PathToUtf8(output) << " (" << stub.size() << " bytes of installer and " << tournament.size()
        << " of tournament)\n"
        << report;
}

void RunCheck(const Arguments& args, std::ostream& out, std::ostream&) {
    const fs::path path = PathFromUtf8(args.positional[0]);
    const std::vector<std::uint8_t> release = ReadFileBytes(path);
    try {
        out << FormatReleaseReport(CheckFile(release));
    } catch (const Exception& e) {
        throw Exception(PathToUtf8(path) + ": " + e.Message());
    }
}

void RunSchema(const Arguments&, std::ostream& out, std::ostream&) { out << JsonText(DescriptionSchema()); }

const std::array<Command, 8>& Commands() {
    static const std::array<Command, 8> commands = {{
        {"build", kBuildHelp, 1, "DESCRIPTION.json",
         {{"--output", "-o", true}, {"--stub", "", true}, {"--strict", "", false}}, RunBuild},
        {"pack", kPackHelp, 1, "DESCRIPTION.json", {{"--output", "-o", true}, {"--strict", "", false}, {"--as-stored", "", false}},
         RunPack},
        {"dump", kDumpHelp, 1, "FILE", {{"--extract", "", true}}, RunDump},
        {"deal", kDealHelp, 1, "NUMBER", {{"--fixed", "", true}, {"--json", "", false}}, RunDeal},
        {"stats", kStatsHelp, 0, "", {{"--style", "", true}, {"--count", "", true}, {"--seed", "", true}}, RunStats},
        {"installer", kInstallerHelp, 1, "FILE.trn", {{"--output", "-o", true}, {"--stub", "", true}}, RunInstaller},
        {"check", kCheckHelp, 1, "FILE", {}, RunCheck},
        {"schema", kSchemaHelp, 0, "", {}, RunSchema},
    }};
    return commands;
}

const Command* FindCommand(std::string_view name) {
    for (const Command& command : Commands())
        if (command.name == name) return &command;
    return nullptr;
}

bool IsHelp(std::string_view word) { return word == "--help" || word == "-h"; }

int RunCommand(const Command& command, std::span<const std::string> words, std::ostream& out, std::ostream& err) {
    const std::string prefix = "trntool " + std::string(command.name) + ": ";
    try {
        command.run(ParseArguments(command, words), out, err);
        return kExitDone;
    } catch (const UsageError& e) {
        err << prefix << OneLine(e.Message()) << " (see 'trntool " << command.name << " --help')\n";
        return kExitUsage;
    } catch (const std::exception& e) {
        err << prefix << OneLine(e.what()) << "\n";
        return kExitBadInput;
    }
}

}  // namespace

int RunTool(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << "trntool: no command given (see 'trntool --help')\n";
        return kExitUsage;
    }
    if (IsHelp(args[0]) || args[0] == "help") {
        const Command* command = args.size() > 1 ? FindCommand(args[1]) : nullptr;
        out << (command ? command->help : kOverview);
        return kExitDone;
    }
    const Command* command = FindCommand(args[0]);
    if (!command) {
        err << "trntool: unknown command '" << OneLine(args[0]) << "' (see 'trntool --help')\n";
        return kExitUsage;
    }
    const auto rest = args.subspan(1);
    if (std::any_of(rest.begin(), rest.end(), [](const std::string& w) { return IsHelp(w); })) {
        out << command->help;
        return kExitDone;
    }
    return RunCommand(*command, rest, out, err);
}

}  // namespace kordalia::trntool
