/*
 * Turns a tournament into deal sheets and renders them as printable HTML or as JSON. For each
 * round and seat, SheetOfSeat uses FindSureCards to tell which fixed cards are certain in each
 * pile. It then either shows the one possible deal or deals a sample with a seeded dealer, and
 * adds notes on conflicting fixed cards. TermsTitle takes the first non-blank line of the terms,
 * through a small RTF reader or as plain cp1251 text. The HTML is a title page followed by one
 * page per round, or a single page saying there are none. Text taken from the file is cut and
 * escaped before it enters the markup.
 */
#include "tools/trntool/sheets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "deal/dealer.h"
#include "deal/vocabulary.h"
#include "platform/cp1251.h"
#include "platform/exceptions.h"
#include "tools/trntool/card_text.h"
#include "tools/trntool/deals.h"
#include "tools/trntool/description.h"
#include "tools/trntool/json_text.h"
#include "tools/trntool/release.h"
#include "tools/trntool/terms_text.h"
#include "tools/trntool/tool_files.h"

namespace kordalia::trntool {
namespace {

namespace fs = std::filesystem;

// Capacities of hand 0, hand 1, hand 2 and the talon, 32 cards in all.
constexpr std::array<int, 4> kPileSizes = {10, 10, 10, 2};
constexpr std::array<std::string_view, 4> kPileNames = {"hand 0", "hand 1", "hand 2", "the talon"};
constexpr std::array<std::string_view, 4> kPileKeys = {"hand0", "hand1", "hand2", "talon"};
constexpr std::array<char, 3> kSeatLetters = {'E', 'S', 'W'};
constexpr std::uint8_t kInOrderBit = 0x20;  // settings byte 3: rounds are dealt in order
constexpr std::size_t kInOrderByte = 3;

// What the hands of each style look like, as docs/tournament-format.md measures them.
constexpr std::array<std::string_view, 5> kStyleHands = {
    "the most even", "as a shuffled deck falls", "even", "long suits", "very long suits, many voids"};

// Texts from the file are cut to these many characters on the first page, so
// that a hostile file cannot push the page past its sheet; the JSON has them whole.
constexpr std::size_t kNameShown = 160;
constexpr std::size_t kTermsTitleShown = 200;
constexpr std::size_t kInfoShown = 600;

// The cards that are in their pile at every play: the fixed cards as the
// dealer takes them (a card in two piles stays in the first; a pile with more
// cards than it holds keeps some of them at random, so none of them is sure).
struct SureCards {
    // sure holds the certain cards per pile; a pile left at zero may still have fixed cards when
    // it is overfull.
    Hands sure{};
    bool overfull = false;
    std::vector<std::string> notes;
};

// Piles are visited in order 0 to 3, and taken gathers the cards earlier piles have claimed, so a
// card fixed twice counts only in its first pile. The inner loop reports a shared card against the
// earliest pile that also fixes it. With sA fixed in hand 0, hand 1 and the talon, the notes are
// "hand 0 and hand 1" and "hand 0 and the talon".
SureCards FindSureCards(const Hands& piles) {
    SureCards result;
    CardSet taken = 0;
    for (std::size_t pile = 0; pile < 4; ++pile) {
        CardSet before = 0;
        for (std::size_t first = 0; first < pile; ++first) {
            const CardSet twice = piles[pile] & piles[first] & ~before;
            before |= piles[first];
            if (!twice) continue;
            const bool one = CardCount(twice) == 1;
            result.notes.push_back(FormatCardList(twice) + (one ? " is" : " are") + " fixed in " +
                                   std::string(kPileNames[first]) + " and " + std::string(kPileNames[pile]) + ": " +
                                   (one ? "it stays" : "they stay") + " in " + std::string(kPileNames[first]));
        }
        const CardSet own = piles[pile] & ~taken;
        // An overfull pile still adds its cards to taken, so later piles do not claim them.
        taken |= own;
        // An overfull pile keeps no sure cards, because the dealer keeps only some of them at
        // random.
        if (CardCount(own) > kPileSizes[pile]) {
            result.overfull = true;
            result.notes.push_back(std::string(kPileNames[pile]) + " holds " + std::to_string(CardCount(own)) +
                                   " fixed cards: the dealer keeps " + std::to_string(kPileSizes[pile]) +
                                   " of them at random");
        } else {
            result.sure[pile] = own;
        }
    }
    return result;
}

// The deal number the game's dealer would draw for the style from a seed
// made of the round and the seat: its style is the seat's (for style 5, one
// drawn from that seed), and the same tournament always gets the same one.
// The seed is mixed (MurmurHash3's finaliser): the generator's step is
// linear, so plainly counted seeds would give numbers in a progression.
std::uint32_t SampleNumber(int style, std::size_t round, std::size_t seatIndex) {
    // Each round and seat gets its own seed from 1 upward: round 0 seat E gives 1, and round 1
    // seat W gives 3·1 + 2 + 1 = 6.
    auto seed = static_cast<std::uint32_t>(3 * round + seatIndex + 1);
    seed ^= seed >> 16;
    seed *= 0x85EBCA6Bu;
    seed ^= seed >> 13;
    seed *= 0xC2B2AE35u;
    seed ^= seed >> 16;
    tRandomDealer dealer;
    dealer.Seed = dealer.BaseSeed = seed;
    return dealer.DealNumber(static_cast<std::uint8_t>(style));
}

SeatSheet SheetOfSeat(const SeatRecord& record, std::size_t round, std::size_t seatIndex) {
    SeatSheet sheet;
    sheet.seat = kSeatLetters[seatIndex];
    // Round index 2, seat S gives "3-S", the game's name for the deal.
    sheet.name = std::to_string(round + 1) + "-" + sheet.seat;
    sheet.style = record.Style;
    sheet.filePiles = record.Fixed;
    SureCards sure = FindSureCards(record.Fixed);
    sheet.notes = std::move(sure.notes);
    int open = 0;
    // Counts the piles that still have room after their sure cards.
    for (std::size_t pile = 0; pile < 4; ++pile) open += CardCount(sure.sure[pile]) < kPileSizes[pile];
    // With no overfull pile and at most one pile with room, the remaining cards can only go to
    // that pile. Deal 0 therefore shows the whole deal, every card is marked fixed, and sample
    // stays empty. An example is three full hands fixed and nothing in the talon.
    if (!sure.overfull && open <= 1) {
        // Every card has one place to go: any deal number deals the same.
        sheet.hands = DealOfNumber(0, record.Fixed).hands;
        sheet.fixed = sheet.hands;
        return sheet;
    }
    sheet.sample = SampleNumber(record.Style, round, seatIndex);
    sheet.hands = DealOfNumber(*sheet.sample, record.Fixed).hands;
    sheet.fixed = sure.sure;
    CardSet sureAll = 0;
    for (CardSet pile : sure.sure) sureAll |= pile;
    // Cards not certain in any pile; in the branch above, dealtAnew keeps its default.
    sheet.dealtAnew = 32 - CardCount(sureAll);
    return sheet;
}

// Strips spaces, tabs and no-break spaces at both ends, then encodes to UTF-8.
std::string Trimmed(std::u32string_view line) {
    const auto blank = [](char32_t c) { return c == ' ' || c == '\t' || c == 0xA0; };
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    std::string out;
    for (char32_t c : line) AppendUtf8(out, c);
    return out;
}

// Reads the bytes as cp1251 and returns the first line that is not blank after trimming, or ""
// when there is none. The loop runs one step past the end so that a last line without a line break
// is also tried.
std::string PlainTitle(std::span<const std::uint8_t> text) {
    std::u32string line;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            std::string trimmed = Trimmed(line);
            if (!trimmed.empty()) return trimmed;
            line.clear();
            continue;
        }
        line += Cp1251ToUnicode(text[i]);
    }
    return "";
}

bool IsLetter(std::uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int HexDigit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Groups whose text is not shown: tables of fonts, colours and styles, the
// document's information, pictures, objects, headers, footers and notes.
bool IsHiddenDestination(std::string_view word) {
    // Matching a word marks the current group hidden, and nested groups inherit that through
    // Read's copy.
    static constexpr std::array<std::string_view, 22> kHidden = {
        "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header", "headerl", "headerr", "headerf",
        "footer", "footerl", "footerr", "footerf", "footnote", "fldinst", "listtable", "listoverridetable",
        "revtbl", "rsidtbl", "generator", "themedata"};
    return std::find(kHidden.begin(), kHidden.end(), word) != kHidden.end();
}

// A small reader of RTF: enough to find the first line of text a rich-text
// box shows, not a renderer.
class RtfFirstLine {
public:
    explicit RtfFirstLine(std::span<const std::uint8_t> data) : data_(data) {}

    std::string Read() {
        std::vector<Group> groups{Group{}};
        while (i_ < data_.size()) {
            const std::uint8_t c = data_[i_++];
            if (c == '{') {
                groups.push_back(groups.back());
            } else if (c == '}') {
                if (groups.size() > 1) groups.pop_back();
            } else if (c == '\\') {
                ControlWord(groups.back());
            } else if (c != '\r' && c != '\n') {
                Text(groups.back(), Cp1251ToUnicode(c));
            }
            if (Done()) return title_;
        }
        EndLine();
        return title_;
    }

private:
    struct Group {
        bool hidden = false;
        // Starts at 1, the RTF default.
        int skipAfterUnicode = 1;  // \ucN: characters that stand in for a \uN character
    };

    bool Done() const { return !title_.empty(); }

    void Text(const Group& group, char32_t c) {
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        if (!group.hidden) line_ += c;
    }

    // Only the first non-blank line becomes the title; a blank one is just cleared, so Done stays
    // false.
    void EndLine() {
        if (title_.empty()) title_ = Trimmed(line_);
        line_.clear();
    }

    // Reads what follows a backslash.
    void ControlWord(Group& group) {
        if (i_ >= data_.size()) return;
        const std::uint8_t c = data_[i_];
        if (!IsLetter(c)) {
            ++i_;
            switch (c) {
                case '\'': {
                    // \'hh needs two hex digits. When only the first is valid it is consumed and
                    // nothing is shown; with neither, nothing is consumed.
                    const int high = i_ < data_.size() ? HexDigit(data_[i_]) : -1;
                    const int low = i_ + 1 < data_.size() ? HexDigit(data_[i_ + 1]) : -1;
                    if (high < 0 || low < 0) {
                        i_ += high >= 0;  // an escape cut short shows nothing
                        return;
                    }
                    i_ += 2;
                    Text(group, Cp1251ToUnicode(static_cast<unsigned char>(high * 16 + low)));
                    return;
                }
                // \* makes the rest of the group an ignorable destination.
                case '*': group.hidden = true; return;
                case '~': Text(group, 0xA0); return;
                case '_': Text(group, '-'); return;
                case '\\': case '{': case '}': Text(group, c); return;
                // A backslash before a raw line break acts as \par.
                case '\r': case '\n':
                    if (!group.hidden) EndLine();
                    return;
                default: return;
            }
        }
        std::string word;
        while (i_ < data_.size() && IsLetter(data_[i_])) word += static_cast<char>(data_[i_++]);
        bool negative = false;
        long param = 0;
        bool hasParam = false;
        if (i_ < data_.size() && data_[i_] == '-') {
            negative = true;
            ++i_;
        }
        while (i_ < data_.size() && data_[i_] >= '0' && data_[i_] <= '9') {
            hasParam = true;
            // The cap at 1000000 keeps a long digit run from overflowing long.
            param = std::min(param * 10 + (data_[i_++] - '0'), 1000000L);
        }
        if (negative) param = -param;
        // A single space after a control word is its delimiter and is not text.
        if (i_ < data_.size() && data_[i_] == ' ') ++i_;
        if (IsHiddenDestination(word)) {
            group.hidden = true;
        } else if (word == "par" || word == "line" || word == "page" || word == "sect" || word == "row") {
            if (!group.hidden) EndLine();
            return;
        } else if (word == "tab" || word == "cell") {
            Text(group, ' ');
        } else if (word == "uc" && hasParam) {
            group.skipAfterUnicode = static_cast<int>(std::max(param, 0L));
        } else if (word == "u" && hasParam) {
            const long unit = param < 0 ? param + 65536 : param;
            if (unit >= 0 && unit < 0x10000 && !(unit >= 0xD800 && unit <= 0xDFFF) && !group.hidden)
                line_ += static_cast<char32_t>(unit);
            // Returns before the reset below, so the next skipAfterUnicode characters, including
            // \'hh symbols that go through Text, are skipped.
            pendingSkip_ = group.skipAfterUnicode;
            return;
        } else if (word == "emdash") {
            Text(group, 0x2014);
        } else if (word == "endash") {
            Text(group, 0x2013);
        } else if (word == "lquote" || word == "rquote") {
            Text(group, word == "lquote" ? 0x2018 : 0x2019);
        } else if (word == "ldblquote" || word == "rdblquote") {
            Text(group, word == "ldblquote" ? 0x201C : 0x201D);
        }
        // Any other control word cancels whatever fallback skip remains.
        pendingSkip_ = 0;
    }

    std::span<const std::uint8_t> data_;
    std::size_t i_ = 0;
    std::u32string line_;
    std::string title_;
    int pendingSkip_ = 0;
};

std::string BiasText(int style) {
    char buf[16];
    // %g gives the shortest form within six significant digits, so a bias stored as a float prints
    // as "0.6", not as a long fraction.
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(StyleBias[static_cast<std::size_t>(style)]));
    return buf;
}

// "bias 0.9: very long suits, many voids"; UTF-8.
std::string StyleMeaning(int style) {
    // Style 5 is handled first, so the mod only changes styles above 5. Style 7 gives "acts as
    // style 2 (7 mod 5), bias …: even".
    if (style == kRandomStyle) return "one of styles 0 to 4, drawn anew at every play";
    const int acting = style % 5;
    std::string meaning = "bias " + BiasText(acting) + ": " + std::string(kStyleHands[static_cast<std::size_t>(acting)]);
    if (style > kRandomStyle)
        meaning = "acts as style " + std::to_string(acting) + " (" + std::to_string(style) + " mod 5), " + meaning;
    return meaning;
}

// Cuts a UTF-8 text to at most Limit characters, marking the cut with "…".
std::string Shortened(const std::string& utf8, std::size_t limit) {
    // Counts only UTF-8 lead bytes and cuts just before the character that would exceed the limit.
    // With limit 3, "abcd" gives "abc…" and "abc" stays whole.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
        if (chars++ == limit) return utf8.substr(0, i) + "…";
    }
    return utf8;
}

// Text for HTML: the five markup characters as references, and control
// characters (which HTML does not allow) as U+FFFD.
std::string Html(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
        switch (c) {
            case '&': out += "&amp;"; continue;
            case '<': out += "&lt;"; continue;
            case '>': out += "&gt;"; continue;
            case '"': out += "&quot;"; continue;
            case '\'': out += "&#39;"; continue;
            default: break;
        }
        // C0 controls other than tab, LF and CR, and DEL, become U+FFFD.
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) {
            out += "\xEF\xBF\xBD";
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string HtmlMinus(std::string text) {
    // Every ASCII hyphen becomes U+2212. Searching again from the start cannot loop, since the
    // replacement holds no hyphen.
    for (std::size_t at; (at = text.find('-')) != std::string::npos;) text.replace(at, 1, "−");
    return text;
}

// Suit symbols in text presentation (U+FE0E), so that no system shows them as emoji.
constexpr std::array<std::string_view, 4> kSuitSymbols = {"♠\xEF\xB8\x8E", "♣\xEF\xB8\x8E", "♦\xEF\xB8\x8E",
                                                          "♥\xEF\xB8\x8E"};
constexpr std::array<std::string_view, 4> kSuitClasses = {"black", "black", "red", "red"};
constexpr std::array<std::string_view, 4> kSuitNames = {"spades", "clubs", "diamonds", "hearts"};

std::string SuitSymbol(int suit) {
    const auto s = static_cast<std::size_t>(suit);
    return "<span class=\"sym " + std::string(kSuitClasses[s]) + "\" title=\"" + std::string(kSuitNames[s]) + "\">" +
           std::string(kSuitSymbols[s]) + "</span>";
}

// A card's rank, bold when it is fixed, grey when it is dealt anew.
std::string RankSpan(int card, CardSet fixed) {
    // The card index is suit·8 + rank, so card % 8 picks the rank name.
    const bool sure = (fixed & CardBit(card)) != 0;
    return std::string("<span class=\"") + (sure ? "f" : "d") + "\">" +
           std::string(RankNames[static_cast<std::size_t>(card % 8)]) + "</span>";
}

// A hand by suit, spades to hearts, each suit from the ace down.
std::string HandHtml(std::size_t pile, const SeatSheet& seat) {
    // The p0 to p2 class places the hand in its grid area of kStyle.
    std::string out = "<div class=\"hand p" + std::to_string(pile) + "\"><div class=\"who\">" +
                      std::string(kPileNames[pile]) + "</div>";
    for (int suit = 0; suit < 4; ++suit) {
        out += "<div class=\"suit\">" + SuitSymbol(suit);
        bool any = false;
        // Ranks 7 down to 0, the ace first.
        for (int rank = 7; rank >= 0; --rank) {
            const int card = suit * 8 + rank;
            if (!(seat.hands[pile] & CardBit(card))) continue;
            out += ' ';
            out += RankSpan(card, seat.fixed[pile]);
            any = true;
        }
        if (!any) out += " <span class=\"void\">—</span>";
        out += "</div>";
    }
    return out + "</div>";
}

std::string TalonHtml(const SeatSheet& seat) {
    std::string out = "<div class=\"felt\"><div class=\"who\">talon</div><div class=\"talon\">";
    // Talon cards run from the highest card index down, each with its suit symbol, since the talon
    // mixes suits.
    for (int card = 31; card >= 0; --card) {
        if (!(seat.hands[3] & CardBit(card))) continue;
        out += "<span class=\"card\">" + SuitSymbol(card / 8) + RankSpan(card, seat.fixed[3]) + "</span>";
    }
    return out + "</div></div>";
}

// The command that deals the sample, for HTML: the words that belong
// together do not break, the piles may (they can be long).
std::string DealCommandHtml(const SeatSheet& seat) {
    std::string piles;
    for (std::size_t pile = 0; pile < 4; ++pile) {
        if (pile > 0) piles += '|';
        piles += FormatCardList(seat.filePiles[pile]);
    }
    std::string command = "<code><span class=\"cmd\">trntool deal " + std::to_string(*seat.sample) + "</span>";
    // "|||" means no pile of the file fixes a card, so --fixed is left out; the quoted piles are
    // escaped.
    if (piles != "|||") command += " <span class=\"cmd\">--fixed</span> " + Html("\"" + piles + "\"");
    return command + "</code>";
}

std::string SeatNote(const SeatSheet& seat) {
    // No sample means SheetOfSeat found the deal forced; this branch tells whether the file fixed
    // all 32 cards or only left one pile with room.
    if (!seat.sample) {
        const bool allInFile = [&] {
            CardSet all = 0;
            for (CardSet pile : seat.filePiles) all |= pile;
            return all == kFullDeck;
        }();
        return allInFile ? "All 32 cards fixed: the same deal at every play."
                         : "Every card has one place to go: the same deal at every play.";
    }
    const std::string number = std::to_string(*seat.sample);
    return std::to_string(seat.dealtAnew) + (seat.dealtAnew == 1 ? " card" : " cards") +
           " dealt anew at every play; in grey as sample deal " + number + " (style " + std::to_string(*seat.sample % 5) +
           ") deals them: " + DealCommandHtml(seat);
}

std::string DiagramHtml(const SeatSheet& seat) {
    std::string out = "<article class=\"diagram\" id=\"deal-" + seat.name + "\"><div class=\"head\"><span class=\"deal\">" +
                      seat.name + "</span><span class=\"seat\">seat " + seat.seat + "</span><span class=\"style\">style " +
                      std::to_string(seat.style) + " · " + Html(HtmlMinus(StyleMeaning(seat.style)));
    if (!seat.sample) out += " (no card is left to it here)";
    // Markup order is hand 1, talon, hand 2, hand 0; the grid puts hand 1 left, the talon in the
    // middle, hand 2 right and hand 0 below.
    out += "</span></div><div class=\"table\">" + HandHtml(1, seat) + TalonHtml(seat) + HandHtml(2, seat) +
           HandHtml(0, seat) + "</div><p class=\"note clamp\">" + SeatNote(seat) + "</p>";
    if (!seat.notes.empty()) {
        std::string notes;
        for (const std::string& note : seat.notes) {
            if (!notes.empty()) notes += "; ";
            notes += note;
        }
        // Notes are joined with "; " and escaped. SeatNote is not escaped here because it is built
        // from numbers, fixed words and DealCommandHtml, which escapes the piles.
        out += "<p class=\"note warn clamp\">" + Html(notes) + "</p>";
    }
    return out + "</article>\n";
}

// Each .page is an A4 sheet with fixed height, and the clamp rules cap the lines of long texts, so
// that content overflowing its sheet is hidden rather than pushed onto the next sheet.
constexpr std::string_view kStyle = R"(
@page { size: A4; margin: 12mm; }
* { box-sizing: border-box; }
html { background: #7d8a86; -webkit-print-color-adjust: exact; print-color-adjust: exact; }
body { margin: 0; padding: 1px 0; color: #1a1a1a;
  font: 10.5pt/1.35 "DejaVu Sans", "Segoe UI", "Liberation Sans", Arial, sans-serif; }
.page { width: 210mm; height: 297mm; margin: 8mm auto; padding: 12mm; background: #fff;
  box-shadow: 0 1mm 4mm rgba(0,0,0,.35); display: flex; flex-direction: column; gap: 3mm;
  break-after: page; overflow-wrap: anywhere; }
.page:last-child { break-after: auto; }
@media print {
  html { background: none; }
  body { padding: 0; }
  .page { width: auto; height: 272mm; margin: 0; padding: 0; box-shadow: none; }
}
h1, h2, h3, p { margin: 0; }
.kicker { text-transform: uppercase; letter-spacing: .2em; font-size: 9pt; color: #5b6b66; }
.title h1 { font: bold 24pt/1.2 "DejaVu Serif", Georgia, "Liberation Serif", serif; color: #14473a; }
.title .terms { font-size: 13pt; color: #333; }
.title .terms q { font-style: italic; }
.title .info { white-space: pre-line; color: #444; }
.clamp { display: -webkit-box; -webkit-box-orient: vertical; overflow: hidden; }
.title h1.clamp { -webkit-line-clamp: 3; }
.title .terms.clamp { -webkit-line-clamp: 2; }
.title .info.clamp { -webkit-line-clamp: 5; }
.title h3 { font-size: 11pt; margin-top: 3mm; color: #14473a; border-bottom: .3mm solid #c9d3cf; padding-bottom: 1mm; }
.title ul { margin: 0; padding-left: 5mm; }
.title li { margin: .8mm 0; }
table.styles { border-collapse: collapse; width: 100%; }
table.styles th, table.styles td { text-align: left; padding: 1mm 2mm; border-bottom: .2mm solid #dde3e0; }
table.styles .num { text-align: right; font-variant-numeric: tabular-nums; width: 16mm; }
.pagehead { display: flex; align-items: baseline; gap: 4mm; border-bottom: .5mm solid #14473a; padding-bottom: 1.5mm; }
.pagehead h2 { font-size: 16pt; color: #14473a; white-space: nowrap; }
.pagehead .tour { flex: 1; min-width: 0; text-align: right; color: #5b6b66; white-space: nowrap;
  overflow: hidden; text-overflow: ellipsis; }
.diagram { flex: 1; min-height: 0; display: flex; flex-direction: column; gap: 1mm; border: .3mm solid #c9d3cf;
  border-radius: 2mm; padding: 2mm 4mm; break-inside: avoid; }
.diagram .head { display: flex; align-items: baseline; gap: 3mm; }
.diagram .deal { font: bold 15pt/1 "DejaVu Sans", Arial, sans-serif; color: #14473a; }
.diagram .seat { color: #5b6b66; white-space: nowrap; }
.diagram .style { flex: 1; text-align: right; font-size: 9.5pt; color: #333; }
.diagram > * { flex-shrink: 0; }
.table { flex: 1 0 auto; display: grid; grid-template-columns: 1fr 46mm 1fr; grid-template-rows: auto auto;
  grid-template-areas: "p1 felt p2" ". p0 ."; column-gap: 6mm; row-gap: 1mm; align-items: center; }
.hand { font-size: 11.5pt; line-height: 1.25; white-space: nowrap; }
.hand.p1 { grid-area: p1; justify-self: end; }
.hand.p2 { grid-area: p2; justify-self: start; }
.hand.p0 { grid-area: p0; justify-self: center; }
.who { font-size: 8pt; text-transform: uppercase; letter-spacing: .1em; color: #6b7a75; }
.sym { display: inline-block; width: 1.1em; text-align: center; font-weight: normal; font-style: normal; }
.black { color: #111; }
.red { color: #c8102e; }
.f { font-weight: bold; }
.d { font-style: italic; color: #808080; }
.void { color: #9a9a9a; }
.felt { grid-area: felt; justify-self: stretch; align-self: stretch; background: #2f7d5b; border-radius: 6mm;
  border: .8mm solid #1f5a40; display: flex; flex-direction: column; align-items: center; justify-content: center;
  gap: 1.5mm; padding: 2mm; min-height: 22mm; }
.felt .who { color: #d8efe4; }
.talon { display: flex; gap: 2mm; }
.card { display: inline-flex; align-items: center; background: #fff; border-radius: 1.2mm; border: .2mm solid #bbb;
  padding: 1mm 1.6mm; font-size: 12pt; box-shadow: 0 .3mm .8mm rgba(0,0,0,.3); white-space: nowrap; }
.note { font-size: 8.5pt; line-height: 1.3; color: #444; }
.note code { font: 8pt "DejaVu Sans Mono", Consolas, monospace; background: #f1f4f3; padding: 0 1mm; border-radius: .8mm; }
.note .cmd { white-space: nowrap; }
.note.warn { color: #a0401a; }
.note.clamp { -webkit-line-clamp: 2; }
.legend { font-size: 8.5pt; color: #444; border-top: .3mm solid #c9d3cf; padding-top: 1.5mm; }
.empty { margin: auto 0; font-size: 13pt; color: #333; text-align: center; }
)";

std::string LegendHtml() {
    return "<span class=\"f\">A K</span> fixed: in that pile at every play · <span class=\"d\">A K</span> dealt anew at "
           "every play (one sample deal shown) · the game receives hand 0, hand 1 and hand 2 in that order; the talon is "
           "not handed out";
}

// The name, terms title and info are each cut to their limit and escaped. The terms line has three
// cases: no terms, terms whose title is empty, and a quoted title.
std::string TitlePageHtml(const DealSheets& sheets) {
    std::string out = "<section class=\"page title\">\n<p class=\"kicker\">Deal sheets</p>\n<h1 class=\"clamp\">";
    out += sheets.name.empty() ? "<i>(no name)</i>" : Html(Shortened(sheets.name, kNameShown));
    out += "</h1>\n<p class=\"terms clamp\">";
    if (!sheets.termsTitle) out += "No terms.";
    else if (sheets.termsTitle->empty()) out += "Terms without text.";
    else out += "Terms: <q>" + Html(Shortened(*sheets.termsTitle, kTermsTitleShown)) + "</q>";
    out += "</p>\n";
    if (!sheets.info.empty()) out += "<p class=\"info clamp\">" + Html(Shortened(sheets.info, kInfoShown)) + "</p>\n";
    out += "<h3>Rounds</h3>\n<p>";
    if (sheets.countOnly) {
        out += "A count-only tournament: it stores only how many rounds it has (" + std::to_string(sheets.roundTotal) +
               ") and no deals.";
    } else {
        // With no rounds the text reads "0 rounds.".
        const std::size_t n = sheets.rounds.size();
        out += std::to_string(n) + (n == 1 ? " round" : " rounds");
        if (n > 0)
            out += sheets.inOrder ? ", which every seat plays in their order."
                                  : "; every seat plays each once, drawn at random among those it has not played.";
        else
            out += ".";
    }
    out += "</p>\n<h3>Reading the sheets</h3>\n<ul>\n"
           "<li>A page per round, a diagram per seat, named as the game names the deal: the round, then the seat "
           "(E, S or W), as in <b>5-S</b>.</li>\n"
           "<li>The three hands sit around the table, the talon lies in the middle; each hand by suit (" +
           SuitSymbol(0) + " " + SuitSymbol(1) + " " + SuitSymbol(2) + " " + SuitSymbol(3) +
           "), each suit from the ace down to the seven.</li>\n"
           "<li><span class=\"f\">Bold</span> cards are fixed: they are in that pile at every play. "
           "<span class=\"d\">Grey</span> cards are dealt anew at every play: the diagram shows one sample deal "
           "and its deal number, which <code>trntool deal NUMBER --fixed …</code> deals the same.</li>\n"
           "<li>The game receives hand 0, hand 1 and hand 2 in that order; the talon is dealt but not handed "
           "out.</li>\n</ul>\n<h3>Deal styles</h3>\n"
           "<p>A style acts on the cards that are not fixed. For each of them the dealer finds the preferred hand "
           "(for a negative bias the hand with the fewest cards of the card's suit, for a positive one the hand with "
           "the most) and gives the card to it with a probability of |bias|, otherwise to a random hand with room.</p>\n"
           "<table class=\"styles\"><tr><th class=\"num\">style</th><th class=\"num\">bias</th><th>the hands</th></tr>\n";
    // One row per style 0 to 4 with its bias from StyleBias, then a fixed row for style 5.
    for (int style = 0; style < 5; ++style)
        out += "<tr><td class=\"num\">" + std::to_string(style) + "</td><td class=\"num\">" + HtmlMinus(BiasText(style)) +
               "</td><td>" + std::string(kStyleHands[static_cast<std::size_t>(style)]) + "</td></tr>\n";
    out += "<tr><td class=\"num\">5</td><td class=\"num\">—</td><td>one of styles 0 to 4, drawn anew at every "
           "play</td></tr>\n</table>\n</section>\n";
    return out;
}

// One diagram per seat record of the round, then the legend.
std::string RoundPageHtml(const DealSheets& sheets, std::size_t round) {
    std::string out = "<section class=\"page round\" id=\"round-" + std::to_string(round + 1) +
                      "\">\n<header class=\"pagehead\"><h2>Round " + std::to_string(round + 1) + "</h2><span class=\"tour\">" +
                      Html(Shortened(sheets.name, kNameShown)) + "</span></header>\n";
    for (const SeatSheet& seat : sheets.rounds[round]) out += DiagramHtml(seat);
    return out + "<footer class=\"legend\">" + LegendHtml() + "</footer>\n</section>\n";
}

std::string NoRoundsPageHtml(const DealSheets& sheets) {
    std::string out = "<section class=\"page round none\">\n<header class=\"pagehead\"><h2>Rounds</h2><span class=\"tour\">" +
                      Html(Shortened(sheets.name, kNameShown)) + "</span></header>\n<p class=\"empty\">";
    if (sheets.countOnly)
        out += "This is a count-only tournament: it stores only how many rounds it has (" +
               std::to_string(sheets.roundTotal) + "), not their deals. There is nothing to show, and the game deals "
               "no round from it.";
    else
        out += "This tournament has no rounds: there is nothing to show, and the game deals no round from it.";
    return out + "</p>\n</section>\n";
}

}  // namespace

// Seat records are requested as 1 to 3 while the sheet uses indices 0 to 2 for seat letters and
// seeds.
DealSheets SheetsOf(const TTournament& tournament) {
    DealSheets sheets;
    sheets.name = Cp1251ToUtf8(tournament.Name());
    sheets.info = Cp1251ToUtf8(tournament.Info());
    // termsTitle stays empty without terms and is "" for terms with no readable line, the two
    // cases the title page tells apart.
    if (tournament.HasTerms()) sheets.termsTitle = TermsTitle(tournament.TermsData());
    sheets.inOrder = (tournament.Settings()[kInOrderByte] & kInOrderBit) != 0;
    sheets.countOnly = tournament.CountOnly();
    sheets.roundTotal = tournament.RoundTotal();
    for (int i = 0; i < tournament.Count(); ++i) {
        const TTourRound& round = tournament.GetRound(i);
        std::array<SeatSheet, 3> seats;
        for (std::size_t seat = 0; seat < 3; ++seat)
            seats[seat] = SheetOfSeat(round.GetSeatRecord(static_cast<int>(seat + 1)), static_cast<std::size_t>(i), seat);
        sheets.rounds.push_back(std::move(seats));
    }
    return sheets;
}

DealSheets LoadSheets(const fs::path& file) {
    TTournament tournament;
    LoadTournamentFile(tournament, file);
    return SheetsOf(tournament);
}

// IsRtf decides which reader takes the first line.
std::string TermsTitle(std::span<const std::uint8_t> terms) {
    return IsRtf(terms) ? RtfFirstLine(terms).Read() : PlainTitle(terms);
}

// The title page plus one page per round, and at least one more: 0 rounds give 2 pages (the
// no-rounds page), and 5 rounds give 6.
std::size_t SheetPageCount(const DealSheets& sheets) { return 1 + std::max<std::size_t>(sheets.rounds.size(), 1); }

std::string SheetsHtml(const DealSheets& sheets) {
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<meta name=\"generator\" content=\"trntool sheets\">\n<title>Deal sheets: " +
                      Html(Shortened(sheets.name, kNameShown)) + "</title>\n<style>" + std::string(kStyle) +
                      "</style>\n</head>\n<body>\n" + TitlePageHtml(sheets);
    // Exactly one of the no-rounds page or the round pages follows the title page.
    if (sheets.rounds.empty()) out += NoRoundsPageHtml(sheets);
    for (std::size_t round = 0; round < sheets.rounds.size(); ++round) out += RoundPageHtml(sheets, round);
    return out + "</body>\n</html>\n";
}

// The JSON carries the name and terms title whole, not Shortened, and has no info. roundTotal
// appears only for a count-only tournament.
std::string SheetsJson(const DealSheets& sheets) {
    Json json;
    json["name"] = sheets.name;
    json["termsTitle"] = sheets.termsTitle ? Json(*sheets.termsTitle) : Json(nullptr);
    json["inOrder"] = sheets.inOrder;
    json["countOnly"] = sheets.countOnly;
    if (sheets.countOnly) json["roundTotal"] = sheets.roundTotal;
    json["rounds"] = Json::array();
    for (std::size_t round = 0; round < sheets.rounds.size(); ++round) {
        Json seats = Json::array();
        for (const SeatSheet& seat : sheets.rounds[round]) {
            Json s;
            s["name"] = seat.name;
            s["seat"] = std::string(1, seat.seat);
            s["style"] = seat.style;
            s["styleMeaning"] = StyleMeaning(seat.style);
            // Rounded to one decimal so that float noise in the stored bias does not show. It is
            // omitted for style 5, and styles above 5 use their mod 5 style.
            if (seat.style != kRandomStyle) s["bias"] = std::round(StyleBias[static_cast<std::size_t>(seat.style % 5)] * 10.0) / 10.0;
            s["dealtAnew"] = seat.dealtAnew;
            s["sample"] = seat.sample ? Json(*seat.sample) : Json(nullptr);
            Json piles = Json::array();
            for (std::size_t pile = 0; pile < 4; ++pile) {
                Json cards = Json::array();
                // Cards are listed by ascending card index, unlike the HTML, which goes from the
                // ace down.
                for (int card = 0; card < 32; ++card) {
                    if (!(seat.hands[pile] & CardBit(card))) continue;
                    Json c;
                    c["card"] = CardNames[static_cast<std::size_t>(card)];
                    c["fixed"] = (seat.fixed[pile] & CardBit(card)) != 0;
                    cards.push_back(std::move(c));
                }
                Json p;
                p["pile"] = kPileKeys[pile];
                p["cards"] = std::move(cards);
                piles.push_back(std::move(p));
            }
            s["piles"] = std::move(piles);
            // The key appears only when the seat has notes.
            if (!seat.notes.empty()) s["notes"] = seat.notes;
            seats.push_back(std::move(s));
        }
        Json r;
        r["round"] = round + 1;
        r["seats"] = std::move(seats);
        json["rounds"].push_back(std::move(r));
    }
    return JsonText(json);
}

}  // namespace kordalia::trntool
