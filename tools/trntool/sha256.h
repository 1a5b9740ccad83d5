// SHA-256, so that dump can name the exact content of each picture and of the
// terms (and a reader can compare them with the files extracted).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kordalia::trntool {

// The digest as 64 lowercase hex digits.
std::string Sha256Hex(std::span<const std::uint8_t> data);

}  // namespace kordalia::trntool
