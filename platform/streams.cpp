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
    if (position_ >= data_.size()) return 0;
    const std::size_t n = std::min(count, data_.size() - position_);
    std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
    if (count == 0 || count > data_.max_size() - position_) return 0;
    if (position_ + count > data_.size()) {
        try {
            data_.resize(position_ + count);
        } catch (const std::exception&) {  // no memory for it: nothing is written
            return 0;
        }
    }
    std::memcpy(data_.data() + position_, buffer, count);
    position_ += count;
    return count;
}

void TMemoryStream::SetSize(std::size_t size) {
    data_.resize(size);
    position_ = std::min(position_, size);
}

void TMemoryStream::Clear() noexcept {
    data_.clear();
    data_.shrink_to_fit();
    position_ = 0;
}

}  // namespace kordalia
