/*
 * Converts between a tournament and its JSON description in both directions. FillTournament checks
 * the description part by part in a fixed order and writes each part into a TTournament. Each
 * value is read through a Field, which keeps its JSON path, so that every error names its place,
 * for example "round 2, seat E". Problems that do not stop packing go into a Warnings list.
 * PackDescriptionFile turns a description file into tournament bytes. DescribeTournament and
 * DumpTournamentFile go the other way and build a description, plus, when extracting, the picture,
 * terms and icon files it names.
 */
#include "tools/trntool/description.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <string_view>

#include "deal/dealer.h"
#include "platform/cp1251.h"
#include "platform/exceptions.h"
#include "platform/pictures.h"
#include "tools/trntool/card_text.h"
#include "tools/trntool/deals.h"
#include "tools/trntool/release.h"
#include "tools/trntool/release_identity.h"
#include "tools/trntool/sha256.h"
#include "tools/trntool/terms_text.h"
#include "tools/trntool/tool_files.h"

namespace kordalia::trntool {
namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kInOrderBit = 0x20;  // settings byte 3: rounds are dealt in order
constexpr std::size_t kInOrderByte = 3;

// Wallpaper word: bits 0-15 shift, 19 centre, 22 vertical, 24-31 stretch; the
// rest carry no meaning but must survive, so they force the "word" form.
constexpr std::uint32_t kShiftBits = 0x0000FFFFu;
constexpr std::uint32_t kCenterBit = 1u << 19;
constexpr std::uint32_t kVerticalBit = 1u << 22;
// Covers bits 16 to 23 except the centre bit (19) and the vertical bit (22). If any of them is
// set, DescribeWallpaper writes the raw "word" form, so that ReadWallpaperWord reads the same word
// back.
constexpr std::uint32_t kMeaninglessBits = 0x00B70000u;
// The index is the stretch value kept in bits 24 to 31. ReadStretch turns a name into its index,
// and DescribeWallpaper turns the index back into the name.
constexpr std::array<std::string_view, 3> kStretchNames = {"none", "stretch", "wall"};

// Throws when the kind has no entry. Callers pass kinds that came from ReadKind or from a loaded
// tournament.
const PictureKindInfo& InfoOf(PictureKind kind) {
    if (const PictureKindInfo* info = FindPictureKind(kind)) return *info;
    throw Exception("no picture kind " + std::to_string(static_cast<int>(kind)));
}

// Index 0 to 2 stands for seat 1 to 3 of a round, which is the order of the "seats" array.
constexpr std::array<std::string_view, 3> kSeatLetters = {"E", "S", "W"};
constexpr std::array<std::string_view, 4> kPileNames = {"hand 0", "hand 1", "hand 2", "the talon"};

// Where a JSON path lies in the game: "rounds[1].seats[0].fixed[3]" is
// "round 2, seat E, the talon"; empty for a path outside the rounds.
std::string GamePlace(const std::string& where) {
    // One "NAME[INDEX]" step of the path at Text; the index, or -1.
    const auto step = [](std::string_view& text, std::string_view name) -> long {
        // The name must be followed at once by '['. For example "rounds[1]" matches "rounds", but
        // "roundsX" or a bare "rounds" gives -1.
        if (!text.starts_with(name) || text.size() == name.size() || text[name.size()] != '[') return -1;
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) return -1;
        long index = 0;
        for (char c : text.substr(name.size() + 1, close - name.size() - 1)) {
            // Stopping above 100000000 keeps index * 10 well inside a long before the next digit
            // is added.
            if (c < '0' || c > '9' || index > 100000000) return -1;
            index = index * 10 + (c - '0');
        }
        // Drops the step through its ']', so the next call sees ".seats[...]" at the front.
        text.remove_prefix(close + 1);
        return index;
    };
    std::string_view rest = where;
    const long round = step(rest, "rounds");
    if (round < 0) return {};
    // Paths count from 0 and messages count from 1: "rounds[1]" becomes "round 2".
    std::string place = "round " + std::to_string(round + 1);
    const long seat = step(rest, ".seats");
    // A seat index past 2 has no letter, so the place stops at the round.
    if (seat < 0 || seat > 2) return place;
    place += ", seat " + std::string(kSeatLetters[static_cast<std::size_t>(seat)]);
    const long pile = step(rest, ".fixed");
    // A pile index outside 0 to 3 adds nothing.
    if (pile >= 0 && pile < 4) place += ", " + std::string(kPileNames[static_cast<std::size_t>(pile)]);
    return place;
}

// A JSON path with its place in the game in front, when it has one.
std::string Placed(const std::string& where) {
    const std::string place = GamePlace(where);
    // For example "rounds[0].seats[1].style" becomes "round 1, seat S (rounds[0].seats[1].style)".
    // A path outside the rounds is returned as it is.
    return place.empty() ? where : place + " (" + where + ")";
}

// Two lowercase digits per byte, high nibble first: 0x2F gives "2f".
std::string HexOf(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t b : bytes) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

// Accepts either case. -1 tells the callers that the character is not a hex digit.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One value of the description with the path that names it in messages.
class Field {
public:
    // Keeps a reference to the JSON value, so a Field must not outlive the parsed document. The
    // root has an empty path.
    Field(const Json& value, std::string where) : value_(value), where_(std::move(where)) {}

    [[noreturn]] void Fail(const std::string& problem) const { throw Exception(Message(problem)); }

    // A problem at this value, as an error or a warning names it.
    std::string Message(const std::string& problem) const {
        // The root's path is empty, so its messages carry no place in front.
        return where_.empty() ? problem : Placed(where_) + ": " + problem;
    }

    // Absent and null both mean "not given".
    bool Has(std::string_view key) const {
        // A key whose value is JSON null counts as not given. This is how "terms": null means that
        // there are no terms.
        const auto it = value_.find(std::string(key));
        return it != value_.end() && !it->is_null();
    }

    Field operator[](std::string_view key) const {
        // at() throws when the key is absent, so callers check Has first. Below the root the path
        // grows as "a.b".
        return Field(value_.at(std::string(key)), where_.empty() ? std::string(key) : where_ + "." + std::string(key));
    }

    // Writes the "name[index]" form that GamePlace parses back.
    Field Item(std::size_t index) const { return Field(value_.at(index), where_ + "[" + std::to_string(index) + "]"); }

    // Only forbids keys that are not listed. A listed key may still be absent, so callers check
    // required keys themselves.
    void ExpectObject(std::initializer_list<std::string_view> keys) const {
        if (!value_.is_object()) Fail("expected an object {...}");
        for (const auto& item : value_.items())
            if (std::find(keys.begin(), keys.end(), item.key()) == keys.end()) Fail("unknown key '" + item.key() + "'");
    }

    std::size_t ArraySize() const {
        if (!value_.is_array()) Fail("expected an array [...]");
        return value_.size();
    }

    // For example "extra" must hold exactly 2 entries, "seats" 3 and "fixed" 4.
    std::size_t ArraySize(std::size_t exactly) const {
        const std::size_t n = ArraySize();
        if (n != exactly) Fail("expected " + std::to_string(exactly) + " entries, found " + std::to_string(n));
        return n;
    }

    const std::string& Utf8() const {
        if (!value_.is_string()) Fail("expected a text in quotes");
        // Returns a reference into the document, which lives as long as the Json does.
        return value_.get_ref<const std::string&>();
    }

    // A text of the tournament: UTF-8 in the description, cp1251 in the file.
    std::string Text() const {
        try {
            // A text that cp1251 cannot hold fails here, with its path added.
            return Utf8ToCp1251(Utf8());
        } catch (const Exception& e) {
            Fail(e.Message());
        }
    }

    bool Bool() const {
        if (!value_.is_boolean()) Fail("expected true or false");
        return value_.get<bool>();
    }

    std::int64_t Integer(std::int64_t min, std::int64_t max, const char* what) const {
        // The library keeps a large positive number as unsigned. Reading it as int64 would wrap,
        // so a value above INT64_MAX, such as 2^63, counts as out of range.
        if (!value_.is_number_integer()) Fail(std::string("expected ") + what + " (a whole number)");
        // An unsigned value above the signed range is out of every range asked for here.
        const bool fits = !value_.is_number_unsigned() ||
                          value_.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX);
        // For example 300 for a style gives "300 is not a deal style (0 to 255)".
        if (!fits || value_.get<std::int64_t>() < min || value_.get<std::int64_t>() > max)
            Fail(value_.dump() + " is not " + what + " (" + std::to_string(min) + " to " + std::to_string(max) + ")");
        return value_.get<std::int64_t>();
    }

    // Exactly Size bytes written as 2 x Size hex digits.
    std::vector<std::uint8_t> HexBytes(std::size_t size) const {
        const std::string& text = Utf8();
        // The length is checked before the digits: a 4-byte field needs exactly 8 characters.
        if (text.size() != 2 * size)
            Fail("expected " + std::to_string(2 * size) + " hex digits, found " + std::to_string(text.size()) +
                 " characters");
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i) {
            const int hi = HexDigit(text[2 * i]);
            const int lo = HexDigit(text[2 * i + 1]);
            if (hi < 0 || lo < 0) Fail("'" + text + "' is not made of hex digits");
            // For example "2f" gives 2 * 16 + 15 = 47.
            bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
        }
        return bytes;
    }

    const Json& Value() const noexcept { return value_; }

private:
    const Json& value_;
    std::string where_;
};

void ReadTexts(TTournament& t, const Field& root) {
    // Texts go into the tournament in cp1251 through Field::Text.
    if (root.Has("name")) {
        std::string name = root["name"].Text();
        if (name.find('|') != std::string::npos)
            root["name"].Fail("a name cannot hold '|' (readers of the file cut the name there)");
        t.SetName(std::move(name));
    }
    if (root.Has("info")) t.SetInfo(root["info"].Text());
    if (root.Has("extra")) {
        const Field extra = root["extra"];
        // "extra" must hold exactly two texts.
        extra.ArraySize(2);
        for (int i = 0; i < 2; ++i) t.SetExtra(i, extra.Item(static_cast<std::size_t>(i)).Text());
    }
    if (root.Has("lines")) {
        const Field lines = root["lines"];
        // Lines are added in the order of the array.
        for (std::size_t i = 0, n = lines.ArraySize(); i < n; ++i) t.Lines().Add(lines.Item(i).Text());
    }
}

void ReadSettings(TTournament& t, const Field& root) {
    // Without "settings" every byte starts at zero.
    SettingsBlock settings{};
    if (root.Has("settings")) {
        const auto bytes = root["settings"].HexBytes(kSettingsSize);
        std::copy(bytes.begin(), bytes.end(), settings.begin());
    }
    // "inOrder" is applied after the hex bytes, so it overrides that bit of "settings" when both
    // are given.
    if (root.Has("inOrder")) {
        if (root["inOrder"].Bool()) settings[kInOrderByte] |= kInOrderBit;
        else settings[kInOrderByte] &= static_cast<std::uint8_t>(~kInOrderBit);
    }
    t.SetSettings(settings);
}

// The sizes of hand 0, hand 1, hand 2 and the talon: 32 cards in all.
constexpr std::array<int, 4> kPileSizes = {10, 10, 10, 2};

// The dealer drops surplus fixed cards at random and gives a card fixed in
// two piles to the first, so such a seat would not be dealt as written: an
// error, or with AsStored (a file from elsewhere packed again) a warning.
void CheckPiles(const Field& seat, const Hands& piles, Warnings& warnings, bool asStored) {
    // When the file is not packed as stored, the first problem throws. Otherwise each problem
    // becomes a warning and the checks go on, so every problem is listed.
    const auto fail = [&](const std::string& problem) {
        if (!asStored) seat.Fail(problem);
        warnings.push_back(seat.Message(problem + ", packed as stored"));
    };
    for (std::size_t pile = 0; pile < piles.size(); ++pile) {
        const int count = CardCount(piles[pile]);
        if (count > kPileSizes[pile])
            fail(std::string(kPileNames[pile]) + " has " + std::to_string(count) +
                      " fixed cards (at most " + std::to_string(kPileSizes[pile]) + ")");
    }
    // Checks each pair of piles once. both & (~both + 1) keeps only the lowest shared card, so the
    // message names one card: for both = 0b0110, only 0b0010 remains.
    for (std::size_t a = 0; a < piles.size(); ++a)
        for (std::size_t b = a + 1; b < piles.size(); ++b)
            if (const CardSet both = piles[a] & piles[b])
                fail("card " + FormatCardList(both & (~both + 1)) + " is fixed in " + std::string(kPileNames[a]) +
                          " and in " + std::string(kPileNames[b]));
}

// A pinned deal: the 32 cards of a deal number, dealt from the seat's fixed
// piles as 'trntool deal N --fixed' deals them, become the seat's piles, so
// that the round is the same at every play. The style is the deal's own.
void PinDeal(const Field& seat, SeatRecord& record) {
    const Field deal = seat["deal"];
    // Numbers run from 0 to 0x7FFFFFFF. The pinned deal is the one that DealOfNumber gives for
    // that number.
    const auto number = static_cast<std::uint32_t>(deal.Integer(0, 0x7FFFFFFF, "a deal number"));
    // For example deal 12 has style 2.
    const auto style = static_cast<std::uint8_t>(number % 5);
    if (!seat.Has("style")) {
        record.Style = style;
    } else if (record.Style == kRandomStyle || record.Style % 5 != style) {
        seat["style"].Fail("deal " + std::to_string(number) + " is dealt in style " + std::to_string(style) + " (" +
                           std::to_string(number) + " mod 5); give that style or leave \"style\" out");
    }
    // The completed hands replace the fixed piles, so every pile is full and CardsLeftToChance
    // gives 0 for this seat. This runs after CheckPiles, so the checks saw the piles the author
    // wrote.
    record.Fixed = DealOfNumber(number, record.Fixed).hands;
}

SeatRecord ReadSeat(const Field& seat, Warnings& warnings, bool asStored) {
    // "deal" is read only by PinDeal, which runs last.
    seat.ExpectObject({"style", "reserved", "fixed", "deal"});
    SeatRecord record;
    if (seat.Has("style")) {
        const Field style = seat["style"];
        // Any byte value is stored as given. A value above kRandomStyle only draws a warning.
        record.Style = static_cast<std::uint8_t>(style.Integer(0, 255, "a deal style"));
        if (record.Style > kRandomStyle)
            warnings.push_back(style.Message("style " + std::to_string(record.Style) + " acts as style " +
                                             std::to_string(record.Style % 5) + " (" + std::to_string(record.Style) +
                                             " mod 5); the styles are 0 to 4, and 5 draws one at every play"));
    }
    if (seat.Has("reserved")) {
        // The length of the hex text follows the size of the record's Reserved array.
        const auto bytes = seat["reserved"].HexBytes(record.Reserved.size());
        std::copy(bytes.begin(), bytes.end(), record.Reserved.begin());
    }
    if (seat.Has("fixed")) {
        const Field fixed = seat["fixed"];
        fixed.ArraySize(4);
        for (std::size_t pile = 0; pile < 4; ++pile) {
            const Field cards = fixed.Item(pile);
            try {
                // A card list that cannot be read fails at the path of its own pile.
                record.Fixed[pile] = ParseCardList(cards.Utf8());
            } catch (const Exception& e) {
                cards.Fail(e.Message());
            }
        }
    }
    // Runs before PinDeal, so a pinned deal starts from piles that were checked (or warned of when
    // packed as stored).
    CheckPiles(seat, record.Fixed, warnings, asStored);
    if (seat.Has("deal")) PinDeal(seat, record);
    return record;
}

// How many cards of a seat the dealer deals anew at every play: none when
// every pile but at most one is full, for the rest then has one place to go.
int CardsLeftToChance(const SeatRecord& record) {
    // Open counts the piles that are not full, since a bool adds as 0 or 1.
    CardSet fixed = 0;
    int open = 0;
    for (std::size_t pile = 0; pile < 4; ++pile) {
        fixed |= record.Fixed[pile];
        open += CardCount(record.Fixed[pile]) < kPileSizes[pile];
    }
    // Fixed counts of 10, 10, 4 and 0 leave two piles open, so 32 - 24 = 8 cards are left to
    // chance. With 10, 10, 10 and 0 only the talon is open, so 0.
    return open <= 1 ? 0 : 32 - CardCount(fixed);
}

// One line per round that leaves cards to chance, seats with the same number together:
// "round 3, seat E: 28 cards, seats S W: 32 cards dealt anew at every play".
void WarnOfChance(const TTournament& t, Warnings& warnings) {
    for (int i = 0; i < t.Count(); ++i) {
        std::array<int, 3> left{};
        // left[0..2] holds seats 1..3, which are E, S and W.
        for (int seat = 1; seat <= 3; ++seat)
            left[static_cast<std::size_t>(seat - 1)] = CardsLeftToChance(t.GetRound(i).GetSeatRecord(seat));
        std::string groups;
        std::array<bool, 3> told{};
        for (std::size_t seat = 0; seat < 3; ++seat) {
            // Skips seats already named in an earlier group and seats with nothing left to chance.
            if (told[seat] || left[seat] == 0) continue;
            std::string letters;
            int count = 0;
            // Starts at this seat. Earlier seats with the same count would already have been named
            // in this seat's group.
            for (std::size_t other = seat; other < 3; ++other) {
                if (left[other] != left[seat]) continue;
                told[other] = true;
                if (count++ > 0) letters += ' ';
                letters += kSeatLetters[other];
            }
            if (!groups.empty()) groups += ", ";
            groups += (count > 1 ? "seats " : "seat ") + letters + ": " + std::to_string(left[seat]) + " cards";
        }
        // A round whose seats are all fully fixed gives no line.
        if (!groups.empty())
            warnings.push_back("round " + std::to_string(i + 1) + ", " + groups + " dealt anew at every play");
    }
}

void ReadRounds(TTournament& t, const Field& root, Warnings& warnings, bool asStored) {
    // A count-only tournament needs "roundTotal" and may not hold a non-empty "rounds". A
    // tournament that is not count-only may not have "roundTotal".
    const bool countOnly = root.Has("countOnly") && root["countOnly"].Bool();
    if (countOnly) {
        if (!root.Has("roundTotal")) root["countOnly"].Fail("a count-only tournament needs its roundTotal");
        if (root.Has("rounds") && root["rounds"].ArraySize() > 0)
            root["rounds"].Fail("a count-only tournament stores no rounds");
        // The range 0 to 0x7FFFFFFF makes the cast to int32 lossless.
        t.SetCountOnly(true, static_cast<std::int32_t>(root["roundTotal"].Integer(0, 0x7FFFFFFF, "a round total")));
        return;
    }
    if (root.Has("roundTotal")) root["roundTotal"].Fail("only a count-only tournament has a round total");
    if (!root.Has("rounds")) return;
    const Field rounds = root["rounds"];
    for (std::size_t i = 0, n = rounds.ArraySize(); i < n; ++i) {
        const Field round = rounds.Item(i);
        round.ExpectObject({"seats"});
        // ExpectObject allows the key to be absent, so "seats" is required here.
        if (!round.Has("seats")) round.Fail("a round needs its three seats");
        const Field seats = round["seats"];
        seats.ArraySize(3);
        // The round is added before its seats are read. A failing seat throws out of the whole
        // fill.
        TTourRound& r = t.GetRound(t.AddRound());
        for (int seat = 1; seat <= 3; ++seat)
            r.SetSeatRecord(seat, ReadSeat(seats.Item(static_cast<std::size_t>(seat - 1)), warnings, asStored));
    }
    // Runs once, after all rounds are read, and gives one warning per round that leaves cards to
    // chance.
    WarnOfChance(t, warnings);
}

std::uint32_t ReadWallpaperWord(const Field& word) {
    const std::string& text = word.Utf8();
    // "0x" plus 1 to 8 hex digits. The 10-character limit keeps the value within 32 bits, for
    // example "0x00b70001".
    const bool wellFormed = text.size() > 2 && text.size() <= 10 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
                            std::all_of(text.begin() + 2, text.end(), [](char c) { return HexDigit(c) >= 0; });
    if (!wellFormed) word.Fail("expected \"0x\" and 1 to 8 hex digits, found '" + text + "'");
    // The digits were checked above, so stoul parses them in base 16 without throwing.
    return static_cast<std::uint32_t>(std::stoul(text.substr(2), nullptr, 16));
}

std::uint32_t ReadStretch(const Field& stretch) {
    // Accepts a name or a number. A name's index is its number, so "wall" and 2 give the same
    // word.
    if (stretch.Value().is_string()) {
        for (std::size_t i = 0; i < kStretchNames.size(); ++i)
            if (stretch.Utf8() == kStretchNames[i]) return static_cast<std::uint32_t>(i);
        // Fail never returns, so an unknown name does not fall through to the integer read.
        stretch.Fail("expected \"none\", \"stretch\", \"wall\" or a number 0 to 255, found '" + stretch.Utf8() + "'");
    }
    return static_cast<std::uint32_t>(stretch.Integer(0, 255, "a stretch mode"));
}

void ReadWallpaper(TTournament& t, const Field& root) {
    if (!root.Has("wallpaper")) return;
    const Field wallpaper = root["wallpaper"];
    wallpaper.ExpectObject({"word", "stretch", "center", "shift", "vertical"});
    if (wallpaper.Has("word")) {
        // "word" must be the only key. The size counts every key, even one set to null.
        if (wallpaper.Value().size() != 1) wallpaper.Fail("give either \"word\" or the other keys, not both");
        t.SetWallpaper(ReadWallpaperWord(wallpaper["word"]));
        return;
    }
    std::uint32_t word = 0;
    // Stretch goes in bits 24 to 31, and the shift (at most 65535) goes in bits 0 to 15, so the
    // parts do not overlap.
    if (wallpaper.Has("stretch")) word |= ReadStretch(wallpaper["stretch"]) << 24;
    if (wallpaper.Has("center") && wallpaper["center"].Bool()) word |= kCenterBit;
    if (wallpaper.Has("vertical") && wallpaper["vertical"].Bool()) word |= kVerticalBit;
    if (wallpaper.Has("shift")) word |= static_cast<std::uint32_t>(wallpaper["shift"].Integer(0, 65535, "a shift"));
    t.SetWallpaper(word);
}

PictureKind ReadKind(const Field& kind) {
    // On a miss, the message lists every known kind: three kinds A, B and C give "\"A\", \"B\" or
    // \"C\"".
    if (const PictureKindInfo* info = FindPictureKind(kind.Utf8())) return info->kind;
    std::string names;
    const auto kinds = PictureKinds();
    for (std::size_t i = 0; i < kinds.size(); ++i)
        names += (i == 0 ? "\"" : i + 1 < kinds.size() ? ", \"" : " or \"") + std::string(kinds[i].name) + "\"";
    kind.Fail("expected " + names + ", found '" + kind.Utf8() + "'");
}

std::vector<std::uint8_t> ReadNamedFile(const Field& file, const fs::path& baseFolder) {
    try {
        // The file name is taken as relative to baseFolder, which is the description's folder. A
        // read error is raised again at the path of "file".
        return ReadFileBytes(baseFolder / PathFromUtf8(file.Utf8()));
    } catch (const Exception& e) {
        file.Fail(e.Message());
    }
}

// A full load moves the pictures of slots 0 to 3 down to the lowest slots; a
// description that leaves a gap there would not read back as written.
void CheckFrontGroup(const TTournament& t, const Field& pictures) {
    // For example, slot 2 filled while slot 1 is empty fails. Slots from 4 up are not checked.
    for (int slot = 1; slot < 4; ++slot)
        if (t.GetPictureKind(slot) != PictureKind::Empty && t.GetPictureKind(slot - 1) == PictureKind::Empty)
            pictures.Fail("slot " + std::to_string(slot) + " is filled while slot " + std::to_string(slot - 1) +
                          " is empty; slots 0 to 3 are filled from slot 0 upward");
}

// Where the installer shows a picture, and at what size.
struct Showing {
    // The slot of the picture the installer shows, the size at which it is shown, and the words
    // that name where it is shown in messages.
    int slot;
    int width, height;  // 0: at its own size
    std::string_view where;
};
// Slot 8 has no size, so CheckShownPicture never warns of its size. Its size is then used by
// CheckWallpaperShows.
constexpr std::array<Showing, 3> kShown = {{
    {8, 0, 0, "as the wallpaper of the full-screen window"},
    {11, 200, 34, "in the installer's dialog"},
    {10, 100, 100, "in the installer's dialog"},
}};

// The installer's dialog, centred on the screen over the wallpaper.
constexpr int kDialogWidth = 500;
// Both dimensions are used by CheckWallpaperShows.
constexpr int kDialogHeight = 195;

std::string SizeText(int width, int height) { return std::to_string(width) + " × " + std::to_string(height); }

// The size of a picture the installer shows, or a warning when it cannot be
// decoded; a picture far larger than its place only makes the release bigger.
std::optional<std::pair<int, int>> CheckShownPicture(const TTournament& t, const Showing& shown, const Field& picture,
                                                      Warnings& warnings) {
    // ReadPictures has already required "file", so this read does not throw.
    const std::string file = picture["file"].Utf8();
    std::unique_ptr<TGraphic> graphic;
    try {
        // Decoding happens here. Any std::exception becomes a warning rather than an error.
        graphic = t.GetPicture(shown.slot);
    } catch (const std::exception& e) {
        warnings.push_back(picture.Message(file + " in slot " + std::to_string(shown.slot) + " cannot be decoded (" +
                                           e.what() + "), so the installer shows nothing " + std::string(shown.where)));
        return std::nullopt;
    }
    const int width = graphic->Width(), height = graphic->Height();
    // Warns only when the picture is more than twice the shown size in either dimension. For slot
    // 11, a 450 × 60 picture warns, since 450 > 400.
    if (shown.width > 0 && (width > 2 * shown.width || height > 2 * shown.height))
        warnings.push_back(picture.Message(file + " in slot " + std::to_string(shown.slot) + " is " +
                                           SizeText(width, height) + " pixels but is shown at " +
                                           SizeText(shown.width, shown.height) + " " + std::string(shown.where) +
                                           "; a picture of that size makes a smaller release"));
    return std::pair(width, height);
}

// A centred wallpaper at its own size lies behind the centred dialog; when it
// is no larger than the dialog nothing of it can be seen.
void CheckWallpaperShows(const TTournament& t, std::pair<int, int> size, Warnings& warnings) {
    // Only a wallpaper that is centred and shown at its own size can lie fully behind the dialog.
    if (t.GetStretch() != 0 || !t.GetCenter()) return;
    // A picture wider or taller than the dialog shows around it.
    if (size.first > kDialogWidth || size.second > kDialogHeight) return;
    warnings.push_back("wallpaper: the picture of slot 8 (" + SizeText(size.first, size.second) +
                       ") is shown once, centred, and the installer's dialog (" + SizeText(kDialogWidth, kDialogHeight) +
                       ") covers it; tile it (\"stretch\": \"wall\") or stretch it (\"stretch\": \"stretch\")");
}

void ReadPictures(TTournament& t, const Field& root, const fs::path& baseFolder, Warnings& warnings) {
    if (!root.Has("pictures")) return;
    const Field pictures = root["pictures"];
    for (std::size_t i = 0, n = pictures.ArraySize(); i < n; ++i) {
        const Field picture = pictures.Item(i);
        picture.ExpectObject({"slot", "kind", "file", "size", "sha256"});
        if (!picture.Has("slot") || !picture.Has("kind") || !picture.Has("file"))
            picture.Fail("a picture needs \"slot\", \"kind\" and \"file\"");
        // Detecting a slot given twice relies on every slot being empty before the pictures are
        // read.
        const int slot = static_cast<int>(picture["slot"].Integer(0, kPictureSlots - 1, "a picture slot"));
        if (t.GetPictureKind(slot) != PictureKind::Empty)
            picture["slot"].Fail("slot " + std::to_string(slot) + " is given twice");
        const PictureKind kind = ReadKind(picture["kind"]);
        const std::vector<std::uint8_t> data = ReadNamedFile(picture["file"], baseFolder);
        // An empty file is an error, and so is one above kMaxPictureSize.
        if (data.empty()) picture["file"].Fail("the picture file is empty");
        if (data.size() > kMaxPictureSize) picture["file"].Fail("a picture can hold at most 268435455 bytes");
        // A picture of the wrong kind is caught here, not when the installer fails to show it.
        if (!InfoOf(kind).LooksLike(data))
            picture["file"].Fail(picture["file"].Utf8() + " is not a " + std::string(InfoOf(kind).name) + " file");
        // CheckFrontGroup needs every picture in place, so it runs only after the loop.
        t.SetPicture(slot, kind, data);
    }
    CheckFrontGroup(t, pictures);
    // A second pass finds, for each shown slot, the entries of the array that give that slot.
    for (const Showing& shown : kShown) {
        for (std::size_t i = 0, n = pictures.ArraySize(); i < n; ++i) {
            const Field picture = pictures.Item(i);
            // Compares the JSON slot value with the int slot directly.
            if (picture["slot"].Value() != shown.slot) continue;
            const auto size = CheckShownPicture(t, shown, picture, warnings);
            // CheckWallpaperShows reads the tournament's stretch and centre, so ReadWallpaper must
            // have run before this.
            if (size && shown.slot == 8) CheckWallpaperShows(t, *size, warnings);
        }
    }
}

void ReadTerms(TTournament& t, const Field& root, const fs::path& baseFolder) {
    // "terms": null counts as absent, because Has treats null as not given.
    if (!root.Has("terms")) return;
    const Field terms = root["terms"];
    terms.ExpectObject({"file", "size", "sha256"});
    // "size" and "sha256" are accepted but not read. They are there so that a dumped description
    // packs again.
    if (!terms.Has("file")) terms.Fail("terms need a \"file\" (or write \"terms\": null for none)");
    const Field file = terms["file"];
    const std::vector<std::uint8_t> data = ReadNamedFile(file, baseFolder);
    if (data.empty()) file.Fail("the terms file is empty (write \"terms\": null for none)");
    try {
        t.SetTerms(TermsFromFile(data, file.Utf8()));
    } catch (const Exception& e) {
        file.Fail(e.Message().starts_with("line ") ? file.Utf8() + ", " + e.Message() : e.Message());
    }
}

Json ParseJson(std::span<const std::uint8_t> bytes) {
    try {
        return Json::parse(bytes.begin(), bytes.end());
    } catch (const Json::parse_error& e) {
        // The library's message opens with its own tag in brackets; the rest says where and what.
        std::string message = e.what();
        // Keeps only the part after the library's bracketed tag, such as
        // "[json.exception.parse_error.101] ".
        if (const auto tagEnd = message.find("] "); tagEnd != std::string::npos) message.erase(0, tagEnd + 2);
        throw Exception("not valid JSON: " + message);
    }
}

std::string TextOf(const std::string& cp1251) { return Cp1251ToUtf8(cp1251); }

// Always writes "style", "reserved" and "fixed", so the seat packs back to the same record. A
// pinned deal comes out as its full piles, not as "deal".
Json DescribeSeat(const SeatRecord& record) {
    Json seat;
    seat["style"] = record.Style;
    seat["reserved"] = HexOf(record.Reserved);
    seat["fixed"] = Json::array();
    for (CardSet pile : record.Fixed) seat["fixed"].push_back(FormatCardList(pile));
    return seat;
}

Json DescribeWallpaper(std::uint32_t word) {
    Json wallpaper;
    // Meaningless bits can only be kept in the raw word, and ReadWallpaper takes the raw word
    // alone.
    if (word & kMeaninglessBits) {
        char text[16];
        // "0x" plus 8 digits is 10 characters, which fits the 16-byte buffer with its terminator.
        std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(word));
        wallpaper["word"] = text;
        return wallpaper;
    }
    const std::uint32_t stretch = word >> 24;
    // A stretch with no name is written as a number, which ReadStretch accepts from 0 to 255. For
    // example 0x02080005 gives stretch "wall", centre true, shift 5 and vertical false.
    if (stretch < kStretchNames.size()) wallpaper["stretch"] = kStretchNames[stretch];
    else wallpaper["stretch"] = stretch;
    wallpaper["center"] = (word & kCenterBit) != 0;
    wallpaper["shift"] = word & kShiftBits;
    wallpaper["vertical"] = (word & kVerticalBit) != 0;
    return wallpaper;
}

// Size, digest and, when extracting, the file the bytes go to.
Json DescribeContent(std::span<const std::uint8_t> data, const std::string& fileName, TournamentDump& dump,
                     bool extract) {
    Json entry;
    // Size and digest are always written. Only an extracting dump names a file and carries its
    // bytes.
    entry["size"] = data.size();
    entry["sha256"] = Sha256Hex(data);
    if (extract) {
        entry["file"] = fileName;
        dump.files.push_back({fileName, std::vector<std::uint8_t>(data.begin(), data.end())});
    }
    return entry;
}

Json DescribePictures(const TTournament& t, TournamentDump& dump, bool extract) {
    Json pictures = Json::array();
    for (int slot = 0; slot < kPictureSlots; ++slot) {
        const PictureKind kind = t.GetPictureKind(slot);
        if (kind == PictureKind::Empty) continue;
        const PictureKindInfo& info = InfoOf(kind);
        char fileName[32];
        // The slot is padded to two digits, as in "picture-08.", followed by the kind's extension.
        std::snprintf(fileName, sizeof fileName, "picture-%02d.%s", slot, std::string(info.extension).c_str());
        Json picture;
        picture["slot"] = slot;
        picture["kind"] = info.name;
        // Merges "size", "sha256" and, when extracting, "file" into the picture's object.
        picture.update(DescribeContent(t.GetPictureData(slot), fileName, dump, extract));
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

Json DescribeTerms(const TTournament& t, TournamentDump& dump, bool extract) {
    // JSON null is what ReadTerms reads as "no terms".
    if (!t.HasTerms()) return nullptr;
    const auto data = t.TermsData();
    using namespace std::string_view_literals;
    // Chooses the file name by the content: RTF or plain text.
    Json entry = DescribeContent(data, IsRtf(data) ? "terms.rtf" : "terms.txt", dump, extract);
    // A plain text goes out as UTF-8, which an editor opens as it is.
    if (extract) dump.files.back().bytes = TermsForExtraction(data);
    return entry;
}

// A release's own version and, when extracting, its own icon go behind
// "formatVersion", so that build makes the same release again.
void AddReleaseKeys(std::span<const std::uint8_t> file, TournamentDump& dump, bool extract) {
    const ReleaseDescription release = DescribeRelease(file);
    // With no version, and no icon to extract, the description stays as it is.
    if (!release.version && !(extract && release.icon)) return;
    Json ordered;
    // Copies every key in order and puts "version" and "icon" right behind "formatVersion". With
    // no "formatVersion" key, nothing is added.
    for (const auto& item : dump.description.items()) {
        ordered[item.key()] = item.value();
        if (item.key() != "formatVersion") continue;
        if (release.version) ordered["version"] = *release.version;
        if (extract && release.icon) {
            ordered["icon"] = "icon.ico";
            dump.files.push_back({"icon.ico", *release.icon});
        }
    }
    dump.description = std::move(ordered);
}

}  // namespace

void FillTournament(TTournament& t, const Json& description, const fs::path& baseFolder, Warnings* warnings,
                    bool asStored) {
    Warnings ignored;
    // With no list given, warnings go into a local list and are dropped.
    Warnings& told = warnings ? *warnings : ignored;
    const Field root(description, "");
    root.ExpectObject({"$schema", "formatVersion", "version", "icon", "name", "info", "extra", "lines", "settings",
                       "inOrder", "countOnly", "roundTotal", "rounds", "wallpaper", "pictures", "terms"});
    // "formatVersion" may be left out. Given, it must be "1.0" or "1.1".
    if (root.Has("formatVersion") && root["formatVersion"].Utf8() != "1.0" && root["formatVersion"].Utf8() != "1.1")
        root["formatVersion"].Fail("expected \"1.0\" or \"1.1\" (files are always written as 1.1)");
    ReadReleaseSettings(description, baseFolder);  // the release's, but a fault is the description's
    // This order is needed: ReadPictures reads the wallpaper flags that ReadWallpaper set. Each
    // step can throw and stop the fill.
    ReadTexts(t, root);
    ReadSettings(t, root);
    ReadRounds(t, root, told, asStored);
    ReadWallpaper(t, root);
    ReadPictures(t, root, baseFolder, told);
    ReadTerms(t, root, baseFolder);
}

std::vector<std::uint8_t> PackDescriptionFile(const fs::path& descriptionFile) {
    Warnings warnings;
    // Warnings are dropped, and with asStored false, pile problems are errors.
    return PackDescriptionFile(descriptionFile, warnings, false);
}

std::vector<std::uint8_t> PackDescriptionFile(const fs::path& descriptionFile, Warnings& warnings, bool asStored) {
    // Read outside the try, so a read error does not get the path added here.
    const std::vector<std::uint8_t> bytes = ReadFileBytes(descriptionFile);
    try {
        TTournament tournament;
        // Picture and terms files are found relative to the description's folder.
        FillTournament(tournament, ParseJson(bytes), descriptionFile.parent_path(), &warnings, asStored);
        return tournament.SaveToBytes();
    } catch (const Exception& e) {
        // Every error of the description gets the description file's path in front.
        throw Exception(PathToUtf8(descriptionFile) + ": " + e.Message());
    }
}

TournamentDump DescribeTournament(const TTournament& t, bool extract) {
    TournamentDump dump;
    Json& d = dump.description;
    // A tournament with no loaded version is described as 1.1.
    d["formatVersion"] = t.LoadedVersion().empty() ? "1.1" : t.LoadedVersion();
    d["name"] = TextOf(t.Name());
    d["info"] = TextOf(t.Info());
    d["extra"] = {TextOf(t.Extra(0)), TextOf(t.Extra(1))};
    d["lines"] = Json::array();
    for (const std::string& line : t.Lines().Lines()) d["lines"].push_back(TextOf(line));
    d["settings"] = HexOf(t.Settings());
    // Written beside "settings". On reading, "inOrder" is applied after "settings", so both agree.
    d["inOrder"] = (t.Settings()[kInOrderByte] & kInOrderBit) != 0;
    d["countOnly"] = t.CountOnly();
    // "roundTotal" only appears with count-only, as ReadRounds requires.
    if (t.CountOnly()) d["roundTotal"] = t.RoundTotal();
    d["rounds"] = Json::array();
    for (int i = 0; i < t.Count(); ++i) {
        Json seats = Json::array();
        for (int seat = 1; seat <= 3; ++seat) seats.push_back(DescribeSeat(t.GetRound(i).GetSeatRecord(seat)));
        Json round;
        round["seats"] = std::move(seats);
        d["rounds"].push_back(std::move(round));
    }
    // The wallpaper, pictures and terms last. Pictures and terms add their files to dump.files
    // when extracting.
    d["wallpaper"] = DescribeWallpaper(t.Wallpaper());
    d["pictures"] = DescribePictures(t, dump, extract);
    d["terms"] = DescribeTerms(t, dump, extract);
    return dump;
}

TournamentDump DumpTournamentFile(const fs::path& tournamentFile, bool extract) {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(tournamentFile);
    TTournament tournament;
    try {
        LoadTournamentOrRelease(tournament, bytes);
    } catch (const Exception& e) {
        throw Exception(PathToUtf8(tournamentFile) + ": " + e.Message());
    }
    TournamentDump dump = DescribeTournament(tournament, extract);
    // Release keys come from the file bytes themselves, so a plain tournament file adds nothing.
    AddReleaseKeys(bytes, dump, extract);
    return dump;
}

void LoadTournamentFile(TTournament& tournament, const fs::path& file) {
    // The extension is lowercased in ASCII, so ".JSON" is packed as a description too.
    std::string extension = PathToUtf8(file.extension());
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    if (extension == ".json") {
        // A description is packed first and then loaded from the packed bytes.
        if (!tournament.LoadFromBytes(PackDescriptionFile(file), true))
            throw Exception(PathToUtf8(file) + ": the packed tournament does not load");
        return;
    }
    const std::vector<std::uint8_t> bytes = ReadFileBytes(file);
    try {
        // Any other extension is loaded as a tournament or a release. An error gets the file's
        // path in front.
        LoadTournamentOrRelease(tournament, bytes);
    } catch (const Exception& e) {
        throw Exception(PathToUtf8(file) + ": " + e.Message());
    }
}

}  // namespace kordalia::trntool
