// The release's own name, version and icon, on the installer stub (natively a
// stand-in linked from the stub's resource script): what installer and build
// write into the stub's resources, read back by our reader and shown by check;
// dump and build giving back the same release; the description's "version"
// that dump wrote before "formatVersion"; and every refusal, without output.
#include "platform/pe_resources.h"
#include "tests/support/synthetic_pe.h"
#include "tests/support/test_stub.h"
#include "tools/trntool/json_text.h"
#include "tools/trntool/release_identity.h"
#include "trntool_test_support.h"

namespace kordalia::trntool::tests {
namespace {

using ::testing::HasSubstr;
using ByteVector = std::vector<std::uint8_t>;

// Joins the fixtures folder's pictures subfolder and the given name; nothing here checks that the
// file exists.
fs::path Picture(const std::string& name) { return PathFromUtf8(KORDALIA_FIXTURES) / "pictures" / name; }

// Returns the first resource whose type equals the number paired with a default-constructed second
// part, or nullptr if there is none; the pointer points into the vector and is only valid while
// that vector lives unchanged.
const Resource* Find(const std::vector<Resource>& resources, std::uint16_t type) {
    for (const Resource& r : resources)
        if (r.type == ResourceId{type, {}}) return &r;
    return nullptr;
}

// Each test gets its own copy of the test stub, so it can compare the stub's resources with the
// release's, plus a tournament file packed from the sample description.
class ReleaseIdentityTest : public TrntoolTest {
protected:
    void SetUp() override {
        KORDALIA_NEED_TEST_STUB();
        TrntoolTest::SetUp();
        stub_ = Temp("trnsetup.exe");
        // The copy, not the shared stub, is what every command gets as --stub.
        fs::copy_file(kordalia::tests::TestStub(), stub_);
        trn_ = PackFixture(Example("tournament.json"), "cup.trn");
    }

    // A description of the sample in a folder of its own, with the sample's
    // files, the extra keys given and the icon fixtures it may name.
    fs::path Description(const std::string& extraKeys) {
        // The counter gives each call a new folder, so a test can call this many times (once per
        // case in a loop); copy_file would otherwise fail on files left by the previous call.
        const fs::path dir = Temp("description-" + std::to_string(++descriptions_));
        fs::create_directories(dir);
        for (const char* file : {"wallpaper.jpg", "banner.bmp", "suits.gif", "terms.rtf"})
            fs::copy_file(Example(file), dir / file);
        // Copied under the name cup.ico so that extra keys can name it as "icon": "cup.ico";
        // suits.gif is also in the folder, so a description can name a picture that is no icon.
        fs::copy_file(Picture("ico-sizes.ico"), dir / "cup.ico");
        Json description = Json::parse(Bytes(Example("tournament.json")));
        // Both keys are erased so that only extraKeys decides them; with empty extraKeys the
        // update merges "{}" and the description has neither.
        description.erase("version");
        description.erase("icon");
        // update replaces keys that are already there, so extraKeys also wins over any other key
        // of the sample.
        description.update(Json::parse("{" + extraKeys + "}"));
        WriteFileAtomically(dir / "tournament.json", JsonText(description));
        return dir / "tournament.json";
    }

    // stub_ is the private stub copy and trn_ the packed sample; both are made anew for each test
    // in SetUp.
    fs::path stub_, trn_;
    int descriptions_ = 0;
};

TEST_F(ReleaseIdentityTest, InstallerWritesTheTournamentsNameTheVersionAndTheIcon) {
    // A Cyrillic file name shows that the output file's name reaches the version strings
    // unchanged: InternalName is its stem and OriginalFilename its full name.
    const fs::path release = Temp("Кубок-2026.exe");
    const ToolRun made = RunTrntool({"installer", Utf8(trn_), "-o", Utf8(release), "--stub", Utf8(stub_), "--version",
                                     "2.1.0.7", "--icon", Utf8(Picture("ico-sizes.ico"))});
    ASSERT_EQ(made.status, kExitDone) << made.err;
    EXPECT_EQ(made.err, "");

    const ByteVector bytes = Bytes(release);
    const ByteVector trn = Bytes(trn_);
    // The tournament file is appended unchanged, so the installer image is everything before its
    // last trn.size() bytes.
    const std::size_t image = bytes.size() - trn.size();
    EXPECT_TRUE(std::equal(trn.begin(), trn.end(), bytes.begin() + static_cast<std::ptrdiff_t>(image)));
    EXPECT_EQ(made.out, "wrote " + Utf8(release) + " (" + std::to_string(image) + " bytes of installer and " +
                            std::to_string(trn.size()) + " of tournament)\n");
    const ImageSizes sizes = ReadImageSizes(bytes);
    // After the resources are rewritten, the header's size sum and the end of the sections' data
    // must both land exactly where the payload begins.
    EXPECT_EQ(sizes.headerSum, image);
    EXPECT_EQ(sizes.dataEnd, image);

    const std::vector<Resource> resources = ReadResources(bytes);
    const std::vector<Resource> stubResources = ReadResources(Bytes(stub_));
    const Resource* version = Find(resources, kVersionResource);
    ASSERT_NE(version, nullptr);
    const VersionInfo info = ParseVersionInfo(version->data);
    // The --version text fills both the file and the product version.
    EXPECT_EQ(info.fileVersion, (ReleaseVersion{2, 1, 0, 7}));
    EXPECT_EQ(info.productVersion, (ReleaseVersion{2, 1, 0, 7}));
    // 0x0419 and 1251 are the Windows identifiers for the Russian language and the Cyrillic code
    // page.
    EXPECT_EQ(info.language, 0x0419);
    EXPECT_EQ(info.codePage, 1251);
    // The strings are compared in this order; FileDescription and ProductName both carry the
    // tournament's name from the packed file.
    const std::vector<std::pair<std::u16string, std::u16string>> strings = {
        {u"CompanyName", u"Kordalia"},
        {u"FileDescription", u"Кубок Кордалии 2026"},
        {u"FileVersion", u"2.1.0.7"},
        {u"InternalName", u"Кубок-2026"},
        {u"OriginalFilename", u"Кубок-2026.exe"},
        {u"ProductName", u"Кубок Кордалии 2026"},
        {u"ProductVersion", u"2.1.0.7"},
    };
    EXPECT_EQ(info.strings, strings);

    const std::vector<IconImage> icon = MainIcon(resources);
    // Rebuilding an icon file from the release's icon resources gives back the --icon file byte
    // for byte.
    EXPECT_EQ(BuildIconFile(icon), Bytes(Picture("ico-sizes.ico")));
    // Every other resource is the stub's.
    ASSERT_NE(Find(resources, 24), nullptr);
    EXPECT_EQ(Find(resources, 24)->data, Find(stubResources, 24)->data);

    const ToolRun check = RunTrntool({"check", Utf8(release)});
    ASSERT_EQ(check.status, kExitDone) << check.err;
    EXPECT_THAT(check.out, HasSubstr("stub: " + std::to_string(image) + " bytes\n"));
    // The icon line lists the images in the icon file's own order, 16, 32 and then 24 pixels, not
    // sorted by size.
    EXPECT_THAT(check.out, HasSubstr("image-size rule: holds (the image ends at " + std::to_string(image) +
                                     " bytes)\nproduct name: Кубок Кордалии 2026\nrelease version: 2.1.0.7\n"
                                     "original file name: Кубок-2026.exe\n"
                                     "icon: its own (3 images: 16×16, 32×32, 24×24)\n"));
}

TEST_F(ReleaseIdentityTest, BuildTakesTheDescriptionsVersionAndIcon) {
    const struct {
        const char* what;
        std::string keys;
        const char* version;
        const char* icon;
    } cases[] = {
        {"neither", "", "1.0.0.0", "icon: the installer's (2 images: 16×16, 32×32)"},
        {"both", R"("version": "3.0.12.65535", "icon": "cup.ico")", "3.0.12.65535",
         "icon: its own (3 images: 16×16, 32×32, 24×24)"},
        {"the format's version, as dump wrote it before", R"("version": "1.1")", "1.0.0.0",
         "icon: the installer's (2 images: 16×16, 32×32)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case uses the same output name, so the original file name stays the same across
        // cases; the file is removed at the end of each case so that the next one starts without
        // it.
        const fs::path release = Temp("cup2001.exe");
        const ToolRun built =
            RunTrntool({"build", Utf8(Description(c.keys)), "-o", Utf8(release), "--stub", Utf8(stub_)});
        ASSERT_EQ(built.status, kExitDone) << built.err;
        EXPECT_THAT(built.out, HasSubstr(std::string("release version: ") + c.version + "\n"));
        EXPECT_THAT(built.out, HasSubstr("original file name: cup2001.exe\n"));
        EXPECT_THAT(built.out, HasSubstr(c.icon));
        // build prints its "wrote" line and then exactly what check prints for the finished
        // release, so everything after the first newline must match.
        EXPECT_EQ(built.out.substr(built.out.find('\n') + 1), RunTrntool({"check", Utf8(release)}).out);
        fs::remove(release);
    }
}

// dump --extract of a release gives its version and its own icon back, and
// build makes the very same release of them.
TEST_F(ReleaseIdentityTest, DumpAndBuildGiveBackTheSameRelease) {
    const fs::path release = Temp("cup2001.exe");
    // A version and the release's own icon are given, so that dump has both to give back.
    ASSERT_EQ(RunTrntool({"build", Utf8(Description(R"("version": "4.3.2.1", "icon": "cup.ico")")), "-o",
                          Utf8(release), "--stub", Utf8(stub_)})
                  .status,
              kExitDone);
    const fs::path extracted = Temp("extracted");
    const ToolRun dump = RunTrntool({"dump", Utf8(release), "--extract", Utf8(extracted)});
    ASSERT_EQ(dump.status, kExitDone) << dump.err;
    // dump puts formatVersion first and version second, and names the icon by its extracted file
    // name, relative to the extract folder.
    EXPECT_THAT(dump.out, ::testing::StartsWith("{\n  \"formatVersion\": \"1.1\",\n  \"version\": \"4.3.2.1\",\n"
                                                "  \"icon\": \"icon.ico\",\n  \"name\": "));
    EXPECT_EQ(Bytes(extracted / "icon.ico"), Bytes(Picture("ico-sizes.ico")));
    // Without --extract there is no file to name: the version alone.
    EXPECT_THAT(RunTrntool({"dump", Utf8(release)}).out,
                ::testing::StartsWith("{\n  \"formatVersion\": \"1.1\",\n  \"version\": \"4.3.2.1\",\n  \"name\": "));

    // The rebuild goes into another folder but keeps the file name, because InternalName and
    // OriginalFilename come from the output's name; any other name would change the resources and
    // so the bytes.
    const fs::path again = Temp("again") / "cup2001.exe";
    fs::create_directories(again.parent_path());
    const ToolRun rebuilt =
        RunTrntool({"build", Utf8(extracted / "tournament.json"), "-o", Utf8(again), "--stub", Utf8(stub_)});
    ASSERT_EQ(rebuilt.status, kExitDone) << rebuilt.err;
    // Byte equality shows that the version, the icon and the tournament all survive the dump and
    // build round trip.
    EXPECT_TRUE(Bytes(again) == Bytes(release));

    // A tournament file has no release version to give.
    EXPECT_THAT(RunTrntool({"dump", Utf8(trn_)}).out, ::testing::StartsWith("{\n  \"formatVersion\": \"1.1\",\n  \"name\": "));
}

TEST_F(ReleaseIdentityTest, BadVersionsIconsAndStubsAreRefusedWithoutOutput) {
    // A text file and a synthetic PE without resources serve as the bad icon and the bad stub.
    const fs::path notes = Temp("notes.txt");
    WriteFileAtomically(notes, std::string_view("not an icon"));
    const fs::path synthetic = Temp("synthetic.exe");
    WriteFileAtomically(synthetic, kordalia::tests::SyntheticPe());
    // Every case writes to this one path, and after each case it must not exist: a refusal leaves
    // no partial release.
    const fs::path out = Temp("refused.exe");
    // The common start of every malformed-version message; cases that check only this part hold
    // whatever precedes it, such as the command's prefix.
    const std::string badVersion =
        "expected the release's version as A.B.C.D, four whole numbers 0 to 65535 (\"1.2.0.0\"), found '";
    // Appends the case's options to a complete installer command line, so each case differs only
    // in what it adds.
    const auto installer = [&](std::vector<std::string> more) {
        std::vector<std::string> args = {"installer", Utf8(trn_), "-o", Utf8(out), "--stub", Utf8(stub_)};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // The build lambda sets this to the suits.gif in the folder it has just made, so the gif
    // case's expected message names that very folder. The braced initializer evaluates left to
    // right, so build() runs before the Utf8(gifIcon) beside it.
    fs::path gifIcon;
    const auto build = [&](const std::string& keys) {
        const fs::path description = Description(keys);
        gifIcon = description.parent_path() / "suits.gif";
        return std::vector<std::string>{"build", Utf8(description), "-o", Utf8(out), "--stub", Utf8(stub_)};
    };
    const struct {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string error;
    } cases[] = {
        {"two numbers", installer({"--version", "1.2"}), kExitUsage, "trntool installer: --version: " + badVersion + "1.2'"},
        {"a number too large", installer({"--version", "1.0.0.65536"}), kExitUsage, badVersion + "1.0.0.65536'"},
        {"a leading zero", installer({"--version", "1.02.0.0"}), kExitUsage, badVersion + "1.02.0.0'"},
        {"five numbers", installer({"--version", "1.0.0.0.0"}), kExitUsage, badVersion + "1.0.0.0.0'"},
        {"a sign", installer({"--version", "1.0.0.-1"}), kExitUsage, badVersion + "1.0.0.-1'"},
        {"no icon file", installer({"--icon", Utf8(Temp("none.ico"))}), kExitBadInput, "trntool installer: cannot read "},
        {"a text as the icon", installer({"--icon", Utf8(notes)}), kExitBadInput,
         Utf8(notes) + ": not an icon file: it does not begin with an icon's directory"},
        {"an icon whose image does not decode", installer({"--icon", Utf8(Picture("ico-png-badcrc.ico"))}), kExitBadInput,
         "ico-png-badcrc.ico: image 1 (1×1, 32 bits) cannot be decoded: Icon image is not valid"},
        {"a version that is a number", build(R"("version": 2)"), kExitBadInput,
         "tournament.json: version: expected the release's version as a text \"A.B.C.D\""},
        {"a version of three numbers", build(R"("version": "2.0.0")"), kExitBadInput, "tournament.json: version: " + badVersion},
        {"an icon that is a gif", build(R"("icon": "suits.gif")"), kExitBadInput,
         "tournament.json: icon: " + Utf8(gifIcon) + ": not an icon file"},
        {"an icon missing", build(R"("icon": "none.ico")"), kExitBadInput, "tournament.json: icon: cannot read "},
        {"a stub without resources and --strict",
         {"build", Utf8(Fixture("count-only.json")), "-o", Utf8(out), "--stub", Utf8(synthetic), "--strict"},
         kExitBadInput,
         "trntool build: warning: " + Utf8(synthetic) + ": its headers do not describe its sections (its optional "
         "header is neither PE32 nor PE32+), so the release carries no version information\n"
         "trntool build: 1 warning and --strict: nothing written\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = RunTrntool(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_THAT(run.err, HasSubstr(c.error));
        EXPECT_FALSE(fs::exists(out));
    }
}

// A stub that is no real program (the tests' synthetic ones) cannot carry
// resources: the release is made without, and the command says so.
TEST_F(ReleaseIdentityTest, AStubWithoutResourcesMakesAReleaseWithoutThem) {
    const fs::path synthetic = Temp("synthetic.exe");
    WriteFileAtomically(synthetic, kordalia::tests::SyntheticPe());
    const fs::path release = Temp("cup.exe");
    // Even with --icon given, a stub without resources gives a warning, not a refusal, and the
    // release still gets written.
    const ToolRun made = RunTrntool({"installer", Utf8(trn_), "-o", Utf8(release), "--stub", Utf8(synthetic), "--icon",
                                     Utf8(Picture("ico-32.ico"))});
    ASSERT_EQ(made.status, kExitDone) << made.err;
    EXPECT_EQ(made.err, "trntool installer: warning: " + Utf8(synthetic) +
                            ": its headers do not describe its sections (its optional header is neither PE32 nor "
                            "PE32+), so the release carries neither version information nor its icon\n");
    // With nothing to rewrite, the release is the stub's bytes followed by the tournament's, with
    // no change at all.
    ByteVector expected = Bytes(synthetic);
    const ByteVector trn = Bytes(trn_);
    expected.insert(expected.end(), trn.begin(), trn.end());
    EXPECT_EQ(Bytes(release), expected);
    // check skips the image-size rule for such a file instead of failing it.
    EXPECT_THAT(RunTrntool({"check", Utf8(release)}).out,
                HasSubstr("image-size rule: not checked (not a PE file: its optional header is neither PE32 nor PE32+)\n"));
}

// check reads the release as the installer will: a header whose sizes do not
// add up to the end of the sections' data would send it to the wrong offset.
TEST_F(ReleaseIdentityTest, CheckRefusesAReleaseThatBreaksTheImageSizeRule) {
    const fs::path release = Temp("cup.exe");
    ASSERT_EQ(RunTrntool({"installer", Utf8(trn_), "-o", Utf8(release), "--stub", Utf8(stub_)}).status, kExitDone);
    ByteVector bytes = Bytes(release);
    const ImageSizes sizes = ReadImageSizes(bytes);
    // Reads a little-endian 32-bit value; the high byte is widened to uint32_t before the shift by
    // 24 so that the shift cannot overflow a signed int.
    const auto le32 = [&](std::size_t at) {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    };
    // 0x3C holds the offset of the PE signature; 4 signature bytes and the 20-byte file header
    // lead to the optional header, where SizeOfInitializedData follows Magic, the linker versions
    // and SizeOfCode at offset 8.
    const std::size_t initializedData = le32(0x3C) + 24 + 8;  // SizeOfInitializedData
    // Adding 0x200 makes the header's sum 512 bytes larger than where the sections' data end, so
    // the expected message gives headerSum + 0x200 against the unchanged dataEnd.
    kordalia::tests::PutLe(bytes, initializedData, le32(initializedData) + 0x200, 4);
    WriteFileAtomically(release, bytes);

    const ToolRun check = RunTrntool({"check", Utf8(release)});
    EXPECT_EQ(check.status, kExitBadInput);
    EXPECT_EQ(check.err, "trntool check: " + Utf8(release) +
                             ": breaks the image-size rule: SizeOfCode + SizeOfInitializedData + SizeOfHeaders is " +
                             std::to_string(sizes.headerSum + 0x200) + " but the sections' data end at " +
                             std::to_string(sizes.dataEnd) + ", so the installer would not find its payload\n");
}

}  // namespace
}  // namespace kordalia::trntool::tests
