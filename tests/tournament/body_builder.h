// Builds tournament bodies byte by byte for the tests, independently of the
// writer under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/scrambler.h"

namespace kordalia::testing {

class Body {
public:
    Body& Raw(std::initializer_list<int> bytes) {
        for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
        return *this;
    }
    Body& Raw(const std::string& s) {
        out.insert(out.end(), s.begin(), s.end());
        return *this;
    }
    Body& Fill(std::size_t n, int byte) {
        out.insert(out.end(), n, static_cast<std::uint8_t>(byte));
        return *this;
    }
    Body& U32(std::uint32_t v) { return Raw({int(v & 255), int((v >> 8) & 255), int((v >> 16) & 255), int(v >> 24)}); }
    Body& ShortText(const std::string& s) { return Raw({0x06, int(s.size())}).Raw(s); }
    Body& LongText(const std::string& s) { return Raw({0x0C}).U32(static_cast<std::uint32_t>(s.size())).Raw(s); }
    Body& Int8(int v) { return Raw({0x02, v & 255}); }

    // The head every test body starts with: name, signature, three empty texts,
    // no banner lines, a zero settings block.
    Body& Head(const std::string& name, const std::string& signature = "KordaliaTOUR_1.1") {
        return ShortText(name).Raw(signature).ShortText("").ShortText("").ShortText("").Int8(0).Fill(36, 0);
    }
    // Twelve empty picture records.
    Body& NoPictures() { return Fill(48, 0); }

    std::vector<std::uint8_t> Scrambled() const {
        auto copy = out;
        ScrambleBytes(copy, kTournamentKey);
        return copy;
    }

    std::vector<std::uint8_t> out;
};

}  // namespace kordalia::testing
