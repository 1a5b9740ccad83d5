// Byte streams: TStream is the interface the system's stream operations take,
// TMemoryStream the growable in-memory stream that holds pictures and terms.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kordalia {

class TStream {
public:
    virtual ~TStream() = default;

    // Reads up to count bytes at the position; returns how many were read.
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Writes count bytes at the position; returns how many were written.
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;

    virtual std::uint64_t Size() const = 0;
    virtual std::uint64_t Position() const = 0;
    virtual void SetPosition(std::uint64_t position) = 0;

    // Reads exactly count bytes or raises EReadError.
    void ReadBuffer(void* buffer, std::size_t count);
    // Writes exactly count bytes or raises EWriteError.
    void WriteBuffer(const void* buffer, std::size_t count);
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::span<const std::uint8_t> bytes) : FData(bytes.begin(), bytes.end()) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::uint64_t Size() const override { return FData.size(); }
    std::uint64_t Position() const override { return FPosition; }
    // A position past the end is allowed; a later write fills the gap with zeros.
    // A position beyond what memory can address is held as the largest one.
    void SetPosition(std::uint64_t position) override {
        FPosition = static_cast<std::size_t>(std::min<std::uint64_t>(position, FData.max_size()));
    }

    void SetSize(std::size_t size);
    void Clear() noexcept;

    // The whole content, whatever the position.
    std::span<const std::uint8_t> Bytes() const noexcept { return FData; }
    std::uint8_t* Memory() noexcept { return FData.data(); }

private:
    std::vector<std::uint8_t> FData;
    std::size_t FPosition = 0;
};

}  // namespace kordalia
