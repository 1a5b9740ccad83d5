// The display components' list of shared font records. Each record counts
// its users and owns graphics objects (fonts) that are deleted when the last
// user gives it up. Nothing in the installer adds a record; the release side
// runs at the end of the components' unit.
#pragma once

#include <cstdint>

namespace kordalia {

struct FontObjectNode {
    FontObjectNode* Next = nullptr;
    std::uint32_t Reserved = 0;
    std::uintptr_t Object = 0;  // a graphics object handle, owned
};

struct FontRecord {
    FontRecord* Next = nullptr;
    std::uint32_t Reserved = 0;
    std::int32_t RefCount = 0;
    FontObjectNode* Objects = nullptr;
};

// The first record of the list, or none.
FontRecord*& FontList() noexcept;

// How a record's graphics objects are deleted (DeleteObject on Windows).
using DeleteGraphicsObject = void (*)(std::uintptr_t object);
void SetGraphicsObjectDeleter(DeleteGraphicsObject deleter) noexcept;

// Puts a new record with one user at the front of the list, owning the
// given objects; the record stays until its users have released it.
FontRecord* AddFontRecord(const std::uintptr_t* objects, int count);

// Gives up one use of the record. At the last use its objects are deleted
// and it leaves the list; a record that is not in the list raises
// " Font Memory Error" after its objects are gone, and stays allocated.
void ReleaseFontRecord(FontRecord* record);

// Frees every record of the list whatever its count (the unit's end).
void ReleaseAllFontRecords() noexcept;

}  // namespace kordalia
