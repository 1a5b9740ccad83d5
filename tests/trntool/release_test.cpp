// installer and check on synthetic executables (the header reading itself is
// tested in tests/platform/pe_image_test.cpp): releases made from a good stub,
// signed releases, and every refusal leaving no output behind.
#include "tests/support/synthetic_pe.h"
#include "tools/trntool/release.h"
#include "trntool_test_support.h"

namespace kordalia::trntool::tests {
namespace {

using ::testing::HasSubstr;

using kordalia::tests::PeFields;
using kordalia::tests::SyntheticPe;

// The stub is a synthetic 1024-byte PE without resources, the tournament is packed from the
// sample, and release_ is the output path that MakeRelease always writes.
class Release : public TrntoolTest {
protected:
    void SetUp() override {
        TrntoolTest::SetUp();
        stub_ = Temp("trnsetup.exe");
        WriteFileAtomically(stub_, SyntheticPe());
        trn_ = PackFixture(Example("tournament.json"), "kordalia-cup.trn");
        release_ = Temp("cup2026.exe");
    }

    // Every call writes to the same release_ path, so a test that needs an earlier release must
    // move it away first.
    ToolRun MakeRelease(const fs::path& stub, const fs::path& trn) {
        return RunTrntool({"installer", Utf8(trn), "-o", Utf8(release_), "--stub", Utf8(stub)});
    }

    fs::path stub_, trn_, release_;
};

TEST_F(Release, IsTheStubFollowedByTheTournamentAndChecksAsReadable) {
    const ToolRun made = MakeRelease(stub_, trn_);
    ASSERT_EQ(made.status, kExitDone) << made.err;

    const auto release = Bytes(release_);
    const auto stub = Bytes(stub_);
    const auto trn = Bytes(trn_);
    // The release must be exactly the stub followed by the tournament, with nothing in between or
    // after.
    ASSERT_EQ(release.size(), stub.size() + trn.size());
    EXPECT_TRUE(std::equal(stub.begin(), stub.end(), release.begin()));
    EXPECT_TRUE(std::equal(trn.begin(), trn.end(), release.begin() + static_cast<std::ptrdiff_t>(stub.size())));

    const ToolRun check = RunTrntool({"check", Utf8(release_)});
    ASSERT_EQ(check.status, kExitDone) << check.err;
    EXPECT_THAT(check.out, HasSubstr("name: Кубок Кордалии 2026\n"));
    EXPECT_THAT(check.out, HasSubstr("stub: 1024 bytes\n"));
    EXPECT_THAT(check.out, HasSubstr("payload: " + std::to_string(trn.size()) + " bytes\nsignature: none\n"));
    EXPECT_THAT(check.out, HasSubstr("rounds: 6\n"));
    // The slot numbers and picture kinds come from the sample description's wallpaper, gif and
    // bitmap.
    EXPECT_THAT(check.out, HasSubstr("pictures: 3\n  slot 8: jpeg, "));
    EXPECT_THAT(check.out, HasSubstr("  slot 10: gif, "));
    EXPECT_THAT(check.out, HasSubstr("  slot 11: bitmap, "));
    EXPECT_THAT(check.out, HasSubstr("terms: " + std::to_string(Bytes(Example("terms.rtf")).size()) + " bytes\n"));
}

// A release signed as osslsigncode signs it: the certificate table appended
// behind the payload, data directory entry 4 of the stub's header pointing at
// it. The payload must end where the table begins.
TEST_F(Release, SignedReleaseIsReadUpToItsSignature) {
    const fs::path pe32Stub = Temp("pe32.exe");
    // A PE32 magic, because kEntry4 below is computed for the PE32 layout.
    WriteFileAtomically(pe32Stub, SyntheticPe({.magic = 0x10B}));  // unsigned: entry 4 is 0/0
    ASSERT_EQ(MakeRelease(pe32Stub, trn_).status, kExitDone);
    const auto unsignedRelease = Bytes(release_);
    const auto trnSize = Bytes(trn_).size();
    // The end of the unsigned release is where an appended table begins.
    const std::uint32_t end = static_cast<std::uint32_t>(unsignedRelease.size());
    constexpr std::uint32_t kTable = 24;
    // 0x80 is where SyntheticPe puts the PE signature, 24 bytes of signature and file header lead
    // to the optional header, its data directories start 96 bytes in, and each entry is 8 bytes:
    // 128 + 24 + 96 + 32 = 280.
    constexpr std::size_t kEntry4 = 0x80 + 24 + 96 + 4 * 8;  // in the PE32 header of SyntheticPe

    const struct {
        const char* what;
        bool appended;         // the table's bytes follow the payload
        std::uint32_t offset;  // entry 4
        std::uint32_t size;
        std::string signature;  // the line check prints; empty: check fails
        std::size_t payload;    // the size check reports or names
    } cases[] = {
        {"signed: the table behind the payload", true, end, kTable,
         "signature: present (24 bytes at offset " + std::to_string(end) + ")\n", trnSize},
        {"a table inside the image: the payload runs to the end of the file", false, 0x200, kTable,
         "signature: present (24 bytes at offset 512)\n", trnSize},
        {"a table past the end of the file is not taken", true, end + 8, kTable, "", trnSize + kTable},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh copy of the unsigned release, so no case sees another
        // case's table or directory entry.
        auto release = unsignedRelease;
        if (c.appended) {
            release.resize(release.size() + kTable, 0);
            // The table's first four bytes give its length, 24, which matches the size in entry 4.
            kordalia::tests::PutLe(release, end, kTable, 4);  // WIN_CERTIFICATE's dwLength
        }
        // Entry 4 is rewritten in every case, including the one whose table is not appended.
        kordalia::tests::PutLe(release, kEntry4, c.offset, 4);
        kordalia::tests::PutLe(release, kEntry4 + 4, c.size, 4);
        const fs::path file = Temp("signed.exe");
        WriteFileAtomically(file, release);

        const ToolRun check = RunTrntool({"check", Utf8(file)});
        if (c.signature.empty()) {
            // Without the table ending it, the payload carries the table's bytes and does not load.
            EXPECT_EQ(check.status, kExitBadInput) << c.what;
            EXPECT_THAT(check.err, HasSubstr("the payload (" + std::to_string(c.payload) +
                                             " bytes from offset 1024) is not a tournament file"))
                << c.what;
            continue;
        }
        ASSERT_EQ(check.status, kExitDone) << c.what << ": " << check.err;
        EXPECT_THAT(check.out, HasSubstr("payload: " + std::to_string(trnSize) + " bytes\n")) << c.what;
        EXPECT_THAT(check.out, HasSubstr(c.signature)) << c.what;
        EXPECT_THAT(check.out, HasSubstr("name: Кубок Кордалии 2026\n")) << c.what;
    }
}

TEST_F(Release, BadStubsAndTournamentsAreRefusedWithoutOutput) {
    const fs::path longStub = Temp("long.exe");
    // SizeOfHeaders raised by 0x200 makes the header's sum 1280, while the file still has 1024
    // bytes.
    WriteFileAtomically(longStub, SyntheticPe({.headers = 0x200}));  // header says 1280, file has 1024
    const fs::path signedStub = Temp("signed.exe");
    // The certificate table fills the 16 bytes after the image, so the file is 1040 bytes while
    // the header sum stays 1024.
    auto signedBytes = SyntheticPe({.magic = 0x10B, .certOffset = 1024, .certSize = 16});
    signedBytes.resize(1024 + 16, 0);
    WriteFileAtomically(signedStub, signedBytes);
    const fs::path text = Temp("notes.txt");
    WriteFileAtomically(text, std::string_view("not an executable"));
    const fs::path damaged = Temp("damaged.trn");
    auto bytes = Bytes(trn_);
    // Half of a valid tournament file stands for a damaged one.
    bytes.resize(bytes.size() / 2);
    WriteFileAtomically(damaged, bytes);
    const fs::path previousRelease = Temp("previous.exe");
    ASSERT_EQ(MakeRelease(stub_, trn_).status, kExitDone);
    // The release is moved out of the way so it can serve as a stub, and so that release_ does not
    // exist when the cases start.
    fs::rename(release_, previousRelease);

    const struct {
        const char* what;
        fs::path stub;
        fs::path trn;
        const char* error;
    } cases[] = {
        {"stub breaking the rule", longStub, trn_,
         "long.exe: breaks the image-size rule: SizeOfCode + SizeOfInitializedData + SizeOfHeaders is 1280 but the "
         "file has 1024 bytes"},
        {"a release as the stub", previousRelease, trn_, "previous.exe: breaks the image-size rule"},
        {"a signed stub", signedStub, trn_,
         "signed.exe: breaks the image-size rule: SizeOfCode + SizeOfInitializedData + SizeOfHeaders is 1024 but the "
         "file has 1040 bytes"},
        {"stub that is no executable", text, trn_, "notes.txt: not a PE file"},
        {"stub missing", Temp("absent.exe"), trn_, "cannot read "},
        {"tournament that does not load", stub_, damaged, "damaged.trn: not a readable tournament file"},
        {"tournament that is a description", stub_, Example("tournament.json"), "not a readable tournament file"},
    };
    for (const auto& c : cases) {
        const ToolRun run = MakeRelease(c.stub, c.trn);
        EXPECT_EQ(run.status, kExitBadInput) << c.what;
        EXPECT_THAT(run.err, HasSubstr(c.error)) << c.what;
        // Each refusal is a single line on stderr.
        EXPECT_EQ(LineCount(run.err), 1u) << run.err;
        EXPECT_FALSE(fs::exists(release_)) << c.what;
    }
}

TEST_F(Release, CheckSaysWhyAFileIsNoRelease) {
    // Writes the synthetic stub followed by the given bytes, so the payload starts at offset 1024.
    auto withPayload = [&](std::vector<std::uint8_t> payload) {
        auto bytes = SyntheticPe();
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        const fs::path file = Temp("release.exe");
        WriteFileAtomically(file, bytes);
        return file;
    };
    const struct {
        const char* what;
        fs::path file;
        const char* error;
    } cases[] = {
        {"bare stub", stub_, "trnsetup.exe: no payload: the file ends where its image ends (1024 bytes)"},
        {"header beyond the file", [&] {
             const fs::path f = Temp("short.exe");
             // Same raised SizeOfHeaders as the long stub: an image of 1280 bytes in a 1024-byte
             // file.
             WriteFileAtomically(f, SyntheticPe({.headers = 0x200}));
             return f;
         }(),
         "no payload: the header gives an image of 1280 bytes, more than the file's 1024"},
        {"signed stub, nothing between image and signature", [&] {
             const fs::path f = Temp("signed.exe");
             // Signed stub with the table right at the image's end, so there is no room for a
             // payload before it.
             auto bytes = SyntheticPe({.magic = 0x10B, .certOffset = 1024, .certSize = 16});
             bytes.resize(1024 + 16, 0);
             WriteFileAtomically(f, bytes);
             return f;
         }(),
         "signed.exe: no payload: the signature begins where the image ends (1024 bytes)"},
        {"payload that is no tournament", withPayload({1, 2, 3, 4, 5}),
         "release.exe: the payload (5 bytes from offset 1024) is not a tournament file: the name at offset 0 of the "
         "body is not a text value"},
        {"missing file", Temp("absent.exe"), "cannot read "},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTrntool({"check", Utf8(c.file)});
        EXPECT_EQ(run.status, kExitBadInput) << c.what;
        EXPECT_THAT(run.err, HasSubstr(c.error)) << c.what;
        // A refused file produces no report on stdout, not even a partial one.
        EXPECT_EQ(run.out, "") << c.what;
    }
}

// check and dump take a release and the tournament file it carries alike.
TEST_F(Release, CheckAndDumpTakeAReleaseOrATournamentFile) {
    ASSERT_EQ(MakeRelease(stub_, trn_).status, kExitDone);
    const ToolRun fromRelease = RunTrntool({"check", Utf8(release_)});
    const ToolRun fromFile = RunTrntool({"check", Utf8(trn_)});
    ASSERT_EQ(fromFile.status, kExitDone) << fromFile.err;
    // From the "rounds: " line onward, check's report on a release and on its tournament file is
    // identical; only the header lines differ.
    EXPECT_EQ(fromFile.out, "file: tournament file\nname: Кубок Кордалии 2026\nversion: 1.1\nsize: " +
                                std::to_string(Bytes(trn_).size()) + " bytes\n" +
                                fromRelease.out.substr(fromRelease.out.find("rounds: ")));
    EXPECT_THAT(fromRelease.out, ::testing::StartsWith("file: release\nname: Кубок Кордалии 2026\n"));

    const ToolRun dumpRelease = RunTrntool({"dump", Utf8(release_)});
    ASSERT_EQ(dumpRelease.status, kExitDone) << dumpRelease.err;
    // dump of a release is the dump of the tournament file it carries.
    EXPECT_EQ(dumpRelease.out, RunTrntool({"dump", Utf8(trn_)}).out);

    const fs::path notes = Temp("notes.txt");
    WriteFileAtomically(notes, std::string_view("not a tournament"));
    // Both commands refuse a text file with the same reading error.
    for (const char* command : {"check", "dump"}) {
        const ToolRun run = RunTrntool({command, Utf8(notes)});
        EXPECT_EQ(run.status, kExitBadInput) << command;
        EXPECT_THAT(run.err, HasSubstr("notes.txt: not a readable tournament file: the name at offset 0 of the body "))
            << command;
    }
}

// build: pack, installer and check in one command; nothing is written when a
// step fails.
TEST_F(Release, BuildPacksMakesAndChecksTheRelease) {
    const ToolRun built =
        RunTrntool({"build", Utf8(Example("tournament.json")), "-o", Utf8(release_), "--stub", Utf8(stub_)});
    ASSERT_EQ(built.status, kExitDone) << built.err;
    // Overwrites build's output with installer's release of the separately packed tournament;
    // build's second run must match it byte for byte, so build equals pack followed by installer.
    ASSERT_EQ(MakeRelease(stub_, trn_).status, kExitDone);
    const auto made = Bytes(release_);
    ASSERT_EQ(RunTrntool({"build", Utf8(Example("tournament.json")), "-o", Utf8(Temp("again.exe")), "--stub",
                          Utf8(stub_)}).status,
              kExitDone);
    EXPECT_EQ(Bytes(Temp("again.exe")), made);
    // build prints installer's "wrote" line followed by check's report of the release.
    EXPECT_EQ(built.out, "wrote " + Utf8(release_) + " (1024 bytes of installer and " +
                             std::to_string(Bytes(trn_).size()) + " of tournament)\n" +
                             RunTrntool({"check", Utf8(release_)}).out);
    // The same warnings as pack's, each line under build's name.
    std::string packWarnings = RunTrntool({"pack", Utf8(Example("tournament.json")), "-o", Utf8(Temp("x.trn"))}).err;
    // 13 is the length of "trntool pack:"; after a replacement the search restarts at the same
    // position, where "trntool build:" does not match, so the loop moves on.
    for (std::size_t at = 0; (at = packWarnings.find("trntool pack:", at)) != std::string::npos;)
        packWarnings.replace(at, 13, "trntool build:");
    // The synthetic stub has no section table to carry the release's version information and icon.
    EXPECT_EQ(built.err, packWarnings + "trntool build: warning: " + Utf8(stub_) +
                             ": its headers do not describe its sections (its optional header is neither PE32 nor "
                             "PE32+), so the release carries neither version information nor its icon\n");

    const fs::path bad = Temp("bad.json");
    // Four fixed entries for a seat, the last with three cards; the expected message reports this
    // as a talon with 3 fixed cards where at most 2 are allowed.
    WriteFileAtomically(bad, std::string_view(R"({"rounds": [{"seats": [{"fixed": ["", "", "", "h7 h8 h9"]}, {}, {}]}]})"));
    const fs::path text = Temp("notes.txt");
    WriteFileAtomically(text, std::string_view("not a program"));
    const fs::path out = Temp("refused.exe");
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {"a description that cannot be dealt", {"build", Utf8(bad), "-o", Utf8(out), "--stub", Utf8(stub_)},
         "trntool build: " + Utf8(bad) + ": round 1, seat E (rounds[0].seats[0]): the talon has 3 fixed cards (at most 2)\n"},
        {"a stub that is no program", {"build", Utf8(Example("tournament.json")), "-o", Utf8(out), "--stub", Utf8(text)},
         "notes.txt: not a PE file"},
        {"warnings with --strict",
         {"build", Utf8(Example("tournament.json")), "-o", Utf8(out), "--stub", Utf8(stub_), "--strict"},
         "and --strict: nothing written\n"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTrntool(c.args);
        EXPECT_EQ(run.status, kExitBadInput) << c.what;
        EXPECT_THAT(run.err, HasSubstr(c.error)) << c.what;
        EXPECT_FALSE(fs::exists(out)) << c.what;
    }
}

TEST_F(Release, DefaultStubMissingIsNamed) {
    // Without --stub, installer looks for trnsetup.exe in the folder of the running program; the
    // test is skipped when one is really there.
    const fs::path beside = ExecutableFolder() / "trnsetup.exe";
    if (fs::exists(beside)) GTEST_SKIP() << "a stub lies beside the test program";
    const ToolRun run = RunTrntool({"installer", Utf8(trn_), "-o", Utf8(release_)});
    EXPECT_EQ(run.status, kExitBadInput);
    // The message names the path that was tried and points to the --stub option.
    EXPECT_THAT(run.err, HasSubstr("no installer stub: " + Utf8(beside) + " does not exist"));
    EXPECT_THAT(run.err, HasSubstr("--stub PATH"));
    EXPECT_FALSE(fs::exists(release_));
}

}  // namespace
}  // namespace kordalia::trntool::tests
