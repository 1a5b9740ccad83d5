/*
 * Runs the trntool command line: RunTool takes the words after the program name, answers help
 * requests from the text constants, and otherwise finds the command in a fixed table and hands it
 * to RunCommand. RunCommand checks the words against that command's option rules, turns them into
 * Arguments and calls its run function. The run function reads options through Required,
 * ParseNumber and the other helpers and calls the packing, dealing, release, sheet and preview
 * code. Results go to out, while warnings and progress go to err. A usage mistake is thrown as
 * UsageError and ends with the usage status and a pointer to the command's help; any other
 * std::exception ends with the bad-input status, and both are reported as one line that starts
 * with the command's name.
 */
#include "tools/trntool/tool.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "tools/trntool/card_text.h"
#include "tools/trntool/deal_condition.h"
#include "tools/trntool/deal_search.h"
#include "tools/trntool/deals.h"
#include "tools/trntool/description.h"
#include "tools/trntool/preview.h"
#include "tools/trntool/release.h"
#include "tools/trntool/release_identity.h"
#include "tools/trntool/schema.h"
#include "tools/trntool/sheets.h"
#include "tools/trntool/tool_files.h"

namespace kordalia::trntool {
namespace {

namespace fs = std::filesystem;

// RunTool prints this to out, with the done status, for 'trntool --help', '-h' or 'help' alone,
// and also for 'help' followed by a word that names no command.
constexpr std::string_view kOverview = R"(trntool: the tournament author's tool

usage: trntool COMMAND [ARGUMENTS]

commands:
  build DESCRIPTION.json -o RELEASE.exe [--stub PATH] [--strict]
                                           pack, make the release and check it, in one step
  pack DESCRIPTION.json -o FILE.trn        build a tournament file from its description
  dump FILE [--extract DIR]                print a tournament file or a release as its description
  deal NUMBER [--fixed PILES] [--json]     show the hands of a deal number
  find --style S --where CONDITION [--fixed PILES] [--count K] [--from N] [--limit M]
                                           list the deal numbers whose deals meet a condition
  stats --style S --count N [--seed X] [--fixed PILES]
                                           show how a deal style spreads the suits
  stats FILE --round R --seat E|S|W --count N [--seed X]
                                           the same for a seat of a tournament's round
  installer FILE.trn -o RELEASE.exe [--stub PATH] [--version A.B.C.D] [--icon FILE.ico]
                                           make a release: the installer with the tournament
  check FILE                               tell whether a release or a tournament file is readable
  sheets FILE -o SHEETS.html [--json]      deal sheets to look at or print: a diagram per round and seat
  preview FILE -o DIR [--size WxH] [--dpi N] [--stub PATH]
                                           pictures of the installer as a player sees it
  schema                                   print the JSON Schema of a description

'trntool COMMAND --help' explains a command.
Exit status: 0 done, 1 bad input, 2 wrong usage.
)";

// Each help text below is printed whole, with the done status, when its command is given with
// --help or -h, or after 'trntool help'; a text is only shown, so it can change without touching
// the parsing.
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
  "version"           the release's version, "A.B.C.D" (each 0-65535; by
                      default 1.0.0.0), and
  "icon"              its icon, an .ico file: both for build, which writes
                      them into the release; pack only checks them
File names are relative to the description's folder. "formatVersion", "size"
and "sha256", which dump adds, "$schema", and a "version" of "1.0" or "1.1"
(which dump wrote before "formatVersion") are ignored. The format is described
in docs/tournament-format.md; 'trntool schema' prints its JSON Schema.

Warnings (on stderr; the file is still written): rounds that leave cards to
chance, styles above 5, pictures far larger than where they are shown, a
wallpaper that the dialog hides.
--strict     a warning is an error: nothing is written
--as-stored  piles that cannot be dealt as written (more cards than a pile
             holds, a card in two piles) are packed with a warning, for a
             file from elsewhere that is dumped and packed again
)";

// The order the text promises (pack, release, check, then write) is the order RunBuild follows.
constexpr std::string_view kBuildHelp = R"(usage: trntool build DESCRIPTION.json -o RELEASE.exe [--stub PATH] [--strict]

Packs the description as pack does (with the same warnings), makes the release
as installer does, with the description's "version" and "icon", and checks the
release as check does, printing its report. Nothing is written unless every
step succeeds.
--stub PATH  the installer stub; by default trnsetup.exe beside trntool.
--strict     a warning is an error
)";

constexpr std::string_view kDumpHelp = R"(usage: trntool dump FILE [--extract DIR]

Prints a tournament file, or the tournament a release carries, as the
description that pack reads, with the file's format version
("formatVersion"), the release's own version, and the size and SHA-256 of
every picture and of the terms. A file that cannot be read is refused with the
check that failed and its offset in the tournament's body.
--extract DIR  also writes the pictures, the terms, a release's own icon
               (icon.ico) and DIR/tournament.json, whose "file" and "icon"
               entries name them; 'trntool pack DIR/tournament.json' gives
               back the same file, and 'trntool build' the same release. Plain-text terms are written as
               UTF-8, RTF terms as they are.
)";

// The range 0 to 2147483647 given here is the maximum RunDeal passes to ParseNumber.
constexpr std::string_view kDealHelp = R"(usage: trntool deal NUMBER [--fixed "CARDS|CARDS|CARDS|CARDS"] [--json]

Shows the deal of a deal number (0 to 2147483647; its style is NUMBER mod 5):
three hands of ten cards and a talon of two, cards in ascending order.
--fixed  cards each pile starts from: hand 0, hand 1, hand 2 and the talon,
         separated by "|", e.g. --fixed "sA sK|||hA"
--json   prints {"number", "style", "hands", "masks"} instead; "hands" are the
         piles as a seat's "fixed" takes them, and a seat's "deal": NUMBER
         stores exactly these piles
)";

constexpr std::string_view kStatsHelp = R"(usage: trntool stats --style S --count N [--seed X] [--fixed PILES]
       trntool stats FILE --round R --seat E|S|W --count N [--seed X]

Deals N deals (1 to 100000000) as the game deals a seat, each from the fixed
piles with a new deal number, and shows how the suits fell: how often each
longest-suit length occurred in the players' hands and the mean number of
voids per hand; then, for each pile (hand0, hand1, hand2, talon) and suit, the
percentage of deals in which the pile held 0, 1, ... 8 cards of the suit ("-":
never) and the suit's mean length there.
--style S      0 to 4, or 5 for a style drawn for every deal
--fixed PILES  the cards each pile starts from, as for 'trntool deal':
               hand 0, hand 1, hand 2 and the talon separated by "|"
FILE --round R --seat E|S|W
               the style and the fixed piles of a seat of a tournament's
               round (rounds count from 1, as in "3-E"); FILE is a
               description (its name ends in .json), a tournament file or a
               release
--seed X       the dealer's starting seed (0 to 4294967295); by default the
               clock's. The seed used is printed, so a run can be repeated.
)";

// The raw-string delimiter "help" lets the text hold the pair of characters that would otherwise
// end a plain raw literal.
constexpr std::string_view kFindHelp = R"help(usage: trntool find --style S --where CONDITION [--fixed PILES] [--count K]
                    [--from N] [--limit M]

Deals the deal numbers of a style one after another, in this process and as
'trntool deal NUMBER' deals each, and prints those whose deal meets the
condition: "deal N (style S)", the four piles as 'trntool deal' shows them and
a blank line. The last line tells how many were found among how many deals,
which numbers were examined, why the search ended and with which --from it
goes on. The exit status is 0 also when none was found.
--style S      0 to 4: the numbers N with N mod 5 = S (a number's style);
               5: every number, whatever its style
--where C      the condition (below); quote it for the shell
--fixed PILES  the cards each pile starts from, as for 'trntool deal': hand 0,
               hand 1, hand 2 and the talon separated by "|" ("sA sK|||hA")
--count K      stop when K deals are found (1 to 1000000; default 10)
--from N       start at the first number of the style from N (default 0);
               deal numbers end at 2147483647, and the search with them
--limit M      examine at most M deals (1 to 2147483648; default 10000000,
               a few seconds), so that a condition that few deals or none meet
               ends in time; a style has 429496730 numbers
A condition that no deal can meet, as far as the ranges of its parts tell
(hand0.spades > 8, talon has sA sK hA, or a card fixed in another pile), is
refused before anything is dealt.

Conditions
  piles            hand0 hand1 hand2 talon (hands of 10 cards, a talon of 2)
  PILE.NUMBER      a number of the pile:
    spades clubs diamonds hearts   cards of the suit
    longest shortest               cards of its longest, of its shortest suit
    voids                          suits it holds no card of
    aces kings queens jacks tens nines eights sevens
                                   cards of the rank
    high                           aces and kings
  0 to 99          a whole number
  A + B, A - B     sums and differences of numbers
  A == B, A != B, A < B, A <= B, A > B, A >= B
                   comparisons of two numbers (a < b < c is refused: write
                   a < b and b < c)
  PILE has CARDS   the pile holds every card named: s7 s8 s9 s10 sJ sQ sK sA,
                   likewise c (clubs), d (diamonds) and h (hearts)
  not C, C and C, C or C
                   not binds closest, then and, then or; ( ) group
A mistake is told with its column, counted in characters from 1:
  --where, column 7: unknown number 'spade' of a pile (.spades .clubs ...)

Examples
  trntool find --style 4 --where "hand0.spades >= 6 and talon has hA"
  trntool find --style 0 --where "hand0.voids > 0 or hand1.voids > 0" --count 3
  trntool find --style 3 --fixed "sA sK|||" --where "hand0.spades + talon.spades == 8"
  trntool find --style 5 --where "(hand1.high >= 4 or hand2.high >= 4) and not talon has cA"
)help";

// The text promises a signed stub breaks the image-size rule; trntool only reports that and never
// signs anything itself.
constexpr std::string_view kInstallerHelp = R"(usage: trntool installer FILE.trn -o RELEASE.exe [--stub PATH] [--version A.B.C.D] [--icon FILE.ico]

Makes a release: the installer stub, its resources made the release's own,
followed by the tournament file byte for byte. The stub must satisfy the
image-size rule (SizeOfCode + SizeOfInitializedData + SizeOfHeaders equals its
file size) and the tournament file must load. A signed stub breaks the rule:
sign the release instead.

The release tells Windows who it is: its version information (what Explorer
shows in the file's properties, in Russian, code page 1251) names the
tournament as the product and the file's description, the release's file name
as the original file name, and its version; its icon is the stub's unless
--icon gives one. The stub's resource section is written anew for that, and
the image-size rule holds for the release as it did for the stub.
--stub PATH       the installer stub; by default trnsetup.exe beside trntool.
--version A.B.C.D the file and product version, four numbers 0 to 65535; by
                  default 1.0.0.0
--icon FILE.ico   the release's icon: every image of the .ico file (each must
                  decode)
)";

constexpr std::string_view kCheckHelp = R"(usage: trntool check FILE

Tells whether a release carries a readable tournament: finds the payload behind
the image as the installer does (up to the Authenticode signature when the
release is signed) and prints the tournament's name, the signature, whether the
image-size rule holds (the header's sizes add up to the end of the sections'
data), the release's version information (product name, version, original
file name) and icon (its own or the installer's), rounds, pictures and terms,
or says why it cannot be read: a broken image-size rule, or which check failed
at which offset of the tournament's body. A file that is no Windows executable is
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

constexpr std::string_view kPreviewHelp = R"(usage: trntool preview FILE.trn|RELEASE.exe|DESCRIPTION.json -o DIR
                       [--size WxH] [--dpi N] [--stub PATH] [--driver PATH] [--wine-prefix DIR]

Runs the release and writes what a player sees as PNG images, taken from the
screen while the real installer's windows show:
  DIR/start.png   page Start over the wallpaper, the banner running (the screen)
  DIR/terms.png   the terms panel, when the tournament has terms (the screen)
  DIR/ended.png   page Ended (the dialog)
A tournament file or a description becomes a release with the stub first. An
image that an earlier preview left in DIR and this one does not make is
removed.

On Linux the release runs under Wine on a virtual display (Xvfb) of its own,
in a throw-away Wine prefix where the game counts as installed, so that the
installation goes through to page Ended; nothing is installed and no registry
key is changed outside that prefix, which is removed at the end. Wine and Xvfb
come with scripts/setup.sh.
On Windows the release runs on this screen, at its size and pixels per inch,
and is left before it would install ("Не согласен" on the terms panel, "Выход"
on page Start): no ended.png, and the registry is not touched.
--size WxH         the virtual screen, 1280x1024 by default (Linux)
--dpi N            its pixels per inch, 96 to 480, 96 by default (Linux)
--stub PATH        the installer stub; by default trnsetup.exe beside trntool
--driver PATH      trnpreview.exe, which works the installer's windows; by
                   default beside the stub, else beside trntool
--wine-prefix DIR  a prepared Wine prefix to start from, copied and never
                   changed (by default KORDALIA_WINEPREFIX, as the project's
                   scripts set it); without one a new prefix is made, which
                   takes seconds more (Linux)
)";

constexpr std::string_view kSheetsHelp = R"(usage: trntool sheets FILE -o SHEETS.html [--json]

Writes the deal sheets of a tournament: one self-contained HTML page (nothing
beside it, no scripts) to look at in a browser or to print on A4. The first
page holds the tournament's name and the title of its terms: the first line
that is not blank, of a plain text or of the text an RTF document shows. Then
a page per round, with a diagram per seat named as the game names the deal
("5-S": round 5, seat S): hand 1, the talon on the table and hand 2, with
hand 0 below; each hand by suit (spades, clubs, diamonds, hearts), each suit
from the ace down to the seven, and the seat's style with what it does.
Bold cards are fixed: in that pile at every play (fixed in the file, or the
only place left for them). Grey cards are dealt anew at every play: the
diagram shows one sample deal and its number, which 'trntool deal NUMBER
--fixed ...' deals the same; the number's style (NUMBER mod 5) is the seat's,
and it is chosen from the round and the seat, so a file always shows the same
samples. A count-only tournament gets a page that says it holds no deals.
FILE    a description (its name ends in .json; packed in memory as pack packs
        it), a tournament file or a release
--json  writes the same content as JSON instead: "name", "termsTitle" (null
        without terms), "inOrder", "countOnly" and "rounds", each with its
        "seats": "name", "seat", "style", "styleMeaning", "bias" (not for
        style 5), "dealtAnew", "sample" (the deal number shown, null when no
        card is left to chance), "notes" (piles the dealer cannot take as
        written) and "piles" (hand0, hand1, hand2, talon), whose "cards" each
        have "card" and "fixed"
)";

// An error is one line, even when a file name in it holds a line break.
std::string OneLine(std::string text) {
    // Both CR and LF become spaces, so a name that holds "a\r\nb" becomes "a  b", with two spaces,
    // and the message still fits on one line of err.
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

// Parsed command words: positionals in the order given, and options keyed by their long name, so
// an alias such as -o is stored under "--output".
struct Arguments {
    std::vector<std::string> positional;
    // A flag is present with "", and an inline empty value such as "--output=" is also stored as
    // "", which Required then refuses.
    std::map<std::string, std::string> options;  // by long name; flags hold ""

    bool Has(const std::string& name) const { return options.contains(name); }
    // Tells an absent option (nullopt) apart from one given with an empty value.
    std::optional<std::string> Get(const std::string& name) const {
        const auto it = options.find(name);
        return it == options.end() ? std::nullopt : std::optional(it->second);
    }
};

// One option a command accepts; FindOption matches a word against either form.
struct OptionRule {
    std::string_view name;   // long form, "--output"
    std::string_view alias;  // short form or ""
    // False for a flag; true makes ParseArguments take the next word, or the part after '=', as
    // the value.
    bool takesValue;
};

// One row of the command table: its help text, how many positionals it needs, their name for error
// messages, its options and the function that runs it.
struct Command {
    std::string_view name;
    std::string_view help;
    // Required positionals; ParseArguments refuses fewer than this.
    std::size_t positionals;
    std::string_view positionalName;
    std::vector<OptionRule> options;
    // Reads its inputs from Arguments; it reports failure by throwing, never through a return
    // value.
    void (*run)(const Arguments&, std::ostream& out, std::ostream& err);
    std::size_t optionalPositionals = 0;  // that may follow the required ones
};

// Linear search over a command's few options, with an exact, case-sensitive match on the long name
// or on a non-empty alias.
const OptionRule* FindOption(const Command& command, std::string_view word) {
    for (const OptionRule& option : command.options)
        if (word == option.name || (!option.alias.empty() && word == option.alias)) return &option;
    return nullptr;
}

// Walks the words once. A word of two or more characters that starts with '-' is an option;
// anything else, including a lone "-", is a positional. So "-5" is looked up as an option and
// refused as unknown.
Arguments ParseArguments(const Command& command, std::span<const std::string> words) {
    Arguments args;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string word = words[i];
        // A positional may appear before, between or after options; only the total count is
        // checked at the end.
        if (word.size() < 2 || word[0] != '-') {
            args.positional.push_back(word);
            continue;
        }
        std::optional<std::string> inlineValue;
        // Only a long form can carry "=value": "--output=a.trn" splits into "--output" and
        // "a.trn", while "-o=a.trn" is looked up whole and refused as unknown.
        if (const auto eq = word.find('='); word.starts_with("--") && eq != std::string::npos) {
            inlineValue = word.substr(eq + 1);
            word.erase(eq);
        }
        const OptionRule* option = FindOption(command, word);
        if (!option) throw UsageError("unknown option " + word);
        const std::string name(option->name);
        // The check uses the long name, so "-o a --output b" is also refused as given twice.
        if (args.Has(name)) throw UsageError(name + " is given twice");
        if (!option->takesValue) {
            if (inlineValue) throw UsageError(name + " takes no value");
            args.options[name] = "";
        } else if (inlineValue) {
            args.options[name] = *inlineValue;
        } else {
            // A value option as the last word has nothing to take; otherwise the next word is used
            // as it stands, even when it starts with '-'.
            if (i + 1 == words.size()) throw UsageError(name + " needs a value");
            args.options[name] = words[++i];
        }
    }
    // The allowed count runs from positionals to positionals + optionalPositionals; for stats that
    // is 0 to 1.
    const std::size_t most = command.positionals + command.optionalPositionals;
    if (args.positional.size() < command.positionals || args.positional.size() > most) {
        // With no required positionals the count can only be too high, so positional[most] exists
        // and is the first extra word; for stats with two words that is the second one.
        if (command.positionals == 0) throw UsageError("unexpected argument " + args.positional[most]);
        // Otherwise the message tells "missing NAME" for none at all and gives the count found for
        // too many or too few.
        if (args.positional.empty()) throw UsageError("missing " + std::string(command.positionalName));
        throw UsageError("expected one " + std::string(command.positionalName) + ", found " +
                         std::to_string(args.positional.size()) + " arguments");
    }
    return args;
}

// Returns an option's value, or throws a usage error naming what it should hold (for example
// "missing --output FILE.trn") when it is absent or empty.
std::string Required(const Arguments& args, const std::string& name, std::string_view what) {
    const auto value = args.Get(name);
    if (!value) throw UsageError("missing " + name + " " + std::string(what));
    if (value->empty()) throw UsageError(name + " needs a value");
    return *value;
}

// Accepts only a full string of decimal digits whose value is at most max. "12x" leaves end short
// of the text's end, "+3" and " 3" fail in from_chars, and a number above the 64-bit range sets
// ec; each of these ends in the same usage error that quotes the text.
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
    // Collects every warning of packing; they are printed before --strict is checked, so the user
    // sees them all even when the command then fails.
    Warnings warnings;
    std::vector<std::uint8_t> file =
        PackDescriptionFile(PathFromUtf8(args.positional[0]), warnings, args.Has("--as-stored"));
    for (const std::string& warning : warnings) err << "trntool " << command << ": warning: " << OneLine(warning) << "\n";
    // With --strict and, say, two warnings, the message is "2 warnings and --strict: nothing
    // written", and the exception stops the caller before its write.
    if (args.Has("--strict") && !warnings.empty())
        throw Exception(std::to_string(warnings.size()) + (warnings.size() == 1 ? " warning" : " warnings") +
                        " and --strict: nothing written");
    return file;
}

// The output name is required before packing starts, so a missing -o is reported before any file
// is read.
void RunPack(const Arguments& args, std::ostream& out, std::ostream& err) {
    const fs::path output = PathFromUtf8(Required(args, "--output", "FILE.trn"));
    const std::vector<std::uint8_t> file = PackWithWarnings(args, "pack", err);
    // Runs only after packing and the --strict check have passed, so a failed pack leaves any
    // existing output as it was.
    WriteFileAtomically(output, file);
    out << "wrote " << PathToUtf8(output) << " (" << file.size() << " bytes)\n";
}

// A failure takes back the files written so far (and the folder, when this
// call made it), so that no half extraction is left behind.
void WriteExtracted(const fs::path& folder, const TournamentDump& dump) {
    std::error_code ec;
    // Checked before create_directories, so the cleanup below can tell a folder this call made
    // from one that was already there.
    const bool folderExisted = fs::exists(folder, ec);
    fs::create_directories(folder, ec);
    // ec comes from create_directories, so the error reported is about making the folder.
    if (ec) throw Exception("cannot create the folder " + PathToUtf8(folder) + ": " + ec.message());
    std::vector<fs::path> written;
    try {
        for (const ExtractedFile& file : dump.files) {
            const fs::path path = folder / PathFromUtf8(file.name);
            WriteFileAtomically(path, file.bytes);
            // A path is recorded only after its write succeeds, so the cleanup removes only files
            // this call wrote.
            written.push_back(path);
        }
        // Last, so that a folder with a tournament.json holds everything it names.
        WriteFileAtomically(folder / "tournament.json", JsonText(dump.description));
    } catch (...) {
        // Removal errors are ignored through ec so that the original exception is the one
        // rethrown; a folder that existed before is kept.
        for (const fs::path& path : written) fs::remove(path, ec);
        if (!folderExisted) fs::remove(folder, ec);
        throw;
    }
}

// --extract is optional, but when it is given it needs a folder name; "--extract=" is refused
// here.
void RunDump(const Arguments& args, std::ostream& out, std::ostream&) {
    const auto extract = args.Get("--extract");
    if (extract && extract->empty()) throw UsageError("--extract needs a folder");
    // The second argument is whether --extract was given.
    const TournamentDump dump = DumpTournamentFile(PathFromUtf8(args.positional[0]), extract.has_value());
    // Extraction comes before printing, so a failed extraction prints no description.
    if (extract) WriteExtracted(PathFromUtf8(*extract), dump);
    out << JsonText(dump.description);
}

// The piles of --fixed; none fixed without it.
Hands FixedPiles(const Arguments& args) {
    const auto piles = args.Get("--fixed");
    if (!piles) return {};
    try {
        return ParsePiles(*piles);
    } catch (const Exception& e) {
        throw UsageError("--fixed: " + e.Message());
    }
}

void RunDeal(const Arguments& args, std::ostream& out, std::ostream&) {
    // The maximum 0x7FFFFFFF (2147483647) fits in 32 bits, so the cast cannot lose digits.
    const auto number = static_cast<std::uint32_t>(ParseNumber(args.positional[0], 0x7FFFFFFF, "the deal number"));
    const Deal deal = DealOfNumber(number, FixedPiles(args));
    // --json chooses the machine-readable form; both forms are built from the same Deal.
    out << (args.Has("--json") ? FormatDealJson(deal) : FormatDeal(deal));
}

// Returns otherwise when the option is absent; a given value must be 1 to max, so "--count 0" is
// refused while "--count" left out keeps the default.
std::uint64_t ParsePositive(const Arguments& args, const std::string& name, std::uint64_t max,
                            std::uint64_t otherwise) {
    const auto text = args.Get(name);
    if (!text) return otherwise;
    const std::uint64_t value = ParseNumber(*text, max, name);
    if (value == 0) throw UsageError(name + " must be at least 1");
    return value;
}

void RunFind(const Arguments& args, std::ostream& out, std::ostream& err) {
    // Starts from DealSearch's own count and limit, which the options below replace only when
    // given.
    DealSearch search;
    // Style 5 is allowed here and stands for every number, whatever its style.
    search.style = static_cast<int>(ParseNumber(Required(args, "--style", "S"), 5, "--style"));
    const std::string where = Required(args, "--where", "CONDITION");
    search.fixed = FixedPiles(args);
    search.count = static_cast<std::uint32_t>(ParsePositive(args, "--count", 1000000, search.count));
    if (const auto from = args.Get("--from"))
        search.from = static_cast<std::uint32_t>(ParseNumber(*from, kLastDealNumber, "--from"));
    // The sum is made in 64 bits after widening, so the limit's maximum of kLastDealNumber + 1
    // does not wrap.
    search.limit = ParsePositive(args, "--limit", std::uint64_t{kLastDealNumber} + 1, search.limit);
    // Checked before the condition is parsed: with --style 4 and --from 2147483647, no number of
    // that style lies at or above it, so nothing is searched.
    if (!FirstNumberOfStyle(search.style, search.from))
        throw UsageError("--from: no deal number of style " + std::to_string(search.style) + " is " +
                         std::to_string(search.from) + " or above (deal numbers end at " +
                         std::to_string(kLastDealNumber) + ")");
    // Parse errors carry their column; the "--where, " prefix gives "--where, column 7: ..." as
    // the help text shows.
    const DealCondition condition = [&where] {
        try {
            return DealCondition::Parse(where);
        } catch (const ConditionError& e) {
            throw UsageError("--where, " + e.Message());
        }
    }();
    // NeverHolds returns the reason when the condition cannot be met given the fixed piles, and
    // the search is refused before any deal is dealt.
    if (const auto never = condition.NeverHolds(search.fixed))
        throw UsageError("--where: no deal can meet the condition: " + *never);
    // Progress goes to err and is flushed at once, so it shows while out holds only the found
    // deals and the final summary.
    const SearchOutcome outcome = FindDeals(condition, search, [&err](std::uint64_t examined, std::uint32_t last) {
        err << "trntool find: " << examined << " deals examined, up to number " << last << "\n" << std::flush;
    });
    out << FormatSearchOutcome(search, outcome);
}

// nullopt when --seed is absent; a given seed must fit in 32 bits, 0 to 4294967295.
std::optional<std::uint32_t> Seed(const Arguments& args) {
    const auto text = args.Get("--seed");
    if (!text) return std::nullopt;
    return static_cast<std::uint32_t>(ParseNumber(*text, 0xFFFFFFFF, "--seed"));
}

// --count is required for stats and must be 1 to 100000000.
std::uint32_t DealCount(const Arguments& args) {
    const auto count = static_cast<std::uint32_t>(ParseNumber(Required(args, "--count", "N"), 100000000, "--count"));
    if (count == 0) throw UsageError("--count must be at least 1");
    return count;
}

// stats FILE --round R --seat E|S|W: that seat's style and piles.
void RunRoundStats(const Arguments& args, std::ostream& out) {
    const std::string& file = args.positional[0];
    // FILE alone, without --round or --seat, is refused; with only one of them, the Required call
    // below reports the one that is missing.
    if (!args.Has("--round") && !args.Has("--seat"))
        throw UsageError("unexpected argument " + file + " (a tournament FILE goes with --round R --seat E|S|W)");
    if (args.Has("--style") || args.Has("--fixed"))
        throw UsageError("--style and --fixed are the seat's own when --round names it");
    // The cap 0x7FFFFFFF keeps the value within int; 0 is refused because rounds count from 1
    // here.
    const auto round = static_cast<int>(ParseNumber(Required(args, "--round", "R"), 0x7FFFFFFF, "--round"));
    if (round == 0) throw UsageError("--round: rounds count from 1");
    const std::string letter = Required(args, "--seat", "E|S|W");
    constexpr std::string_view kSeats = "ESW";
    // Accepts one letter in either case: "s" is raised to "S" and gives index 1. The unsigned char
    // cast keeps toupper defined for bytes above 127.
    const std::size_t seat =
        letter.size() == 1 ? kSeats.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0]))))
                           : std::string_view::npos;
    if (seat == std::string_view::npos) throw UsageError("--seat must be E, S or W, found '" + letter + "'");
    // Every argument is checked before the file is loaded, so a usage error never waits on reading
    // the tournament.
    const std::uint32_t count = DealCount(args);

    TTournament tournament;
    LoadTournamentFile(tournament, PathFromUtf8(file));
    // A count-only tournament has a count but no rounds, so it is refused before the round range
    // check.
    if (tournament.CountOnly()) throw Exception(file + ": a count-only tournament holds no rounds to deal");
    if (round > tournament.Count())
        throw Exception(file + ": no round " + std::to_string(round) + ", the tournament has " +
                        std::to_string(tournament.Count()) + (tournament.Count() == 1 ? " round" : " rounds"));
    // The user's round 3 is GetRound(2); seat index 0, 1 or 2 is passed as 1, 2 or 3, so "3-E"
    // reads GetRound(2).GetSeatRecord(1).
    const SeatRecord record = tournament.GetRound(round - 1).GetSeatRecord(static_cast<int>(seat + 1));
    out << "round " << round << ", seat " << kSeats[seat] << " (" << round << "-" << kSeats[seat] << ") of " << file
        << "\n"
        << FormatSuitSpread(MeasureSuitSpread(record.Style, count, Seed(args), record.Fixed));
}

// stats allows one optional positional: with it the seat of a tournament is measured, without it
// the style and piles given as options.
void RunStats(const Arguments& args, std::ostream& out, std::ostream&) {
    if (!args.positional.empty()) {
        RunRoundStats(args, out);
        return;
    }
    // --round or --seat without FILE has no tournament to name a seat of.
    if (args.Has("--round") || args.Has("--seat"))
        throw UsageError("missing FILE: --round and --seat name a seat of a tournament FILE");
    const auto style = static_cast<int>(ParseNumber(Required(args, "--style", "S"), 5, "--style"));
    const std::uint32_t count = DealCount(args);
    out << FormatSuitSpread(MeasureSuitSpread(style, count, Seed(args), FixedPiles(args)));
}

// A given --stub is taken as it is; any error about reading it comes later from ReadFileBytes.
// Only the default beside the executable is checked here, so its message can say where it was
// looked for.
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

// What the release tells Windows, but for the name, which is the tournament's.
ReleaseIdentity IdentityOf(const fs::path& output, ReleaseVersion version, std::vector<IconImage> icon) {
    return {"", FilePath(output.filename().native()).Utf16(), version, std::move(icon)};
}

// Tells the warnings of making a release; with --strict they fail the command.
void TellReleaseWarnings(const Arguments& args, std::string_view command, const std::vector<std::string>& warnings,
                         std::ostream& err) {
    for (const std::string& warning : warnings) err << "trntool " << command << ": warning: " << OneLine(warning) << "\n";
    if (args.Has("--strict") && !warnings.empty())
        throw Exception(std::to_string(warnings.size()) + (warnings.size() == 1 ? " warning" : " warnings") +
                        " and --strict: nothing written");
}

void RunInstaller(const Arguments& args, std::ostream& out, std::ostream& err) {
    const fs::path output = PathFromUtf8(Required(args, "--output", "RELEASE.exe"));
    // The version stays kDefaultReleaseVersion unless --version is given; a parse error becomes a
    // usage error prefixed with "--version: ".
    ReleaseVersion version = kDefaultReleaseVersion;
    if (const auto text = args.Get("--version")) {
        try {
            version = ParseReleaseVersion(*text);
        } catch (const Exception& e) {
            throw UsageError("--version: " + e.Message());
        }
    }
    std::vector<IconImage> icon;
    // Has followed by Required refuses "--icon=" as needing a value, and the icon file is read
    // before the stub.
    if (args.Has("--icon")) icon = ReadReleaseIconFile(PathFromUtf8(Required(args, "--icon", "FILE.ico")));
    const fs::path stubPath = StubPath(args);
    const fs::path tournamentPath = PathFromUtf8(args.positional[0]);
    const std::vector<std::uint8_t> stub = ReadFileBytes(stubPath);
    // The tournament file is read as raw bytes and not packed; BuildNamedRelease receives both
    // file names for its messages.
    const std::vector<std::uint8_t> tournament = ReadFileBytes(tournamentPath);
    std::vector<std::string> warnings;
    const std::vector<std::uint8_t> release = BuildNamedRelease(
        stub, PathToUtf8(stubPath), tournament, PathToUtf8(tournamentPath), IdentityOf(output, version, icon), warnings);
    TellReleaseWarnings(args, "installer", warnings, err);
    WriteFileAtomically(output, release);
    // The help says the release is the stub followed by the tournament byte for byte, so the
    // difference is the installer part.
    out << "wrote " << PathToUtf8(output) << " (" << release.size() - tournament.size() << " bytes of installer and "
        << tournament.size() << " of tournament)\n";
}

// The release is checked in memory before it is written, so that a release
// that would not install is never left behind.
void RunBuild(const Arguments& args, std::ostream& out, std::ostream& err) {
    // The stub path is resolved before packing, so a missing default stub fails before any pack
    // warnings are printed.
    const fs::path output = PathFromUtf8(Required(args, "--output", "RELEASE.exe"));
    const fs::path stubPath = StubPath(args);
    const fs::path description = PathFromUtf8(args.positional[0]);
    // Any --strict failure from packing throws here, before the release is built.
    const std::vector<std::uint8_t> tournament = PackWithWarnings(args, "build", err);
    // A description without "version" or "icon" gives the default version and no icon of its own.
    ReleaseSettings settings = ReleaseSettingsOfDescription(description);
    const std::vector<std::uint8_t> stub = ReadFileBytes(stubPath);
    std::vector<std::string> warnings;
    const std::vector<std::uint8_t> release =
        BuildNamedRelease(stub, PathToUtf8(stubPath), tournament, PathToUtf8(description),
                          IdentityOf(output, settings.version.value_or(kDefaultReleaseVersion),
                                     std::move(settings.icon).value_or(std::vector<IconImage>{})),
                          warnings);
    // Warnings from packing were printed first; these are the release's, and --strict applies to
    // them too.
    TellReleaseWarnings(args, "build", warnings, err);
    // The check runs on the bytes in memory and its report is made before writing, so a check that
    // throws leaves no release file behind.
    const std::string report = FormatReleaseReport(CheckRelease(release));
    WriteFileAtomically(output, release);
    out << "wrote " << PathToUtf8(output) << " (" << release.size() - tournament.size() << " bytes of installer and "
        << tournament.size() << " of tournament)\n"
        << report;
}

void RunCheck(const Arguments& args, std::ostream& out, std::ostream&) {
    const fs::path path = PathFromUtf8(args.positional[0]);
    const std::vector<std::uint8_t> release = ReadFileBytes(path);
    // Errors from the check get the file's path in front; errors from reading the file come from
    // ReadFileBytes as they are.
    try {
        out << FormatReleaseReport(CheckFile(release));
    } catch (const Exception& e) {
        throw Exception(PathToUtf8(path) + ": " + e.Message());
    }
}

void RunSchema(const Arguments&, std::ostream& out, std::ostream&) { out << JsonText(DescriptionSchema()); }

// The format is chosen by --json, and the file is written before the summary line is printed.
void RunSheets(const Arguments& args, std::ostream& out, std::ostream&) {
    const fs::path output = PathFromUtf8(Required(args, "--output", "SHEETS.html"));
    const DealSheets sheets = LoadSheets(PathFromUtf8(args.positional[0]));
    const bool json = args.Has("--json");
    WriteFileAtomically(output, json ? SheetsJson(sheets) : SheetsHtml(sheets));
    out << "wrote " << PathToUtf8(output) << " (" << sheets.rounds.size()
        << (sheets.rounds.size() == 1 ? " round" : " rounds");
    // A page count only means something for HTML, so the JSON form reports just the rounds.
    if (!json) out << ", " << SheetPageCount(sheets) << " pages";
    out << ")\n";
}

void RunPreviewCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
    PreviewRequest request;
    request.input = PathFromUtf8(args.positional[0]);
    request.output = PathFromUtf8(Required(args, "--output", "DIR"));
    // ParseScreenSize fills width and height itself; without --size the request keeps its own
    // defaults.
    if (const auto size = args.Get("--size")) ParseScreenSize(*size, request.width, request.height);
    if (const auto dpi = args.Get("--dpi")) {
        // ParseNumber enforces the upper bound 480, and the line after it enforces 96, so "--dpi
        // 72" is refused with both bounds in the message.
        request.ppi = static_cast<int>(ParseNumber(*dpi, 480, "--dpi"));
        if (request.ppi < 96) throw UsageError("--dpi must be 96 to 480, found '" + *dpi + "'");
    }
    // Records whether the user set the screen at all, apart from the values themselves.
    request.screenGiven = args.Has("--size") || args.Has("--dpi");
    // Reads an optional path option: absent gives nullopt, and a given empty value is refused.
    const auto path = [&](const char* name) -> std::optional<fs::path> {
        const auto value = args.Get(name);
        if (value && value->empty()) throw UsageError(std::string(name) + " needs a path");
        return value ? std::optional(PathFromUtf8(*value)) : std::nullopt;
    };
    // Unlike StubPath, the default stub is not checked for existence here.
    request.stub = path("--stub").value_or(ExecutableFolder() / "trnsetup.exe");
    request.driver = path("--driver");
    request.winePrefix = path("--wine-prefix");
    RunPreview(request, out, err);
}

// Built once on first use; the order here is the order of the rows only, and lookups go by name.
const std::array<Command, 11>& Commands() {
    static const std::array<Command, 11> commands = {{
        {"build", kBuildHelp, 1, "DESCRIPTION.json",
         {{"--output", "-o", true}, {"--stub", "", true}, {"--strict", "", false}}, RunBuild},
        {"pack", kPackHelp, 1, "DESCRIPTION.json", {{"--output", "-o", true}, {"--strict", "", false}, {"--as-stored", "", false}},
         RunPack},
        {"dump", kDumpHelp, 1, "FILE", {{"--extract", "", true}}, RunDump},
        {"deal", kDealHelp, 1, "NUMBER", {{"--fixed", "", true}, {"--json", "", false}}, RunDeal},
        {"find", kFindHelp, 0, "",
         {{"--style", "", true}, {"--where", "", true}, {"--fixed", "", true}, {"--count", "", true}, {"--from", "", true},
          {"--limit", "", true}},
         RunFind},
        {"stats", kStatsHelp, 0, "FILE",
         {{"--style", "", true}, {"--count", "", true}, {"--seed", "", true}, {"--fixed", "", true}, {"--round", "", true},
          {"--seat", "", true}},
         RunStats, 1},
        {"installer", kInstallerHelp, 1, "FILE.trn",
         {{"--output", "-o", true}, {"--stub", "", true}, {"--version", "", true}, {"--icon", "", true}}, RunInstaller},
        {"check", kCheckHelp, 1, "FILE", {}, RunCheck},
        {"schema", kSchemaHelp, 0, "", {}, RunSchema},
        {"sheets", kSheetsHelp, 1, "FILE", {{"--output", "-o", true}, {"--json", "", false}}, RunSheets},
        {"preview", kPreviewHelp, 1, "FILE",
         {{"--output", "-o", true}, {"--size", "", true}, {"--dpi", "", true}, {"--stub", "", true},
          {"--driver", "", true}, {"--wine-prefix", "", true}},
         RunPreviewCommand},
    }};
    return commands;
}

// Exact, case-sensitive match, so "Pack" is an unknown command.
const Command* FindCommand(std::string_view name) {
    for (const Command& command : Commands())
        if (command.name == name) return &command;
    return nullptr;
}

bool IsHelp(std::string_view word) { return word == "--help" || word == "-h"; }

// The prefix names the command, as in "trntool pack: ...", for both kinds of failure.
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

// No words at all is a usage error, reported without naming any command.
int RunTool(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << "trntool: no command given (see 'trntool --help')\n";
        return kExitUsage;
    }
    // "help pack" prints pack's help; "help" alone or followed by an unknown name prints the
    // overview, always with the done status.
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
    // Any later word that is --help or -h shows the help instead of running, even when it stands
    // where an option's value would be, as in "--where --help".
    if (std::any_of(rest.begin(), rest.end(), [](const std::string& w) { return IsHelp(w); })) {
        out << command->help;
        return kExitDone;
    }
    return RunCommand(*command, rest, out, err);
}

}  // namespace kordalia::trntool
