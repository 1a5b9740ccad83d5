/*
 * Tests the tournament file format. BuildBody lays the items out in a fixed order: name,
 * signature, three texts, banner lines, settings, round count and records, wallpaper, twelve
 * picture records from slot 11 down to slot 0, and terms. SaveToBytes scrambles that body, and
 * LoadFromBody and LoadFromBytes read it back either in full or in check mode. Most tests build
 * the expected bytes with Body, apart from the writer, or feed crafted bodies to the reader to pin
 * down each item's forms, limits and failures. The fixture-based tests at the end cover saving to
 * files, LoadCheck and LoadFull.
 */
#include <gtest/gtest.h>

#include <functional>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "body_builder.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/random.h"
#include "tests/support/file_paths.h"
#include "tournament/tournament.h"

using namespace kordalia;
using kordalia::testing::Body;
using kordalia::tests::FilePathOf;
using kordalia::tests::FsPathOf;

namespace {

// Turns a list of ints into bytes, each cut to its low eight bits.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<std::uint8_t> v;
    for (int b : list) v.push_back(static_cast<std::uint8_t>(b));
    return v;
}

// Copies n bytes starting at index from; the caller must keep from + n within v.
std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& v, std::size_t from, std::size_t n) {
    return {v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(from + n)};
}

// Byte i is i * 31 + seed cut to eight bits, so blobs with different seeds or lengths differ and a
// misplaced byte shows.
std::vector<std::uint8_t> Blob(std::size_t n, int seed) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 31 + static_cast<std::size_t>(seed));
    return v;
}

// The reserved bytes get distinct values, so a round trip shows they are written and read rather
// than zeroed.
SeatRecord Seat(std::uint8_t style, CardSet hand0, CardSet talon) {
    SeatRecord r;
    r.Style = style;
    r.Reserved = {0xA1, 0xB2, 0xC3};
    r.Fixed = {hand0, 0, 0, talon};
    return r;
}

// A tournament that uses every item of the file.
void FillEverything(TTournament& t) {
    t.SetName("\xCA\xF3\xE1\xEE\xEA");  // "Кубок"
    t.SetInfo("info");
    t.SetExtra(0, "extra zero");
    // A 300-character extra needs the long text form.
    t.SetExtra(1, std::string(300, 'x'));
    t.Lines().Add("first line");
    t.Lines().Add("");
    SettingsBlock settings{};
    // Settings byte i is i * 7, so every byte of the block differs.
    for (std::size_t i = 0; i < settings.size(); ++i) settings[i] = static_cast<std::uint8_t>(i * 7);
    t.SetSettings(settings);
    for (int i = 0; i < 3; ++i) {
        TTourRound& round = t.GetRound(t.AddRound());
        // Seat s of round i gets style (i + s) % 6, so style 5 occurs too. Hand 0 is fixed to 0xFF
        // << s and the talon to its top bit.
        for (int seat = 1; seat <= 3; ++seat)
            round.SetSeatRecord(seat, Seat(static_cast<std::uint8_t>((i + seat) % 6), 0xFFu << seat, 0x80000000u));
    }
    t.SetWallpaper(0x02ABCDEF);
    t.SetPicture(0, PictureKind::Bitmap, Blob(40, 1));
    t.SetPicture(1, PictureKind::Icon, Blob(41, 2));
    // Slots 0, 1, 8, 10 and 11 hold pictures of several kinds and sizes, up to 1000 bytes, and the
    // other slots stay empty.
    t.SetPicture(8, PictureKind::Jpeg, Blob(1000, 3));
    t.SetPicture(10, PictureKind::Gif, Blob(17, 4));
    t.SetPicture(11, PictureKind::Bitmap, Blob(99, 5));
    const std::string terms = "{\\rtf1\\ansi\\ansicpg1251 terms}";
    t.SetTerms(std::span(reinterpret_cast<const std::uint8_t*>(terms.data()), terms.size()));
}

// Compares every item the file holds, going round by round and slot by slot so that a failure
// names its index.
void ExpectSameTournament(const TTournament& a, const TTournament& b) {
    EXPECT_EQ(a.Name(), b.Name());
    EXPECT_EQ(a.Info(), b.Info());
    EXPECT_EQ(a.Extra(0), b.Extra(0));
    EXPECT_EQ(a.Extra(1), b.Extra(1));
    EXPECT_EQ(a.Lines().Lines(), b.Lines().Lines());
    EXPECT_EQ(a.Settings(), b.Settings());
    EXPECT_EQ(a.CountOnly(), b.CountOnly());
    ASSERT_EQ(a.Count(), b.Count());
    for (int i = 0; i < a.Count(); ++i) EXPECT_EQ(a.GetRound(i).Record(), b.GetRound(i).Record());
    EXPECT_EQ(a.Wallpaper(), b.Wallpaper());
    for (int slot = 0; slot < kPictureSlots; ++slot) {
        EXPECT_EQ(a.GetPictureKind(slot), b.GetPictureKind(slot)) << slot;
        EXPECT_TRUE(std::ranges::equal(a.GetPictureData(slot), b.GetPictureData(slot))) << slot;
    }
    EXPECT_TRUE(std::ranges::equal(a.TermsData(), b.TermsData()));
}

TEST(TournamentWriter, LaysOutASmallTournamentExactly) {
    TTournament t;
    t.SetName("Cup");
    t.Lines().Add("Hi");
    TTourRound& round = t.GetRound(t.AddRound());
    round.SetSeatRecord(2, Seat(3, 0x00000102u, 0x80000000u));
    t.SetWallpaper(0x02400032);
    t.SetPicture(8, PictureKind::Jpeg, Blob(1000, 0));

    // The head holds the name, the 16-byte signature, info and two extras as empty short texts,
    // then one banner line and the zero settings block.
    Body expected;
    expected.ShortText("Cup").Raw("KordaliaTOUR_1.1").ShortText("").ShortText("").ShortText("");
    expected.Int8(1).ShortText("Hi").Fill(36, 0);
    // One round is three 20-byte seat records. Seats 1 and 3 are empty; seat 2 has style 3, the
    // reserved bytes, hand 0 as 0x00000102 little-endian, two empty hands and the talon.
    expected.U32(1).Fill(20, 0).Raw({3, 0xA1, 0xB2, 0xC3, 0x02, 0x01, 0, 0}).Fill(8, 0).U32(0x80000000u).Fill(20, 0);
    expected.U32(0x02400032);
    expected.Fill(12, 0).Raw({0x84, 0x3E, 0x00, 0x00});  // slots 11, 10, 9 empty; slot 8: 1000 * 16 + 4
    const auto blob = Blob(1000, 0);
    expected.out.insert(expected.out.end(), blob.begin(), blob.end());
    expected.Fill(32, 0);  // slots 7 to 0
    expected.U32(0);       // no terms

    // The body must match byte for byte, and the saved bytes must be that same body scrambled with
    // kTournamentKey.
    EXPECT_EQ(t.BuildBody(), expected.out);
    EXPECT_EQ(t.SaveToBytes(), expected.Scrambled());
}

TEST(TournamentWriter, TextAndIntegerForms) {
    // An integer takes the smallest form that holds it: 0x02 with one byte up to 127, 0x03 with
    // two bytes up to 32767, otherwise 0x04 with four bytes, all little-endian.
    struct Case { int lineCount; std::vector<std::uint8_t> encoded; } counts[] = {
        {0, Bytes({0x02, 0x00})},
        {127, Bytes({0x02, 0x7F})},
        {128, Bytes({0x03, 0x80, 0x00})},
        {32767, Bytes({0x03, 0xFF, 0x7F})},
        {32768, Bytes({0x04, 0x00, 0x80, 0x00, 0x00})},
    };
    for (const auto& c : counts) {
        TTournament t;
        for (int i = 0; i < c.lineCount; ++i) t.Lines().Add("");
        const auto body = t.BuildBody();
        const std::size_t at = 2 + 16 + 6;  // empty name, signature, three empty texts
        EXPECT_EQ(Slice(body, at, c.encoded.size()), c.encoded) << c.lineCount;
        TTournament back;
        ASSERT_TRUE(back.LoadFromBody(body, true));
        EXPECT_EQ(back.Lines().Count(), c.lineCount);
    }

    for (std::size_t length : {0u, 255u, 256u, 70000u}) {
        TTournament t;
        t.SetName(std::string(length, 'n'));
        const auto body = t.BuildBody();
        // A name of up to 255 bytes takes the short form, 0x06 and a length byte. A longer one
        // takes 0x0C and a four-byte length: for example 70000 = 0x11170 gives 0C 70 11 01 00.
        const auto head = length <= 255 ? Bytes({0x06, static_cast<int>(length)})
                                        : Bytes({0x0C, static_cast<int>(length & 255),
                                                 static_cast<int>((length >> 8) & 255), static_cast<int>(length >> 16), 0});
        EXPECT_EQ(Slice(body, 0, head.size()), head) << length;
        TTournament back;
        ASSERT_TRUE(back.LoadFromBody(body, true));
        EXPECT_EQ(back.Name(), t.Name());
    }
}

TEST(TournamentReader, AcceptsEveryValueFormForAnyValue) {
    // A short text in the long form, and a line count of 1 in the 4-byte form.
    Body b;
    // The 1.0 signature is accepted and reported by LoadedVersion, and this body ends after the
    // pictures because 1.0 has no terms item.
    b.LongText("Cup").Raw("KordaliaTOUR_1.0").LongText("").ShortText("").ShortText("");
    b.Raw({0x04, 1, 0, 0, 0}).LongText("line").Fill(36, 0).U32(0).U32(0).NoPictures();
    TTournament t;
    ASSERT_TRUE(t.LoadFromBody(b.out, true));
    EXPECT_EQ(t.Name(), "Cup");
    EXPECT_EQ(t.Lines().Lines(), std::vector<std::string>{"line"});
    EXPECT_EQ(t.LoadedVersion(), "1.0");

    // A negative count in the 2-byte form means no lines.
    Body negative;
    negative.ShortText("N").Raw("KordaliaTOUR_1.1").ShortText("").ShortText("").ShortText("");
    // In the two-byte form, 0xFF 0xFF reads as -1; with the 1.1 signature a terms length follows
    // the pictures.
    negative.Raw({0x03, 0xFF, 0xFF}).Fill(36, 0).U32(0).U32(0).NoPictures().U32(0);
    ASSERT_TRUE(t.LoadFromBody(negative.out, true));
    EXPECT_EQ(t.Lines().Count(), 0);
}

TEST(TournamentReader, NameIsCutAtTheFirstBar) {
    // The name keeps everything before the first bar, and BuildBody writes back only that part.
    struct Case { const char* stored; const char* loaded; } cases[] = {
        {"Cup|anything", "Cup"}, {"|x", ""}, {"a|b|c", "a"}, {"plain", "plain"}};
    for (const auto& c : cases) {
        Body b;
        b.Head(c.stored).U32(0).U32(0).NoPictures().U32(0);
        TTournament t;
        ASSERT_TRUE(t.LoadFromBody(b.out, true));
        EXPECT_EQ(t.Name(), c.loaded);
        EXPECT_EQ(Slice(t.BuildBody(), 0, 2 + t.Name().size()), Body().ShortText(c.loaded).out);
    }
    // A bar beyond the 255th character still cuts the name there.
    Body b;
    // Clearing what Head wrote starts an empty body, so the name can be written in the long form.
    b.Head("").out.clear();
    b.LongText(std::string(300, 'a') + "|tail").Raw("KordaliaTOUR_1.1").ShortText("").ShortText("").ShortText("");
    b.Int8(0).Fill(36, 0).U32(0).U32(0).NoPictures().U32(0);
    TTournament t;
    ASSERT_TRUE(t.LoadFromBody(b.out, true));
    EXPECT_EQ(t.Name(), std::string(300, 'a'));
}

TEST(TournamentFile, RoundCountsAndCountOnly) {
    TTournament t;
    t.SetCountOnly(true, 7);
    t.AddRound();  // rounds in memory are not written for a count-only tournament
    auto body = t.BuildBody();
    // The count sits at offset 62: empty name 2, signature 16, three empty texts 6, line count 2,
    // settings 36.
    const std::size_t countAt = 2 + 16 + 6 + 2 + 36;
    // A count-only total is written negated, so 7 goes out as -7, F9 FF FF FF, with no round
    // records after it.
    EXPECT_EQ(Slice(body, countAt, 4), Bytes({0xF9, 0xFF, 0xFF, 0xFF}));
    // After the count come only the wallpaper, twelve empty descriptors and the terms length: 4 +
    // 4 + 48 + 4 bytes.
    EXPECT_EQ(body.size(), countAt + 4 + 4 + 48 + 4);
    TTournament back;
    ASSERT_TRUE(back.LoadFromBody(body, true));
    EXPECT_TRUE(back.CountOnly());
    // Reading a negative count sets the round total to its negation and loads no rounds.
    EXPECT_EQ(back.RoundTotal(), 7);
    EXPECT_EQ(back.Count(), 0);

    TTournament zero;
    zero.SetCountOnly(true, 0);
    body = zero.BuildBody();
    // A count-only total of 0 is written as an ordinary zero count, so it reads back as an
    // ordinary tournament.
    EXPECT_EQ(Slice(body, countAt, 4), Bytes({0, 0, 0, 0}));
    ASSERT_TRUE(back.LoadFromBody(body, true));
    EXPECT_FALSE(back.CountOnly());
    EXPECT_EQ(back.RoundTotal(), 7);  // an ordinary file leaves the round total alone
}

TEST(TournamentFile, PictureRecords) {
    TTournament none;
    const auto body = none.BuildBody();
    // With no pictures, the last 52 bytes are twelve zero descriptors followed by a zero terms
    // length.
    EXPECT_EQ(Slice(body, body.size() - 52, 48), std::vector<std::uint8_t>(48, 0));

    // Empty-slot descriptors: length 0 with a real kind, or any length with kind 0 or 5 to 15.
    // Nothing follows them; the next four bytes are the next descriptor.
    Body b;
    // Each descriptor is length * 16 + kind, little-endian, so its low four bits hold the kind.
    b.Head("P").U32(0).U32(0);
    b.U32(0x00000003u);              // slot 11: length 0, kind 3
    b.U32((5u << 4) | 5u);           // slot 10: kind 5, length 5, no data read
    b.U32((3u << 4) | 0u);           // slot 9: kind 0, length 3
    b.U32((2u << 4) | 15u);          // slot 8: kind 15
    b.U32((3u << 4) | 3u).Raw({'G', 'I', 'F'});  // slot 7: a 3-byte GIF
    // Slots 6 to 0 are empty, followed by a zero terms length.
    b.Fill(28, 0).U32(0);
    TTournament t;
    ASSERT_TRUE(t.LoadFromBody(b.out, true));
    for (int slot : {11, 10, 9, 8}) EXPECT_EQ(t.GetPictureKind(slot), PictureKind::Empty) << slot;
    EXPECT_EQ(t.GetPictureKind(7), PictureKind::Gif);
    EXPECT_EQ(t.GetPictureData(7).size(), 3u);
}

TEST(TournamentFile, FullLoadCompactsTheFrontGroup) {
    Body b;
    b.Head("F").U32(0).U32(0).Fill(32, 0);      // slots 11 to 4
    b.U32((2u << 4) | 1u).Raw({'b', '3'});        // slot 3: bitmap
    b.U32(0);                                     // slot 2: empty
    b.U32((2u << 4) | 4u).Raw({'j', '1'});        // slot 1: jpeg
    b.U32(0);                                     // slot 0: empty
    b.U32(0);
    TTournament t;
    // A full load moves the pictures of these front slots down to the lowest slots, in slot order.
    // Slot 1's JPEG goes to slot 0 and slot 3's bitmap to slot 1, and FrontPictureCount counts the
    // two.
    ASSERT_TRUE(t.LoadFromBody(b.out, true));
    EXPECT_EQ(t.GetPictureKind(0), PictureKind::Jpeg);
    EXPECT_EQ(t.GetPictureKind(1), PictureKind::Bitmap);
    EXPECT_EQ(t.GetPictureKind(2), PictureKind::Empty);
    EXPECT_EQ(t.GetPictureKind(3), PictureKind::Empty);
    EXPECT_EQ(std::string(t.GetPictureData(0).begin(), t.GetPictureData(0).end()), "j1");
    EXPECT_EQ(std::string(t.GetPictureData(1).begin(), t.GetPictureData(1).end()), "b3");
    EXPECT_TRUE(t.GetPictureData(2).empty());
    EXPECT_EQ(t.FrontPictureCount(), 2);
}

TEST(TournamentFile, EverythingRoundTrips) {
    TTournament t;
    FillEverything(t);
    TTournament back;
    // A save and load keeps every item, and the loaded tournament saves to the same bytes.
    ASSERT_TRUE(back.LoadFromBytes(t.SaveToBytes(), true));
    ExpectSameTournament(t, back);
    EXPECT_EQ(back.SaveToBytes(), t.SaveToBytes());
}

TEST(TournamentFile, Version10HasNoTermsAndIsWrittenAs11) {
    Body b;
    // A 1.0 body ends after the pictures, with no terms length.
    b.Head("Old", "KordaliaTOUR_1.0").U32(0).U32(0).NoPictures();
    TTournament t;
    ASSERT_TRUE(t.LoadFromBody(b.out, true));
    EXPECT_FALSE(t.HasTerms());
    const auto body = t.BuildBody();
    // The name "Old" takes 2 + 3 = 5 bytes, so the signature starts at offset 5, and it is written
    // as 1.1.
    EXPECT_EQ(Slice(body, 5, 16), Bytes({'K', 'o', 'r', 'd', 'a', 'l', 'i', 'a', 'T', 'O', 'U', 'R', '_', '1', '.', '1'}));
    // The only added bytes are the four-byte zero terms length that 1.1 carries.
    EXPECT_EQ(body.size(), b.out.size() + 4);
    EXPECT_EQ(Slice(body, body.size() - 4, 4), Bytes({0, 0, 0, 0}));
}

TEST(TournamentFile, TermsLengthZeroOrNegativeMeansNoTerms) {
    // Read as signed 32-bit lengths, 0xFFFFFFFF and 0x80000000 are negative.
    for (std::uint32_t length : {0u, 0xFFFFFFFFu, 0x80000000u}) {
        Body b;
        b.Head("T").U32(0).U32(0).NoPictures().U32(length);
        TTournament t;
        ASSERT_TRUE(t.LoadFromBody(b.out, true)) << length;
        EXPECT_FALSE(t.HasTerms());
    }
}

TEST(TournamentFile, CheckModeReadsTheHeadAndSlot11Only) {
    TTournament source;
    FillEverything(source);
    // 500 rounds make 30000 bytes of round records, which check mode has to pass over to reach the
    // wallpaper and slot 11.
    for (int i = 0; i < 497; ++i) source.AddRound();
    ASSERT_EQ(source.Count(), 500);
    const auto file = source.SaveToBytes();

    TTournament t;
    t.SetPicture(5, PictureKind::Gif, Blob(3, 9));  // slots 0 to 10 keep what they held
    // Check mode reads the head, the wallpaper and slot 11 and loads no rounds; slots 0 to 10 and
    // the terms are left untouched.
    ASSERT_TRUE(t.LoadFromBytes(file, false));
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(t.Name(), source.Name());
    EXPECT_EQ(t.Lines().Lines(), source.Lines().Lines());
    EXPECT_EQ(t.Wallpaper(), source.Wallpaper());
    EXPECT_TRUE(std::ranges::equal(t.GetPictureData(11), source.GetPictureData(11)));
    // Slot 8 holds a JPEG in the file but stays empty here, because check mode never reaches it.
    EXPECT_EQ(t.GetPictureKind(8), PictureKind::Empty);
    EXPECT_EQ(t.GetPictureKind(5), PictureKind::Gif);
    EXPECT_FALSE(t.HasTerms());

    // A full load on the same object then brings in all the rounds, pictures and terms.
    ASSERT_TRUE(t.LoadFromBytes(file, true));
    EXPECT_EQ(t.Count(), 500);
    ExpectSameTournament(t, source);
}

TEST(TournamentReader, WrongSignatureFailsAfterTheName) {
    TTournament t;
    t.AddRound();
    t.SetInfo("old info");
    Body b;
    b.Head("New name", "KordaliaTOUR_2.0").U32(0).U32(0).NoPictures().U32(0);
    // The name is read before the signature is checked, so it changes and the load then fails;
    // info keeps its old value and the round list ends up empty.
    EXPECT_FALSE(t.LoadFromBody(b.out, true));
    EXPECT_EQ(t.Name(), "New name");
    EXPECT_EQ(t.Info(), "old info");
    EXPECT_EQ(t.Count(), 0);
}

TEST(TournamentReader, BadTypeBytesFail) {
    const std::vector<std::uint8_t> bodies[] = {
        Body().Raw({0x07, 0}).out,                                                   // name
        Body().ShortText("x").Raw("KordaliaTOUR_1.1").Raw({0x05, 0}).out,             // info
        Body().ShortText("x").Raw("KordaliaTOUR_1.1").ShortText("").ShortText("").ShortText("").Raw({0x06, 0}).out,
    };
    // 200 zero bytes of padding make each load fail on its type byte rather than on running out of
    // data.
    for (const auto& body : bodies) {
        auto padded = body;
        padded.resize(padded.size() + 200, 0);
        TTournament t;
        EXPECT_FALSE(t.LoadFromBody(padded, true));
    }
}

// Every cut of a file fails the load, wherever it falls, also inside the raw
// items; the check mode fails for every cut inside what it reads.
TEST(TournamentReader, EveryCutFails) {
    TTournament source;
    FillEverything(source);
    const auto body = source.BuildBody();
    const std::size_t checkEnd = [&] {
        // Check mode reads up to the end of slot 11's data.
        std::size_t n = body.size();
        // The terms length and data come last, and before them slots 10 to 0 each take a
        // descriptor plus their data.
        n -= 4 + source.TermsData().size();
        for (int slot = 0; slot <= 10; ++slot) n -= 4 + source.GetPictureData(slot).size();
        return n;
    }();
    for (std::size_t cut = 0; cut < body.size(); ++cut) {
        // Every prefix shorter than the body must fail a full load, while check mode succeeds once
        // the prefix reaches checkEnd.
        const std::span<const std::uint8_t> part(body.data(), cut);
        TTournament t;
        EXPECT_FALSE(t.LoadFromBody(part, true)) << "cut at " << cut;
        EXPECT_EQ(t.LoadFromBody(part, false), cut >= checkEnd) << "check mode, cut at " << cut;
    }
    TTournament whole;
    EXPECT_TRUE(whole.LoadFromBody(body, true));
    auto longer = body;
    longer.push_back(0x55);  // bytes after the last item are ignored
    EXPECT_TRUE(whole.LoadFromBody(longer, true));
}

TEST(TournamentReader, RoundCountsThatCannotFitAreRefused) {
    struct Case { std::uint32_t count; std::size_t recordBytes; } cases[] = {
        {0x80000000u, 0},      // the smallest count: its negation does not fit a round total
        {0x7FFFFFFFu, 1000},   // far more records than bytes
        {0x04444445u, 1000},   // 60 * count wraps around 32 bits
        {2, 119},              // one byte short, and nothing after it
    };
    // 0x04444445 * 60 = 0x10000002C, which cut to 32 bits is 44, small enough to pass against the
    // 1000 bytes present. Two rounds need 120 bytes, so 119 bytes are one short.
    for (const auto& c : cases) {
        Body b;
        b.Head("R").U32(c.count).Fill(c.recordBytes, 0);
        // Both full and check mode refuse each count and load no rounds.
        for (bool full : {true, false}) {
            TTournament t;
            EXPECT_FALSE(t.LoadFromBody(b.out, full)) << c.count;
            EXPECT_EQ(t.Count(), 0);
        }
    }
}

TEST(TournamentReader, HugeLengthsFailWithoutAllocating) {
    const std::vector<std::uint8_t> bodies[] = {
        Body().Raw({0x0C}).U32(0xFFFFFFF0u).out,                                  // name
        Body().Head("L").U32(0).U32(0).U32(0xFFFFFFF4u).out,                      // picture of 2^28 - 1 bytes
        Body().Head("T").U32(0).U32(0).NoPictures().U32(0x7FFFFFFFu).out,         // terms
        Body().ShortText("x").Raw("KordaliaTOUR_1.1").ShortText("").ShortText("").ShortText("")
            .Raw({0x04, 0xFF, 0xFF, 0xFF, 0x7F}).out,                              // banner line count
    };
    // Each body is only a few bytes long and every stated length far exceeds what remains, so the
    // reader must refuse it before reserving room.
    for (const auto& body : bodies) {
        TTournament t;
        EXPECT_FALSE(t.LoadFromBody(body, true));
    }
}

TEST(TournamentReader, FailedLoadKeepsWhatWasNotReached) {
    TTournament t;
    t.SetWallpaper(0x12345678);
    t.SetPicture(8, PictureKind::Jpeg, Blob(5, 0));
    t.SetFileName(FilePath::FromUtf8("kept.trn"));
    // Cut inside the settings block: name, texts and lines are new, the rest old.
    Body b;
    // Ten of the 36 settings bytes, and then the body ends.
    b.ShortText("N").Raw("KordaliaTOUR_1.1").ShortText("i").ShortText("").ShortText("").Int8(1).ShortText("L").Fill(10, 1);
    EXPECT_FALSE(t.LoadFromBody(b.out, true));
    EXPECT_EQ(t.Name(), "N");
    EXPECT_EQ(t.Info(), "i");
    EXPECT_EQ(t.Lines().Lines(), std::vector<std::string>{"L"});
    // The items after the cut, and the file name, keep their old values.
    EXPECT_EQ(t.Wallpaper(), 0x12345678u);
    EXPECT_EQ(t.GetPictureKind(8), PictureKind::Jpeg);
    EXPECT_EQ(t.FileName(), FilePath::FromUtf8("kept.trn"));
}

TEST(TournamentFile, LoadAndSaveLeaveTheProgramWideGeneratorAlone) {
    TTournament t;
    FillEverything(t);
    TTournament back;  // made first: creating a tournament reseeds the generator
    RandSeed = 4242;
    // Neither saving nor loading may advance or reseed RandSeed.
    const auto bytes = t.SaveToBytes();
    EXPECT_EQ(RandSeed, 4242u);
    ASSERT_TRUE(back.LoadFromBytes(bytes, true));
    EXPECT_EQ(RandSeed, 4242u);
}

class TournamentFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // A name of its own per run, so that test runs at the same time (another
        // build's, a repeated run) never share or remove each other's files.
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        dir_ = std::filesystem::temp_directory_path() /
               (std::string("kordalia-trn-") + std::to_string(stamp) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // remove_all clears any folder of the same name left behind, before a fresh one is made.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // A file in the test's folder, its name given as UTF-8 text.
    FilePath Path(std::string_view name) const { return FilePathOf(dir_ / FsPathOf(FilePath::FromUtf8(name))); }
    std::filesystem::path dir_;
};

TEST_F(TournamentFiles, SaveLoadCheckAndFull) {
    // Names the code page cannot hold work like any other.
    for (const char* name : {"cup.trn", "Copa-España.trn", "Қазақ кубогы.trn", "ქართ.trn"}) {
        TTournament t;
        FillEverything(t);
        t.SaveToFile(Path(name));
        EXPECT_EQ(t.FileName(), Path(name));
        // The file on disk holds exactly the scrambled bytes that SaveToBytes gives.
        const FileBytes written = ReadWholeFile(Path(name));
        EXPECT_TRUE(std::ranges::equal(written.Span(), t.SaveToBytes())) << name;

        TTournament checked;
        EXPECT_FALSE(checked.LoadFull());  // no file name yet
        // LoadCheck takes the path as the file name, and LoadFull then reads that file in full.
        ASSERT_TRUE(checked.LoadCheck(Path(name))) << name;
        EXPECT_EQ(checked.FileName(), Path(name));
        ASSERT_TRUE(checked.LoadFull()) << name;
        ExpectSameTournament(checked, t);

        TTournament direct;
        ASSERT_TRUE(direct.LoadFromFile(Path(name), true)) << name;
        ExpectSameTournament(direct, checked);
        EXPECT_EQ(direct.FileName(), FilePath());  // a plain load does not take the name
    }
}

TEST_F(TournamentFiles, AFullLoadAfterACheckReadsTheFileAsItIsNow) {
    TTournament first;
    FillEverything(first);
    first.SaveToFile(Path("cup.trn"));
    TTournament second;
    second.SetName("Another cup");
    second.AddRound();

    const struct {
        const char* what;
        std::function<void()> between;  // what happens between the check and the full load
        const TTournament* expected;    // nullptr: the full load fails
    } cases[] = {
        {"unchanged", [] {}, &first},
        {"replaced by another tournament", [&] { second.SaveToFile(Path("cup.trn")); }, &second},
        {"replaced by a damaged file", [&] { WriteFileReplacing(Path("cup.trn"), std::vector<std::uint8_t>(40, 7)); },
         nullptr},
        {"deleted", [&] { std::filesystem::remove(dir_ / "cup.trn"); }, nullptr},
    };
    for (const auto& c : cases) {
        // Each case writes the first tournament again, because earlier cases replaced or deleted
        // the file.
        first.SaveToFile(Path("cup.trn"));
        TTournament t;
        ASSERT_TRUE(t.LoadCheck(Path("cup.trn"))) << c.what;
        c.between();
        if (c.expected) {
            // LoadFull reads the file anew, so it gets what the file holds now, not what the check
            // saw.
            ASSERT_TRUE(t.LoadFull()) << c.what;
            ExpectSameTournament(t, *c.expected);
        } else {
            EXPECT_FALSE(t.LoadFull()) << c.what;
        }
    }
}

TEST_F(TournamentFiles, MissingFileAndFailedSave) {
    TTournament t;
    t.SetFileName(FilePath::FromUtf8("before.trn"));
    // A failed check keeps the old file name.
    EXPECT_FALSE(t.LoadCheck(Path("missing.trn")));
    EXPECT_EQ(t.FileName(), FilePath::FromUtf8("before.trn"));

    // The file saved before survives a save that cannot replace it.
    t.SetName("first");
    t.SaveToFile(Path("cup.trn"));
    std::filesystem::create_directory(dir_ / "cup.trn.partial");  // the temporary name is taken
    t.SetName("second");
    // The save goes through cup.trn.partial. With that name taken by a folder, SaveToFile throws
    // EFCreateError, and both the old file and the file name stay as they were.
    EXPECT_THROW(t.SaveToFile(Path("cup.trn")), EFCreateError);
    EXPECT_EQ(t.FileName(), Path("cup.trn"));
    TTournament back;
    ASSERT_TRUE(back.LoadFromFile(Path("cup.trn"), true));
    EXPECT_EQ(back.Name(), "first");

    // A missing folder also throws, leaving the file name unchanged.
    EXPECT_THROW(t.SaveToFile(Path("no-folder/cup.trn")), EFCreateError);
    EXPECT_EQ(t.FileName(), Path("cup.trn"));
}

TEST_F(TournamentFiles, ScrambledGarbageAndEmptyFilesFail) {
    std::ofstream(dir_ / "empty.trn", std::ios::binary).close();
    std::ofstream(dir_ / "text.trn", std::ios::binary) << "This is not a tournament.";
    TTournament t;
    // An empty file, plain text that unscrambles to no valid body, and a folder all fail the
    // check.
    EXPECT_FALSE(t.LoadCheck(Path("empty.trn")));
    EXPECT_FALSE(t.LoadCheck(Path("text.trn")));
    EXPECT_FALSE(t.LoadCheck(FilePathOf(dir_)));  // a folder
}

}  // namespace
