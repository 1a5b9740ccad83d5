/*
 * Implements the exact-count reads and writes on top of each stream's own Read and Write, and the
 * in-memory stream over a byte vector whose position may lie past its end.
 */
#include "platform/streams.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "platform/exceptions.h"

namespace kordalia {

void TStream::ReadBuffer(void* buffer, std::size_t count) {
    if (count != 0 && Read(buffer, count) != count) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
    if (count != 0 && Write(buffer, count) != count) throw EWriteError();
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
    // A position at or past the end reads nothing, even after SetPosition moved it beyond the
    // data.
    if (FPosition >= FData.size()) return 0;
    const std::size_t n = std::min(count, FData.size() - FPosition);
    std::memcpy(buffer, FData.data() + FPosition, n);
    FPosition += n;
    return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
    // A write whose end would pass the vector's largest size is refused, so FPosition + count
    // cannot overflow; growing zero-fills any gap between the old end and the position.
    if (count == 0 || count > FData.max_size() - FPosition) return 0;
    if (FPosition + count > FData.size()) {
        try {
            FData.resize(FPosition + count);
        } catch (const std::exception&) {  // no memory for it: nothing is written
            return 0;
        }
    }
    std::memcpy(FData.data() + FPosition, buffer, count);
    FPosition += count;
    return count;
}

void TMemoryStream::SetSize(std::size_t size) {
    FData.resize(size);
    // Shrinking pulls the position back to the new end; growing leaves it where it was.
    FPosition = std::min(FPosition, size);
}

void TMemoryStream::Clear() noexcept {
    FData.clear();
    FData.shrink_to_fit();
    FPosition = 0;
}

}  // namespace kordalia
