/*
 * Formats the index in decimal: EListError(5) reads "List index out of bounds (5)".
 */
#include "platform/exceptions.h"

namespace kordalia {

EListError::EListError(long long index)
    : Exception("List index out of bounds (" + std::to_string(index) + ")") {}


}  // namespace kordalia
