// The scrambler taken in pieces from the end, the state carried from piece
// to piece, gives the bytes of the scrambler run over the whole buffer.
#include <gtest/gtest.h>

#include <vector>

#include "store/scrambler.h"

using namespace kordalia;

namespace {

std::vector<std::uint8_t> Pattern(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 37 + (i >> 8) + 11);
    return v;
}

// Runs Step over Data in pieces that start at Cuts (ascending, first 0),
// from the last piece to the first.
template <class Step>
void InPieces(std::vector<std::uint8_t>& data, const std::vector<std::size_t>& cuts, std::int32_t key, Step step) {
    std::uint32_t state = ScrambleStart(key);
    std::size_t end = data.size();
    for (auto cut = cuts.rbegin(); cut != cuts.rend(); ++cut) {
        state = step(std::span(data).subspan(*cut, end - *cut), state);
        end = *cut;
    }
}

// Three zero bytes under key 0, worked out by hand from the generator (as
// the whole-buffer test does): byte 2 is 00, byte 1 is 08, byte 0 the top
// byte of the state after 0x0808840E.
TEST(ScramblerPieces, KnownBytesInEveryCut) {
    const std::uint8_t first = static_cast<std::uint8_t>((0x0808840Eu * 134775813u + 1u) >> 24);
    const std::vector<std::vector<std::size_t>> cuts = {{0}, {0, 1}, {0, 2}, {0, 1, 2}, {0, 0, 3}, {0, 3}};
    for (const auto& c : cuts) {
        std::vector<std::uint8_t> data(3, 0);
        InPieces(data, c, 0, ScramblePiece);
        EXPECT_EQ(data, (std::vector<std::uint8_t>{first, 0x08, 0x00})) << c.size() << " pieces";
    }
}

TEST(ScramblerPieces, AgreeWithTheWholeBufferBothWays) {
    const struct {
        std::size_t size;
        std::vector<std::size_t> cuts;
    } cases[] = {
        {1, {0}},
        {2, {0, 1}},
        {1000, {0, 999}},
        {1000, {0, 1, 500, 501}},
        {5000, {0, 4096}},
        {12289, {0, 4096, 8192, 12288}},
        {70000, {0, 17, 65536, 69999}},
    };
    for (std::int32_t key : {kTournamentKey, kStoreKey, -1}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << "key " << key << ", " << c.size << " bytes in " << c.cuts.size());
            const auto plain = Pattern(c.size);
            auto whole = plain;
            ScrambleBytes(whole, key);
            auto pieces = plain;
            InPieces(pieces, c.cuts, key, ScramblePiece);
            EXPECT_EQ(pieces, whole);
            InPieces(pieces, c.cuts, key, UnscramblePiece);
            EXPECT_EQ(pieces, plain);
        }
    }
}

TEST(ScramblerPieces, AnEmptyPieceKeepsTheState) {
    std::vector<std::uint8_t> none;
    EXPECT_EQ(ScramblePiece(none, 12345u), 12345u);
    EXPECT_EQ(UnscramblePiece(none, 12345u), 12345u);
    EXPECT_EQ(ScrambleStart(-1), 0xFFFFFFFFu);
}

}  // namespace
