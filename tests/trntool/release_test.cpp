// installer and check: the image-size rule on synthetic executables, releases
// made from a good stub, and every refusal leaving no output behind.
#include <cstring>

#include "tools/trntool/release.h"
#include "trntool_test_support.h"

namespace kordalia::trntool::tests {
namespace {

using ::testing::HasSubstr;

void PutLe32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

struct PeFields {
    std::size_t fileSize = 1024;
    std::uint32_t signatureAt = 0x80;
    std::uint32_t code = 0x200;  // SizeOfCode
    std::uint32_t data = 0x100;  // SizeOfInitializedData
    std::uint32_t headers = 0x100;  // SizeOfHeaders
};

// A file that begins as an executable does, as far as the rule reads it: "MZ",
// the signature offset at 3C, "PE\0\0" there and the three size fields. The
// default satisfies the rule: 200 + 100 + 100 hex is its 1024 bytes.
std::vector<std::uint8_t> SyntheticPe(const PeFields& f = {}) {
    std::vector<std::uint8_t> bytes(f.fileSize, 0xCC);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    PutLe32(bytes, 0x3C, f.signatureAt);
    if (f.signatureAt + 120ull <= f.fileSize) {
        std::memcpy(bytes.data() + f.signatureAt, "PE\0\0", 4);
        PutLe32(bytes, f.signatureAt + 28, f.code);
        PutLe32(bytes, f.signatureAt + 32, f.data);
        PutLe32(bytes, f.signatureAt + 84, f.headers);
    }
    return bytes;
}

TEST(ImageSize, ReadsTheRuleFromTheHeader) {
    auto noMz = SyntheticPe();
    noMz[1] = 'X';
    auto noPe = SyntheticPe();
    noPe[0x81] = 'X';
    const struct {
        const char* what;
        std::vector<std::uint8_t> file;
        std::uint32_t size;  // expected when readable
        const char* problem;  // nullptr: readable
    } cases[] = {
        {"satisfying the rule", SyntheticPe(), 1024, nullptr},
        {"header at the last place it fits", SyntheticPe({.signatureAt = 1024 - 120}), 1024, nullptr},
        {"sizes not adding up to the file", SyntheticPe({.data = 0x300}), 0x600, nullptr},
        {"sum wrapping at 32 bits", SyntheticPe({.code = 0xFFFFFF00u, .data = 0x200}), 0x200, nullptr},
        {"header one byte too far", SyntheticPe({.signatureAt = 1024 - 119}), 0, "its PE header lies outside the file"},
        {"header offset near 2^32", SyntheticPe({.signatureAt = 0xFFFFFFF0u}), 0, "lies outside the file"},
        {"no MZ", noMz, 0, "not a PE file: it does not begin with an \"MZ\" header"},
        {"no PE signature", noPe, 0, "not a PE file: there is no \"PE\" signature"},
        {"shorter than a DOS header", std::vector<std::uint8_t>{'M', 'Z', 0, 0}, 0, "\"MZ\" header"},
        {"empty", {}, 0, "\"MZ\" header"},
    };
    for (const auto& c : cases) {
        const ImageSize image = ReadImageSize(c.file);
        if (c.problem) {
            EXPECT_FALSE(image.Readable()) << c.what;
            EXPECT_THAT(image.problem, HasSubstr(c.problem)) << c.what;
        } else {
            EXPECT_TRUE(image.Readable()) << c.what << ": " << image.problem;
            EXPECT_EQ(image.bytes, c.size) << c.what;
        }
    }
}

class Release : public TrntoolTest {
protected:
    void SetUp() override {
        TrntoolTest::SetUp();
        stub_ = Temp("trnsetup.exe");
        WriteFileAtomically(stub_, SyntheticPe());
        trn_ = PackFixture(Example("tournament.json"), "kordalia-cup.trn");
        release_ = Temp("cup2026.exe");
    }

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
    ASSERT_EQ(release.size(), stub.size() + trn.size());
    EXPECT_TRUE(std::equal(stub.begin(), stub.end(), release.begin()));
    EXPECT_TRUE(std::equal(trn.begin(), trn.end(), release.begin() + static_cast<std::ptrdiff_t>(stub.size())));

    const ToolRun check = RunTrntool({"check", Utf8(release_)});
    ASSERT_EQ(check.status, kExitDone) << check.err;
    EXPECT_THAT(check.out, HasSubstr("name: Кубок Кордалии 2026\n"));
    EXPECT_THAT(check.out, HasSubstr("stub: 1024 bytes\n"));
    EXPECT_THAT(check.out, HasSubstr("payload: " + std::to_string(trn.size()) + " bytes\n"));
    EXPECT_THAT(check.out, HasSubstr("rounds: 6\n"));
    EXPECT_THAT(check.out, HasSubstr("pictures: 3\n  slot 8: jpeg, "));
    EXPECT_THAT(check.out, HasSubstr("  slot 10: gif, "));
    EXPECT_THAT(check.out, HasSubstr("  slot 11: bitmap, "));
    EXPECT_THAT(check.out, HasSubstr("terms: " + std::to_string(Bytes(Example("terms.rtf")).size()) + " bytes\n"));
}

TEST_F(Release, BadStubsAndTournamentsAreRefusedWithoutOutput) {
    const fs::path longStub = Temp("long.exe");
    WriteFileAtomically(longStub, SyntheticPe({.headers = 0x200}));  // header says 1280, file has 1024
    const fs::path text = Temp("notes.txt");
    WriteFileAtomically(text, std::string_view("not an executable"));
    const fs::path damaged = Temp("damaged.trn");
    auto bytes = Bytes(trn_);
    bytes.resize(bytes.size() / 2);
    WriteFileAtomically(damaged, bytes);
    const fs::path previousRelease = Temp("previous.exe");
    ASSERT_EQ(MakeRelease(stub_, trn_).status, kExitDone);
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
        {"stub that is no executable", text, trn_, "notes.txt: not a PE file"},
        {"stub missing", Temp("absent.exe"), trn_, "cannot read "},
        {"tournament that does not load", stub_, damaged, "damaged.trn: not a readable tournament file"},
        {"tournament that is a description", stub_, Example("tournament.json"), "not a readable tournament file"},
    };
    for (const auto& c : cases) {
        const ToolRun run = MakeRelease(c.stub, c.trn);
        EXPECT_EQ(run.status, kExitBadInput) << c.what;
        EXPECT_THAT(run.err, HasSubstr(c.error)) << c.what;
        EXPECT_EQ(LineCount(run.err), 1u) << run.err;
        EXPECT_FALSE(fs::exists(release_)) << c.what;
    }
}

TEST_F(Release, CheckSaysWhyAFileIsNoRelease) {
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
             WriteFileAtomically(f, SyntheticPe({.headers = 0x200}));
             return f;
         }(),
         "no payload: the header gives an image of 1280 bytes, more than the file's 1024"},
        {"payload that is no tournament", withPayload({1, 2, 3, 4, 5}),
         "release.exe: the payload (5 bytes from offset 1024) is not a tournament file"},
        {"tournament file itself", trn_, "kordalia-cup.trn: not a PE file"},
        {"missing file", Temp("absent.exe"), "cannot read "},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTrntool({"check", Utf8(c.file)});
        EXPECT_EQ(run.status, kExitBadInput) << c.what;
        EXPECT_THAT(run.err, HasSubstr(c.error)) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
    }
}

TEST_F(Release, DefaultStubMissingIsNamed) {
    const fs::path beside = ExecutableFolder() / "trnsetup.exe";
    if (fs::exists(beside)) GTEST_SKIP() << "a stub lies beside the test program";
    const ToolRun run = RunTrntool({"installer", Utf8(trn_), "-o", Utf8(release_)});
    EXPECT_EQ(run.status, kExitBadInput);
    EXPECT_THAT(run.err, HasSubstr("no installer stub: " + Utf8(beside) + " does not exist"));
    EXPECT_THAT(run.err, HasSubstr("--stub PATH"));
    EXPECT_FALSE(fs::exists(release_));
}

}  // namespace
}  // namespace kordalia::trntool::tests
