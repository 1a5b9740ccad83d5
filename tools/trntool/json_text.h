// JSON as trntool prints and writes it: indented, but with every array or
// object that fits on one line kept on one line, so that a round's seat reads
// as {"style": 3, "reserved": "000000", "fixed": ["sA", "", "", ""]}.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace kordalia::trntool {

// Keys keep the order in which they were set.
using Json = nlohmann::ordered_json;

// The text of a value, ending in a newline. Texts stay UTF-8, except that
// control characters are written as \u escapes so that none is invisible.
std::string JsonText(const Json& value);

}  // namespace kordalia::trntool
