// The command line: help, exit status 2 for wrong usage and 1 for bad input,
// one error line; and the same through the real native program.
#include <cstdlib>
#include <fstream>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "trntool_test_support.h"

namespace kordalia::trntool::tests {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Each case checks only the opening of stdout, so help text may grow below it. Asking for help in
// any spelling is a success with nothing on stderr. This holds even after a positional argument:
// the installer case names x.trn, which need not exist.
TEST(Help, ExplainsTheToolAndEachCommand) {
    const struct {
        std::vector<std::string> args;
        const char* opening;
    } cases[] = {
        {{"--help"}, "trntool: the tournament author's tool\n\nusage: trntool COMMAND"},
        {{"-h"}, "trntool: the tournament author's tool"},
        {{"help"}, "trntool: the tournament author's tool"},
        {{"help", "dump"}, "usage: trntool dump FILE [--extract DIR]"},
        {{"build", "--help"}, "usage: trntool build DESCRIPTION.json -o RELEASE.exe [--stub PATH] [--strict]"},
        {{"pack", "--help"}, "usage: trntool pack DESCRIPTION.json -o FILE.trn"},
        {{"deal", "-h"}, "usage: trntool deal NUMBER"},
        {{"stats", "--help"}, "usage: trntool stats --style S --count N [--seed X]"},
        {{"find", "--help"}, "usage: trntool find --style S --where CONDITION"},
        {{"installer", "x.trn", "--help"}, "usage: trntool installer FILE.trn -o RELEASE.exe [--stub PATH]"},
        {{"check", "--help"}, "usage: trntool check FILE"},
        {{"preview", "--help"}, "usage: trntool preview FILE.trn|RELEASE.exe|DESCRIPTION.json -o DIR"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTrntool(c.args);
        // The opening is streamed into the status check, so a failure names its case.
        EXPECT_EQ(run.status, kExitDone) << c.opening;
        EXPECT_THAT(run.out, StartsWith(c.opening));
        EXPECT_EQ(run.err, "");
    }
}

class CommandLine : public TrntoolTest {};

// Usage cases name a.json, which is never created, so only the argument check can fail there.
// Bad-input cases use scratch paths that are never written, plus a fixture that is not JSON and a
// target inside a folder that does not exist.
TEST_F(CommandLine, UsageErrorsAndBadInputHaveTheirStatus) {
    // Never written by this test, so every command that reads it fails to read.
    const std::string missing = Utf8(Temp("missing.json"));
    const std::string out = Utf8(Temp("out.trn"));
    const struct {
        std::vector<std::string> args;
        int status;
        const char* error;
    } cases[] = {
        {{}, kExitUsage, "trntool: no command given (see 'trntool --help')"},
        {{"frob"}, kExitUsage, "trntool: unknown command 'frob'"},
        {{"pack", "a.json"}, kExitUsage, "trntool pack: missing --output FILE.trn (see 'trntool pack --help')"},
        {{"pack", "a.json", "-o"}, kExitUsage, "--output needs a value"},
        {{"pack", "a.json", "-o", "x", "-o", "y"}, kExitUsage, "--output is given twice"},
        {{"pack", "a.json", "b.json", "-o", "x"}, kExitUsage, "expected one DESCRIPTION.json, found 2 arguments"},
        {{"pack", "-o", "x"}, kExitUsage, "missing DESCRIPTION.json"},
        {{"dump", "a.trn", "--bogus"}, kExitUsage, "unknown option --bogus"},
        {{"dump", "a.trn", "--extract="}, kExitUsage, "--extract needs a folder"},
        {{"deal", "0", "--json=yes"}, kExitUsage, "--json takes no value"},
        {{"check"}, kExitUsage, "missing FILE"},
        {{"build", "a.json"}, kExitUsage, "trntool build: missing --output RELEASE.exe"},
        {{"preview", "a.json"}, kExitUsage, "trntool preview: missing --output DIR"},
        {{"preview", "a.json", "-o", "x", "--size", "800"}, kExitUsage, "--size must be WIDTHxHEIGHT, each 320 to"},
        {{"preview", "a.json", "-o", "x", "--dpi", "72"}, kExitUsage, "--dpi must be 96 to 480, found '72'"},
        {{"preview", missing, "-o", out}, kExitBadInput, "trntool preview: cannot read "},
        {{"pack", missing, "-o", out}, kExitBadInput, "trntool pack: cannot read "},
        {{"dump", missing}, kExitBadInput, "trntool dump: cannot read "},
        {{"check", missing}, kExitBadInput, "trntool check: cannot read "},
        {{"pack", Utf8(Fixture("tiny.gif")), "--output=" + out}, kExitBadInput, "tiny.gif: not valid JSON"},
        {{"pack", Utf8(Fixture("count-only.json")), "-o", Utf8(Temp("no-such-folder") / "x.trn")}, kExitBadInput,
         "trntool pack: cannot write "},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTrntool(c.args);
        EXPECT_EQ(run.status, c.status) << c.error;
        EXPECT_THAT(run.err, HasSubstr(c.error));
        // One stderr line per failure: a second line, such as a stacked follow-up message, fails
        // the case.
        EXPECT_EQ(LineCount(run.err), 1u) << run.err;
    }
    // Checked after all cases: failed reads and the failed write into the missing folder must
    // leave nothing behind in the scratch area.
    EXPECT_TRUE(FilesLeft().empty());  // not even a temporary file
}

#ifndef _WIN32

// A path as one word for the shell.
std::string Quoted(const fs::path& path) {
    // Single quotes make the shell take spaces and other special characters in the path literally.
    std::string word(1, '\'');
    word += Utf8(path);
    word += '\'';
    return word;
}

// The real program, natively: its exit status and its two streams.
class RealProgram : public TrntoolTest {
protected:
    // arguments is pasted into the command as it stands, so callers quote paths with Quoted. stdin
    // comes from /dev/null, so the program can never wait on input. Both streams land in scratch
    // files that are read back after the run.
    ToolRun RunProgram(const std::string& arguments) {
        const fs::path out = Temp("stdout"), err = Temp("stderr");
        std::string command = Quoted(TRNTOOL_EXE);
        command += " " + arguments;
        command += " >" + Quoted(out) + " 2>" + Quoted(err) + " </dev/null";
        // On POSIX std::system returns a wait status. A run ended by a signal is reported as -1,
        // which never equals an expected status.
        const int raw = std::system(command.c_str());
        const auto text = [](const fs::path& p) {
            const auto b = Bytes(p);
            return std::string(b.begin(), b.end());
        };
        ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text(out), text(err)};
        // The same two names are reused on every call. Removing them keeps the scratch area as the
        // run found it.
        fs::remove(out);
        fs::remove(err);
        return run;
    }
};

// Cases run in order and share the file named trn: the pack case writes it, and the later dump and
// check cases read it, so reordering them breaks those cases. Dumping the JSON description instead
// of a packed file is bad input.
TEST_F(RealProgram, ExitsWithTheStatusOfItsOutcome) {
    const std::string trn = Quoted(Temp("cup.trn"));
    const struct {
        std::string arguments;
        int status;
        const char* out;  // opening of stdout
        const char* err;  // part of stderr
        // Left out, it demands an empty stderr: HasSubstr with "" always matches, so the line
        // count is the real check.
        std::size_t errLines = 0;
    } cases[] = {
        {"", kExitUsage, "", "no command given", 1},
        {"pack", kExitUsage, "", "missing DESCRIPTION.json", 1},
        {"deal 0", kExitDone, "hand0: s8 s10 sQ c10 cQ d9 d10 dK h8 h9\n", ""},
        {"--help", kExitDone, "trntool: the tournament author's tool", ""},
        // Both rounds leave cards to chance: two warnings, and the file is written.
        {"pack " + Quoted(Fixture("full.json")) + " -o " + trn, kExitDone, "wrote ",
         "trntool pack: warning: round 1, seat E: 27 cards, seat S: 24 cards, seat W: 20 cards dealt anew at every play\n"
         "trntool pack: warning: round 2, seats E W: 32 cards, seat S: 30 cards dealt anew at every play\n", 2},
        {"dump " + trn, kExitDone, "{\n  \"formatVersion\": \"1.1\",\n  \"name\": \"Турнир «Проба пера» №1\"", ""},
        {"dump " + Quoted(Fixture("full.json")), kExitBadInput, "", "not a readable tournament file", 1},
        {"check " + trn, kExitDone, "file: tournament file", ""},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunProgram(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_THAT(run.out, StartsWith(c.out)) << c.arguments;
        EXPECT_THAT(run.err, HasSubstr(c.err)) << c.arguments;
        // Warnings count as stderr lines too; the pack case succeeds with two.
        EXPECT_EQ(LineCount(run.err), c.errLines) << run.err;
    }
}

// Output that cannot be written is a failure, not success.
TEST_F(RealProgram, OutputThatCannotBeWrittenFails) {
    // /dev/full fails every write, so a program that ignored write errors on stdout would wrongly
    // report success here.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const fs::path err = Temp("stderr");
    // A plain command and the help text both write stdout, so each output path must notice the
    // failed write.
    for (const char* arguments : {"deal 0", "--help"}) {
        const std::string command = Quoted(TRNTOOL_EXE) + " " + arguments + " >/dev/full 2>" + Quoted(err);
        const int raw = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, kExitBadInput) << arguments;
        const auto text = Bytes(err);
        // Exactly one message, ended by a newline, and nothing else on stderr.
        EXPECT_EQ(std::string(text.begin(), text.end()), "trntool: cannot write the output\n") << arguments;
    }
}

#endif

}  // namespace
}  // namespace kordalia::trntool::tests
