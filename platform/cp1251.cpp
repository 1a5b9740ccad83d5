/*
 * Converts between code page 1251 bytes and UTF-8, and folds letter case through two 256-entry
 * tables built at compile time. Going out, each byte maps to a code point through Cp1251ToUnicode
 * and AppendUtf8 writes its UTF-8 form. Coming back, the decoder checks each UTF-8 sequence and
 * maps it with detail::UnicodeToCp1251. It raises Exception on malformed input or on a character
 * the code page lacks.
 */
#include "platform/cp1251.h"

#include <array>
#include <cstdio>
#include <utility>

#include "platform/exceptions.h"

namespace kordalia {
namespace {

using detail::kCp1251HighHalf;
using detail::UnicodeToCp1251;

[[noreturn]] void BadUtf8() { throw Exception("Text is not valid UTF-8"); }

// Lower-case and upper-case byte of every letter pair beyond ASCII.
constexpr std::pair<unsigned char, unsigned char> kLetterPairs[] = {
    {0x90, 0x80}, {0x83, 0x81}, {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9D, 0x8D}, {0x9E, 0x8E}, {0x9F, 0x8F},
    {0xA2, 0xA1}, {0xBC, 0xA3}, {0xB4, 0xA5}, {0xBA, 0xAA}, {0xBF, 0xAF}, {0xB3, 0xB2}, {0xBE, 0xBD},
    {0xB8, 0xA8},
};

struct CaseTables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
};

// Starts every byte as its own case, then pairs Latin a-z, E0-FF with C0-DF, and the listed pairs.
// For example, upper[0xE0] becomes 0xC0 and lower[0xC0] becomes 0xE0.
constexpr CaseTables MakeCaseTables() {
    CaseTables t;
    for (int b = 0; b < 256; ++b) t.upper[b] = t.lower[b] = static_cast<unsigned char>(b);
    const auto pair = [&t](int lower, int upper) {
        t.upper[lower] = static_cast<unsigned char>(upper);
        t.lower[upper] = static_cast<unsigned char>(lower);
    };
    for (int b = 'a'; b <= 'z'; ++b) pair(b, b - 'a' + 'A');
    for (int b = 0xE0; b <= 0xFF; ++b) pair(b, b - 0x20);
    for (const auto& [lower, upper] : kLetterPairs) pair(lower, upper);
    return t;
}

constexpr CaseTables kCase = MakeCaseTables();

}  // namespace

// Picks the one- to four-byte form by range. For example, U+0410 gives 0xC0|0x10 = D0 and then
// 0x80|0x10 = 90.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t Cp1251ToUnicode(unsigned char byte) noexcept {
    if (byte < 0x80) return byte;
    // C0-FF are contiguous, so byte 0xFF maps to 0x0410 + 0x3F = U+044F.
    if (byte >= 0xC0) return 0x0410 + (byte - 0xC0);
    return kCp1251HighHalf[byte - 0x80];
}

char Cp1251Upper(char c) noexcept { return static_cast<char>(kCase.upper[static_cast<unsigned char>(c)]); }

char Cp1251Lower(char c) noexcept { return static_cast<char>(kCase.lower[static_cast<unsigned char>(c)]); }

std::string Cp1251UpperText(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = Cp1251Upper(c);
    return out;
}

bool SameTextCp1251(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Cp1251Upper(a[i]) != Cp1251Upper(b[i])) return false;
    return true;
}

std::string Cp1251ToUtf8(std::string_view text) {
    std::string out;
    // Bytes 80 to BF may need three UTF-8 bytes each, so this is only a starting capacity.
    out.reserve(text.size() * 2);
    for (unsigned char c : text) AppendUtf8(out, Cp1251ToUnicode(c));
    return out;
}

std::string Utf8ToCp1251(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra;
        char32_t cp;
        if (lead < 0x80) { cp = lead; extra = 0; }
        else if ((lead & 0xE0) == 0xC0) { cp = lead & 0x1F; extra = 1; }
        else if ((lead & 0xF0) == 0xE0) { cp = lead & 0x0F; extra = 2; }
        else if ((lead & 0xF8) == 0xF0) { cp = lead & 0x07; extra = 3; }
        else BadUtf8();
        // At least extra bytes must follow the lead byte; otherwise the sequence is cut off.
        if (text.size() - i <= static_cast<std::size_t>(extra)) BadUtf8();
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) BadUtf8();
            cp = (cp << 6) | (c & 0x3F);
        }
        constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        // Example: C0 80 decodes to 0, which is below 0x80, so it raises instead of yielding byte
        // 0.
        if (cp < kSmallest[extra]) BadUtf8();  // overlong form
        // Every code point from a four-byte form is above U+FFFF and has no byte, so it raises
        // here too. Example: D0 AF decodes to U+042F, which gives byte 0xDF.
        const int byte = UnicodeToCp1251(cp);
        if (byte < 0) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "Character U+%04X has no place in code page 1251",
                          static_cast<unsigned>(cp));
            throw Exception(buf);
        }
        out += static_cast<char>(byte);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

}  // namespace kordalia
