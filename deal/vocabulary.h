// The game's vocabulary: display texts of cards, ranks, suits and trumps,
// contract levels, stages of play, score-sheet words, seats and game variants.
// All texts are cp1251; a leading blank belongs to the text.
#pragma once

#include <array>
#include <string_view>

#include "platform/cp1251.h"

namespace kordalia {

// By rank 0 (seven) to 7 (ace).
inline constexpr std::array<std::string_view, 8> RankNames = {"7", "8", "9", "10", "J", "Q", "K", "A"};

// By game variant 0 to 2.
inline constexpr std::array<std::string_view, 3> VariantNames = {"Leningrad", "Sochi", "Rostov"};

// By a flag: false, true.
inline constexpr std::array<std::string_view, 2> VariantSuffix = {"", ",гусарик"_cp};

// By card index 0 to 31: suit letter (s, c, d, h) and rank name.
inline constexpr std::array<std::string_view, 32> CardNames = {
    "s7", "s8", "s9", "s10", "sJ", "sQ", "sK", "sA",  //
    "c7", "c8", "c9", "c10", "cJ", "cQ", "cK", "cA",  //
    "d7", "d8", "d9", "d10", "dJ", "dQ", "dK", "dA",  //
    "h7", "h8", "h9", "h10", "hJ", "hQ", "hK", "hA",
};

// [form][trump]: form 0 short, 1 long; trumps 0 to 3 the suits, 4 no trump.
inline constexpr std::array<std::array<std::string_view, 9>, 2> TrumpNames = {{
    {"#s", "#c", "#d", "#h", "БК"_cp, "?", "?", "?", "?"},
    {" пик"_cp, " треф"_cp, " бубен"_cp, " червей"_cp, " БК"_cp, "?", "?", "?", "?"},
}};

inline constexpr std::array<std::string_view, 9> RankNamesEx = {"7", "8", "9", "10", "J", "Q", "K", "A", "?"};

// By contract level 0 to 8; levels 1 to 5 are named 6 to 10.
inline constexpr std::array<std::string_view, 9> LevelNames = {"?", "6", "7", "8", "9", "10", "?", "?", "?"};

// By stage of play 0 to 7.
inline constexpr std::array<std::string_view, 8> StageNames = {
    "Сдача"_cp,   "Торговля"_cp, "Снос"_cp,        "Контракт"_cp,
    "Вист"_cp,    "Розыгрыш"_cp, "Конец сдачи"_cp, "Конец игры"_cp,
};

inline constexpr std::array<std::string_view, 6> ScoreWords = {
    "Пуля"_cp, "Гора"_cp, "Висты"_cp, "Всего"_cp, "Итого"_cp, "за прикуп"_cp,
};

inline constexpr std::array<std::string_view, 6> SeatNames = {"N", "E", "S", "W", "Desk", "Tricks"};

// By game variant 0 to 2, in the order of VariantNames.
inline constexpr std::array<std::string_view, 3> VariantNamesRu = {"Ленинград"_cp, "Сочи"_cp, "Ростов"_cp};

}  // namespace kordalia
