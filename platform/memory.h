// Hints about large buffers.
#pragma once

#include <cstddef>

namespace kordalia {

// Asks for huge pages behind a large buffer that is about to be filled: a
// 64 MB tournament body then costs a few dozen page faults instead of some
// sixteen thousand. A hint only; where the system has no such thing, nothing.
void AdviseLargeBuffer(void* data, std::size_t size) noexcept;

}  // namespace kordalia
