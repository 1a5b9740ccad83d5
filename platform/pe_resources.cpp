/*
 * Reads and rewrites the resources of a PE image, and converts version information and icons
 * between their resource and file forms. Reader bounds-checks little-endian reads and raises
 * Exception with a prefix. ReadHeaders builds the header and section view that the public readers
 * and ReplaceResources share. ReadResources walks the three-level tree with TreeReader into a flat
 * Resource list. ReplaceResources groups that list with Tree, lays it out with WriteTree, splices
 * it into the resource section and moves the base-relocation section behind it, then fixes sizes,
 * addresses and the checksum.
 */
#include "platform/pe_resources.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <type_traits>

#include "platform/exceptions.h"

namespace kordalia {
namespace {

// Bounds-checked little-endian reads; a read outside the bytes raises
// Exception with the reader's prefix and "lies outside ...".
class Reader {
public:
    // Every failure message starts with the prefix, so the same check reports "not a PE file: ..."
    // or "the resources are damaged: ..." depending on the caller.
    Reader(std::span<const std::uint8_t> bytes, std::string prefix) : FBytes(bytes), FPrefix(std::move(prefix)) {}

    [[noreturn]] void Fail(const std::string& why) const { throw Exception(FPrefix + why); }

    // Written as two comparisons so that at + count can never wrap. For example, with 10 bytes, at
    // 8 and count 4, the test 4 <= 2 fails.
    bool Inside(std::uint64_t at, std::uint64_t count) const noexcept {
        return at <= FBytes.size() && count <= FBytes.size() - at;
    }
    // Returns the requested subspan or raises "<prefix><what> lies outside the file"; all typed
    // reads go through this check.
    std::span<const std::uint8_t> Bytes(std::uint64_t at, std::uint64_t count, const char* what) const {
        if (!Inside(at, count)) Fail(std::string(what) + " lies outside the file");
        return FBytes.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(count));
    }
    std::uint16_t U16(std::uint64_t at, const char* what) const {
        const auto b = Bytes(at, 2, what);
        return static_cast<std::uint16_t>(b[0] | b[1] << 8);
    }
    std::uint32_t U32(std::uint64_t at, const char* what) const {
        const auto b = Bytes(at, 4, what);
        return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }
    std::size_t Size() const noexcept { return FBytes.size(); }

private:
    std::span<const std::uint8_t> FBytes;
    std::string FPrefix;
};

// Put16 and Put32 overwrite bytes that already exist, while Add16 and Add32 first grow the vector
// by the field's size.
void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Add16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.resize(out.size() + 2);
    Put16(out, out.size() - 2, v);
}
void Add32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.resize(out.size() + 4);
    Put32(out, out.size() - 4, v);
}
// Zero-fills up to the next multiple; for example, size 13 with alignment 8 becomes 16.
void PadTo(std::vector<std::uint8_t>& out, std::size_t alignment) {
    out.resize((out.size() + alignment - 1) / alignment * alignment, 0);
}

// An alignment of 0 leaves the value unchanged; for example, 1000 aligned to 512 is 1024.
std::uint64_t AlignUp(std::uint64_t value, std::uint32_t alignment) {
    return alignment ? (value + alignment - 1) / alignment * alignment : value;
}

// Headers

constexpr std::uint32_t kResourceDirectory = 2;
constexpr std::uint32_t kCertificateDirectory = 4;
constexpr std::uint32_t kRelocationDirectory = 5;
constexpr std::uint32_t kCodeSection = 0x20;  // IMAGE_SCN_CNT_CODE

// The fields come from section-table offsets 8, 12, 16, 20 and 36. The entry offset is kept so
// that ReplaceResources can patch the copied table.
struct Section {
    std::uint64_t entry;  // file offset of its 40 bytes in the section table
    std::string name;
    std::uint32_t virtualSize, virtualAddress, rawSize, rawPointer, characteristics;

    // Uses the larger of the virtual and raw sizes and sums in 64 bits, so the end cannot wrap.
    std::uint64_t VirtualEnd() const { return std::uint64_t{virtualAddress} + std::max(virtualSize, rawSize); }
};

struct Directory {
    std::uint32_t rva = 0, size = 0;
};

// Offsets are from the start of the file.
struct Headers {
    std::uint64_t signature = 0;
    std::uint64_t optional = 0;     // the optional header
    std::uint64_t directories = 0;  // the data directories, 8 bytes each
    std::uint32_t directoryCount = 0;
    std::uint32_t sectionAlignment = 0, fileAlignment = 0;
    std::uint32_t sizeOfHeaders = 0;
    std::vector<Section> sections;

    // An index at or beyond directoryCount yields {0, 0}, the same as a directory that is absent.
    Directory DirectoryAt(const Reader& in, std::uint32_t index) const {
        if (index >= directoryCount) return {};
        return {in.U32(directories + 8 * index, "a data directory"), in.U32(directories + 8 * index + 4, "a data directory")};
    }
    // Gives the file offset used to patch an entry in the output. This offset is not range-checked
    // itself; the read in ReadHeaders already covered it.
    std::uint64_t DirectoryEntry(std::uint32_t index) const { return directories + 8 * std::uint64_t{index}; }
};

// Optional-header offsets that differ between PE32 and PE32+.
struct OptionalLayout {
    std::uint16_t magic;
    std::uint64_t rvaCount, directories;
};
// Offsets of NumberOfRvaAndSizes and of the data directories for each optional-header magic.
constexpr OptionalLayout kLayouts[] = {{0x10B, 92, 96}, {0x20B, 108, 112}};

// From the optional header, the same in PE32 and PE32+.
constexpr std::uint64_t kSizeOfCode = 4, kSizeOfInitializedData = 8, kSectionAlignment = 32, kFileAlignment = 36,
                        kSizeOfImage = 56, kSizeOfHeaders = 60, kCheckSum = 64;

Headers ReadHeaders(const Reader& in) {
    // At least 0x40 bytes are required so that the signature offset at 0x3C can be read; the first
    // word must be "MZ" read little-endian.
    if (in.Size() < 0x40 || in.U16(0, "the DOS header") != 0x5A4D) in.Fail("it does not begin with an \"MZ\" header");
    Headers h;
    h.signature = in.U32(0x3C, "the DOS header");
    if (in.U32(h.signature, "the PE header") != 0x00004550) in.Fail("there is no \"PE\" signature where its header points");
    const std::uint16_t sectionCount = in.U16(h.signature + 6, "the PE header");
    const std::uint16_t optionalSize = in.U16(h.signature + 20, "the PE header");
    h.optional = h.signature + 24;
    const std::uint16_t magic = in.U16(h.optional, "the optional header");
    const auto layout = std::find_if(std::begin(kLayouts), std::end(kLayouts),
                                     [&](const OptionalLayout& l) { return l.magic == magic; });
    if (layout == std::end(kLayouts)) in.Fail("its optional header is neither PE32 nor PE32+");
    // The optional header must reach at least the start of the data directories.
    if (optionalSize < layout->directories) in.Fail("its optional header is too short");
    h.directories = h.optional + layout->directories;
    // Only entries that fit inside SizeOfOptionalHeader count. For example, PE32+ with size 240
    // fits (240-112)/8 = 16 entries.
    h.directoryCount = std::min<std::uint32_t>(in.U32(h.optional + layout->rvaCount, "the optional header"),
                                               static_cast<std::uint32_t>((optionalSize - layout->directories) / 8));
    in.Bytes(h.directories, 8 * std::uint64_t{h.directoryCount}, "the data directories");
    h.sectionAlignment = in.U32(h.optional + kSectionAlignment, "the optional header");
    h.fileAlignment = in.U32(h.optional + kFileAlignment, "the optional header");
    h.sizeOfHeaders = in.U32(h.optional + kSizeOfHeaders, "the optional header");
    // The section table starts right after the optional header's declared size, which is not
    // necessarily where the directories end.
    const std::uint64_t table = h.optional + optionalSize;
    // The whole table is range-checked up front, so the per-field reads below pass an empty
    // description.
    in.Bytes(table, 40 * std::uint64_t{sectionCount}, "the section table");
    for (std::uint16_t i = 0; i < sectionCount; ++i) {
        const std::uint64_t at = table + 40 * std::uint64_t{i};
        const auto name = in.Bytes(at, 8, "the section table");
        // The name ends at the first zero byte; an 8-character name has no zero and keeps all 8
        // bytes.
        Section s{at, std::string(name.begin(), std::find(name.begin(), name.end(), 0)), in.U32(at + 8, ""),
                  in.U32(at + 12, ""), in.U32(at + 16, ""), in.U32(at + 20, ""), in.U32(at + 36, "")};
        h.sections.push_back(std::move(s));
    }
    return h;
}

// The end of the last section's raw data, or SizeOfHeaders if that is larger; sections without raw
// data are ignored.
std::uint64_t DataEnd(const Headers& h) {
    std::uint64_t end = h.sizeOfHeaders;
    for (const Section& s : h.sections)
        if (s.rawSize > 0) end = std::max(end, std::uint64_t{s.rawPointer} + s.rawSize);
    return end;
}

// The file offset of Size bytes at an RVA, when a section's file data holds them.
std::optional<std::uint64_t> FileOffset(const Headers& h, std::uint32_t rva, std::uint32_t size) {
    // Returns the first section whose raw data covers the whole range, with the sum done in 64
    // bits. For example, a section at VA 0x3000 with raw pointer 0x1200 and raw size 0x400 maps
    // RVA 0x3100 of size 0x100 to offset 0x1300.
    for (const Section& s : h.sections)
        if (rva >= s.virtualAddress && std::uint64_t{rva} - s.virtualAddress + size <= s.rawSize)
            return std::uint64_t{s.rawPointer} + (rva - s.virtualAddress);
    return std::nullopt;
}

// The PE checksum: the file's 16-bit words summed with the carries folded in,
// the checksum field itself left out, plus the file's size.
std::uint32_t PeChecksum(std::span<const std::uint8_t> file, std::uint64_t field) {
    // Skips words starting inside the 4-byte field and pads an odd final byte with zero. Folding
    // the carry after each word keeps the sum small, and the result is the folded sum plus the
    // file size, truncated to 32 bits.
    std::uint64_t sum = 0;
    for (std::uint64_t i = 0; i < file.size(); i += 2) {
        if (i >= field && i < field + 4) continue;
        sum += file[i] | (i + 1 < file.size() ? file[i + 1] << 8 : 0);
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint32_t>(sum + file.size());
}

// The resource directory

constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr int kLevels = 3;  // type, name, language

// FBase is the root directory's file offset, and every offset inside the tree is relative to it.
// FEnd bounds all reads to the resource section. The visited sets make loops or shared nodes fail,
// and FDataTotal caps the total amount of copied data.
class TreeReader {
public:
    TreeReader(const Reader& in, const Headers& headers, std::uint64_t base, std::uint64_t end)
        : FIn(in), FHeaders(headers), FBase(base), FEnd(end) {}

    // The path carries the current type, name and language down the recursion and is copied into
    // each leaf.
    void Read(std::vector<Resource>& out) {
        Resource path;
        ReadDirectory(0, 0, path, out);
    }

private:
    [[noreturn]] void Fail(const std::string& why) const { FIn.Fail(why); }

    // The sum is done in 64 bits, so a huge 32-bit offset fails the check instead of wrapping.
    std::uint64_t At(std::uint32_t offset, std::uint64_t count, const char* what) const {
        if (FBase + offset + count > FEnd) Fail(std::string(what) + " lies outside the resource section");
        return FBase + offset;
    }

    // With the high bit clear the field is a 16-bit number. With it set, the low bits are the
    // offset of a UTF-16 string prefixed by its length, and empty names are rejected.
    ResourceId ReadId(std::uint32_t field) {
        if (!(field & kHighBit)) {
            if (field > 0xFFFF) Fail("an entry's number is above 65535");
            return {static_cast<std::uint16_t>(field), {}};
        }
        const std::uint64_t at = At(field & ~kHighBit, 2, "a name");
        const std::uint16_t length = FIn.U16(at, "a name");
        if (length == 0) Fail("a name is empty");
        // The second check covers the length prefix plus all characters; the + 2 then skips the
        // prefix.
        const auto chars = FIn.Bytes(At(field & ~kHighBit, 2 + 2 * std::uint64_t{length}, "a name") + 2, 2 * length, "a name");
        ResourceId id;
        for (std::uint16_t i = 0; i < length; ++i)
            id.name += static_cast<char16_t>(chars[2 * i] | chars[2 * i + 1] << 8);
        return id;
    }

    // The entry count is the named count at +12 plus the numbered count at +14, with 8-byte
    // entries after the 16-byte header. Level 0 sets the type, level 1 the name and level 2 the
    // language, which must be a number.
    void ReadDirectory(std::uint32_t offset, int level, Resource& path, std::vector<Resource>& out) {
        if (!FDirectories.insert(offset).second) Fail("a directory is reached twice");
        const std::uint64_t at = At(offset, 16, "a directory");
        const std::uint64_t count = std::uint64_t{FIn.U16(at + 12, "")} + FIn.U16(at + 14, "");
        At(offset, 16 + 8 * count, "a directory's entry table");
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint32_t nameField = FIn.U32(at + 16 + 8 * i, "");
            const std::uint32_t target = FIn.U32(at + 20 + 8 * i, "");
            const ResourceId id = ReadId(nameField);
            if (level == 0) path.type = id;
            else if (level == 1) path.name = id;
            else if (id.IsName()) Fail("a language is given by a name");
            else path.language = id.number;
            const bool subdirectory = target & kHighBit;
            // Levels 0 and 1 must point to subdirectories and level 2 must point to data, so
            // recursion never goes deeper than kLevels.
            if (subdirectory != (level < kLevels - 1))
                Fail(subdirectory ? "a directory stands where data belongs" : "data stand where a directory belongs");
            if (subdirectory) ReadDirectory(target & ~kHighBit, level + 1, path, out);
            else out.push_back(ReadData(target, path));
        }
    }

    // A data entry holds RVA, size and code page. Its bytes are located through any section's raw
    // data, not just the resource section.
    Resource ReadData(std::uint32_t offset, const Resource& path) {
        if (!FEntries.insert(offset).second) Fail("a data entry is reached twice");
        const std::uint64_t at = At(offset, 16, "a data entry");
        const std::uint32_t rva = FIn.U32(at, ""), size = FIn.U32(at + 4, "");
        const auto place = FileOffset(FHeaders, rva, size);
        if (!place) Fail("a resource's data lies outside the sections' data");
        // Entries that share their data could make the list far larger than the file.
        if ((FDataTotal += size) > FIn.Size()) Fail("the resources' data add up to more than the file holds");
        Resource r = path;
        r.codePage = FIn.U32(at + 8, "");
        const auto bytes = FIn.Bytes(*place, size, "a resource's data");
        r.data.assign(bytes.begin(), bytes.end());
        return r;
    }

    // These are references, so the Reader and Headers must outlive this object; ReadResources uses
    // it only as a temporary.
    const Reader& FIn;
    const Headers& FHeaders;
    std::uint64_t FBase, FEnd;
    std::set<std::uint32_t> FDirectories, FEntries;
    std::uint64_t FDataTotal = 0;
};

// The section whose start the resource directory is; none without resources.
std::optional<std::size_t> ResourceSection(const Reader& in, const Headers& h) {
    const Directory resources = h.DirectoryAt(in, kResourceDirectory);
    if (resources.rva == 0 && resources.size == 0) return std::nullopt;
    for (std::size_t i = 0; i < h.sections.size(); ++i)
        if (h.sections[i].virtualAddress == resources.rva && h.sections[i].rawSize > 0) return i;
    in.Fail("the resource directory does not begin a section of its own");
}

// Directory entries sort names first (by their characters), then numbers.
bool IdLess(const ResourceId& a, const ResourceId& b) {
    // Names sort before numbers, and names compare by their UTF-16 code units.
    if (a.IsName() != b.IsName()) return a.IsName();
    return a.IsName() ? a.name < b.name : a.number < b.number;
}

// Lets ResourceId serve as a std::map key in directory order, so WriteTree emits entries already
// sorted.
struct IdOrder {
    bool operator()(const ResourceId& a, const ResourceId& b) const { return IdLess(a, b); }
};

using LanguageMap = std::map<std::uint16_t, const Resource*>;
using NameMap = std::map<ResourceId, LanguageMap, IdOrder>;
using TypeMap = std::map<ResourceId, NameMap, IdOrder>;

// The section's bytes for resources at the section's RVA, laid out as GNU ld
// lays them out: every directory table depth first, then the data entries,
// then the names, then each resource's data on an 8-byte boundary.
std::vector<std::uint8_t> WriteTree(const TypeMap& types, std::uint32_t rva) {
    // The first pass sizes the regions: each table takes 16+8n bytes, each leaf 16, and each name
    // 2+2*length. For example, one numeric type, name and language give 72 bytes of tables plus 16
    // of leaf, 88 in all before any data.
    std::size_t tables = 16 + 8 * types.size(), leaves = 0, strings = 0;
    const auto countName = [&](const ResourceId& id) { strings += id.IsName() ? 2 + 2 * id.name.size() : 0; };
    for (const auto& [type, names] : types) {
        countName(type);
        tables += 16 + 8 * names.size();
        for (const auto& [name, languages] : names) {
            countName(name);
            tables += 16 + 8 * languages.size();
            leaves += 16 * languages.size();
        }
    }
    std::vector<std::uint8_t> out(tables + leaves + strings, 0);
    // Three cursors, one each for tables, leaves and names, filled in one walk.
    std::size_t nextTable = 0, nextLeaf = tables, nextString = tables + leaves;
    std::vector<std::pair<std::size_t, const Resource*>> pending;  // data entries waiting for their data

    const auto table = [&](std::size_t entries) {
        const std::size_t at = nextTable;
        nextTable += 16 + 8 * entries;
        return at;
    };
    // Counts named keys for ResourceId maps only. A LanguageMap has plain numeric keys, so the if
    // constexpr keeps its named count at 0.
    const auto header = [&](std::size_t at, const auto& map) {
        std::size_t named = 0;
        for (const auto& item : map)
            if constexpr (std::is_same_v<std::decay_t<decltype(item.first)>, ResourceId>) named += item.first.IsName();
        Put16(out, at + 12, static_cast<std::uint16_t>(named));
        Put16(out, at + 14, static_cast<std::uint16_t>(map.size() - named));
    };
    // Writes a length-prefixed name into the string region and returns its offset with the high
    // bit set; numbers are returned as they are.
    const auto nameField = [&](const ResourceId& id) -> std::uint32_t {
        if (!id.IsName()) return id.number;
        const std::size_t at = nextString;
        Put16(out, at, static_cast<std::uint16_t>(id.name.size()));
        for (std::size_t i = 0; i < id.name.size(); ++i) Put16(out, at + 2 + 2 * i, id.name[i]);
        nextString += 2 + 2 * id.name.size();
        return kHighBit | static_cast<std::uint32_t>(at);
    };

    // Each child table is reserved just before its entry is written, which places tables depth
    // first: root, type 1, then type 1's names, then type 2.
    const std::size_t root = table(types.size());
    header(root, types);
    std::size_t typeEntry = root + 16;
    for (const auto& [type, names] : types) {
        const std::size_t typeTable = table(names.size());
        Put32(out, typeEntry, nameField(type));
        Put32(out, typeEntry + 4, kHighBit | static_cast<std::uint32_t>(typeTable));
        typeEntry += 8;
        header(typeTable, names);
        std::size_t nameEntry = typeTable + 16;
        for (const auto& [name, languages] : names) {
            const std::size_t nameTable = table(languages.size());
            Put32(out, nameEntry, nameField(name));
            Put32(out, nameEntry + 4, kHighBit | static_cast<std::uint32_t>(nameTable));
            nameEntry += 8;
            header(nameTable, languages);
            std::size_t languageEntry = nameTable + 16;
            for (const auto& [language, resource] : languages) {
                Put32(out, languageEntry, language);
                // A leaf offset is stored without the high bit, which marks a data entry rather
                // than a subdirectory.
                Put32(out, languageEntry + 4, static_cast<std::uint32_t>(nextLeaf));
                languageEntry += 8;
                pending.emplace_back(nextLeaf, resource);
                nextLeaf += 16;
            }
        }
    }
    // Data is appended in leaf order, each item 8-aligned. The RVA is the section RVA plus the
    // item's offset, because the tree starts at the section's start.
    for (const auto& [leaf, resource] : pending) {
        PadTo(out, 8);
        Put32(out, leaf, rva + static_cast<std::uint32_t>(out.size()));
        Put32(out, leaf + 4, static_cast<std::uint32_t>(resource->data.size()));
        Put32(out, leaf + 8, resource->codePage);
        out.insert(out.end(), resource->data.begin(), resource->data.end());
    }
    PadTo(out, 8);
    return out;
}

// The maps hold pointers into the resources span, so that span must outlive them. A repeated type,
// name and language triple raises, and names are limited by the 16-bit length field.
TypeMap Tree(std::span<const Resource> resources) {
    TypeMap types;
    for (const Resource& r : resources) {
        if (r.type.name.size() > 0xFFFF || r.name.name.size() > 0xFFFF)
            throw Exception("a resource's name is longer than 65535 characters");
        if (!types[r.type][r.name].emplace(r.language, &r).second)
            throw Exception("two resources of the same type, name and language");
    }
    return types;
}

// Version information

constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;
// Thirteen 32-bit fields: signature, structure version, two file-version words, two
// product-version words, then the flags mask, flags, OS, type, subtype and the two date words.
constexpr std::size_t kFixedSize = 52;

// One block of VS_VERSIONINFO: key, value (text: UTF-16 with its terminating
// zero; else bytes) and the blocks inside it.
struct Block {
    std::u16string key;
    bool text = false;
    std::vector<std::uint8_t> value;
    std::vector<Block> children;
};

void AddText(std::vector<std::uint8_t>& out, std::u16string_view text) {
    for (char16_t c : text) Add16(out, c);
    Add16(out, 0);
}

// The header holds length (patched at the end), value length (counted in UTF-16 units for text, in
// bytes otherwise) and type. The key, value and children each start 4-aligned. The length counts
// padding before the children but not after the last one.
void WriteBlock(std::vector<std::uint8_t>& out, const Block& block) {
    PadTo(out, 4);
    const std::size_t start = out.size();
    Add16(out, 0);
    Add16(out, static_cast<std::uint16_t>(block.text ? block.value.size() / 2 : block.value.size()));
    Add16(out, block.text ? 1 : 0);
    AddText(out, block.key);
    if (!block.value.empty()) {
        PadTo(out, 4);
        out.insert(out.end(), block.value.begin(), block.value.end());
    }
    for (const Block& child : block.children) WriteBlock(out, child);
    if (out.size() - start > 0xFFFF) throw Exception("the version information is too long");
    Put16(out, start, static_cast<std::uint16_t>(out.size() - start));
}

Block TextBlock(std::u16string key, std::u16string_view value) {
    Block b{std::move(key), true, {}, {}};
    AddText(b.value, value);
    return b;
}

// A block under 6 bytes cannot hold its header, and one reaching past its parent fails. Depth runs
// from 0 at the root, so a sixth level fails.
Block ReadBlock(const Reader& in, std::uint64_t at, std::uint64_t end, int depth) {
    const std::uint16_t length = in.U16(at, "a block");
    const std::uint16_t valueLength = in.U16(at + 2, "a block");
    const std::uint16_t type = in.U16(at + 4, "a block");
    if (length < 6 || at + length > end) in.Fail("a block's length leaves its parent");
    if (depth > 4) in.Fail("blocks are nested too deep");
    const std::uint64_t blockEnd = at + length;
    Block b;
    b.text = type == 1;
    std::uint64_t p = at + 6;
    for (;; p += 2) {
        if (p + 2 > blockEnd) in.Fail("a key has no end");
        const std::uint16_t c = in.U16(p, "a key");
        if (c == 0) break;
        b.key += static_cast<char16_t>(c);
    }
    // Skips the key's terminator. Alignment is relative to the start of the data, which is where
    // the root block begins.
    p = AlignUp(p + 2, 4);
    // Some writers count a text's length in bytes, not characters: a text ends at its block's end at the latest.
    const std::uint64_t valueBytes =
        b.text ? std::min<std::uint64_t>(2 * std::uint64_t{valueLength}, blockEnd - std::min(blockEnd, p)) : valueLength;
    // For example, a 10-character text whose length is given as 20 asks for 40 bytes, capped at
    // what remains in the block.
    if (valueBytes > 0) {
        if (p + valueBytes > blockEnd) in.Fail("a value leaves its block");
        const auto value = in.Bytes(p, valueBytes, "a value");
        b.value.assign(value.begin(), value.end());
        p += valueBytes;
    }
    // Each child starts on a 4-byte boundary and advances by its own length, which the recursive
    // call has already checked is at least 6.
    for (p = AlignUp(p, 4); p < blockEnd; p = AlignUp(p, 4)) {
        b.children.push_back(ReadBlock(in, p, blockEnd, depth + 1));
        p += in.U16(p, "a block");
    }
    return b;
}

// Stops at the first zero or at an odd trailing byte.
std::u16string TextOf(const Block& b) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < b.value.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(b.value[i] | b.value[i + 1] << 8);
        if (c == 0) break;
        text += c;
    }
    return text;
}

std::uint32_t U32At(const std::vector<std::uint8_t>& v, std::size_t at) {
    return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | static_cast<std::uint32_t>(v[at + 3]) << 24;
}

// Eight uppercase hex digits with the language first; for example, 0x0409 and 0x04B0 give
// "040904B0".
std::u16string HexKey(std::uint16_t language, std::uint16_t codePage) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const std::uint32_t value = std::uint32_t{language} << 16 | codePage;
    std::u16string key;
    for (int shift = 28; shift >= 0; shift -= 4) key += static_cast<char16_t>(kDigits[(value >> shift) & 15]);
    return key;
}

// Icons

constexpr std::size_t kIconDirectory = 6, kFileEntry = 16, kGroupEntry = 14;

// Writes the 12 leading bytes shared by the file and group entry forms, with byte 3 always zero.
// The caller then adds the file form's 32-bit offset or the group form's 16-bit image number.
void AddIconEntry(std::vector<std::uint8_t>& out, const IconImage& image) {
    out.push_back(image.width);
    out.push_back(image.height);
    out.push_back(image.colourCount);
    out.push_back(0);
    Add16(out, image.planes);
    Add16(out, image.bitCount);
    Add32(out, static_cast<std::uint32_t>(image.data.size()));
}

// Reserved 0, type 1, then the count, which must be 1 to 65535.
void AddIconDirectory(std::vector<std::uint8_t>& out, std::size_t count) {
    if (count == 0 || count > 0xFFFF) throw Exception("an icon has 1 to 65535 images, not " + std::to_string(count));
    Add16(out, 0);
    Add16(out, 1);
    Add16(out, static_cast<std::uint16_t>(count));
}

// Reads only the shared 12 bytes; the image data is filled in by the caller.
IconImage ReadIconEntry(const Reader& in, std::uint64_t at) {
    const auto e = in.Bytes(at, 12, "an image's entry");
    return {e[0], e[1], e[2], in.U16(at + 4, ""), in.U16(at + 6, ""), {}};
}

// The first icon group in the order of the resource directory, or null.
const Resource* FirstGroup(std::span<const Resource> resources) {
    // Picks the smallest group by name, then by language, which matches the order in which the
    // resource tree lists them.
    const Resource* first = nullptr;
    for (const Resource& r : resources)
        if (r.type == ResourceId{kIconGroupResource, {}} &&
            (!first || IdLess(r.name, first->name) || (r.name == first->name && r.language < first->language)))
            first = &r;
    return first;
}

// The image numbers a group names, in its order.
std::vector<std::uint16_t> GroupImageIds(const Resource& group) {
    // The image number lies at byte 12 of each 14-byte group entry after the 6-byte header.
    const Reader in(group.data, "the icon group is damaged: ");
    if (in.U16(0, "its directory") != 0 || in.U16(2, "its directory") != 1) in.Fail("it is no icon directory");
    const std::uint16_t count = in.U16(4, "its directory");
    std::vector<std::uint16_t> ids;
    for (std::uint16_t i = 0; i < count; ++i)
        ids.push_back(in.U16(kIconDirectory + kGroupEntry * std::uint64_t{i} + 12, "an image's entry"));
    return ids;
}

// Prefers an image in the group's language; otherwise it takes the first with that number in list
// order, or null if there is none.
const Resource* FindImage(std::span<const Resource> resources, std::uint16_t id, std::uint16_t language) {
    const Resource* any = nullptr;
    for (const Resource& r : resources) {
        if (r.type != ResourceId{kIconResource, {}} || r.name != ResourceId{id, {}}) continue;
        if (r.language == language) return &r;
        if (!any) any = &r;
    }
    return any;
}

}  // namespace

// headerSum adds three 32-bit fields in 32 bits and wraps like them. dataEnd is where the section
// data ends.
ImageSizes ReadImageSizes(std::span<const std::uint8_t> image) {
    const Reader in(image, "not a PE file: ");
    const Headers h = ReadHeaders(in);
    ImageSizes sizes;
    sizes.headerSum = in.U32(h.optional + kSizeOfCode, "") + in.U32(h.optional + kSizeOfInitializedData, "") +
                      h.sizeOfHeaders;
    sizes.dataEnd = DataEnd(h);
    return sizes;
}

std::vector<Resource> ReadResources(std::span<const std::uint8_t> image) {
    const Reader headerReader(image, "not a PE file: ");
    // Header faults report "not a PE file", while faults in the tree report "the resources are
    // damaged".
    const Headers h = ReadHeaders(headerReader);
    const Reader in(image, "the resources are damaged: ");
    const Directory directory = h.DirectoryAt(in, kResourceDirectory);
    if (directory.rva == 0 && directory.size == 0) return {};
    // Unlike ResourceSection, any section whose raw data contains the directory's RVA is accepted.
    const auto section = std::find_if(h.sections.begin(), h.sections.end(), [&](const Section& s) {
        return directory.rva >= s.virtualAddress && directory.rva - s.virtualAddress < s.rawSize;
    });
    if (section == h.sections.end()) in.Fail("the resource directory lies outside the sections' data");
    const std::uint64_t base = std::uint64_t{section->rawPointer} + (directory.rva - section->virtualAddress);
    // The tree may not read past the section's raw data or past the file's end.
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{section->rawPointer} + section->rawSize, image.size());
    std::vector<Resource> resources;
    TreeReader(in, h, base, end).Read(resources);
    return resources;
}

// Requires a resource section that starts at the directory, no bytes past the sections' data, no
// certificate, and sane alignments. It then copies everything up to the resource section and
// writes the new tree padded to FileAlignment. Only the base-relocation section may lie behind it,
// and that section moves.
std::vector<std::uint8_t> ReplaceResources(std::span<const std::uint8_t> image, std::span<const Resource> resources) {
    const Reader headerReader(image, "not a PE file: ");
    const Headers h = ReadHeaders(headerReader);
    const Reader in(image, "cannot rewrite the resources: ");
    const auto index = ResourceSection(in, h);
    if (!index) in.Fail("the image has no resource section");
    // For example, a file with bytes appended after its last section fails here.
    if (DataEnd(h) != image.size())
        in.Fail("the file has " + std::to_string(image.size()) + " bytes, but its sections' data end at " +
                std::to_string(DataEnd(h)));
    if (h.DirectoryAt(in, kCertificateDirectory).size != 0) in.Fail("the image is signed");
    const auto powerOfTwo = [](std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; };
    // FileAlignment must be a power of 2 from 512 to 65536, and SectionAlignment a power of 2 at
    // least as large.
    if (!powerOfTwo(h.fileAlignment) || h.fileAlignment < 512 || h.fileAlignment > 65536)
        in.Fail("its FileAlignment " + std::to_string(h.fileAlignment) + " is not a power of 2 from 512 to 65536");
    if (!powerOfTwo(h.sectionAlignment) || h.sectionAlignment < h.fileAlignment)
        in.Fail("its SectionAlignment " + std::to_string(h.sectionAlignment) +
                " is not a power of 2 as large as its FileAlignment");
    const Section& rsrc = h.sections[*index];
    const Directory relocations = h.DirectoryAt(in, kRelocationDirectory);

    // Behind the resources, virtually or in the file, only the base relocations may lie.
    std::vector<std::size_t> moved;
    for (std::size_t i = 0; i < h.sections.size(); ++i) {
        const Section& s = h.sections[i];
        // Sections wholly before the resources, both virtually and in the file (or with no file
        // data), stay put. Any other section must start the relocation directory and contain it,
        // and it is queued to move.
        if (i == *index || (s.virtualAddress < rsrc.virtualAddress && (s.rawSize == 0 || s.rawPointer < rsrc.rawPointer)))
            continue;
        if (s.virtualAddress < rsrc.virtualAddress || s.rawPointer < rsrc.rawPointer || relocations.rva != s.virtualAddress ||
            relocations.size > s.VirtualEnd() - s.virtualAddress)
            in.Fail("section " + s.name + " lies behind the resources, and only the base relocations can move");
        moved.push_back(i);
    }
    // Only the relocation entry is rewritten, so no other directory may point into a section that
    // moves.
    for (std::uint32_t d = 0; d < h.directoryCount; ++d) {
        const Directory entry = h.DirectoryAt(in, d);
        if (d == kRelocationDirectory || d == kCertificateDirectory || entry.size == 0) continue;
        for (std::size_t i : moved)
            if (entry.rva >= h.sections[i].virtualAddress && entry.rva < h.sections[i].VirtualEnd())
                in.Fail("data directory " + std::to_string(d) + " points into section " + h.sections[i].name +
                        ", which has to move");
    }

    // The tree is built for the section's current RVA, which the resource section keeps.
    const std::vector<std::uint8_t> tree = WriteTree(Tree(resources), rsrc.virtualAddress);
    const std::uint64_t rawSize = AlignUp(tree.size(), h.fileAlignment);
    // Keeps the new resource section's end at or below 0x7FFFFFFF.
    if (std::uint64_t{rsrc.rawPointer} + rawSize > 0xFFFFFFFFu / 2) in.Fail("the resources are too large");

    std::vector<std::uint8_t> out(image.begin(), image.begin() + rsrc.rawPointer);
    out.insert(out.end(), tree.begin(), tree.end());
    out.resize(rsrc.rawPointer + rawSize, 0);
    // This patches the copied section table: VirtualSize becomes the tree's size and SizeOfRawData
    // its padded size.
    Put32(out, rsrc.entry + 8, static_cast<std::uint32_t>(tree.size()));
    Put32(out, rsrc.entry + 16, static_cast<std::uint32_t>(rawSize));

    // The sections behind move up in their order, each on the next alignment boundary.
    std::vector<std::uint64_t> addresses;
    for (const Section& s : h.sections) addresses.push_back(s.virtualAddress);
    // Moved sections are laid out in ascending order of their old virtual addresses.
    std::sort(moved.begin(), moved.end(),
              [&](std::size_t a, std::size_t b) { return h.sections[a].virtualAddress < h.sections[b].virtualAddress; });
    const std::uint64_t resourceSpan = std::max<std::uint64_t>(tree.size(), rawSize);
    // The first moved section starts at the first SectionAlignment boundary past the larger of the
    // tree's size and its padded size.
    std::uint64_t nextAddress = AlignUp(std::uint64_t{rsrc.virtualAddress} + resourceSpan, h.sectionAlignment);
    for (std::size_t i : moved) {
        const Section& s = h.sections[i];
        const auto data = image.subspan(s.rawPointer, s.rawSize);
        // Each moved section's file data starts on a FileAlignment boundary, which was already
        // checked to be at least 512.
        PadTo(out, std::max<std::uint32_t>(h.fileAlignment, 1));
        addresses[i] = nextAddress;
        Put32(out, s.entry + 12, static_cast<std::uint32_t>(nextAddress));
        // A section without raw data keeps PointerToRawData at 0.
        Put32(out, s.entry + 20, s.rawSize ? static_cast<std::uint32_t>(out.size()) : 0);
        // The relocation directory's RVA follows its section, and its size stays the same.
        if (relocations.rva == s.virtualAddress)
            Put32(out, h.DirectoryEntry(kRelocationDirectory), static_cast<std::uint32_t>(nextAddress));
        out.insert(out.end(), data.begin(), data.end());
        nextAddress = AlignUp(nextAddress + std::max(s.virtualSize, s.rawSize), h.sectionAlignment);
    }
    // SizeOfImage is the largest aligned end over all sections at their new addresses, using the
    // tree's span for the resources.
    std::uint64_t sizeOfImage = 0;
    for (std::size_t i = 0; i < h.sections.size(); ++i) {
        const Section& s = h.sections[i];
        const std::uint64_t size = i == *index ? resourceSpan : std::max(s.virtualSize, s.rawSize);
        sizeOfImage = std::max(sizeOfImage, AlignUp(addresses[i] + size, h.sectionAlignment));
    }
    if (sizeOfImage > 0xFFFFFFFFu) in.Fail("the resources are too large");
    Put32(out, h.optional + kSizeOfImage, static_cast<std::uint32_t>(sizeOfImage));

    // 32-bit unsigned arithmetic gives the right result when the section shrinks too. For example,
    // 0x3000 with old raw 0x1000 and new raw 0x1400 becomes 0x3400.
    const std::uint64_t sizeField = h.optional + ((rsrc.characteristics & kCodeSection) ? kSizeOfCode : kSizeOfInitializedData);
    Put32(out, sizeField, in.U32(sizeField, "") + static_cast<std::uint32_t>(rawSize) - rsrc.rawSize);
    // The resource directory keeps its RVA and gets the tree's unpadded size.
    Put32(out, h.DirectoryEntry(kResourceDirectory) + 4, static_cast<std::uint32_t>(tree.size()));
    // The checksum is recomputed over the output only when the old one was non-zero; its own field
    // is left out.
    if (in.U32(h.optional + kCheckSum, "") != 0) Put32(out, h.optional + kCheckSum, PeChecksum(out, h.optional + kCheckSum));
    return out;
}

// Version information

const std::u16string* VersionInfo::Find(std::u16string_view key) const {
    // A linear search that returns the first matching key.
    for (const auto& [k, v] : strings)
        if (k == key) return &v;
    return nullptr;
}

// Replaces the value in place, keeping the order; a new key is appended at the end.
void VersionInfo::Set(std::u16string_view key, std::u16string value) {
    for (auto& [k, v] : strings)
        if (k == key) {
            v = std::move(value);
            return;
        }
    strings.emplace_back(std::u16string(key), std::move(value));
}

VersionInfo ParseVersionInfo(std::span<const std::uint8_t> data) {
    const Reader in(data, "the version information is damaged: ");
    const Block root = ReadBlock(in, 0, data.size(), 0);
    if (root.key != u"VS_VERSION_INFO") in.Fail("it does not begin with VS_VERSION_INFO");
    if (root.value.size() < kFixedSize || U32At(root.value, 0) != kFixedSignature) in.Fail("its fixed part is missing");
    VersionInfo info;
    // Each version is two 32-bit words split into high and low halves; for example, 0x00020003 and
    // 0x00040005 give 2.3.4.5.
    const auto version = [&](std::size_t at) {
        const std::uint32_t ms = U32At(root.value, at), ls = U32At(root.value, at + 4);
        return std::array<std::uint16_t, 4>{static_cast<std::uint16_t>(ms >> 16), static_cast<std::uint16_t>(ms),
                                            static_cast<std::uint16_t>(ls >> 16), static_cast<std::uint16_t>(ls)};
    };
    info.fileVersion = version(8);
    info.productVersion = version(16);
    info.fileFlagsMask = U32At(root.value, 24);
    info.fileFlags = U32At(root.value, 28);
    info.fileOs = U32At(root.value, 32);
    info.fileType = U32At(root.value, 36);
    info.fileSubtype = U32At(root.value, 40);
    info.fileDateMs = U32At(root.value, 44);
    info.fileDateLs = U32At(root.value, 48);
    for (const Block& child : root.children) {
        // Only the first non-empty StringFileInfo and its first table are read. VarFileInfo and
        // any other blocks are skipped.
        if (child.key != u"StringFileInfo" || child.children.empty()) continue;
        const Block& table = child.children.front();
        if (table.key.size() != 8) in.Fail("a string table's name is not 8 hex digits");
        std::uint32_t pair = 0;
        for (char16_t c : table.key) {
            const int digit = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10
                            : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
            if (digit < 0) in.Fail("a string table's name is not 8 hex digits");
            // The 8 digits split into the language in the high 16 bits and the code page in the
            // low 16.
            pair = pair << 4 | static_cast<std::uint32_t>(digit);
        }
        info.language = static_cast<std::uint16_t>(pair >> 16);
        info.codePage = static_cast<std::uint16_t>(pair);
        for (const Block& string : table.children) info.strings.emplace_back(string.key, TextOf(string));
        break;
    }
    return info;
}

std::vector<std::uint8_t> BuildVersionInfo(const VersionInfo& info) {
    Block root{u"VS_VERSION_INFO", false, {}, {}};
    // Writes the same 13 fields at the offsets ParseVersionInfo reads, with structure version
    // 0x00010000 second.
    for (const std::uint32_t field :
         {kFixedSignature, 0x00010000u, std::uint32_t{info.fileVersion[0]} << 16 | info.fileVersion[1],
          std::uint32_t{info.fileVersion[2]} << 16 | info.fileVersion[3],
          std::uint32_t{info.productVersion[0]} << 16 | info.productVersion[1],
          std::uint32_t{info.productVersion[2]} << 16 | info.productVersion[3], info.fileFlagsMask, info.fileFlags,
          info.fileOs, info.fileType, info.fileSubtype, info.fileDateMs, info.fileDateLs})
        Add32(root.value, field);
    Block table{HexKey(info.language, info.codePage), true, {}, {}};
    for (const auto& [key, value] : info.strings) table.children.push_back(TextBlock(key, value));
    // The StringFileInfo and VarFileInfo blocks are marked as text with no value, so their value
    // length is 0.
    root.children.push_back({u"StringFileInfo", true, {}, {std::move(table)}});
    Block translation{u"Translation", false, {}, {}};
    // The Translation value is 4 bytes: the language, then the code page.
    Add16(translation.value, info.language);
    Add16(translation.value, info.codePage);
    root.children.push_back({u"VarFileInfo", true, {}, {std::move(translation)}});
    std::vector<std::uint8_t> out;
    WriteBlock(out, root);
    return out;
}

// Icons

std::vector<IconImage> ReadIconFile(std::span<const std::uint8_t> file) {
    // Each directory entry is 16 bytes, with the size at +8 and the offset at +12. Every image
    // must be non-empty and lie inside the file.
    const Reader in(file, "not an icon file: ");
    if (file.size() < kIconDirectory || in.U16(0, "") != 0 || in.U16(2, "") != 1)
        in.Fail("it does not begin with an icon's directory");
    const std::uint16_t count = in.U16(4, "");
    if (count == 0) in.Fail("its directory names no image");
    in.Bytes(kIconDirectory, kFileEntry * std::uint64_t{count}, "its directory");
    std::vector<IconImage> images;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint64_t at = kIconDirectory + kFileEntry * std::uint64_t{i};
        IconImage image = ReadIconEntry(in, at);
        const std::uint32_t size = in.U32(at + 8, "an image's entry"), offset = in.U32(at + 12, "an image's entry");
        if (size == 0) in.Fail("image " + std::to_string(i + 1) + " is empty");
        // Repeats Bytes' range check so that the message names the image by its 1-based number.
        if (!in.Inside(offset, size)) in.Fail("image " + std::to_string(i + 1) + " lies outside the file");
        const auto data = in.Bytes(offset, size, "an image");
        image.data.assign(data.begin(), data.end());
        images.push_back(std::move(image));
    }
    return images;
}

std::vector<std::uint8_t> BuildIconFile(std::span<const IconImage> images) {
    std::vector<std::uint8_t> out;
    AddIconDirectory(out, images.size());
    // The count is checked before this line. Data follows the header and entries in image order;
    // for example, two images of 100 and 200 bytes start at 38 and 138.
    std::uint64_t offset = kIconDirectory + kFileEntry * images.size();
    for (const IconImage& image : images) {
        AddIconEntry(out, image);
        Add32(out, static_cast<std::uint32_t>(offset));
        offset += image.data.size();
    }
    for (const IconImage& image : images) out.insert(out.end(), image.data.begin(), image.data.end());
    return out;
}

std::vector<IconImage> MainIcon(std::span<const Resource> resources) {
    const Resource* group = FirstGroup(resources);
    if (!group) return {};
    // Entry fields come from the group's own data, at a 14-byte stride; the bytes come from the
    // matching icon resources.
    const Reader in(group->data, "the icon group is damaged: ");
    const std::vector<std::uint16_t> ids = GroupImageIds(*group);
    std::vector<IconImage> images;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        IconImage image = ReadIconEntry(in, kIconDirectory + kGroupEntry * i);
        const Resource* data = FindImage(resources, ids[i], group->language);
        if (!data) in.Fail("it names image " + std::to_string(ids[i]) + ", which the resources lack");
        image.data = data->data;
        images.push_back(std::move(image));
    }
    return images;
}

// Takes over the first group's type, name and language, or else defaults to group 1 in language 0.
// It removes that group and any of its images no other group names. New images get the lowest free
// numbers from 1 in the group's language, and the rebuilt group is appended last.
void ReplaceMainIcon(std::vector<Resource>& resources, std::span<const IconImage> images) {
    std::vector<std::uint8_t> group;
    AddIconDirectory(group, images.size());
    Resource entry{{kIconGroupResource, {}}, {1, {}}, 0, 0, {}};
    if (const Resource* first = FirstGroup(resources)) {
        // The entry is copied now because erase_if below moves elements, which makes first stale.
        entry = *first;
        std::set<std::uint16_t> stillUsed;
        for (const Resource& r : resources)
            if (&r != first && r.type == ResourceId{kIconGroupResource, {}})
                for (std::uint16_t id : GroupImageIds(r)) stillUsed.insert(id);
        const std::vector<std::uint16_t> ids = GroupImageIds(*first);
        const std::set<std::uint16_t> own(ids.begin(), ids.end());
        std::erase_if(resources, [&](const Resource& r) {
            return (r.type == ResourceId{kIconResource, {}} && !r.name.IsName() && own.contains(r.name.number) &&
                    !stillUsed.contains(r.name.number)) ||
                   (r.type == entry.type && r.name == entry.name && r.language == entry.language);
        });
    }
    std::set<std::uint16_t> taken;
    for (const Resource& r : resources)
        if (r.type == ResourceId{kIconResource, {}} && !r.name.IsName()) taken.insert(r.name.number);
    std::uint16_t next = 1;
    for (const IconImage& image : images) {
        // For example, with numbers 1, 2 and 5 taken, three images get 3, 4 and 6; once every
        // number up to 65535 is taken, the next image raises.
        while (taken.contains(next)) {
            if (next == 0xFFFF) throw Exception("no free number is left for an icon image");
            ++next;
        }
        taken.insert(next);
        AddIconEntry(group, image);
        Add16(group, next);
        resources.push_back({{kIconResource, {}}, {next, {}}, entry.language, 0, image.data});
    }
    entry.data = std::move(group);
    resources.push_back(std::move(entry));
}

}  // namespace kordalia
