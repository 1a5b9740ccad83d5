// The golden deals, tests/fixtures/golden/deals.txt: the deals that must
// never change, written once and read by the tests of the deal generator and
// of trntool's deal command.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kordalia::tests {

struct GoldenDeal {
    std::uint32_t number = 0;
    std::string fixed;                 // the piles as 'trntool deal --fixed' takes them; empty: none
    std::array<std::string, 4> hands;  // hands 0 to 2 and the talon, card names in ascending order

    // The lines 'trntool deal' prints for it.
    std::string Printed() const {
        return "hand0: " + hands[0] + "\nhand1: " + hands[1] + "\nhand2: " + hands[2] + "\ntalon: " + hands[3] + "\n";
    }
};

// A dealer whose state and base seed start at seed deals the styles in turn,
// drawing the numbers.
struct GoldenGeneration {
    std::uint32_t seed = 0;
    std::vector<int> styles;
    std::vector<std::uint32_t> numbers;
};

struct GoldenDeals {
    std::vector<GoldenDeal> deals;
    std::vector<GoldenGeneration> generations;
};

// The text after label, when line starts with it.
inline bool AfterLabel(const std::string& line, const std::string& label, std::string& text) {
    if (line.rfind(label, 0) != 0) return false;
    text = line.substr(label.size());
    return true;
}

inline GoldenDeals ReadGoldenDeals() {
    const std::string path = KORDALIA_FIXTURES "/golden/deals.txt";
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::string line;
    const auto fail = [&] { throw std::runtime_error(path + ": unexpected line: " + line); };
    GoldenDeals golden;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string kind, option;
        words >> kind;
        if (kind == "deal") {
            GoldenDeal deal;
            if (!(words >> deal.number)) fail();
            if (words >> option) {
                if (option != "--fixed") fail();
                std::getline(words >> std::ws, deal.fixed);
            }
            std::size_t h = 0;
            for (const char* label : {"hand0: ", "hand1: ", "hand2: ", "talon: "})
                if (!std::getline(in, line) || !AfterLabel(line, label, deal.hands[h++])) fail();
            golden.deals.push_back(deal);
        } else if (kind == "generate") {
            GoldenGeneration generation;
            std::string styles, numbers;
            if (!(words >> generation.seed) || !std::getline(in, line) || !AfterLabel(line, "styles ", styles) ||
                !std::getline(in, line) || !AfterLabel(line, "numbers ", numbers))
                fail();
            std::istringstream styleWords(styles), numberWords(numbers);
            for (int style; styleWords >> style;) generation.styles.push_back(style);
            for (std::uint32_t number; numberWords >> number;) generation.numbers.push_back(number);
            if (generation.styles.empty() || generation.styles.size() != generation.numbers.size()) fail();
            golden.generations.push_back(generation);
        } else {
            fail();
        }
    }
    if (golden.deals.empty()) throw std::runtime_error(path + ": no deals");
    return golden;
}

}  // namespace kordalia::tests
