// The scrambled binary value of the protected store: a 32-bit check word, then
// the data scrambled under the store's key. The check word is the key XOR the
// scrambled data taken as little-endian 32-bit words (the last one filled up
// with zeros), so a value written under another key, or changed, is refused.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kordalia {

// The n + 4 bytes stored for n data bytes (n up to 1 MiB; more raises Exception).
std::vector<std::uint8_t> EncodeCipherValue(std::span<const std::uint8_t> data, std::int32_t key);

// Checks and unscrambles a stored value into Buffer. Returns the number of
// data bytes, or -1 (Buffer untouched) when the value is shorter than the
// check word, longer than Buffer plus 4 bytes (the registry read refuses such
// values before), or its check word does not match.
std::int32_t DecodeCipherValue(std::span<const std::uint8_t> stored, std::int32_t key, std::span<std::uint8_t> buffer);

}  // namespace kordalia
