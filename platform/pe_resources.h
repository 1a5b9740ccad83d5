// The resources of a Windows executable (a PE image) and the two kinds a
// release gives its own: the version information that Explorer shows and the
// icon. trntool reads the stub's resources, changes those two and writes the
// image anew. Portable; every read is checked against the bytes given, and a
// damaged image raises Exception saying what is wrong where.
//
// The resource section must keep the installer's image-size rule (SizeOfCode +
// SizeOfInitializedData + SizeOfHeaders is the end of the sections' data), so
// it is rewritten where it lies: the sections behind it move along, which only
// the base relocations (GNU ld puts them last) can do, for nothing points into
// them but their data directory entry.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kordalia {

// Resource types by number.
inline constexpr std::uint16_t kIconResource = 3;        // RT_ICON: one image of an icon
inline constexpr std::uint16_t kIconGroupResource = 14;  // RT_GROUP_ICON: an icon's directory
inline constexpr std::uint16_t kVersionResource = 16;    // RT_VERSION

// A resource type or name: a number, or (when Name is not empty) a name.
struct ResourceId {
    std::uint16_t number = 0;
    std::u16string name;

    bool IsName() const noexcept { return !name.empty(); }
    bool operator==(const ResourceId&) const = default;
};

struct Resource {
    ResourceId type;
    ResourceId name;
    std::uint16_t language = 0;
    std::uint32_t codePage = 0;  // of the data entry; 0 as resource compilers write it
    std::vector<std::uint8_t> data;
};

// The sum the installer takes for its image size, beside the end of the
// sections' data: the rule holds when they are equal.
struct ImageSizes {
    std::uint32_t headerSum = 0;  // SizeOfCode + SizeOfInitializedData + SizeOfHeaders, in 32 bits
    std::uint64_t dataEnd = 0;    // one past the last byte of section data (SizeOfHeaders without sections)
    bool RuleHolds() const noexcept { return headerSum == dataEnd; }
};

// Reads the two figures from the image's headers and section table. Raises
// Exception when they cannot be read.
ImageSizes ReadImageSizes(std::span<const std::uint8_t> image);

// Every resource of the image, in the order of its resource directory (types,
// then names, then languages, each as the directory sorts them); none when the
// image has no resource directory. Raises Exception "the resources are
// damaged: why" for a directory that leaves its section, loops, or names data
// outside the image.
std::vector<Resource> ReadResources(std::span<const std::uint8_t> image);

// The image with its resource section holding exactly Resources: the section
// is written anew where it lies (its size a multiple of FileAlignment), the
// sections behind it move along (only the base relocations may lie there),
// and the header follows: the section table, data directories 2 and 5,
// SizeOfInitializedData (or SizeOfCode, for a section marked as code),
// SizeOfImage and, when the image has one, CheckSum. The image must end where
// its section data ends. Raises Exception saying why it cannot: no resource
// section, a section behind it that cannot move, two resources of the same
// type, name and language.
std::vector<std::uint8_t> ReplaceResources(std::span<const std::uint8_t> image, std::span<const Resource> resources);

// Version information (VS_VERSIONINFO)

// The version information as Explorer reads it: the fixed part and one string
// table, of one language and code page, which the translation names too.
struct VersionInfo {
    std::array<std::uint16_t, 4> fileVersion{1, 0, 0, 0};
    std::array<std::uint16_t, 4> productVersion{1, 0, 0, 0};
    std::uint32_t fileFlagsMask = 0x3F;
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOs = 0x40004;  // VOS_NT_WINDOWS32
    std::uint32_t fileType = 1;      // VFT_APP
    std::uint32_t fileSubtype = 0;
    std::uint32_t fileDateMs = 0, fileDateLs = 0;
    std::uint16_t language = 0x0419;  // Russian
    std::uint16_t codePage = 1251;
    std::vector<std::pair<std::u16string, std::u16string>> strings;  // in their order

    // The value of a string, or nullptr.
    const std::u16string* Find(std::u16string_view key) const;
    // Replaces the value of a string, or appends it.
    void Set(std::u16string_view key, std::u16string value);
};

// Reads a version resource: the fixed part (its signature FEEF04BD hex) and,
// of StringFileInfo, the first string table, whose name (8 hex digits) gives
// the language and code page. Raises Exception "the version information is
// damaged: why".
VersionInfo ParseVersionInfo(std::span<const std::uint8_t> data);

// The version resource: VS_VERSION_INFO with the fixed part, StringFileInfo
// with one table named by the language and code page in upper-case hex
// ("041904E3"), and VarFileInfo's Translation naming the same pair.
std::vector<std::uint8_t> BuildVersionInfo(const VersionInfo& info);

// Icons

// One image of an icon, as an .ico file's directory and an icon group both
// describe it, with its data (a DIB or a PNG file).
struct IconImage {
    std::uint8_t width = 0, height = 0;  // 0 stands for 256
    std::uint8_t colourCount = 0;
    std::uint16_t planes = 0, bitCount = 0;
    std::vector<std::uint8_t> data;

    int PixelWidth() const noexcept { return width ? width : 256; }
    int PixelHeight() const noexcept { return height ? height : 256; }
};

// The images of an .ico file. Raises Exception "not an icon file: why" unless
// it begins with the directory of an icon (reserved 0, type 1, at least one
// image) and every image lies within the file and is not empty.
std::vector<IconImage> ReadIconFile(std::span<const std::uint8_t> file);

// An .ico file of the images, each right behind the directory in order.
std::vector<std::uint8_t> BuildIconFile(std::span<const IconImage> images);

// The icon that Explorer shows for the image: the first icon group of the
// resources, with its images. Empty when there is none. Raises Exception
// when the group is damaged or names an image the resources lack.
std::vector<IconImage> MainIcon(std::span<const Resource> resources);

// Replaces the first icon group's images by Images (or adds a group, number
// 1, when there is none): the group keeps its name and language, the images
// it alone used go, and the new images take the lowest free numbers.
void ReplaceMainIcon(std::vector<Resource>& resources, std::span<const IconImage> images);

}  // namespace kordalia
