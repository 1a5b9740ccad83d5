/*
 * Checks the deal vocabulary's fixed text tables: card names built from a suit letter and a rank,
 * Russian texts stored as CP1251 bytes, and "?" for entries that have no name.
 */
#include "deal/vocabulary.h"

#include <gtest/gtest.h>

#include "platform/cp1251.h"

using namespace kordalia;

namespace {

TEST(Vocabulary, CardNamesAreSuitLetterAndRank) {
    const char suits[] = {'s', 'c', 'd', 'h'};
    for (std::size_t c = 0; c < 32; ++c) {
        // Integer division picks the suit, so cards 0 to 7 start with 's' and 8 to 15 with 'c';
        // the remainder picks the rank, so card 9 is 'c' followed by RankNames[1].
        EXPECT_EQ(CardNames[c][0], suits[c / 8]);
        EXPECT_EQ(CardNames[c].substr(1), RankNames[c % 8]);
    }
}

TEST(Vocabulary, RussianTextsAreCp1251) {
    EXPECT_EQ(StageNames[0], "\xD1\xE4\xE0\xF7\xE0");  // "Сдача"
    EXPECT_EQ(TrumpNames[1][0], "\x20\xEF\xE8\xEA");    // " пик", the blank included
    EXPECT_EQ(VariantSuffix[1], ",\xE3\xF3\xF1\xE0\xF0\xE8\xEA");
    struct Case { std::string_view text; const char* utf8; } cases[] = {
        {StageNames[6], "Конец сдачи"}, {StageNames[7], "Конец игры"}, {ScoreWords[5], "за прикуп"},
        {TrumpNames[0][4], "БК"},        {TrumpNames[1][3], " червей"}, {VariantNamesRu[0], "Ленинград"},
        {ScoreWords[1], "Гора"},         {StageNames[5], "Розыгрыш"},
    };
    // Converting to UTF-8 lets the expected texts stay readable in the source.
    for (const auto& c : cases) EXPECT_EQ(Cp1251ToUtf8(c.text), c.utf8);
}

TEST(Vocabulary, UnnamedEntriesAreQuestionMarks) {
    for (std::size_t t = 5; t < 9; ++t) {
        EXPECT_EQ(TrumpNames[0][t], "?");
        EXPECT_EQ(TrumpNames[1][t], "?");
    }
    // Only levels 1 to 5 carry numbers, from "6" up to "10".
    for (std::size_t l : {0u, 6u, 7u, 8u}) EXPECT_EQ(LevelNames[l], "?");
    EXPECT_EQ(LevelNames[1], "6");
    EXPECT_EQ(LevelNames[5], "10");
    EXPECT_EQ(RankNamesEx[8], "?");
    EXPECT_EQ(VariantSuffix[0], "");
    EXPECT_EQ(SeatNames[5], "Tricks");
}

}  // namespace
