// A whole file mapped read-only into memory: its bytes are read where they
// lie, and only the pages touched come into memory.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/file_path.h"

namespace kordalia {

class MappedFile {
public:
    // The file mapped, or none when it cannot be opened (others may only
    // read it meanwhile), is empty, or cannot be mapped.
    static std::unique_ptr<MappedFile> Open(const FilePath& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const std::uint8_t> Bytes() const noexcept { return FBytes; }

private:
    explicit MappedFile(std::span<const std::uint8_t> bytes) : FBytes(bytes) {}
    std::span<const std::uint8_t> FBytes;
};

}  // namespace kordalia
