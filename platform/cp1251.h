// Code page 1251, the single-byte code page of all the system's texts.
// The conversions are lossless both ways: byte 98 (hex), which the code page
// leaves undefined, stands for U+0098, as the Windows conversion functions do.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kordalia {

// The UTF-8 form of a cp1251 text.
std::string Cp1251ToUtf8(std::string_view text);

// The cp1251 form of a UTF-8 text. Raises Exception for invalid UTF-8 or for a
// character that code page 1251 cannot hold.
std::string Utf8ToCp1251(std::string_view text);

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t cp);

// The Unicode code point of one cp1251 byte.
char32_t Cp1251ToUnicode(unsigned char byte) noexcept;

// Letter case by one table of code page 1251, the same on every system:
// comparisons "by the user's locale" use it. It pairs the Latin letters a-z,
// the Cyrillic letters (E0-FF with C0-DF, and B8 with A8) and the other
// letter pairs of the code page (90/80, 83/81, 9A/8A, 9C/8C, 9D/8D, 9E/8E,
// 9F/8F, A2/A1, BC/A3, B4/A5, BA/AA, BF/AF, B3/B2, BE/BD); every other byte
// is its own upper and lower case.
char Cp1251Upper(char c) noexcept;
char Cp1251Lower(char c) noexcept;

// The text with every letter in upper case.
std::string Cp1251UpperText(std::string_view text);

// Whether two texts are equal without regard to letter case.
bool SameTextCp1251(std::string_view a, std::string_view b) noexcept;

namespace detail {

// Bytes 80 to BF of the code page; C0 to FF are U+0410 to U+044F in order.
inline constexpr std::array<char16_t, 64> kCp1251HighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// The cp1251 byte of a code point, or -1 when the code page has none.
constexpr int UnicodeToCp1251(char32_t cp) noexcept {
    if (cp < 0x80) return static_cast<int>(cp);
    if (cp >= 0x0410 && cp <= 0x044F) return static_cast<int>(cp - 0x0410 + 0xC0);
    for (std::size_t i = 0; i < kCp1251HighHalf.size(); ++i)
        if (kCp1251HighHalf[i] == cp) return static_cast<int>(0x80 + i);
    return -1;
}

// Converts the UTF-8 text of a source literal into out, which has room for
// as many bytes; returns the number of bytes written, or -1 when the text is
// not well-formed UTF-8 or holds a character that code page 1251 cannot hold
// (every character beyond U+FFFF is one of those).
constexpr std::ptrdiff_t LiteralToCp1251(std::string_view utf8, char* out) noexcept {
    std::size_t size = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        char32_t cp = lead;
        std::size_t extra = 0;
        if (lead >= 0xF0 || (lead >= 0x80 && lead < 0xC0)) return -1;
        if (lead >= 0xE0) { cp = lead & 0x0F; extra = 2; }
        else if (lead >= 0xC0) { cp = lead & 0x1F; extra = 1; }
        if (utf8.size() - i <= extra) return -1;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) return -1;
            cp = (cp << 6) | (next & 0x3F);
        }
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800)) return -1;  // overlong form
        const int byte = UnicodeToCp1251(cp);
        if (byte < 0) return -1;
        out[size++] = static_cast<char>(byte);
        i += extra + 1;
    }
    return static_cast<std::ptrdiff_t>(size);
}

template <std::size_t N>
struct Utf8Literal {
    char bytes[N]{};
    consteval Utf8Literal(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) bytes[i] = s[i];
    }
};

template <Utf8Literal Text>
struct Cp1251Literal {
    static constexpr auto Convert() {
        struct Result { std::array<char, sizeof Text.bytes> bytes{}; std::size_t size = 0; } out;
        const std::ptrdiff_t size =
            LiteralToCp1251(std::string_view(Text.bytes, sizeof Text.bytes - 1), out.bytes.data());
        if (size < 0) throw "text outside code page 1251";  // stops the compilation
        out.size = static_cast<std::size_t>(size);
        return out;
    }
    static constexpr auto value = Convert();
};

}  // namespace detail

// A UTF-8 string literal of the source code as cp1251 bytes, converted at
// compile time: "Сдача"_cp is the five bytes D1 E4 E0 F7 E0.
template <detail::Utf8Literal Text>
constexpr std::string_view operator""_cp() {
    return {detail::Cp1251Literal<Text>::value.bytes.data(), detail::Cp1251Literal<Text>::value.size};
}

}  // namespace kordalia
