// A real Authenticode signature (native only): a tiny static mingw program as
// the stub, a release of it signed by scripts/sign-release.sh (openssl and
// osslsigncode), then read by check. Skipped when a tool is missing.
#include <cstdlib>
#include <cstring>

#include "platform/pe_image.h"
#include "tournament/tournament.h"
#include "trntool_test_support.h"

namespace kordalia::trntool::tests {
namespace {

using ::testing::HasSubstr;

// Runs a shell command line; true when it exits with 0.
bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string Quoted(const std::string& text) {
    std::string quoted(1, '\'');  // built piece by piece: gcc 12 warns (wrongly) on "'" + text
    quoted += text;
    quoted += '\'';
    return quoted;
}
std::string Quoted(const fs::path& path) { return Quoted(Utf8(path)); }

bool Available(const char* tool) { return Shell(std::string("command -v ") + tool + " >/dev/null 2>&1"); }

class RealSignature : public TrntoolTest {
protected:
    void SetUp() override {
        TrntoolTest::SetUp();
        for (const char* tool : {"bash", "openssl", "osslsigncode", "i686-w64-mingw32-gcc-posix",
                                 "i686-w64-mingw32-objcopy"})
            if (!Available(tool)) GTEST_SKIP() << tool << " is not on PATH";
        certs_ = Temp("certs");
    }

    // A tiny static program made to satisfy the image-size rule (its .text
    // marked as initialised data-holding code, so that SizeOfCode counts it).
    fs::path TinyStub() {
        const fs::path source = Temp("tiny.c");
        const fs::path exe = Temp("tiny.exe");
        WriteFileAtomically(source, std::string_view("int main(void) { return 0; }\n"));
        EXPECT_TRUE(Shell("i686-w64-mingw32-gcc-posix -static -s -Wl,--no-insert-timestamp -o " + Quoted(exe) + " " +
                          Quoted(source)));
        EXPECT_TRUE(Shell("SOURCE_DATE_EPOCH=0 i686-w64-mingw32-objcopy "
                          "--set-section-flags .text=contents,alloc,load,readonly,code " +
                          Quoted(exe)));
        return exe;
    }

    // The packed sample, its name lengthened so that the release it makes
    // with a stub of StubSize bytes has a size of Residue modulo 8.
    fs::path Tournament(std::size_t stubSize, std::size_t residue, const std::string& fileName) {
        TTournament tournament;
        EXPECT_TRUE(tournament.LoadFromBytes(Bytes(PackFixture(Example("tournament.json"), "sample.trn")), true));
        const std::size_t size = tournament.SaveToBytes().size();
        tournament.SetName(tournament.Name() + std::string((residue + 8 - (stubSize + size) % 8) % 8, '.'));
        const fs::path out = Temp(fileName);
        WriteFileAtomically(out, tournament.SaveToBytes());
        return out;
    }

    fs::path Sign(const fs::path& release, const std::string& outName) {
        const fs::path out = Temp(outName);
        EXPECT_TRUE(Shell("bash " + Quoted(std::string(KORDALIA_SIGN_RELEASE)) + " " + Quoted(release) + " " +
                          Quoted(out) + " " + Quoted(certs_) + " >/dev/null"));
        return out;
    }

    fs::path certs_;
};

TEST_F(RealSignature, GoesBehindThePayloadAndCheckReadsUpToIt) {
    const fs::path stub = TinyStub();
    const auto stubBytes = Bytes(stub);
    ASSERT_EQ(ReadPeLayout(stubBytes).imageSize, stubBytes.size()) << "the tiny stub breaks the image-size rule";
    ASSERT_FALSE(ReadPeLayout(stubBytes).certificate);

    // Two releases: one whose size is a multiple of 8, one that is not.
    for (const std::size_t residue : {0u, 5u}) {
        SCOPED_TRACE("release size modulo 8: " + std::to_string(residue));
        const std::string tag = std::to_string(residue);
        const fs::path trn = Tournament(stubBytes.size(), residue, "cup" + tag + ".trn");
        const fs::path release = Temp("release" + tag + ".exe");
        ASSERT_EQ(RunTrntool({"installer", Utf8(trn), "-o", Utf8(release), "--stub", Utf8(stub)}).status, kExitDone);
        const auto unsignedBytes = Bytes(release);
        ASSERT_EQ(unsignedBytes.size() % 8, residue);

        const fs::path signedRelease = Sign(release, "signed" + tag + ".exe");
        const auto signedBytes = Bytes(signedRelease);
        const PeLayout layout = ReadPeLayout(signedBytes);
        ASSERT_TRUE(layout.Readable()) << layout.problem;
        EXPECT_EQ(layout.imageSize, stubBytes.size());
        ASSERT_TRUE(layout.certificate);
        // osslsigncode puts the table at the next multiple of 8, padding with
        // zeros, and ends the file with it.
        const std::size_t tableAt = (unsignedBytes.size() + 7) / 8 * 8;
        EXPECT_EQ(layout.certificate->offset, tableAt);
        EXPECT_EQ(std::uint64_t{layout.certificate->offset} + layout.certificate->size, signedBytes.size());
        EXPECT_EQ(PayloadEnd(layout, signedBytes.size()), tableAt);
        for (std::size_t i = unsignedBytes.size(); i < tableAt; ++i) EXPECT_EQ(signedBytes[i], 0) << i;
        // The payload is untouched (signing changes only the header's checksum and entry 4).
        EXPECT_TRUE(std::equal(unsignedBytes.begin() + static_cast<std::ptrdiff_t>(stubBytes.size()),
                               unsignedBytes.end(),
                               signedBytes.begin() + static_cast<std::ptrdiff_t>(stubBytes.size())));

        EXPECT_TRUE(Shell("osslsigncode verify -CAfile " + Quoted(certs_ / "test-publisher.crt") + " -in " +
                          Quoted(signedRelease) + " >/dev/null 2>&1"));

        // With padding, check (like the installer) gives the zeros back and
        // reads the payload as it was appended.
        const ToolRun check = RunTrntool({"check", Utf8(signedRelease)});
        ASSERT_EQ(check.status, kExitDone) << check.err;
        EXPECT_THAT(check.out, HasSubstr("payload: " + std::to_string(Bytes(trn).size()) + " bytes\n"));
        EXPECT_THAT(check.out, HasSubstr("signature: present (" + std::to_string(layout.certificate->size) +
                                         " bytes at offset " + std::to_string(tableAt) + ")\n"));
    }
}

TEST_F(RealSignature, CertificateIsMadeOnceAndReused) {
    const fs::path stub = TinyStub();
    const fs::path trn = Tournament(Bytes(stub).size(), 0, "cup.trn");
    const fs::path release = Temp("release.exe");
    ASSERT_EQ(RunTrntool({"installer", Utf8(trn), "-o", Utf8(release), "--stub", Utf8(stub)}).status, kExitDone);
    Sign(release, "first.exe");
    const auto cert = Bytes(certs_ / "test-publisher.crt");
    const auto key = Bytes(certs_ / "test-publisher.key");
    Sign(release, "second.exe");
    EXPECT_EQ(Bytes(certs_ / "test-publisher.crt"), cert);
    EXPECT_EQ(Bytes(certs_ / "test-publisher.key"), key);
    EXPECT_TRUE(Shell("openssl x509 -noout -subject -in " + Quoted(certs_ / "test-publisher.crt") +
                      " | grep -q 'CN *= *Kordalia test publisher'"));
    EXPECT_EQ(RunTrntool({"check", Utf8(Temp("second.exe"))}).status, kExitDone);
}

}  // namespace
}  // namespace kordalia::trntool::tests
