// The JSON Schema (draft 2020-12) of a description, for editors that complete
// and check a description as it is typed. It accepts no more than pack does;
// what only the files themselves can tell (a picture's kind, a missing file) and
// a card fixed in two piles of a seat are left to pack.
#pragma once

#include "tools/trntool/json_text.h"

namespace kordalia::trntool {

Json DescriptionSchema();

}  // namespace kordalia::trntool
