#include "store/cipher_value.h"

#include <algorithm>
#include <cstring>

#include "platform/exceptions.h"

#include "store/scrambler.h"

namespace kordalia {
namespace {

// Registry values of the store are small; the bound keeps sizes far from overflow.
constexpr std::size_t kMaxDataSize = std::size_t{1} << 20;

std::uint32_t Le32(const std::uint8_t* p) noexcept {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Key XOR the words of the data at block offset 4; the block has zeros behind
// the data up to a whole word.
std::uint32_t CheckWord(const std::vector<std::uint8_t>& block, std::size_t dataSize, std::int32_t key) noexcept {
    std::uint32_t word = static_cast<std::uint32_t>(key);
    for (std::size_t i = 1; i <= (dataSize + 3) / 4; ++i) word ^= Le32(block.data() + 4 * i);
    return word;
}

}  // namespace

std::vector<std::uint8_t> EncodeCipherValue(std::span<const std::uint8_t> data, std::int32_t key) {
    if (data.size() > kMaxDataSize) throw Exception("A stored value can hold at most 1 MiB");
    std::vector<std::uint8_t> block(data.size() + 8, 0);
    std::copy(data.begin(), data.end(), block.begin() + 4);
    ScrambleBytes(block.data() + 4, static_cast<std::int32_t>(data.size()), key);
    const std::uint32_t check = CheckWord(block, data.size(), key);
    for (std::size_t i = 0; i < 4; ++i) block[i] = static_cast<std::uint8_t>(check >> (8 * i));
    block.resize(data.size() + 4);
    return block;
}

std::int32_t DecodeCipherValue(std::span<const std::uint8_t> stored, std::int32_t key, std::span<std::uint8_t> buffer) {
    if (stored.size() < 4) return -1;
    if (stored.size() > kMaxDataSize + 4 || stored.size() > buffer.size() + 4) return -1;
    const std::size_t dataSize = stored.size() - 4;
    std::vector<std::uint8_t> block(dataSize + 8, 0);
    std::copy(stored.begin(), stored.end(), block.begin());
    if (CheckWord(block, dataSize, key) != Le32(block.data())) return -1;
    UnscrambleBytes(block.data() + 4, static_cast<std::int32_t>(dataSize), key);
    std::copy_n(block.begin() + 4, dataSize, buffer.begin());
    return static_cast<std::int32_t>(dataSize);
}

}  // namespace kordalia
