// The cp1251 case table that the dictionary compares keys and pages with.
#include <gtest/gtest.h>

#include "platform/cp1251.h"

using namespace kordalia;

namespace {

// Letter case by Unicode, for the letters code page 1251 holds: the oracle
// that every byte of the table is checked against.
char32_t UnicodeUpper(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 0x20;
    if (c >= 0x0430 && c <= 0x044F) return c - 0x20;  // а to я
    if (c >= 0x0450 && c <= 0x045F) return c - 0x50;  // ѐ to џ: ё ђ ѓ є ѕ і ї ј љ њ ћ ќ ў џ
    if (c == 0x0491) return 0x0490;                   // ґ
    return c;
}

char32_t UnicodeLower(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 0x20;
    if (c >= 0x0410 && c <= 0x042F) return c + 0x20;
    if (c >= 0x0400 && c <= 0x040F) return c + 0x50;
    if (c == 0x0490) return 0x0491;
    return c;
}

char ByteOf(char32_t c) { return static_cast<char>(detail::UnicodeToCp1251(c)); }

TEST(Cp1251Case, EveryByteMapsLikeUnicode) {
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        const char32_t c = Cp1251ToUnicode(static_cast<unsigned char>(b));
        EXPECT_EQ(Cp1251Upper(byte), ByteOf(UnicodeUpper(c))) << "byte " << b;
        EXPECT_EQ(Cp1251Lower(byte), ByteOf(UnicodeLower(c))) << "byte " << b;
    }
}

TEST(Cp1251Case, NamedPairs) {
    EXPECT_EQ(Cp1251UpperText("Ёлка, ђак, ўсё, їжак, ґанок, ѕ, і, ј, љ, њ, ћ, ќ, џ, ѓ, є; q-z"_cp),
              "ЁЛКА, ЂАК, ЎСЁ, ЇЖАК, ҐАНОК, Ѕ, І, Ј, Љ, Њ, Ћ, Ќ, Џ, Ѓ, Є; Q-Z"_cp);
    EXPECT_EQ(Cp1251Lower("Я"_cp[0]), "я"_cp[0]);
    EXPECT_EQ(Cp1251Upper("\xB5"[0]), '\xB5');  // the micro sign has no upper case here
}

TEST(Cp1251Case, SameText) {
    struct Case { std::string_view a, b; bool same; } cases[] = {
        {"Registry error", "REGISTRY ERROR", true},
        {"Ошибка реестра"_cp, "ОШИБКА РЕЕСТРА"_cp, true},
        {"ёж"_cp, "ЁЖ"_cp, true},
        {"Ї"_cp, "ї"_cp, true},
        {"", "", true},
        {"е"_cp, "ё"_cp, false},  // two letters, not two cases
        {"a", "b", false},
        {"ab", "a", false},
        {"[", "{", false},        // no case folding beyond letters
    };
    for (const auto& c : cases) EXPECT_EQ(SameTextCp1251(c.a, c.b), c.same) << c.a << " / " << c.b;
}

}  // namespace
