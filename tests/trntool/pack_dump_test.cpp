// pack and dump: descriptions become tournament files and back, byte for byte;
// bad descriptions and damaged files are refused and nothing is written.
#include <cstring>

#include "platform/cp1251.h"
#include "store/scrambler.h"
#include "tools/trntool/description.h"
#include "tournament/tournament.h"
#include "trntool_test_support.h"

namespace kordalia::trntool::tests {
namespace {

using ::testing::HasSubstr;

std::unique_ptr<TTournament> LoadTournament(const fs::path& file) {
    auto t = std::make_unique<TTournament>();
    EXPECT_TRUE(t->LoadFromBytes(Bytes(file), true)) << Utf8(file);
    return t;
}

class PackDump : public TrntoolTest {};

// pack, dump --extract, pack the extracted description: the same file again.
TEST_F(PackDump, RoundTripGivesTheSameBytes) {
    const fs::path descriptions[] = {Fixture("full.json"), Fixture("count-only.json"), Example("tournament.json")};
    int n = 0;
    for (const fs::path& description : descriptions) {
        SCOPED_TRACE(Utf8(description));
        const std::string tag = std::to_string(n++);
        const fs::path first = PackFixture(description, "first-" + tag + ".trn");
        const fs::path folder = Temp("извлечено-" + tag);
        const ToolRun dump = RunTrntool({"dump", Utf8(first), "--extract", Utf8(folder)});
        ASSERT_EQ(dump.status, kExitDone) << dump.err;

        const fs::path second = PackFixture(folder / "tournament.json", "second-" + tag + ".trn");
        EXPECT_EQ(Bytes(first), Bytes(second));
        EXPECT_EQ(RunTrntool({"dump", Utf8(second)}).out, RunTrntool({"dump", Utf8(first)}).out);
        // What dump printed is what it wrote beside the extracted files.
        const auto written = Bytes(folder / "tournament.json");
        EXPECT_EQ(std::string(written.begin(), written.end()), dump.out);
    }
}

TEST_F(PackDump, PackedFileHoldsWhatTheDescriptionSays) {
    const auto t = LoadTournament(PackFixture(Fixture("full.json"), "full.trn"));

    EXPECT_EQ(t->Name(), "Турнир «Проба пера» №1"_cp);
    EXPECT_EQ(t->Info().size(), 318u);  // over 255 bytes: the long text form
    EXPECT_EQ(t->Extra(0), "Дополнение € и ‰"_cp);
    EXPECT_EQ(t->Extra(1), "\xe1\xe0\xe9\xf2 \x98 \xe2\xed\xf3\xf2\xf0\xe8");  // байт, byte 98, внутри
    ASSERT_EQ(t->Lines().Count(), 2);
    EXPECT_EQ(t->Lines().Strings(1), "Вторая — с «кавычками» и\tтабуляцией"_cp);
    EXPECT_EQ(t->Settings()[0], 0x01);
    EXPECT_EQ(t->Settings()[3], 0x47);  // 67 with the round-order bit cleared by "inOrder": false
    EXPECT_EQ(t->Settings()[35], 0xff);
    EXPECT_EQ(t->Wallpaper(), 0x02b5002au);

    ASSERT_EQ(t->Count(), 2);
    const SeatRecord seat1 = t->GetRound(0).GetSeatRecord(1);
    EXPECT_EQ(seat1.Style, 0);
    EXPECT_EQ(seat1.Reserved, (std::array<std::uint8_t, 3>{0xa1, 0xb2, 0xc3}));
    EXPECT_EQ(seat1.Fixed, (std::array<CardSet, 4>{0x000000c0, 0x80000000, 0, 0x00000300}));  // sK sA | hA | | c7 c8
    EXPECT_EQ(t->GetRound(0).GetSeatRecord(2).Style, 5);
    EXPECT_EQ(t->GetRound(1).GetSeatRecord(3).Reserved, (std::array<std::uint8_t, 3>{0, 0, 1}));

    const struct {
        int slot;
        PictureKind kind;
        const char* file;
    } pictures[] = {{0, PictureKind::Icon, "tiny.ico"},  {1, PictureKind::Bitmap, "tiny.bmp"},
                    {5, PictureKind::Gif, "tiny.gif"},   {8, PictureKind::Jpeg, "tiny.jpg"},
                    {10, PictureKind::Gif, "tiny.gif"},  {11, PictureKind::Bitmap, "tiny.bmp"}};
    for (const auto& p : pictures) {
        EXPECT_EQ(t->GetPictureKind(p.slot), p.kind) << "slot " << p.slot;
        const auto data = t->GetPictureData(p.slot);
        EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.end()), Bytes(Fixture(p.file))) << "slot " << p.slot;
    }
    EXPECT_EQ(t->GetPictureKind(2), PictureKind::Empty);
    const auto terms = t->TermsData();
    EXPECT_EQ(std::vector<std::uint8_t>(terms.begin(), terms.end()), Bytes(Fixture("terms.rtf")));
}

TEST_F(PackDump, CountOnlyTournamentKeepsItsTotal) {
    const auto t = LoadTournament(PackFixture(Fixture("count-only.json"), "count.trn"));
    EXPECT_TRUE(t->CountOnly());
    EXPECT_EQ(t->RoundTotal(), 7);
    EXPECT_EQ(t->Count(), 0);
    EXPECT_EQ(t->Name(), "Только счёт"_cp);
}

TEST_F(PackDump, DumpShowsTextsAsUtf8AndByte98AsAnEscape) {
    const ToolRun dump = RunTrntool({"dump", Utf8(PackFixture(Fixture("full.json"), "full.trn"))});
    ASSERT_EQ(dump.status, kExitDone) << dump.err;
    EXPECT_THAT(dump.out, HasSubstr(R"("name": "Турнир «Проба пера» №1")"));
    EXPECT_THAT(dump.out, HasSubstr(R"("байт \u0098 внутри")"));
    EXPECT_THAT(dump.out, HasSubstr(R"("wallpaper": {"word": "0x02b5002a"})"));
    EXPECT_THAT(dump.out, HasSubstr(R"({"style": 0, "reserved": "a1b2c3", "fixed": ["sK sA", "hA", "", "c7 c8"]})"));
    EXPECT_THAT(dump.out, HasSubstr(R"("version": "1.1")"));
}

TEST_F(PackDump, ExtractWritesTheFilesItNames) {
    const fs::path folder = Temp("out");
    ASSERT_EQ(RunTrntool({"dump", Utf8(PackFixture(Fixture("full.json"), "full.trn")), "--extract", Utf8(folder)}).status,
              kExitDone);
    const struct {
        const char* extracted;
        const char* original;
    } files[] = {{"picture-00.ico", "tiny.ico"}, {"picture-01.bmp", "tiny.bmp"}, {"picture-05.gif", "tiny.gif"},
                 {"picture-08.jpg", "tiny.jpg"}, {"picture-10.gif", "tiny.gif"}, {"picture-11.bmp", "tiny.bmp"},
                 {"terms.rtf", "terms.rtf"}};
    for (const auto& f : files) EXPECT_EQ(Bytes(folder / f.extracted), Bytes(Fixture(f.original))) << f.extracted;
    const auto json = Json::parse(Bytes(folder / "tournament.json"));
    EXPECT_EQ(json["pictures"][3]["file"], "picture-08.jpg");
    EXPECT_EQ(json["pictures"][3]["size"], 287);
    EXPECT_EQ(json["terms"]["file"], "terms.rtf");
}

// A file that cannot be written (a folder stands in its place) fails the
// extraction, and the files written before it are taken back.
TEST_F(PackDump, FailedExtractionLeavesNoFilesBehind) {
    const fs::path trn = PackFixture(Fixture("full.json"), "full.trn");
    for (const char* blocked : {"picture-08.jpg", "tournament.json"}) {
        SCOPED_TRACE(blocked);
        const fs::path folder = Temp(std::string("out-") + blocked);
        fs::create_directories(folder / blocked);
        const ToolRun run = RunTrntool({"dump", Utf8(trn), "--extract", Utf8(folder)});
        EXPECT_EQ(run.status, kExitBadInput);
        EXPECT_THAT(run.err, HasSubstr(blocked));
        EXPECT_EQ(LineCount(run.err), 1u) << run.err;
        EXPECT_EQ(run.out, "");
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder)) left.push_back(Utf8(entry.path().filename()));
        EXPECT_EQ(left, std::vector<std::string>{blocked});
    }
}

// The structured form only when it says everything the word holds.
TEST(WallpaperForms, DumpChoosesTheFormThatLosesNothing) {
    const struct {
        std::uint32_t word;
        const char* json;
    } cases[] = {
        {0x02400032, R"({"stretch": "wall", "center": false, "shift": 50, "vertical": true})"},
        {0x01080014, R"({"stretch": "stretch", "center": true, "shift": 20, "vertical": false})"},
        {0x00000000, R"({"stretch": "none", "center": false, "shift": 0, "vertical": false})"},
        {0xff00ffff, R"({"stretch": 255, "center": false, "shift": 65535, "vertical": false})"},
        {0x00010000, R"({"word": "0x00010000"})"},  // bit 16
        {0x00040000, R"({"word": "0x00040000"})"},  // bit 18
        {0x00100000, R"({"word": "0x00100000"})"},  // bit 20
        {0x00200000, R"({"word": "0x00200000"})"},  // bit 21
        {0x02880010, R"({"word": "0x02880010"})"},  // bit 23 among meaningful ones
    };
    for (const auto& c : cases) {
        TTournament t;
        t.SetWallpaper(c.word);
        const Json description = DescribeTournament(t, false).description;
        EXPECT_EQ(JsonText(description["wallpaper"]), std::string(c.json) + "\n") << std::hex << c.word;

        TTournament back;
        FillTournament(back, description, {});
        EXPECT_EQ(back.Wallpaper(), c.word) << std::hex << c.word;
    }
}

TEST(WallpaperForms, StructuredFormSetsTheBits) {
    TTournament t;
    FillTournament(t, Json::parse(R"({"wallpaper": {"stretch": 2, "center": true, "shift": 300, "vertical": true}})"), {});
    EXPECT_EQ(t.Wallpaper(), 0x0248012cu);
}

// The settings block as given, with the round-order bit over it when asked.
TEST(Settings, InOrderOverridesTheBitOfByte3) {
    const std::string zeros(64, '0');
    const struct {
        const char* json;
        std::uint8_t byte3;
    } cases[] = {
        {R"({})", 0x00},
        {R"({"inOrder": true})", 0x20},
        {R"({"settings": "000000ff)" "0000000000000000000000000000000000000000000000000000000000000000" R"("})", 0xff},
        {R"({"settings": "000000ff)" "0000000000000000000000000000000000000000000000000000000000000000" R"(", "inOrder": false})", 0xdf},
        {R"({"settings": "00000001)" "0000000000000000000000000000000000000000000000000000000000000000" R"(", "inOrder": true})", 0x21},
    };
    for (const auto& c : cases) {
        TTournament t;
        FillTournament(t, Json::parse(c.json), {});
        EXPECT_EQ(t.Settings()[3], c.byte3) << c.json;
    }
}

// A body as version 1.0 wrote it: the old signature and no terms block.
std::vector<std::uint8_t> Version10File() {
    TTournament t;
    t.SetName(std::string("Старый турнир"_cp));
    t.Lines().Add(std::string("Бегущая строка"_cp));
    t.SetPicture(11, PictureKind::Bitmap, ReadFileBytes(Fixture("tiny.bmp")));
    SeatRecord seat;
    seat.Style = 3;
    seat.Fixed[3] = 0x80000000;  // hA for the talon
    t.GetRound(t.AddRound()).SetSeatRecord(2, seat);
    std::vector<std::uint8_t> body = t.BuildBody();
    const std::size_t signatureAt = 2 + t.Name().size();
    std::memcpy(body.data() + signatureAt, "KordaliaTOUR_1.0", 16);
    body.resize(body.size() - 4);  // the terms length, 0: a 1.0 body ends before it
    ScrambleBytes(body, kTournamentKey);
    return body;
}

TEST_F(PackDump, Version10FileDumpsAsItsGoldenDescription) {
    const fs::path old = Temp("old.trn");
    WriteFileAtomically(old, Version10File());
    const ToolRun dump = RunTrntool({"dump", Utf8(old)});
    ASSERT_EQ(dump.status, kExitDone) << dump.err;
    const auto golden = Bytes(Fixture("v10.expected.json"));
    EXPECT_EQ(dump.out, std::string(golden.begin(), golden.end()));

    // Packed again it becomes a 1.1 file that holds the same tournament.
    const fs::path folder = Temp("old");
    ASSERT_EQ(RunTrntool({"dump", Utf8(old), "--extract", Utf8(folder)}).status, kExitDone);
    const fs::path repacked = PackFixture(folder / "tournament.json", "new.trn");
    std::string expected = dump.out;
    expected.replace(expected.find("\"1.0\""), 5, "\"1.1\"");
    EXPECT_EQ(RunTrntool({"dump", Utf8(repacked)}).out, expected);
}

// Each description holds one fault; pack names it and writes nothing.
TEST_F(PackDump, BadDescriptionsAreRefusedWithTheirFault) {
    fs::copy_file(Fixture("tiny.gif"), Temp("tiny.gif"));
    fs::copy_file(Fixture("tiny.jpg"), Temp("tiny.jpg"));
    const std::string seat = R"({"style": 1, "fixed": ["", "", "", ""]})";
    const std::string picture = R"({"slot": 8, "kind": "jpeg", "file": "tiny.jpg"})";
    const struct {
        const char* what;
        std::string json;
        const char* error;
    } cases[] = {
        {"unknown card", R"({"rounds": [{"seats": [)" + seat + "," + seat +
                             R"(, {"style": 1, "fixed": ["s7 x9", "", "", ""]}]}]})",
         "rounds[0].seats[2].fixed[0]: unknown card name 'x9'"},
        {"card twice", R"({"rounds": [{"seats": [{"fixed": ["", "hA hA", "", ""]},)" + seat + "," + seat + "]}]}",
         "rounds[0].seats[0].fixed[1]: card hA is named twice"},
        {"style out of range", R"({"rounds": [{"seats": [)" + seat + R"(, {"style": 6}, )" + seat + "]}]}",
         "rounds[0].seats[1].style: 6 is not a deal style (0 to 5)"},
        {"negative style", R"({"rounds": [{"seats": [{"style": -1}, )" + seat + "," + seat + "]}]}",
         "rounds[0].seats[0].style: -1 is not a deal style"},
        {"two seats", R"({"rounds": [{"seats": [)" + seat + "," + seat + "]}]}",
         "rounds[0].seats: expected 3 entries, found 2"},
        {"three piles", R"({"rounds": [{"seats": [{"fixed": ["", "", ""]},)" + seat + "," + seat + "]}]}",
         "rounds[0].seats[0].fixed: expected 4 entries, found 3"},
        {"settings too short", R"({"settings": "00"})", "settings: expected 72 hex digits, found 2 characters"},
        {"settings not hex", R"({"settings": "zz)" + std::string(70, '0') + R"("})", "settings: 'zz"},
        {"reserved too long", R"({"rounds": [{"seats": [{"reserved": "0000000"},)" + seat + "," + seat + "]}]}",
         "rounds[0].seats[0].reserved: expected 6 hex digits, found 7 characters"},
        {"slot out of range", R"({"pictures": [{"slot": 12, "kind": "gif", "file": "tiny.gif"}]})",
         "pictures[0].slot: 12 is not a picture slot (0 to 11)"},
        {"slot twice", R"({"pictures": [)" + picture + "," + picture + "]}", "pictures[1].slot: slot 8 is given twice"},
        {"gap in front group", R"({"pictures": [{"slot": 1, "kind": "gif", "file": "tiny.gif"}]})",
         "pictures: slot 1 is filled while slot 0 is empty"},
        {"picture file missing", R"({"pictures": [{"slot": 8, "kind": "jpeg", "file": "missing.jpg"}]})",
         "pictures[0].file: cannot read "},
        {"picture of another kind", R"({"pictures": [{"slot": 8, "kind": "jpeg", "file": "tiny.gif"}]})",
         "pictures[0].file: tiny.gif is not a jpeg file"},
        {"unknown kind", R"({"pictures": [{"slot": 8, "kind": "png", "file": "tiny.gif"}]})",
         "pictures[0].kind: expected \"bitmap\", \"icon\", \"gif\" or \"jpeg\", found 'png'"},
        {"terms file missing", R"({"terms": {"file": "none.rtf"}})", "terms.file: cannot read "},
        {"character outside cp1251", R"({"name": "Кубок 中"})", "name: Character U+4E2D has no place in code page 1251"},
        {"emoji in a banner line", R"({"lines": ["ok", "🂡"]})", "lines[1]: Character U+1F0A1 has no place"},
        {"bar in the name", R"({"name": "Cup|2"})", "name: a name cannot hold '|'"},
        {"unknown key", R"({"nmae": "Cup"})", "unknown key 'nmae'"},
        {"text that is a number", R"({"info": 5})", "info: expected a text in quotes"},
        {"count-only with rounds", R"({"countOnly": true, "roundTotal": 2, "rounds": [{"seats": [)" + seat + "," +
                                       seat + "," + seat + "]}]}",
         "rounds: a count-only tournament stores no rounds"},
        {"count-only without total", R"({"countOnly": true})", "countOnly: a count-only tournament needs its roundTotal"},
        {"total without count-only", R"({"roundTotal": 3})", "roundTotal: only a count-only tournament has a round total"},
        {"malformed word", R"({"wallpaper": {"word": "0x123456789"}})", "wallpaper.word: expected \"0x\" and 1 to 8 hex digits"},
        {"word and fields", R"({"wallpaper": {"word": "0x0", "shift": 3}})", "wallpaper: give either \"word\""},
        {"shift too large", R"({"wallpaper": {"shift": 65536}})", "wallpaper.shift: 65536 is not a shift (0 to 65535)"},
        {"unknown stretch", R"({"wallpaper": {"stretch": "tile"}})", "wallpaper.stretch: expected \"none\""},
        {"not JSON", R"({"name": "Cup",)", "not valid JSON: "},
        {"not UTF-8", "{\"name\": \"\xCA\xF3\xE1\xEE\xEA\"}", "not valid JSON: "},
        {"top level array", R"([])", "expected an object"},
    };
    const fs::path out = Temp("out.trn");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path description = Temp("bad.json");
        WriteFileAtomically(description, c.json);
        const ToolRun run = RunTrntool({"pack", Utf8(description), "-o", Utf8(out)});
        EXPECT_EQ(run.status, kExitBadInput);
        EXPECT_THAT(run.err, HasSubstr(c.error));
        EXPECT_THAT(run.err, HasSubstr("bad.json: "));
        EXPECT_EQ(LineCount(run.err), 1u) << run.err;
        EXPECT_FALSE(fs::exists(out));
    }
    EXPECT_EQ(FilesLeft().size(), 3u);  // the description and the two pictures: no partial output
}

TEST_F(PackDump, FailedPackLeavesAnExistingOutputAsItWas) {
    const fs::path out = Temp("cup.trn");
    WriteFileAtomically(out, std::string_view("the previous release"));
    const fs::path description = Temp("bad.json");
    WriteFileAtomically(description, std::string_view(R"({"rounds": [{"seats": []}]})"));
    EXPECT_EQ(RunTrntool({"pack", Utf8(description), "-o", Utf8(out)}).status, kExitBadInput);
    const auto kept = Bytes(out);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "the previous release");
}

// The plain body of a small tournament and the offsets a damage needs: with
// empty texts, no lines and no rounds, the descriptor of slot 11 lies at 70.
std::vector<std::uint8_t> SmallBody() {
    TTournament t;
    t.SetPicture(11, PictureKind::Gif, ReadFileBytes(Fixture("tiny.gif")));
    return t.BuildBody();
}
constexpr std::size_t kSlot11Descriptor = 2 + 16 + 3 * 2 + 2 + 36 + 4 + 4;

TEST_F(PackDump, DamagedFilesAreRefusedAndNothingIsExtracted) {
    const struct {
        const char* what;
        void (*damage)(std::vector<std::uint8_t>&);
    } cases[] = {
        {"empty file", [](std::vector<std::uint8_t>& b) { b.clear(); }},
        {"cut after the signature", [](std::vector<std::uint8_t>& b) { b.resize(18); }},
        {"cut inside the picture", [](std::vector<std::uint8_t>& b) { b.resize(kSlot11Descriptor + 10); }},
        {"unknown signature", [](std::vector<std::uint8_t>& b) { b[2 + 14] = '2'; }},
        {"bad text type", [](std::vector<std::uint8_t>& b) { b[0] = 0x07; }},
        {"picture longer than the file",
         [](std::vector<std::uint8_t>& b) { b[kSlot11Descriptor + 3] = 0x7f; }},  // length near 2^27
        {"round count beyond the file",
         [](std::vector<std::uint8_t>& b) { b[kSlot11Descriptor - 8] = 0x40; }},
    };
    ASSERT_TRUE(TTournament().LoadFromBody(SmallBody(), true));  // undamaged it loads
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> body = SmallBody();
        c.damage(body);
        ScrambleBytes(body, kTournamentKey);
        const fs::path file = Temp("damaged.trn");
        WriteFileAtomically(file, body);
        const fs::path folder = Temp("extracted");
        const ToolRun run = RunTrntool({"dump", Utf8(file), "--extract", Utf8(folder)});
        EXPECT_EQ(run.status, kExitBadInput);
        EXPECT_THAT(run.err, HasSubstr("damaged.trn: not a readable tournament file"));
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fs::exists(folder));
    }
}

}  // namespace
}  // namespace kordalia::trntool::tests
