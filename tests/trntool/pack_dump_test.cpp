// pack and dump: descriptions become tournament files and back, byte for byte;
// bad descriptions and damaged files are refused and nothing is written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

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
    // Two fixtures and the shipped example each go through pack, dump --extract and pack again.
    const fs::path descriptions[] = {Fixture("full.json"), Fixture("count-only.json"), Example("tournament.json")};
    int n = 0;
    for (const fs::path& description : descriptions) {
        SCOPED_TRACE(Utf8(description));
        // The tag keeps each description's packed files and extraction folder apart, so no pass
        // reads what an earlier pass wrote.
        const std::string tag = std::to_string(n++);
        const fs::path first = PackFixture(description, "first-" + tag + ".trn");
        // The folder name is not ASCII, so the extraction also goes through a path that must
        // survive the Utf8 conversion in both directions.
        const fs::path folder = Temp("извлечено-" + tag);
        const ToolRun dump = RunTrntool({"dump", Utf8(first), "--extract", Utf8(folder)});
        ASSERT_EQ(dump.status, kExitDone) << dump.err;

        // The second pack reads the extracted tournament.json, which names the extracted pictures
        // and terms beside it; equal bytes mean nothing was lost or reordered on the way out and
        // back.
        const fs::path second = PackFixture(folder / "tournament.json", "second-" + tag + ".trn");
        EXPECT_EQ(Bytes(first), Bytes(second));
        // Dumping both files must print the same text too, a check that still tells something when
        // the byte comparison above has already failed.
        EXPECT_EQ(RunTrntool({"dump", Utf8(second)}).out, RunTrntool({"dump", Utf8(first)}).out);
        // What dump printed is what it wrote beside the extracted files.
        const auto written = Bytes(folder / "tournament.json");
        // With --extract, dump still prints the description on stdout, and that text must be
        // byte-equal to the tournament.json it wrote.
        EXPECT_EQ(std::string(written.begin(), written.end()), dump.out);
    }
}

// The sample as pack writes it, checked in: a change in how a description
// becomes bytes shows here. When the sample itself changes on purpose, write
// the file anew with 'trntool pack examples/tournament.json -o
// tests/fixtures/golden/sample.trn'.
TEST_F(PackDump, TheSamplePacksToItsGoldenBytes) {
    const fs::path packed = PackFixture(Example("tournament.json"), "sample.trn");
    // A bare == inside EXPECT_TRUE keeps a mismatch from printing both byte vectors in full;
    // KORDALIA_FIXTURES is a UTF-8 path string, hence PathFromUtf8.
    EXPECT_TRUE(Bytes(packed) == Bytes(PathFromUtf8(KORDALIA_FIXTURES) / "golden" / "sample.trn"));
}

TEST_F(PackDump, PackedFileHoldsWhatTheDescriptionSays) {
    // The packed file is loaded back and each field is checked on the TTournament itself, not on a
    // dump, so these expectations do not depend on how dump prints.
    const auto t = LoadTournament(PackFixture(Fixture("full.json"), "full.trn"));

    // The _cp literals give cp1251 bytes, the form in which the tournament holds its texts.
    EXPECT_EQ(t->Name(), "Турнир «Проба пера» №1"_cp);
    EXPECT_EQ(t->Info().size(), 318u);  // over 255 bytes: the long text form
    EXPECT_EQ(t->Extra(0), "Дополнение € и ‰"_cp);
    // Written as raw bytes because byte 0x98 has no character in cp1251, so no text literal could
    // convert to it.
    EXPECT_EQ(t->Extra(1), "\xe1\xe0\xe9\xf2 \x98 \xe2\xed\xf3\xf2\xf0\xe8");  // байт, byte 98, внутри
    // ASSERT rather than EXPECT, because Strings(1) below needs a second banner line to exist.
    ASSERT_EQ(t->Lines().Count(), 2);
    EXPECT_EQ(t->Lines().Strings(1), "Вторая — с «кавычками» и\tтабуляцией"_cp);
    // Settings is the 36-byte block that a description gives as 72 hex digits; only three of its
    // bytes are checked here.
    EXPECT_EQ(t->Settings()[0], 0x01);
    EXPECT_EQ(t->Settings()[3], 0x47);  // 67 with the round-order bit cleared by "inOrder": false
    EXPECT_EQ(t->Settings()[35], 0xff);
    EXPECT_EQ(t->Wallpaper(), 0x02b5002au);

    // ASSERT because the seat reads below index rounds 0 and 1.
    ASSERT_EQ(t->Count(), 2);
    // Seat records are numbered 1 to 3, while the description counts seats from 0 as E, S and W,
    // so record 1 is seats[0].
    const SeatRecord seat1 = t->GetRound(0).GetSeatRecord(1);
    EXPECT_EQ(seat1.Style, 0);
    EXPECT_EQ(seat1.Reserved, (std::array<std::uint8_t, 3>{0xa1, 0xb2, 0xc3}));
    EXPECT_EQ(seat1.Fixed, (std::array<CardSet, 4>{0x000000c0, 0x80000000, 0, 0x00000300}));  // sK sA | hA | | c7 c8
    EXPECT_EQ(t->GetRound(0).GetSeatRecord(2).Style, 5);
    EXPECT_EQ(t->GetRound(1).GetSeatRecord(3).Reserved, (std::array<std::uint8_t, 3>{0, 0, 1}));

    // Each filled slot with its kind and the fixture whose bytes it must hold unchanged; tiny.gif
    // fills two slots, and so does tiny.bmp.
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
    // Slot 2 is not named in the description and stays Empty.
    EXPECT_EQ(t->GetPictureKind(2), PictureKind::Empty);
    // The terms block holds the .rtf file's bytes as they are, with no conversion.
    const auto terms = t->TermsData();
    EXPECT_EQ(std::vector<std::uint8_t>(terms.begin(), terms.end()), Bytes(Fixture("terms.rtf")));
}

TEST_F(PackDump, CountOnlyTournamentKeepsItsTotal) {
    // Count() counts the stored rounds and RoundTotal() the total the description gives; a
    // count-only tournament keeps the second without the first.
    const auto t = LoadTournament(PackFixture(Fixture("count-only.json"), "count.trn"));
    EXPECT_TRUE(t->CountOnly());
    EXPECT_EQ(t->RoundTotal(), 7);
    EXPECT_EQ(t->Count(), 0);
    EXPECT_EQ(t->Name(), "Только счёт"_cp);
}

TEST_F(PackDump, DumpShowsTextsAsUtf8AndByte98AsAnEscape) {
    const ToolRun dump = RunTrntool({"dump", Utf8(PackFixture(Fixture("full.json"), "full.trn"))});
    ASSERT_EQ(dump.status, kExitDone) << dump.err;
    // Texts stored as cp1251 are printed as UTF-8 inside the JSON.
    EXPECT_THAT(dump.out, HasSubstr(R"("name": "Турнир «Проба пера» №1")"));
    EXPECT_THAT(dump.out, HasSubstr(R"("байт \u0098 внутри")"));
    // The full fixture's wallpaper word has bits that the structured form cannot say, so dump
    // prints the word form (see WallpaperForms below).
    EXPECT_THAT(dump.out, HasSubstr(R"("wallpaper": {"word": "0x02b5002a"})"));
    // Seat record 1 of round 1: the three reserved bytes as six hex digits and the four fixed
    // CardSet masks as card names, matching the raw values checked in
    // PackedFileHoldsWhatTheDescriptionSays.
    EXPECT_THAT(dump.out, HasSubstr(R"({"style": 0, "reserved": "a1b2c3", "fixed": ["sK sA", "hA", "", "c7 c8"]})"));
    // A file packed now reports format 1.1; a 1.0 file dumps as "1.0" (see
    // Version10FileDumpsAsItsGoldenDescription).
    EXPECT_THAT(dump.out, HasSubstr(R"("formatVersion": "1.1")"));
}

TEST_F(PackDump, ExtractWritesTheFilesItNames) {
    const fs::path folder = Temp("out");
    ASSERT_EQ(RunTrntool({"dump", Utf8(PackFixture(Fixture("full.json"), "full.trn")), "--extract", Utf8(folder)}).status,
              kExitDone);
    // An extracted picture's name carries its slot in two digits and an extension for its kind;
    // each file must be byte-equal to the fixture it came from.
    const struct {
        const char* extracted;
        const char* original;
    } files[] = {{"picture-00.ico", "tiny.ico"}, {"picture-01.bmp", "tiny.bmp"}, {"picture-05.gif", "tiny.gif"},
                 {"picture-08.jpg", "tiny.jpg"}, {"picture-10.gif", "tiny.gif"}, {"picture-11.bmp", "tiny.bmp"},
                 {"terms.rtf", "terms.rtf"}};
    for (const auto& f : files) EXPECT_EQ(Bytes(folder / f.extracted), Bytes(Fixture(f.original))) << f.extracted;
    // The extracted description names those files; its pictures array lists the filled slots in
    // slot order, so entry 3 is slot 8.
    const auto json = Json::parse(Bytes(folder / "tournament.json"));
    EXPECT_EQ(json["pictures"][3]["file"], "picture-08.jpg");
    EXPECT_EQ(json["pictures"][3]["size"], 287);
    EXPECT_EQ(json["terms"]["file"], "terms.rtf");
}

// A file that cannot be written (a folder stands in its place) fails the
// extraction, and the files written before it are taken back.
TEST_F(PackDump, FailedExtractionLeavesNoFilesBehind) {
    // One packed file serves both cases; only the extraction folder differs.
    const fs::path trn = PackFixture(Fixture("full.json"), "full.trn");
    // Two blocked names: one of the picture files and the description itself.
    for (const char* blocked : {"picture-08.jpg", "tournament.json"}) {
        SCOPED_TRACE(blocked);
        const fs::path folder = Temp(std::string("out-") + blocked);
        // A directory of the same name makes the write to that path fail.
        fs::create_directories(folder / blocked);
        const ToolRun run = RunTrntool({"dump", Utf8(trn), "--extract", Utf8(folder)});
        // The failed write is reported as bad input.
        EXPECT_EQ(run.status, kExitBadInput);
        EXPECT_THAT(run.err, HasSubstr(blocked));
        // The error is a single line naming the blocked path, and nothing reaches stdout, not even
        // the description.
        EXPECT_EQ(LineCount(run.err), 1u) << run.err;
        EXPECT_EQ(run.out, "");
        std::vector<std::string> left;
        // Only the blocking directory may be left: every file the extraction had written before
        // the failure is removed again.
        for (const auto& entry : fs::directory_iterator(folder)) left.push_back(Utf8(entry.path().filename()));
        EXPECT_EQ(left, std::vector<std::string>{blocked});
    }
}

// The structured form only when it says everything the word holds.
TEST(WallpaperForms, DumpChoosesTheFormThatLosesNothing) {
    // Read from these cases: the low 16 bits are the shift (0x32 gives 50, 0xffff gives 65535),
    // the top byte is the stretch (0 none, 1 stretch, 2 wall, any other value as a number),
    // 0x00080000 is centre and 0x00400000 vertical; any other set bit in 16 to 23 forces the word
    // form.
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
        // JsonText ends its output with a newline, hence the "\n" appended to the expected text.
        EXPECT_EQ(JsonText(description["wallpaper"]), std::string(c.json) + "\n") << std::hex << c.word;

        TTournament back;
        // Filling a tournament from the chosen form must give back the same 32-bit word, whichever
        // form dump chose.
        FillTournament(back, description, {});
        EXPECT_EQ(back.Wallpaper(), c.word) << std::hex << c.word;
    }
}

TEST(WallpaperForms, StructuredFormSetsTheBits) {
    TTournament t;
    // Stretch 2 in the top byte, centre 0x00080000, vertical 0x00400000 and shift 300 (0x012c)
    // combine to 0x0248012c; a shift above 255 shows that the field takes 16 bits.
    FillTournament(t, Json::parse(R"({"wallpaper": {"stretch": 2, "center": true, "shift": 300, "vertical": true}})"), {});
    EXPECT_EQ(t.Wallpaper(), 0x0248012cu);
}

// The settings block as given, with the round-order bit over it when asked.
TEST(Settings, InOrderOverridesTheBitOfByte3) {
    const std::string zeros(64, '0');
    // "settings" gives 72 hex digits, 36 bytes, with byte 3 as the fourth pair; "inOrder" then
    // sets (true) or clears (false) bit 0x20 of it, so 0xff becomes 0xdf and 0x01 becomes 0x21.
    // Without "inOrder" the given byte stays, and with no settings it is zero.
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
    // A current tournament is built, and its body is then turned into the 1.0 layout by hand.
    TTournament t;
    t.SetName(std::string("Старый турнир"_cp));
    t.Lines().Add(std::string("Бегущая строка"_cp));
    t.SetPicture(11, PictureKind::Bitmap, ReadFileBytes(Fixture("tiny.bmp")));
    SeatRecord seat;
    seat.Style = 3;
    seat.Fixed[3] = 0x80000000;  // hA for the talon
    // AddRound's result indexes the new round; its seat record 2 (seat S) gets the style and the
    // talon card.
    t.GetRound(t.AddRound()).SetSeatRecord(2, seat);
    std::vector<std::uint8_t> body = t.BuildBody();
    // Two bytes come before the name's cp1251 text: "Старый турнир" is 13 one-byte characters, so
    // the signature starts at 15, and its 16 characters are overwritten in place.
    const std::size_t signatureAt = 2 + t.Name().size();
    std::memcpy(body.data() + signatureAt, "KordaliaTOUR_1.0", 16);
    body.resize(body.size() - 4);  // the terms length, 0: a 1.0 body ends before it
    // A file holds the scrambled body, so the returned bytes can be written as a .trn file
    // directly.
    ScrambleBytes(body, kTournamentKey);
    return body;
}

TEST_F(PackDump, Version10FileDumpsAsItsGoldenDescription) {
    const fs::path old = Temp("old.trn");
    WriteFileAtomically(old, Version10File());
    const ToolRun dump = RunTrntool({"dump", Utf8(old)});
    ASSERT_EQ(dump.status, kExitDone) << dump.err;
    const auto golden = Bytes(Fixture("v10.expected.json"));
    // The golden description fixes how a 1.0 file is described, its format version included.
    EXPECT_EQ(dump.out, std::string(golden.begin(), golden.end()));

    // Packed again it becomes a 1.1 file that holds the same tournament.
    const fs::path folder = Temp("old");
    ASSERT_EQ(RunTrntool({"dump", Utf8(old), "--extract", Utf8(folder)}).status, kExitDone);
    const fs::path repacked = PackFixture(folder / "tournament.json", "new.trn");
    // Only the format version may differ, so the first quoted "1.0" in the dump is replaced by
    // "1.1" before the comparison.
    std::string expected = dump.out;
    expected.replace(expected.find("\"1.0\""), 5, "\"1.1\"");
    EXPECT_EQ(RunTrntool({"dump", Utf8(repacked)}).out, expected);
}

// One broken description: a label for traces, its JSON text and the part of the message pack must
// print for it.
struct BadDescription {
    const char* what;
    std::string json;
    // It is matched as a substring of stderr, so several entries give only the start of a longer
    // message, such as "cannot read " without the path.
    const char* error;
};

// Each description holds one fault, beside the pictures tiny.gif and tiny.jpg.
std::vector<BadDescription> BadDescriptions() {
    // A seat that is valid on its own; it fills the other seats so that each description holds a
    // single fault, three seats to a round.
    const std::string seat = R"({"style": 1, "fixed": ["", "", "", ""]})";
    // A valid slot-8 jpeg entry, given twice for the "slot twice" case.
    const std::string picture = R"({"slot": 8, "kind": "jpeg", "file": "tiny.jpg"})";
    // Messages name the round counting from 1 and the seat by letter (E, S, W for seats 0, 1, 2),
    // then the JSON path counting from 0; the deal cases show the style check, where deal 7 is
    // dealt in style 2 because 7 mod 5 is 2.
    return {
        {"unknown card", R"({"rounds": [{"seats": [)" + seat + "," + seat +
                             R"(, {"style": 1, "fixed": ["s7 x9", "", "", ""]}]}]})",
         "round 1, seat W, hand 0 (rounds[0].seats[2].fixed[0]): unknown card name 'x9'"},
        {"card twice", R"({"rounds": [{"seats": [{"fixed": ["", "hA hA", "", ""]},)" + seat + "," + seat + "]}]}",
         "round 1, seat E, hand 1 (rounds[0].seats[0].fixed[1]): card hA is named twice"},
        {"style out of range", R"({"rounds": [{"seats": [)" + seat + R"(, {"style": 256}, )" + seat + "]}]}",
         "round 1, seat S (rounds[0].seats[1].style): 256 is not a deal style (0 to 255)"},
        {"negative style", R"({"rounds": [{"seats": [{"style": -1}, )" + seat + "," + seat + "]}]}",
         "round 1, seat E (rounds[0].seats[0].style): -1 is not a deal style"},
        {"two seats", R"({"rounds": [{"seats": [)" + seat + "," + seat + "]}]}",
         "round 1 (rounds[0].seats): expected 3 entries, found 2"},
        {"three piles", R"({"rounds": [{"seats": [{"fixed": ["", "", ""]},)" + seat + "," + seat + "]}]}",
         "round 1, seat E (rounds[0].seats[0].fixed): expected 4 entries, found 3"},
        {"deal out of range", R"({"rounds": [{"seats": [{"deal": 2147483648},)" + seat + "," + seat + "]}]}",
         "round 1, seat E (rounds[0].seats[0].deal): 2147483648 is not a deal number (0 to 2147483647)"},
        {"style against the deal", R"({"rounds": [{"seats": [{"style": 3, "deal": 7},)" + seat + "," + seat + "]}]}",
         "round 1, seat E (rounds[0].seats[0].style): deal 7 is dealt in style 2 (7 mod 5); give that style or "
         "leave \"style\" out"},
        {"drawn style with a deal", R"({"rounds": [{"seats": [{"style": 5, "deal": 0},)" + seat + "," + seat + "]}]}",
         "round 1, seat E (rounds[0].seats[0].style): deal 0 is dealt in style 0 (0 mod 5)"},
        {"settings too short", R"({"settings": "00"})", "settings: expected 72 hex digits, found 2 characters"},
        {"settings not hex", R"({"settings": "zz)" + std::string(70, '0') + R"("})", "settings: 'zz"},
        {"reserved too long", R"({"rounds": [{"seats": [{"reserved": "0000000"},)" + seat + "," + seat + "]}]}",
         "round 1, seat E (rounds[0].seats[0].reserved): expected 6 hex digits, found 7 characters"},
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
        {"release version of two numbers", R"({"version": "1.2"})",
         "version: expected the release's version as A.B.C.D, four whole numbers 0 to 65535"},
        {"release version too large", R"({"version": "1.0.0.65536"})", "version: expected the release's version"},
        {"format version unknown", R"({"formatVersion": "1.2"})", "formatVersion: expected \"1.0\" or \"1.1\""},
        {"icon file missing", R"({"icon": "none.ico"})", "icon: cannot read "},
        {"icon that is no icon", R"({"icon": "tiny.gif"})", "tiny.gif: not an icon file"},
    };
}

// pack names the fault and writes nothing.
TEST_F(PackDump, BadDescriptionsAreRefusedWithTheirFault) {
    // The bad descriptions name tiny.gif and tiny.jpg without a folder; copies beside bad.json let
    // pack read them, so the kind and slot faults are what it reports.
    fs::copy_file(Fixture("tiny.gif"), Temp("tiny.gif"));
    fs::copy_file(Fixture("tiny.jpg"), Temp("tiny.jpg"));
    const fs::path out = Temp("out.trn");
    // Each case overwrites bad.json, and out.trn must never come into being.
    for (const BadDescription& c : BadDescriptions()) {
        SCOPED_TRACE(c.what);
        const fs::path description = Temp("bad.json");
        WriteFileAtomically(description, c.json);
        const ToolRun run = RunTrntool({"pack", Utf8(description), "-o", Utf8(out)});
        EXPECT_EQ(run.status, kExitBadInput);
        EXPECT_THAT(run.err, HasSubstr(c.error));
        // The message begins with the description's path, which ends in bad.json.
        EXPECT_THAT(run.err, HasSubstr("bad.json: "));
        // Exactly one line of stderr for each fault.
        EXPECT_EQ(LineCount(run.err), 1u) << run.err;
        EXPECT_FALSE(fs::exists(out));
    }
    EXPECT_EQ(FilesLeft().size(), 3u);  // the description and the two pictures: no partial output
}

// The validator's verdict on each description: "valid", "invalid MESSAGE" or
// "unreadable" (not JSON in UTF-8), one line each.
constexpr const char* kValidator = R"(import json, sys, jsonschema
schema = json.load(open(sys.argv[1], encoding="utf-8"))
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
for path in sys.argv[2:]:
    try:
        with open(path, "rb") as f:
            instance = json.loads(f.read().decode("utf-8"))
    except ValueError:
        print("unreadable")
        continue
    errors = sorted(validator.iter_errors(instance), key=str)
    print("valid" if not errors else "invalid " + errors[0].message.replace("\n", " "))
)";

// What trntool schema prints, checked by a real validator (python3-jsonschema):
// the sample, the fixtures and an extracted dump pass it, and whatever passes
// it packs; every broken description fails it, but for the faults that only
// pack can see.
TEST_F(PackDump, SchemaAcceptsOnlyWhatPackAccepts) {
#ifdef _WIN32
    GTEST_SKIP() << "the schema is validated in the native build, where python3-jsonschema runs";
#else
    // std::system returns nonzero when python3 or its jsonschema module is missing, and the test
    // is then skipped rather than failed.
    if (std::system("python3 -c 'import jsonschema' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no JSON Schema validator: python3 -c 'import jsonschema' fails "
                        "(scripts/setup.sh installs Debian's python3-jsonschema)";
    // The schema comes from the tool itself, so the checks below test what trntool schema prints
    // at this moment.
    const ToolRun schema = RunTrntool({"schema"});
    ASSERT_EQ(schema.status, kExitDone) << schema.err;
    // The schema and the script go into the temp folder, where the broken descriptions are written
    // later, beside their copies of tiny.gif and tiny.jpg.
    WriteFileAtomically(Temp("tournament.schema.json"), schema.out);
    WriteFileAtomically(Temp("validate.py"), std::string(kValidator));
    fs::copy_file(Fixture("tiny.gif"), Temp("tiny.gif"));
    fs::copy_file(Fixture("tiny.jpg"), Temp("tiny.jpg"));

    // The extracted dump of the packed example is one more description that must pass both pack
    // and the schema.
    const fs::path packed = PackFixture(Example("tournament.json"), "cup.trn");
    ASSERT_EQ(RunTrntool({"dump", Utf8(packed), "--extract", Utf8(Temp("extracted"))}).status, kExitDone);

    // "packs" says whether pack must accept the description; for the broken ones the schema
    // verdict is checked on its own.
    struct Case {
        std::string what;
        fs::path description;
        bool packs;
    };
    std::vector<Case> cases = {
        {"the sample", Example("tournament.json"), true},
        {"full fixture", Fixture("full.json"), true},
        {"count-only fixture", Fixture("count-only.json"), true},
        {"extracted dump", Temp("extracted") / "tournament.json", true},
    };
    // Every bad description is reused, and two card-count faults are added with no message, since
    // only the schema verdict and pack's status are compared here.
    std::vector<BadDescription> broken = BadDescriptions();
    // Builds one round whose seat E has the given four piles, while the other two seats have four
    // empty piles.
    const auto round = [](const std::string& fixed) {
        const std::string open = R"({"fixed": ["", "", "", ""]})";
        return R"({"rounds": [{"seats": [{"fixed": )" + fixed + "}, " + open + ", " + open + "]}]}";
    };
    // A hand may hold at most 10 fixed cards and the talon 2 (see
    // PilesThatCannotBeDealtAreRefused); the schema can see both faults, so neither is in
    // onlyPackSees.
    broken.push_back({"11 cards in a hand", round(R"(["s7 s8 s9 s10 sJ sQ sK sA c7 c8 c9", "", "", ""])"), ""});
    broken.push_back({"3 cards in the talon", round(R"(["", "", "", "h7 h8 h9"])"), ""});
    for (std::size_t i = 0; i < broken.size(); ++i) {
        // Each broken description gets its own file, numbered by its place in the list.
        const fs::path file = Temp("broken-" + std::to_string(i) + ".json");
        WriteFileAtomically(file, broken[i].json);
        cases.push_back({broken[i].what, file, false});
    }

    // Every path goes in single quotes on one command line; the script prints one verdict per path
    // in that order, which the loop below relies on.
    std::string command = "python3 '" + Utf8(Temp("validate.py")) + "' '" + Utf8(Temp("tournament.schema.json")) + "'";
    for (const Case& c : cases) command += " '" + Utf8(c.description) + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string verdicts;
    char buffer[4096];
    // Reads the whole output until end of file before the pipe is closed.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) verdicts.append(buffer, n);
    // pclose gives the script's exit status; check_schema raising on a schema it rejects makes it
    // nonzero, and the verdicts read so far go into the failure message.
    ASSERT_EQ(pclose(pipe), 0) << verdicts;
    std::istringstream lines(verdicts);

    // Faults in the files a description names, a card named twice in one pile,
    // and a style that is not its pinned deal's.
    const std::set<std::string> onlyPackSees = {"card twice", "picture file missing", "picture of another kind",
                                                "terms file missing", "style against the deal",
                                                "drawn style with a deal", "icon file missing",
                                                "icon that is no icon"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string verdict;
        // One verdict line per case, in the order of the command; a missing line ends the test.
        ASSERT_TRUE(std::getline(lines, verdict));
        const bool valid = verdict == "valid";
        // Every case is packed to the same output path, and only the exit status counts.
        const bool packs = RunTrntool({"pack", Utf8(c.description), "-o", Utf8(Temp("out.trn"))}).status == kExitDone;
        EXPECT_EQ(packs, c.packs);
        // Whatever packs must pass the schema; whatever fails to pack must fail the schema too,
        // except for the listed faults, which must pass it, so the set cannot hold a fault the
        // schema catches.
        if (c.packs) {
            EXPECT_TRUE(valid) << verdict;
        } else {
            EXPECT_EQ(valid, onlyPackSees.contains(c.what)) << verdict;
        }
    }
#endif
}

// The 32 cards of deal 0 as a seat's fixed piles: nothing is left to chance.
constexpr const char* kPinnedSeat =
    R"({"style": 0, "fixed": ["s8 s10 sQ c10 cQ d9 d10 dK h8 h9", "s9 sJ sK c9 cK cA d8 dQ hK hA",)"
    R"( "s7 sA c7 c8 cJ d7 dJ dA h7 hJ", "h10 hQ"]})";

// A round's three seats in the order E, S, W, as the messages name seats[0], seats[1] and
// seats[2].
std::string Round(const std::string& e, const std::string& s, const std::string& w) {
    return R"({"seats": [)" + e + ", " + s + ", " + w + "]}";
}

// Piles the dealer would not deal as written are refused, each with its place
// in the game and in the description.
TEST_F(PackDump, PilesThatCannotBeDealtAreRefused) {
    // Round 1 is pinned in every seat, so only round 2's seat E carries a fault.
    const std::string pinned = kPinnedSeat;
    const struct {
        std::string seat;  // the seat E of round 2; round 1 is pinned
        const char* error;
    } cases[] = {
        {R"({"fixed": ["s7 s8 s9 s10 sJ sQ sK sA c7 c8 c9", "", "", ""]})",
         "round 2, seat E (rounds[1].seats[0]): hand 0 has 11 fixed cards (at most 10)"},
        {R"({"fixed": ["", "", "d7 d8 d9 d10 dJ dQ dK dA c7 c8 c9 c10", ""]})",
         "round 2, seat E (rounds[1].seats[0]): hand 2 has 12 fixed cards (at most 10)"},
        {R"({"fixed": ["", "", "", "h7 h8 h9"]})",
         "round 2, seat E (rounds[1].seats[0]): the talon has 3 fixed cards (at most 2)"},
        {R"({"fixed": ["", "sA", "", "hA sA"]})",
         "round 2, seat E (rounds[1].seats[0]): card sA is fixed in hand 1 and in the talon"},
        {R"({"fixed": ["c7 d7", "", "c7 d7", ""]})",
         "round 2, seat E (rounds[1].seats[0]): card c7 is fixed in hand 0 and in hand 2"},
    };
    const fs::path description = Temp("cup.json");
    const fs::path out = Temp("cup.trn");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        WriteFileAtomically(description, R"({"rounds": [)" + Round(pinned, pinned, pinned) + ", " +
                                             Round(c.seat, pinned, pinned) + "]}");
        const ToolRun run = RunTrntool({"pack", Utf8(description), "-o", Utf8(out)});
        EXPECT_EQ(run.status, kExitBadInput);
        // The whole of stderr is compared: the command, the description's path and the message, on
        // a single line.
        EXPECT_EQ(run.err, "trntool pack: " + Utf8(description) + ": " + c.error + "\n");
        EXPECT_FALSE(fs::exists(out));
    }
}

// A seat's "deal": N stores the piles that 'trntool deal N --json' shows (dealt
// from the seat's "fixed" as --fixed deals them) and the deal's style, so that
// nothing of the round is left to chance.
TEST_F(PackDump, PinnedDealIsTheDealOfItsNumber) {
    const struct {
        std::string seat;
        std::vector<std::string> deal;  // the trntool deal command that shows the same piles
    } cases[] = {
        {R"({"deal": 0})", {"deal", "0"}},
        {R"({"deal": 2147483647, "reserved": "0a0b0c"})", {"deal", "2147483647"}},
        {R"({"style": 2, "deal": 7, "fixed": ["s7 s8 s9 s10 sJ sQ sK sA", "", "", "hA"]})",
         {"deal", "7", "--fixed", "s7 s8 s9 s10 sJ sQ sK sA|||hA"}},
        {R"({"deal": 1234, "fixed": ["", "", "dA", "c7"]})", {"deal", "1234", "--fixed", "||dA|c7"}},
    };
    const fs::path description = Temp("pinned.json");
    const fs::path out = Temp("pinned.trn");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seat);
        // All three seats of the single round get the same seat JSON.
        WriteFileAtomically(description, R"({"rounds": [)" + Round(c.seat, c.seat, c.seat) + "]}");
        // --strict turns any warning into a failure, so an empty stderr shows that the pinned deal
        // leaves no card to chance.
        const ToolRun pack = RunTrntool({"pack", Utf8(description), "-o", Utf8(out), "--strict"});
        ASSERT_EQ(pack.status, kExitDone) << pack.err;
        EXPECT_EQ(pack.err, "");  // no cards left to chance

        // --json is appended to the case's deal command so that its piles can be compared as JSON;
        // --fixed takes the four piles separated by '|'.
        std::vector<std::string> dealJson = c.deal;
        dealJson.push_back("--json");
        const ToolRun dealt = RunTrntool(dealJson);
        ASSERT_EQ(dealt.status, kExitDone) << dealt.err;
        const Json deal = Json::parse(dealt.out);
        // DumpTournamentFile reads the packed file in this process; every seat's fixed piles and
        // style must equal those of the deal command.
        const Json dumped = DumpTournamentFile(out, false).description;
        for (const Json& seat : dumped["rounds"][0]["seats"]) {
            EXPECT_EQ(seat["fixed"], deal["hands"]);
            EXPECT_EQ(seat["style"], deal["style"]);
        }
        // A seat given without "reserved" is dumped as six zero digits.
        EXPECT_EQ(dumped["rounds"][0]["seats"][0]["reserved"], Json::parse(c.seat).value("reserved", "000000"));
    }
}

// The worked example of docs/tournament-format.md packs, beside the sample's
// pictures and icon, with the warnings the document shows.
TEST_F(PackDump, WorkedExampleOfTheFormatPacksAsShown) {
    // The format document is reached from the examples folder through "..".
    const std::vector<std::uint8_t> bytes = Bytes(Example("../docs/tournament-format.md"));
    const std::string doc(bytes.begin(), bytes.end());
    const std::size_t example = doc.find("## A worked example");
    ASSERT_NE(example, std::string::npos);
    // Returns the text from the line after the one holding the opening up to the next fence of
    // three backticks; the search starts at the worked example's heading, so earlier blocks with
    // the same opening are skipped.
    const auto block = [&](const std::string& opening) {
        const std::size_t start = doc.find(opening, example);
        EXPECT_NE(start, std::string::npos) << opening;
        const std::size_t body = doc.find('\n', start) + 1;
        return doc.substr(body, doc.find("```", body) - body);
    };
    // The worked example's description names these files, so the pictures are copied from the
    // examples, the icon under the name spring.ico, and a terms.txt is written.
    for (const char* picture : {"wallpaper.jpg", "banner.bmp", "suits.gif"})
        fs::copy_file(Example(picture), Temp(picture));
    fs::copy_file(Example("cup.ico"), Temp("spring.ico"));
    WriteFileAtomically(Temp("terms.txt"), std::string("Раунд 1 задан полностью; раунды 2 и 3 сдаются заново.\n"));
    WriteFileAtomically(Temp("spring.json"), block("```json"));

    const ToolRun run = RunTrntool({"pack", Utf8(Temp("spring.json")), "-o", Utf8(Temp("spring.trn"))});
    ASSERT_EQ(run.status, kExitDone) << run.err;
    const std::string shown = block("$ trntool pack spring.json");
    // The transcript in the document, up to its "wrote " line, must be stderr exactly, so the
    // warnings the document shows stay true.
    EXPECT_EQ(shown.substr(0, shown.find("wrote ")), run.err);
}

// A picture of Width x Height pixels as a 24-bit Windows bitmap file.
std::vector<std::uint8_t> BitmapFile(int width, int height) {
    // Rows of a 24-bit bitmap are padded to a multiple of four bytes: width 401 needs 1203 bytes,
    // rounded up to 1204.
    const int row = (width * 3 + 3) / 4 * 4;
    // Every byte starts at 0x80, so the pixels are a mid grey; all 54 header bytes are overwritten
    // below.
    std::vector<std::uint8_t> file(54 + static_cast<std::size_t>(row * height), 0x80);
    // Writes the value's low "size" bytes in little-endian order, starting at "at".
    const auto put = [&](std::size_t at, std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    // The 14-byte file header: "BM", the total size, a reserved zero and the offset 54 of the
    // pixel data.
    file[0] = 'B';
    file[1] = 'M';
    put(2, static_cast<std::uint32_t>(file.size()), 4);
    put(6, 0, 4);
    put(10, 54, 4);
    // The 40-byte info header: width, height, one plane, 24 bits per pixel, no compression and the
    // pixel byte count.
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, static_cast<std::uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(30, 0, 4);
    put(34, static_cast<std::uint32_t>(row * height), 4);
    // The remaining info header fields, resolution and palette counts, are zeroed, since they
    // would otherwise keep the 0x80 fill.
    for (std::size_t at = 38; at < 54; ++at) file[at] = 0;
    return file;
}

// What may not be what the author meant: told on stderr, the file is written
// all the same; --strict refuses it.
TEST_F(PackDump, WarningsAreToldAndStrictRefusesThem) {
    // 401 × 34 in slot 11 (shown at 200 × 34) and 100 × 201 in slot 10 (shown at 100 × 100) warn,
    // while 200 × 68, exactly twice 200 × 34, does not.
    WriteFileAtomically(Temp("wide.bmp"), BitmapFile(401, 34));
    WriteFileAtomically(Temp("tall.bmp"), BitmapFile(100, 201));
    WriteFileAtomically(Temp("fits.bmp"), BitmapFile(200, 68));
    // small.bmp has the dialog's own 500 × 195, so a centred single copy is covered by it;
    // large.bmp is wider and draws no warning.
    WriteFileAtomically(Temp("small.bmp"), BitmapFile(500, 195));
    WriteFileAtomically(Temp("large.bmp"), BitmapFile(501, 100));
    // Begins with "BM" but holds no bitmap, so decoding fails.
    WriteFileAtomically(Temp("broken.bmp"), std::string_view("BM is all there is"));
    const std::string pinned = kPinnedSeat;
    // A seat with a style and no piles, so all 32 of its cards are dealt at every play.
    const std::string open = R"({"style": 1})";
    // A round pinned in every seat gives no warning, the baseline for the other cases.
    const std::string pinnedRound = R"({"rounds": [)" + Round(pinned, pinned, pinned) + "]}";
    const auto picture = [](int slot, const char* file) {
        return R"({"slot": )" + std::to_string(slot) + R"(, "kind": "bitmap", "file": ")" + file + R"("})";
    };
    // In the third case seat S fixes three full hands, which leaves two cards and so decides the
    // talon; seat E fixes sA and hA, leaving 30 cards to chance, and the open seat W leaves all
    // 32.
    const struct {
        const char* what;
        std::string json;
        std::vector<std::string> warnings;
    } cases[] = {
        {"nothing to say", pinnedRound, {}},
        {"a round left to chance",
         R"({"rounds": [)" + Round(pinned, pinned, pinned) + ", " + Round(open, pinned, open) + "]}",
         {"round 2, seats E W: 32 cards dealt anew at every play"}},
        {"three full hands decide the talon, one card in two open piles does not",
         R"({"rounds": [)" +
             Round(R"({"fixed": ["sA", "", "", "hA"]})",
                   R"({"fixed": ["s8 s10 sQ c10 cQ d9 d10 dK h8 h9", "s9 sJ sK c9 cK cA d8 dQ hK hA",)"
                   R"( "s7 sA c7 c8 cJ d7 dJ dA h7 hJ", ""]})",
                   open) + "]}",
         {"round 1, seat E: 30 cards, seat W: 32 cards dealt anew at every play"}},
        {"a style above 5",
         R"({"rounds": [)" + Round(R"({"style": 9, "fixed": ["s8 s10 sQ c10 cQ d9 d10 dK h8 h9",)"
                                   R"( "s9 sJ sK c9 cK cA d8 dQ hK hA", "s7 sA c7 c8 cJ d7 dJ dA h7 hJ", "h10 hQ"]})",
                                   pinned, pinned) + "]}",
         {"round 1, seat E (rounds[0].seats[0].style): style 9 acts as style 4 (9 mod 5); the styles are 0 to 4, "
          "and 5 draws one at every play"}},
        {"pictures far larger than their place",
         R"({"pictures": [)" + picture(11, "wide.bmp") + ", " + picture(10, "tall.bmp") + "]}",
         {"pictures[0]: wide.bmp in slot 11 is 401 × 34 pixels but is shown at 200 × 34 in the installer's dialog; "
          "a picture of that size makes a smaller release",
          "pictures[1]: tall.bmp in slot 10 is 100 × 201 pixels but is shown at 100 × 100 in the installer's dialog; "
          "a picture of that size makes a smaller release"}},
        {"twice the size is not far larger", R"({"pictures": [)" + picture(11, "fits.bmp") + "]}", {}},
        {"a picture that cannot be decoded", R"({"pictures": [)" + picture(10, "broken.bmp") + "]}",
         {"pictures[0]: broken.bmp in slot 10 cannot be decoded (Bitmap image is not valid), so the installer shows "
          "nothing in the installer's dialog"}},
        {"a centred wallpaper behind the dialog",
         R"({"wallpaper": {"stretch": "none", "center": true}, "pictures": [)" + picture(8, "small.bmp") + "]}",
         {"wallpaper: the picture of slot 8 (500 × 195) is shown once, centred, and the installer's dialog "
          "(500 × 195) covers it; tile it (\"stretch\": \"wall\") or stretch it (\"stretch\": \"stretch\")"}},
        {"a centred wallpaper larger than the dialog",
         R"({"wallpaper": {"stretch": "none", "center": true}, "pictures": [)" + picture(8, "large.bmp") + "]}", {}},
        {"a tiled wallpaper", R"({"wallpaper": {"stretch": "wall"}, "pictures": [)" + picture(8, "small.bmp") + "]}",
         {}},
    };
    const fs::path description = Temp("cup.json");
    const fs::path out = Temp("cup.trn");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileAtomically(description, c.json);
        std::string told;
        // Each expected warning is one stderr line with the "trntool pack: warning: " prefix, in
        // the order given.
        for (const std::string& warning : c.warnings) told += "trntool pack: warning: " + warning + "\n";

        // Without --strict the warnings are printed and the file is still written.
        const ToolRun run = RunTrntool({"pack", Utf8(description), "-o", Utf8(out)});
        EXPECT_EQ(run.status, kExitDone);
        EXPECT_EQ(run.err, told);
        EXPECT_TRUE(fs::exists(out));
        // The output is removed so that the strict run starts without it.
        fs::remove(out);

        const ToolRun strict = RunTrntool({"pack", Utf8(description), "-o", Utf8(out), "--strict"});
        if (c.warnings.empty()) {
            EXPECT_EQ(strict.status, kExitDone);
            EXPECT_EQ(strict.err, "");
        } else {
            EXPECT_EQ(strict.status, kExitBadInput);
            // Under --strict the same warnings come first, then one line with their count
            // ("warning" for one, "warnings" otherwise), and nothing is written.
            EXPECT_EQ(strict.err, told + "trntool pack: " + std::to_string(c.warnings.size()) +
                                      (c.warnings.size() == 1 ? " warning" : " warnings") +
                                      " and --strict: nothing written\n");
            EXPECT_FALSE(fs::exists(out));
        }
        fs::remove(out);
    }
}

// A file holds whatever a seat record can: every style, piles the dealer
// trims. dump and pack --as-stored give it back byte for byte, with warnings.
TEST_F(PackDump, EveryStoredSeatPacksBackAsStored) {
    TTournament t;
    // Style 9 acts as style 4 and style 255 as style 0, both by mod 5, as the warnings below
    // trace.
    SeatRecord nine;
    nine.Style = 9;
    SeatRecord surplus;
    surplus.Style = 255;
    surplus.Fixed = {0x000007FF, 0, 0, 0x80000000};  // eleven cards in hand 0
    SeatRecord twice;
    twice.Fixed = {0x80000000, 0, 0, 0x80000000};  // hA in hand 0 and the talon
    // Records 1, 2 and 3 are seats E, S and W, as the messages below name them.
    TTourRound& round = t.GetRound(t.AddRound());
    round.SetSeatRecord(1, nine);
    round.SetSeatRecord(2, surplus);
    round.SetSeatRecord(3, twice);
    const fs::path file = Temp("old.trn");
    // SaveToBytes writes the file directly, without pack's checks, so the records can hold what
    // pack itself would refuse.
    WriteFileAtomically(file, t.SaveToBytes());
    const fs::path folder = Temp("old");
    ASSERT_EQ(RunTrntool({"dump", Utf8(file), "--extract", Utf8(folder)}).status, kExitDone);
    const std::string json = Utf8(folder / "tournament.json");

    // Without --as-stored, pack stops at the eleven-card hand and names only that fault.
    const ToolRun refused = RunTrntool({"pack", json, "-o", Utf8(Temp("new.trn"))});
    EXPECT_EQ(refused.status, kExitBadInput);
    EXPECT_EQ(refused.err, "trntool pack: " + json +
                               ": round 1, seat S (rounds[0].seats[1]): hand 0 has 11 fixed cards (at most 10)\n");

    // With --as-stored every fault becomes a warning. The last line counts the cards left to
    // chance: E fixes none (32), S fixes 11 + 1 = 12 (20 left), and W names hA twice, counted once
    // (31).
    const ToolRun packed = RunTrntool({"pack", json, "-o", Utf8(Temp("new.trn")), "--as-stored"});
    ASSERT_EQ(packed.status, kExitDone) << packed.err;
    EXPECT_EQ(packed.err,
              "trntool pack: warning: round 1, seat E (rounds[0].seats[0].style): style 9 acts as style 4 (9 mod 5); "
              "the styles are 0 to 4, and 5 draws one at every play\n"
              "trntool pack: warning: round 1, seat S (rounds[0].seats[1].style): style 255 acts as style 0 (255 mod 5); "
              "the styles are 0 to 4, and 5 draws one at every play\n"
              "trntool pack: warning: round 1, seat S (rounds[0].seats[1]): hand 0 has 11 fixed cards (at most 10), "
              "packed as stored\n"
              "trntool pack: warning: round 1, seat W (rounds[0].seats[2]): card hA is fixed in hand 0 and in the "
              "talon, packed as stored\n"
              "trntool pack: warning: round 1, seat E: 32 cards, seat S: 20 cards, seat W: 31 cards dealt anew at "
              "every play\n");
    // The file packed from the dump equals the hand-built one byte for byte.
    EXPECT_EQ(Bytes(Temp("new.trn")), Bytes(file));
}

// The UTF-16 form of a UTF-8 text, with its byte-order mark.
std::string Utf16(std::string_view utf8, bool bigEndian) {
    // The byte-order mark is FE FF for big-endian and FF FE for little-endian.
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    const auto unit = [&](char32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the number of continuation bytes; the input is taken to be
        // well-formed UTF-8.
        const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        // The lead byte keeps 7, 5, 4 or 3 payload bits for 0 to 3 continuation bytes, each of
        // which adds 6.
        char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
        i += static_cast<std::size_t>(extra) + 1;
        // Above U+FFFF a surrogate pair is written: U+1F0A1 less 0x10000 is 0xF0A1, which gives
        // 0xD83C and 0xDCA1.
        if (cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

// CRLF line ends, and characters that all have a place in cp1251, so each encoding of this text
// can be stored.
constexpr std::string_view kTermsText = "Условия турнира «Кубок»\r\nСдачи № 1–3 заданы заранее.\r\n";

// A plain-text terms file in any of the common encodings is stored as cp1251,
// comes out of dump --extract as UTF-8 and packs again to the same file.
TEST_F(PackDump, PlainTermsInEveryEncodingAreStoredAsCp1251) {
    const struct {
        const char* encoding;
        std::string bytes;
    } cases[] = {
        {"UTF-8", std::string(kTermsText)},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + std::string(kTermsText)},
        {"UTF-16 little-endian", Utf16(kTermsText, false)},
        {"UTF-16 big-endian", Utf16(kTermsText, true)},
        {"cp1251", Utf8ToCp1251(kTermsText)},
    };
    // Whatever the encoding going in, the stored terms are the cp1251 form of the same text.
    const std::string stored = Utf8ToCp1251(kTermsText);
    WriteFileAtomically(Temp("cup.json"), std::string_view(R"({"name": "Кубок", "terms": {"file": "terms.txt"}})"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        // cup.json stays the same; only the bytes of terms.txt change from case to case.
        WriteFileAtomically(Temp("terms.txt"), c.bytes);
        const fs::path trn = PackFixture(Temp("cup.json"), "cup.trn");
        const auto t = LoadTournament(trn);
        const auto terms = t->TermsData();
        EXPECT_EQ(std::string(terms.begin(), terms.end()), stored);

        const fs::path folder = Temp("out");
        ASSERT_EQ(RunTrntool({"dump", Utf8(trn), "--extract", Utf8(folder)}).status, kExitDone);
        // Extraction writes UTF-8 without a byte-order mark, whatever the input's encoding was.
        const auto extracted = Bytes(folder / "terms.txt");
        EXPECT_EQ(std::string(extracted.begin(), extracted.end()), kTermsText);
        // Packing the extracted description gives the same file again, so the UTF-8 form loses
        // nothing.
        EXPECT_EQ(Bytes(PackFixture(folder / "tournament.json", "again.trn")), Bytes(trn));
        // The folder is removed so the next case's extraction starts empty.
        fs::remove_all(folder);
    }
}

// Every byte of stored plain terms survives the way out as UTF-8 and back.
TEST_F(PackDump, StoredPlainTermsOfEveryByteRoundTrip) {
    TTournament t;
    std::vector<std::uint8_t> everyByte;
    // Bytes 1 to 255 and then 0, each value once, set as the stored terms directly without going
    // through pack.
    for (int b = 1; b < 256; ++b) everyByte.push_back(static_cast<std::uint8_t>(b));
    everyByte.push_back(0);
    t.SetTerms(everyByte);
    const fs::path trn = Temp("every.trn");
    WriteFileAtomically(trn, t.SaveToBytes());
    const fs::path folder = Temp("out");
    ASSERT_EQ(RunTrntool({"dump", Utf8(trn), "--extract", Utf8(folder)}).status, kExitDone);
    // dump must turn these bytes, 0x98 and NUL included, into a UTF-8 text that packs back to the
    // same file.
    EXPECT_EQ(Bytes(PackFixture(folder / "tournament.json", "again.trn")), Bytes(trn));
}

TEST_F(PackDump, TermsThatCannotBeStoredAreRefusedWithTheirPlace) {
    // Line and column count characters from 1 after each line break: in "Пункт 中" the character 中
    // is in column 7.
    const struct {
        const char* what;
        const char* file;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"a character outside cp1251", "terms.txt", "Правила\nПункт 中\n",
         "terms.file: terms.txt, line 2, column 7: character U+4E2D has no place in code page 1251"},
        {"beyond U+FFFF in UTF-16", "terms.txt", Utf16("Раз\r\nдва 🂡", false),
         "terms.file: terms.txt, line 2, column 5: character U+1F0A1 has no place in code page 1251"},
        {"a lone surrogate", "terms.txt", std::string("\xFF\xFE" "A\0\x00\xD8" "B\0", 8),
         "terms.file: terms.txt, line 1, column 2: not valid UTF-16 (a lone high surrogate)"},
        {"half a UTF-16 character", "terms.txt", std::string("\xFE\xFF\0A\0", 5),
         "terms.file: terms.txt, line 1, column 2: the text ends in the middle of a UTF-16 character"},
        {"malformed UTF-8 after its mark", "terms.txt", "\xEF\xBB\xBFok\n\xC0\xAF",
         "terms.file: terms.txt, line 2, column 1: not valid UTF-8"},
        {"an .rtf that is no RTF", "terms.rtf", "Правила",
         "terms.file: terms.rtf is not an RTF document (it does not begin with {\\rtf)"},
    };
    // Each case writes cup.json and a terms file of the name it gives beside it, so pack reads
    // that file.
    const fs::path out = Temp("cup.trn");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path description = Temp("cup.json");
        WriteFileAtomically(description, R"({"terms": {"file": ")" + std::string(c.file) + R"("}})");
        WriteFileAtomically(Temp(c.file), c.bytes);
        const ToolRun run = RunTrntool({"pack", Utf8(description), "-o", Utf8(out)});
        EXPECT_EQ(run.status, kExitBadInput);
        EXPECT_EQ(run.err, "trntool pack: " + Utf8(description) + ": " + c.error + "\n");
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(PackDump, FailedPackLeavesAnExistingOutputAsItWas) {
    const fs::path out = Temp("cup.trn");
    // Stands for a file that an earlier pack wrote to the same path.
    WriteFileAtomically(out, std::string_view("the previous release"));
    const fs::path description = Temp("bad.json");
    // An empty seats array is refused, since a round needs three seats.
    WriteFileAtomically(description, std::string_view(R"({"rounds": [{"seats": []}]})"));
    EXPECT_EQ(RunTrntool({"pack", Utf8(description), "-o", Utf8(out)}).status, kExitBadInput);
    // The failed pack must leave the existing output untouched, neither emptied nor replaced.
    const auto kept = Bytes(out);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "the previous release");
}

// The plain body of a small tournament and the offsets a damage needs: with
// empty texts, no lines and no rounds, the descriptor of slot 11 lies at 70.
std::vector<std::uint8_t> SmallBody() {
    // A single GIF in slot 11; the name, texts, lines and rounds stay empty, so the offsets below
    // hold.
    TTournament t;
    t.SetPicture(11, PictureKind::Gif, ReadFileBytes(Fixture("tiny.gif")));
    return t.BuildBody();
}
// The name takes 2 bytes and the signature 16, ending at 18 where the info text begins; three
// 2-byte texts bring the banner line count to 24; that count takes 2, the settings 36, then two
// 4-byte fields, the first of them the round count at 62.
constexpr std::size_t kSlot11Descriptor = 2 + 16 + 3 * 2 + 2 + 36 + 4 + 4;

TEST_F(PackDump, DamagedFilesAreRefusedAndNothingIsExtracted) {
    // Each damage is done to the plain body, which is then scrambled as a file holds it; a message
    // gives what was being read, its offset in the body, and for a cut how many bytes remained of
    // the body's total, which is 167 when undamaged.
    const struct {
        const char* what;
        void (*damage)(std::vector<std::uint8_t>&);
        const char* reason;
    } cases[] = {
        {"empty file", [](std::vector<std::uint8_t>& b) { b.clear(); }, "the file is empty"},
        {"cut after the signature", [](std::vector<std::uint8_t>& b) { b.resize(18); },
         "the info text at offset 18 of the body: 1 byte, beyond the end of the body (0 bytes remain of 18)"},
        {"cut inside the picture", [](std::vector<std::uint8_t>& b) { b.resize(kSlot11Descriptor + 10); },
         "the picture of slot 11 at offset 70 of the body: 45 bytes, beyond the end of the body (6 bytes remain of 80)"},
        {"unknown signature", [](std::vector<std::uint8_t>& b) { b[2 + 14] = '2'; },
         "the signature at offset 2 of the body is neither KordaliaTOUR_1.0 nor KordaliaTOUR_1.1"},
        {"bad text type", [](std::vector<std::uint8_t>& b) { b[0] = 0x07; },
         "the name at offset 0 of the body is not a text value (type byte 07, expected 06 or 0C)"},
        {"bad integer type", [](std::vector<std::uint8_t>& b) { b[24] = 0x05; },
         "the banner line count at offset 24 of the body is not an integer value (type byte 05, expected 02, 03 or 04)"},
        {"picture longer than the file",
         [](std::vector<std::uint8_t>& b) { b[kSlot11Descriptor + 3] = 0x7f; },  // length near 2^27
         "the picture of slot 11 at offset 70 of the body: 133169197 bytes, beyond the end of the body (93 bytes "
         "remain of 167)"},
        {"round count beyond the file",
         [](std::vector<std::uint8_t>& b) { b[kSlot11Descriptor - 8] = 0x40; },
         "the 64 rounds at offset 66 of the body: 3840 bytes, beyond the end of the body (101 bytes remain of 167)"},
        {"terms beyond the file",
         [](std::vector<std::uint8_t>& b) { b[b.size() - 4] = 0x10; },
         "the terms at offset 163 of the body: 16 bytes, beyond the end of the body (0 bytes remain of 167)"},
    };
    // The undamaged body loads, so each failure below comes from its damage alone.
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
        // The whole of stderr is checked: the command, the path, "not a readable tournament file:"
        // and the reason.
        EXPECT_EQ(run.err, "trntool dump: " + Utf8(file) + ": not a readable tournament file: " + c.reason + "\n");
        EXPECT_EQ(run.out, "");
        // A refused file leaves no extraction folder behind.
        EXPECT_FALSE(fs::exists(folder));
    }
}

}  // namespace
}  // namespace kordalia::trntool::tests
