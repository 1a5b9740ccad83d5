/*
 * Checks the tournament model's in-memory rules without touching disk, except to read the sample
 * and example files: what a new tournament holds, how rounds are indexed after deletes, how the
 * wallpaper word splits into settings, how terms are read into a caller's list, and where a round
 * record's seats lie. It also checks how picture slots accept, reject, clear and decode data, and
 * that the golden sample survives a load and save unchanged.
 */
#include <gtest/gtest.h>

#include "platform/cp1251.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "tests/support/file_paths.h"
#include "tournament/tournament.h"

using namespace kordalia;

namespace {

TEST(TournamentModel, NewTournamentIsEmpty) {
    TTournament t;
    EXPECT_EQ(t.Count(), 0);
    for (int slot = 0; slot < kPictureSlots; ++slot) {
        EXPECT_EQ(t.GetPicture(slot), nullptr);
        EXPECT_EQ(t.GetPictureKind(slot), PictureKind::Empty);
    }
    EXPECT_EQ(t.FrontPictureCount(), 0);
    // The list starts with a stale line, so an empty result shows that GetTerms clears the
    // receiver even when no terms are set.
    TStringList terms{"stale"};
    t.GetTerms(terms);
    EXPECT_EQ(terms.Count(), 0);
    EXPECT_EQ(t.Wallpaper(), 0u);
    EXPECT_EQ(t.GetStretch(), 0);
    EXPECT_FALSE(t.GetCenter());
    EXPECT_EQ(t.GetShift(0), 0);
    EXPECT_EQ(t.GetShift(1), 0);
    EXPECT_FALSE(t.CountOnly());
    EXPECT_EQ(t.FileName(), FilePath());
    EXPECT_FALSE(t.HasAvailable());
}

TEST(TournamentModel, RoundsAreAddedAndDeleted) {
    TTournament t;
    EXPECT_EQ(t.AddRound(), 0);
    EXPECT_EQ(t.AddRound(), 1);
    t.GetRound(1).SetSeatRecord(1, SeatRecord{4, {}, {1, 2, 3, 4}});
    // Deleting round 0 shifts the old round 1 down to index 0, and it keeps its seat record with
    // Style 4.
    t.DeleteRound(0);
    EXPECT_EQ(t.Count(), 1);
    EXPECT_EQ(t.GetRound(0).GetSeatRecord(1).Style, 4);
    // Deleting an index past the end or below zero is ignored: no exception is raised and the
    // count stays at 1.
    t.DeleteRound(5);
    t.DeleteRound(-1);
    EXPECT_EQ(t.Count(), 1);
    // Reading a missing round raises EListError, and the message carries the index asked for.
    try {
        t.GetRound(3);
        ADD_FAILURE();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (3)");
    }
}

TEST(TournamentModel, WallpaperSettings) {
    // Going by the expected values, the top byte is the stretch, bit 0x80000 is the center flag,
    // and the low 16 bits are always shift 2; bit 0x400000 puts them in shift 0, otherwise in
    // shift 1. For example, 0x02400032 gives stretch 2, no center, and 50 in shifts 0 and 2.
    struct Case { std::uint32_t word; int stretch; bool center; int shift0, shift1, shift2; } cases[] = {
        {0x02400032, 2, false, 50, 0, 50},
        {0x01080014, 1, true, 0, 20, 20},
        {0xFF7FFFFF, 255, true, 65535, 0, 65535},
        {0x00B7FFFF, 0, false, 0, 65535, 65535},  // meaningless bits around the flags
    };
    for (const auto& c : cases) {
        TTournament t;
        t.SetWallpaper(c.word);
        EXPECT_EQ(t.GetStretch(), c.stretch) << std::hex << c.word;
        EXPECT_EQ(t.GetCenter(), c.center) << std::hex << c.word;
        EXPECT_EQ(t.GetShift(0), c.shift0) << std::hex << c.word;
        EXPECT_EQ(t.GetShift(1), c.shift1) << std::hex << c.word;
        EXPECT_EQ(t.GetShift(2), c.shift2) << std::hex << c.word;
    }
}

TEST(TournamentModel, TermsGoToTheReceiversOwnReader) {
    TTournament t;
    const std::string text = "line one\r\nline two";
    t.SetTerms(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    TStringList lines{"stale"};
    t.GetTerms(lines);
    // The CRLF splits the text into two lines, which replace the stale one.
    EXPECT_EQ(lines.Lines(), (std::vector<std::string>{"line one", "line two"}));
    t.GetTerms(lines);  // the stream is read from its first byte every time
    EXPECT_EQ(lines.Count(), 2);
}

TEST(TournamentModel, SeatRecordsLieAsTheFileRecord) {
    TTourRound round(nullptr);
    std::array<std::uint8_t, kRoundRecordSize> record{};
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i);
    round.SetRecord(record);
    // Each 60-byte record holds seats 1 to 3 of 20 bytes each: a style byte, 3 reserved bytes,
    // then four little-endian words. Seat 2 therefore starts at byte 20, and its Fixed[0] comes
    // from bytes 24 to 27, 0x18 to 0x1B.
    const SeatRecord seat2 = round.GetSeatRecord(2);
    EXPECT_EQ(seat2.Style, 20);
    EXPECT_EQ(seat2.Reserved, (std::array<std::uint8_t, 3>{21, 22, 23}));
    EXPECT_EQ(seat2.Fixed[0], 0x1B1A1918u);
    EXPECT_EQ(seat2.Fixed[3], 0x27262524u);
    EXPECT_EQ(round.GetSeatRecord(0x83), round.GetSeatRecord(3));  // the low 7 bits select the seat
    // After masking, 0 and 4 are outside seats 1 to 3, so both raise an exception.
    EXPECT_THROW(round.GetSeatRecord(0), Exception);
    EXPECT_THROW(round.GetSeatRecord(4), Exception);

    TMemoryStream stream;
    round.WriteTo(stream);
    EXPECT_TRUE(std::ranges::equal(stream.Bytes(), record));
    TTourRound copy(nullptr);
    // WriteTo leaves the stream at its end, so the position must go back to 0 before ReadFrom can
    // get the 60 bytes back.
    stream.SetPosition(0);
    copy.ReadFrom(stream);
    EXPECT_EQ(copy.Record(), record);
}

TEST(TournamentModel, PictureSlotsKeepKindAndDataTogether) {
    TTournament t;
    const std::uint8_t data[] = {1, 2, 3};
    t.SetPicture(4, PictureKind::Icon, data);
    EXPECT_EQ(t.GetPictureKind(4), PictureKind::Icon);
    EXPECT_EQ(t.GetPictureData(4).size(), 3u);
    // A real kind with no data, Empty with data, and an unknown kind value are all refused; slot
    // 12 is out of range and raises EListError instead.
    EXPECT_THROW(t.SetPicture(4, PictureKind::Icon, {}), Exception);
    EXPECT_THROW(t.SetPicture(4, PictureKind::Empty, data), Exception);
    EXPECT_THROW(t.SetPicture(4, static_cast<PictureKind>(5), data), Exception);
    EXPECT_THROW(t.SetPicture(12, PictureKind::Gif, data), EListError);
    EXPECT_THROW(t.GetPicture(-1), EListError);
    // The refused calls leave slot 4 as it was.
    EXPECT_EQ(t.GetPictureKind(4), PictureKind::Icon);
    // Empty kind with empty data is the one way to clear a slot.
    t.SetPicture(4, PictureKind::Empty, {});
    EXPECT_EQ(t.GetPictureKind(4), PictureKind::Empty);
    EXPECT_TRUE(t.GetPictureData(4).empty());
}

std::vector<std::uint8_t> Example(const std::string& name) {
    const auto file = ReadWholeFile(FilePath::FromUtf8(KORDALIA_EXAMPLES "/" + name));
    // The bytes are copied out, so the vector outlives the FileBytes that owned them.
    return {file.Span().begin(), file.Span().end()};
}

// The checked-in sample file, read and written again by our writer, gives
// back the same bytes: neither the reader nor the writer drifts.
TEST(TournamentModel, TheGoldenSampleIsWrittenBackByteForByte) {
    const auto file = ReadWholeFile(FilePath::FromUtf8(KORDALIA_FIXTURES "/golden/sample.trn"));
    const std::vector<std::uint8_t> golden(file.Span().begin(), file.Span().end());
    TTournament t;
    ASSERT_TRUE(t.LoadFromBytes(golden, true));
    // The name is stored in CP1251 and is converted to UTF-8 only for the comparison.
    EXPECT_EQ(Cp1251ToUtf8(t.Name()), "Кубок Кордалии 2026");
    EXPECT_EQ(t.Count(), 6);
    EXPECT_TRUE(t.SaveToBytes() == golden);
}

TEST(TournamentModel, SamplePicturesDecode) {
    struct Case {
        int slot;
        PictureKind kind;
        const char* file;
        const char* className;
        int width, height;
    } cases[] = {
        {8, PictureKind::Jpeg, "wallpaper.jpg", "TJPEGImage", 128, 128},
        {11, PictureKind::Bitmap, "banner.bmp", "TBitmap", 200, 34},
        {10, PictureKind::Gif, "suits.gif", "TGIFImage", 100, 100},
    };
    TTournament t;
    // All slots are filled before any is decoded, so decoding one slot does not depend on the
    // others being unset.
    for (const auto& c : cases) t.SetPicture(c.slot, c.kind, Example(c.file));
    for (const auto& c : cases) {
        const auto picture = t.GetPicture(c.slot);
        ASSERT_NE(picture, nullptr) << c.file;
        EXPECT_STREQ(picture->ClassName(), c.className);
        EXPECT_EQ(picture->Width(), c.width) << c.file;
        EXPECT_EQ(picture->Height(), c.height) << c.file;
    }
    // An empty slot gives nullptr rather than raising.
    EXPECT_EQ(t.GetPicture(9), nullptr);
}

TEST(TournamentModel, EveryCallGivesANewPicture) {
    TTournament t;
    t.SetPicture(8, PictureKind::Jpeg, Example("wallpaper.jpg"));
    const auto first = t.GetPicture(8);
    const auto second = t.GetPicture(8);  // the slot's stream is read from its first byte again
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Two calls give two separate objects that decode to the same pixels.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->Image().Pixels, second->Image().Pixels);
}

TEST(TournamentModel, UndecodablePictureRaisesAndLeavesTheSlot) {
    auto cut = Example("wallpaper.jpg");
    // Half a JPEG cannot be decoded, just like data of the wrong kind.
    cut.resize(cut.size() / 2);
    struct Case {
        PictureKind kind;
        std::vector<std::uint8_t> data;
    } cases[] = {
        {PictureKind::Jpeg, cut},
        {PictureKind::Bitmap, Example("suits.gif")},  // a GIF file in a bitmap slot
        {PictureKind::Icon, Example("banner.bmp")},
        {PictureKind::Gif, {'G', 'I', 'F'}},
    };
    for (const auto& c : cases) {
        TTournament t;
        t.SetPicture(10, c.kind, c.data);
        // A failed decode raises EInvalidGraphic but keeps the slot's kind and bytes exactly as
        // they were set.
        EXPECT_THROW(t.GetPicture(10), EInvalidGraphic) << static_cast<int>(c.kind);
        EXPECT_EQ(t.GetPictureKind(10), c.kind);
        EXPECT_TRUE(std::ranges::equal(t.GetPictureData(10), c.data));
    }
}

}  // namespace
