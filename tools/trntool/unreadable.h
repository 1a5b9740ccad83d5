// Why a tournament file does not load: the tournament's reader answers only
// yes or no, so this walks the body as the reader does and names the first
// check that fails and where in the body it stands.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kordalia::trntool {

// The reason a scrambled tournament file image fails a full load, as in "the
// signature at offset 6 of the body is neither KordaliaTOUR_1.0 nor
// KordaliaTOUR_1.1". For an image that loads: "".
std::string WhyUnreadable(std::span<const std::uint8_t> fileImage);

}  // namespace kordalia::trntool
