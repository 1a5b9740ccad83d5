/*
 * Turns the bytes of a terms file into the form that is stored. An RTF document is kept as it is.
 * A text with a UTF-8 byte-order mark, a UTF-16 mark of either byte order, or no mark but valid
 * UTF-8 throughout, is converted to cp1251; any other text is kept as cp1251 bytes. Conversion
 * goes through Cp1251Builder, which throws an Exception giving the line and column when the
 * encoding is broken or a character has no cp1251 byte. TermsForExtraction goes the other way: RTF
 * comes back unchanged and stored cp1251 text becomes UTF-8.
 */
#include "tools/trntool/terms_text.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/cp1251.h"
#include "platform/exceptions.h"

namespace kordalia::trntool {
namespace {

using namespace std::string_view_literals;

bool StartsWith(std::span<const std::uint8_t> data, std::string_view prefix) {
    return data.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), data.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

bool EndsWithRtf(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    // Only ASCII letters are lowered, so ".RTF" and ".Rtf" match as well.
    std::transform(tail.begin(), tail.end(), tail.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    return tail == ".rtf";
}

// Turns code points into cp1251, counting lines and columns for the message
// about a character that does not fit.
class Cp1251Builder {
public:
    void Add(char32_t cp) {
        const int byte = detail::UnicodeToCp1251(cp);
        // Fail runs before the counters move, so the message points at the offending character
        // itself; columns count code points, not bytes.
        if (byte < 0) {
            char text[64];
            std::snprintf(text, sizeof text, "character U+%04X has no place in code page 1251", static_cast<unsigned>(cp));
            Fail(text);
        }
        out_.push_back(static_cast<std::uint8_t>(byte));
        if (cp == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
    }

    [[noreturn]] void Fail(const std::string& problem) const {
        throw Exception("line " + std::to_string(line_) + ", column " + std::to_string(column_) + ": " + problem);
    }

    std::vector<std::uint8_t> Take() { return std::move(out_); }

private:
    std::vector<std::uint8_t> out_;
    int line_ = 1;
    int column_ = 1;
};

// The length of the well-formed UTF-8 sequence at Data[i] and its code point;
// 0 when there is none.
std::size_t Utf8Sequence(std::span<const std::uint8_t> data, std::size_t i, char32_t& cp) {
    const std::uint8_t lead = data[i];
    std::size_t extra;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) { cp = lead & 0x1F; extra = 1; }
    else if ((lead & 0xF0) == 0xE0) { cp = lead & 0x0F; extra = 2; }
    else if ((lead & 0xF8) == 0xF0) { cp = lead & 0x07; extra = 3; }
    else return 0;
    // The lead byte needs extra bytes after it. A C3 as the last byte gives size - i = 1 <= 1, so
    // the sequence counts as cut short.
    if (data.size() - i <= extra) return 0;
    for (std::size_t k = 1; k <= extra; ++k) {
        if ((data[i + k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (data[i + k] & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, surrogate code points and values above U+10FFFF. For example, C0 80
    // decodes to 0, which is below 0x80 for one extra byte.
    if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return extra + 1;
}

bool IsUtf8(std::span<const std::uint8_t> data) {
    char32_t cp;
    for (std::size_t i = 0; i < data.size();) {
        const std::size_t n = Utf8Sequence(data, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::vector<std::uint8_t> FromUtf8(std::span<const std::uint8_t> data) {
    Cp1251Builder out;
    char32_t cp;
    for (std::size_t i = 0; i < data.size();) {
        const std::size_t n = Utf8Sequence(data, i, cp);
        if (n == 0) out.Fail("not valid UTF-8");
        out.Add(cp);
        i += n;
    }
    return out.Take();
}

std::vector<std::uint8_t> FromUtf16(std::span<const std::uint8_t> data, bool bigEndian) {
    Cp1251Builder out;
    const auto unit = [&](std::size_t i) {
        return bigEndian ? static_cast<char16_t>(data[i] << 8 | data[i + 1])
                         : static_cast<char16_t>(data[i] | data[i + 1] << 8);
    };
    for (std::size_t i = 0; i < data.size();) {
        if (data.size() - i < 2) out.Fail("the text ends in the middle of a UTF-16 character");
        char32_t cp = unit(i);
        i += 2;
        // A low surrogate that comes first has no high half to pair with.
        if (cp >= 0xDC00 && cp <= 0xDFFF) out.Fail("not valid UTF-16 (a lone low surrogate)");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // With fewer than two bytes left, low becomes 0, which fails the range check below.
            const char32_t low = data.size() - i >= 2 ? unit(i) : 0;
            if (low < 0xDC00 || low > 0xDFFF) out.Fail("not valid UTF-16 (a lone high surrogate)");
            // Example: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        out.Add(cp);
    }
    return out.Take();
}

}  // namespace

bool IsRtf(std::span<const std::uint8_t> data) { return StartsWith(data, "{\\rtf"sv); }

std::vector<std::uint8_t> TermsFromFile(std::span<const std::uint8_t> data, const std::string& fileName) {
    // The content is tested before the name, so a ".rtf" name only matters when the bytes are not
    // RTF.
    if (IsRtf(data)) return {data.begin(), data.end()};
    if (EndsWithRtf(fileName)) throw Exception(fileName + " is not an RTF document (it does not begin with {\\rtf)");
    if (StartsWith(data, "\xEF\xBB\xBF"sv)) return FromUtf8(data.subspan(3));
    if (StartsWith(data, "\xFF\xFE"sv)) return FromUtf16(data.subspan(2), false);
    if (StartsWith(data, "\xFE\xFF"sv)) return FromUtf16(data.subspan(2), true);
    // A cp1251 text with letters is never valid UTF-8: its Cyrillic bytes C0
    // to FF would be lead bytes followed by more of them.
    if (IsUtf8(data)) return FromUtf8(data);
    // The fallback keeps the bytes unchecked, taking them as cp1251.
    return {data.begin(), data.end()};
}

std::vector<std::uint8_t> TermsForExtraction(std::span<const std::uint8_t> stored) {
    if (IsRtf(stored)) return {stored.begin(), stored.end()};
    // The bytes are viewed as chars, with no copy, for the cp1251-to-UTF-8 conversion.
    const std::string utf8 = Cp1251ToUtf8(std::string_view(reinterpret_cast<const char*>(stored.data()), stored.size()));
    return {utf8.begin(), utf8.end()};
}

}  // namespace kordalia::trntool
