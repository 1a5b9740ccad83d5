// The resources of the installer stub, read and written anew: what the stub's
// resource script put there reads back, the stub's own resources write back
// byte for byte, new ones keep the image-size rule with the base relocations
// moved behind them, and damaged images are refused with a reason. The
// version block and icon formats on their own, and which icon a release shows.
#include "platform/pe_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <imagehlp.h>
#endif

#include "platform/exceptions.h"
#include "tests/support/test_stub.h"

using namespace kordalia;
using kordalia::tests::FileContent;
using kordalia::tests::StubSource;
using kordalia::tests::TestStub;
using Bytes = std::vector<std::uint8_t>;

namespace {

// An independent look at the headers, as cmake/check-image-size.cmake reads them

std::uint32_t Le(const Bytes& b, std::size_t at, int size = 4) {
    // Assembles a little-endian value of `size` bytes by walking from the highest byte down and
    // shifting each one in. For example, bytes 0x34 0x12 with size 2 give 0x1234. `b.at` throws
    // std::out_of_range when a field runs past the end, so a bad offset fails the test instead of
    // reading stray memory.
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = v << 8 | b.at(at + static_cast<std::size_t>(i));
    return v;
}
// Writes the low `size` bytes of v, lowest byte first, and drops the higher ones. So SetLe(b, at,
// 0x12345678, 2) stores 0x78 0x56. It uses `at()`, so a write past the end throws.
void SetLe(Bytes& b, std::size_t at, std::uint32_t v, int size = 4) {
    for (int i = 0; i < size; ++i) b.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(v >> (8 * i));
}

// One 40-byte section table entry, holding only the fields the tests compare. The fields are
// VirtualSize, VirtualAddress, SizeOfRawData and PointerToRawData, read by ReadHeader from offsets
// 8, 12, 16 and 20 of the entry.
struct SectionEntry {
    std::string name;
    std::uint32_t virtualSize, address, rawSize, rawPointer;
};

// `optional` is the file offset of the optional header. Directory offsets are computed from it
// with the PE32 layout, so a PE32+ image would be read at the wrong places.
struct Header {
    std::size_t optional;  // PE32
    std::vector<SectionEntry> sections;

    // In PE32 the data directories start 96 bytes into the optional header, and each is 8 bytes:
    // the RVA, then the size. The tests use index 2 (resources), 4 (certificate table) and 5 (base
    // relocations).
    std::size_t Directory(int index) const { return optional + 96 + 8 * static_cast<std::size_t>(index); }
    // Returns the first section whose NUL-trimmed name matches exactly, or nullptr, so callers can
    // test whether a section such as .reloc exists.
    const SectionEntry* Find(const std::string& name) const {
        const auto it = std::find_if(sections.begin(), sections.end(), [&](const SectionEntry& s) { return s.name == name; });
        return it == sections.end() ? nullptr : &*it;
    }
    // Unlike Find, a missing section throws an Exception, so a test that requires .rsrc stops with
    // a message.
    const SectionEntry& Section(const std::string& name) const {
        if (!Find(name)) throw Exception("no section " + name);
        return *Find(name);
    }
};

// e_lfanew at 0x3C gives the "PE\0\0" signature. The optional header follows the 4-byte signature
// and the 20-byte COFF header, hence +24. NumberOfSections is at signature+6 and
// SizeOfOptionalHeader at signature+20, so the section table starts right after the optional
// header, whatever its length.
Header ReadHeader(const Bytes& image) {
    const std::size_t signature = Le(image, 0x3C);
    Header h{signature + 24, {}};
    const std::size_t table = h.optional + Le(image, signature + 20, 2);
    for (std::uint32_t i = 0; i < Le(image, signature + 6, 2); ++i) {
        const std::size_t at = table + 40 * i;
        // A section name is 8 bytes and need not end in a NUL. The string is built with exactly
        // those 8 bytes, and strlen on c_str() then stops at the first NUL, or at the terminator
        // std::string adds after the eighth byte.
        std::string name(reinterpret_cast<const char*>(image.data() + at), 8);
        name.resize(std::strlen(name.c_str()));
        h.sections.push_back({name, Le(image, at + 8), Le(image, at + 12), Le(image, at + 16), Le(image, at + 20)});
    }
    return h;
}

// Copies the bytes [at, at + size). The caller keeps this range inside b, because iterators are
// not checked.
Bytes Slice(const Bytes& b, std::size_t at, std::size_t size) { return {b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + size)}; }

// Rounds up to a multiple of alignment. For example, AlignUp(0x1234, 0x200): 0x1234 + 0x1FF =
// 0x1433, divided by 0x200 gives 10, and 10 × 0x200 = 0x1400.
std::uint32_t AlignUp(std::uint32_t value, std::uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// Turns an expected failure into its text, so a table of cases can compare messages with
// EXPECT_EQ. Only kordalia's Exception is caught; any other exception escapes and fails the test.
std::string What(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "no error";
}

// Compares two lists without regard to order. It takes both by value so it can sort its own copies
// by the (type, name, language) key. Two lists of different lengths are unequal, because the
// four-iterator std::equal checks the length. Data and code page are compared only after the keys
// match.
bool SameResources(std::vector<Resource> a, std::vector<Resource> b) {
    const auto key = [](const Resource& r) {
        return std::tuple(r.type.IsName(), r.type.name, r.type.number, r.name.IsName(), r.name.name, r.name.number,
                          r.language);
    };
    const auto less = [&](const Resource& x, const Resource& y) { return key(x) < key(y); };
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](const Resource& x, const Resource& y) {
        return key(x) == key(y) && x.data == y.data && x.codePage == y.codePage;
    });
}

// Matches numbered type and name only: ResourceId{n, {}} is a number with no string. The pointer
// points into `resources` and stays valid only while that vector is unchanged.
const Resource* Find(const std::vector<Resource>& resources, std::uint16_t type, std::uint16_t name) {
    for (const Resource& r : resources)
        if (r.type == ResourceId{type, {}} && r.name == ResourceId{name, {}}) return &r;
    return nullptr;
}

// Reads a test file under the KORDALIA_FIXTURES directory.
Bytes Fixture(const std::string& name) { return FileContent(std::filesystem::path(KORDALIA_FIXTURES) / name); }

// Tests that need the built installer stub. Each test starts from a fresh copy in stub_, so it can
// patch that copy freely.
class StubResources : public ::testing::Test {
protected:
    void SetUp() override {
        KORDALIA_NEED_TEST_STUB();
        stub_ = FileContent(TestStub());
        // An ASSERT in SetUp ends the test before its body runs. The message names the stub's
        // path.
        ASSERT_FALSE(stub_.empty()) << TestStub();
    }
    Bytes stub_;
};

TEST_F(StubResources, AreWhatTheStubsResourceScriptPutThere) {
    const std::vector<Resource> resources = ReadResources(stub_);
    // Collects each run of equal type numbers once. The expected list therefore also requires
    // ReadResources to return every type as a single run, in ascending order. 24 is the standard
    // manifest type number.
    std::vector<std::uint16_t> types;
    for (const Resource& r : resources)
        if (types.empty() || types.back() != r.type.number) types.push_back(r.type.number);
    EXPECT_EQ(types, (std::vector<std::uint16_t>{kIconResource, kIconGroupResource, kVersionResource, 24}));

    // The icon: every image of app/trnsetup.ico, in its order.
    const std::vector<IconImage> icon = MainIcon(resources);
    // The icon read from the stub must hold the same images as the source .ico file, in the same
    // order.
    const std::vector<IconImage> file = ReadIconFile(FileContent(StubSource("trnsetup.ico")));
    ASSERT_EQ(icon.size(), file.size());
    for (std::size_t i = 0; i < icon.size(); ++i) {
        EXPECT_EQ(icon[i].data, file[i].data) << "image " << i;
        EXPECT_EQ(icon[i].PixelWidth(), file[i].PixelWidth()) << "image " << i;
        EXPECT_EQ(icon[i].bitCount, file[i].bitCount) << "image " << i;
    }
    // BuildIconFile on those images must reproduce the source .ico byte for byte, so the directory
    // fields it writes match the original file's.
    EXPECT_EQ(BuildIconFile(icon), FileContent(StubSource("trnsetup.ico")));

    const Resource* manifest = Find(resources, 24, 1);
    ASSERT_NE(manifest, nullptr);
    EXPECT_EQ(manifest->data, FileContent(StubSource("trnsetup.manifest")));

    const Resource* version = Find(resources, kVersionResource, 1);
    ASSERT_NE(version, nullptr);
    // 0x0419 is the Russian language ID and 1251 the Cyrillic code page. fileType 1 is the
    // application file type of the version block's fixed part.
    const VersionInfo info = ParseVersionInfo(version->data);
    EXPECT_EQ(info.fileVersion, (std::array<std::uint16_t, 4>{1, 0, 0, 0}));
    EXPECT_EQ(info.productVersion, (std::array<std::uint16_t, 4>{1, 0, 0, 0}));
    EXPECT_EQ(info.language, 0x0419);
    EXPECT_EQ(info.codePage, 1251);
    EXPECT_EQ(info.fileType, 1u);
    // The pairs are compared in order, so ParseVersionInfo has to keep the order of the strings in
    // the block.
    const std::vector<std::pair<std::u16string, std::u16string>> strings = {
        {u"CompanyName", u"Kordalia"},
        {u"FileDescription", u"Установка турнирного выпуска Kordalia"},
        {u"FileVersion", u"1.0.0.0"},
        {u"InternalName", u"trnsetup"},
        {u"OriginalFilename", u"trnsetup.exe"},
        {u"ProductName", u"Kordalia"},
        {u"ProductVersion", u"1.0.0.0"},
    };
    EXPECT_EQ(info.strings, strings);
}

// The writer lays the section out as GNU ld does and the version block as
// windres does, so the stub's own resources give back the stub, checksum and all.
TEST_F(StubResources, WriteBackByteForByte) {
    // Writing the unchanged list back must give the input image exactly. This covers the section
    // layout, the headers and the checksum. Comparing with == keeps gtest from printing the whole
    // image on failure.
    const std::vector<Resource> resources = ReadResources(stub_);
    EXPECT_TRUE(ReplaceResources(stub_, resources) == stub_);
    const Resource* version = Find(resources, kVersionResource, 1);
    ASSERT_NE(version, nullptr);
    // The version block must survive a parse and rebuild with no byte changed, including padding
    // and lengths.
    EXPECT_EQ(BuildVersionInfo(ParseVersionInfo(version->data)), version->data);
}

// GNU ld puts the base relocations behind the resources; a stub linked
// without them has its resources last.
TEST_F(StubResources, NewOnesKeepTheImageSizeRuleAndMoveTheRelocationsBehindThem) {
    // These layout facts about the unchanged stub are the baseline every case below is measured
    // against.
    const Header before = ReadHeader(stub_);
    const SectionEntry& rsrc = before.Section(".rsrc");
    const SectionEntry* reloc = before.Find(".reloc");
    // A precondition on the stub. Only .reloc may sit at a higher address than .rsrc. If the stub
    // has no .reloc, reloc is nullptr and any later section fails the assertion.
    for (const SectionEntry& s : before.sections) {
        if (s.address > rsrc.address) {
            ASSERT_EQ(&s, reloc) << s.name << " lies behind the resources";
        }
    }

    const std::vector<Resource> original = ReadResources(stub_);
    // Copies the original list and collects every image from the named fixture icons, in order. It
    // then lets ReplaceMainIcon swap them in, so one case can make the icon smaller and another
    // larger.
    const auto withIcon = [&](const std::vector<std::string>& icons) {
        std::vector<Resource> resources = original;
        std::vector<IconImage> images;
        for (const std::string& name : icons)
            for (IconImage& image : ReadIconFile(Fixture("pictures/" + name))) images.push_back(std::move(image));
        ReplaceMainIcon(resources, images);
        return resources;
    };
    std::vector<Resource> big = original;
    // A resource with the named type "BLOB", name 7, language 0x0419 and code page 0. Its 300000
    // data bytes force .rsrc to grow by many file-alignment units.
    big.push_back({{0, u"BLOB"}, {7, {}}, 0x0419, 0, Bytes(300000, 0x5A)});
    std::vector<Resource> none;
    const struct {
        const char* what;
        std::vector<Resource> resources;
    } cases[] = {
        {"a smaller icon", withIcon({"ico-32.ico"})},
        {"a larger icon of several images", withIcon({"ico-sizes.ico", "ico-png.ico"})},
        {"a named type and 300,000 bytes more", big},
        {"no resources at all", none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case rewrites the pristine stub, not the previous case's output.
        const Bytes image = ReplaceResources(stub_, c.resources);
        const ImageSizes sizes = ReadImageSizes(image);
        // ReadImageSizes and RuleHolds are the library's own check. The next line also requires
        // the section data to end exactly at the end of the file, with no trailing bytes.
        EXPECT_TRUE(sizes.RuleHolds()) << sizes.headerSum << " against " << sizes.dataEnd;
        EXPECT_EQ(sizes.dataEnd, image.size());
        EXPECT_TRUE(SameResources(ReadResources(image), c.resources));

        const Header after = ReadHeader(image);
        const SectionEntry& newRsrc = after.Section(".rsrc");
        // Everything in front of the resources is where it was and as it was.
        EXPECT_TRUE(std::equal(stub_.begin() + before.sections.front().rawPointer, stub_.begin() + rsrc.rawPointer,
                               image.begin() + before.sections.front().rawPointer));
        EXPECT_EQ(newRsrc.address, rsrc.address);
        EXPECT_EQ(newRsrc.rawPointer, rsrc.rawPointer);
        // The section's virtual size equals the size in the resource data directory, so the
        // section holds the directory tree and data exactly.
        EXPECT_EQ(newRsrc.virtualSize, Le(image, after.Directory(2) + 4));
        // The raw size is the virtual size rounded up to 0x200, which is the stub's file
        // alignment.
        EXPECT_EQ(newRsrc.rawSize, AlignUp(newRsrc.virtualSize, 0x200));
        // optional+8 is SizeOfInitializedData in PE32. It must change by exactly as much as the
        // .rsrc raw size did.
        EXPECT_EQ(Le(image, after.optional + 8) - Le(stub_, before.optional + 8), newRsrc.rawSize - rsrc.rawSize);
        const SectionEntry& last = reloc ? after.Section(".reloc") : newRsrc;
        // optional+56 is SizeOfImage. It must be the end of the last section, virtual or raw size
        // whichever is larger, rounded up to 0x1000. When .reloc exists, the last section is
        // .reloc.
        EXPECT_EQ(Le(image, after.optional + 56), AlignUp(last.address + std::max(last.virtualSize, last.rawSize), 0x1000));
        if (reloc) {
            // The relocations right behind them, unchanged, and named where they now lie.
            EXPECT_EQ(last.address, AlignUp(newRsrc.address + newRsrc.rawSize, 0x1000));
            EXPECT_EQ(last.rawPointer, newRsrc.rawPointer + newRsrc.rawSize);
            EXPECT_EQ(Slice(image, last.rawPointer, last.rawSize), Slice(stub_, reloc->rawPointer, reloc->rawSize));
            // Directory 5 must point at the moved .reloc. Its size is kept, because the relocation
            // bytes themselves did not change.
            EXPECT_EQ(Le(image, after.Directory(5)), last.address);
            EXPECT_EQ(Le(image, after.Directory(5) + 4), Le(stub_, before.Directory(5) + 4));
        }
#ifdef _WIN32
        // The system's own checksum of the image.
        DWORD stored = 0, computed = 0;
        // CheckSumMappedFile returns null on failure and otherwise reports both the stored and the
        // freshly computed checksum. Equal values show the writer updated the header checksum.
        // const_cast is needed because the API takes a non-const pointer.
        ASSERT_NE(CheckSumMappedFile(const_cast<std::uint8_t*>(image.data()), static_cast<DWORD>(image.size()), &stored,
                                     &computed),
                  nullptr);
        EXPECT_EQ(stored, computed);
#endif
    }
}

TEST_F(StubResources, ImagesThatCannotBeRewrittenAreRefused) {
    const Header h = ReadHeader(stub_);
    const std::vector<Resource> resources = ReadResources(stub_);
    const SectionEntry& rsrc = h.Section(".rsrc");

    // Clearing directory 5 leaves .reloc behind the resources with nothing naming it as
    // relocations.
    Bytes noRelocationEntry = stub_;
    SetLe(noRelocationEntry, h.Directory(5), 0);
    SetLe(noRelocationEntry, h.Directory(5) + 4, 0);
    // One extra byte past the section data, so the section data no longer end where the file ends.
    Bytes longer = stub_;
    longer.push_back(0);
    Bytes noResources = stub_;
    SetLe(noResources, h.Directory(2), 0);
    SetLe(noResources, h.Directory(2) + 4, 0);
    Bytes resourcesInside = stub_;
    // The resource directory's RVA now points 16 bytes into .rsrc instead of at its start.
    SetLe(resourcesInside, h.Directory(2), rsrc.address + 16);
    Bytes signedImage = stub_;
    // A certificate table entry with offset equal to the file size and size 8. A non-empty
    // directory 4 is what marks the image as signed.
    SetLe(signedImage, h.Directory(4), static_cast<std::uint32_t>(stub_.size()));
    SetLe(signedImage, h.Directory(4) + 4, 8);
    Bytes oddAlignment = stub_;
    // optional+36 is FileAlignment in PE32. 0x300 is 768, which is not a power of two.
    SetLe(oddAlignment, h.optional + 36, 0x300);
    std::vector<Resource> twice = resources;
    // Appends a copy of the first resource, so two resources share type, name and language.
    twice.push_back(resources.front());
    // Four bytes that start with "MZ" but are too short to be an MZ header.
    const Bytes notPe = {'M', 'Z', 0, 0};

    // The members are references. The images and lists they refer to are locals that outlive
    // `cases`.
    struct Case {
        const char* what;
        const Bytes& image;
        const std::vector<Resource>& resources;
        std::string error;
    };
    std::vector<Case> cases = {
        {"a byte behind the sections", longer, resources,
         "cannot rewrite the resources: the file has " + std::to_string(longer.size()) +
             " bytes, but its sections' data end at " + std::to_string(stub_.size())},
        {"no resource directory", noResources, resources, "cannot rewrite the resources: the image has no resource section"},
        {"resources inside a section", resourcesInside, resources,
         "cannot rewrite the resources: the resource directory does not begin a section of its own"},
        {"a signed image", signedImage, resources, "cannot rewrite the resources: the image is signed"},
        {"a file alignment of 768", oddAlignment, resources,
         "cannot rewrite the resources: its FileAlignment 768 is not a power of 2 from 512 to 65536"},
        {"a resource twice", stub_, twice, "two resources of the same type, name and language"},
        {"no PE file", notPe, resources, "not a PE file: it does not begin with an \"MZ\" header"},
    };
    // This case makes sense only when the stub has a .reloc that could be left unnamed.
    if (h.Find(".reloc"))
        cases.push_back({"relocations not named by their directory entry", noRelocationEntry, resources,
                         "cannot rewrite the resources: section .reloc lies behind the resources, and only the base "
                         "relocations can move"});
    for (const auto& c : cases) EXPECT_EQ(What([&] { ReplaceResources(c.image, c.resources); }), c.error) << c.what;
}

TEST_F(StubResources, DamagedDirectoriesAreRefusedWithTheirReason) {
    const Header h = ReadHeader(stub_);
    const SectionEntry& rsrc = h.Section(".rsrc");
    // The test relies on the resource directory beginning .rsrc, so the root directory is at the
    // section's raw pointer. A directory has a 16-byte header and 8-byte entries: name or ID, then
    // offset.
    const std::size_t root = rsrc.rawPointer;
    const std::size_t firstType = root + 16;  // the root's first entry: the icon images
    // The high bit of an entry's offset marks a subdirectory, so masking it off gives the
    // subdirectory's offset from the root. This follows the first type, then its first name, whose
    // directory holds the language entries.
    const std::size_t typeTable = root + (Le(stub_, firstType + 4) & 0x7FFFFFFF);
    const std::size_t nameTable = root + (Le(stub_, typeTable + 16 + 4) & 0x7FFFFFFF);
    // The first language entry has no high bit, so its offset leads to a 16-byte data entry: RVA,
    // size, code page, reserved.
    const std::size_t leaf = root + Le(stub_, nameTable + 16 + 4);

    // Returns a copy of the stub with one 32-bit field overwritten.
    const auto patched = [&](std::size_t at, std::uint32_t value) {
        Bytes b = stub_;
        SetLe(b, at, value);
        return b;
    };
    const struct {
        const char* what;
        Bytes image;
        const char* error;
    } cases[] = {
        {"a directory that leads back to the root", patched(typeTable + 16 + 4, 0x80000000u),
         "a directory is reached twice"},
        {"a directory beyond the section", patched(firstType + 4, 0x80000000u | rsrc.rawSize),
         "a directory lies outside the resource section"},
        {"more entries than the section holds", patched(root + 12, 0x7FFF0000u),
         "a directory's entry table lies outside the resource section"},
        {"data where a directory belongs", patched(firstType + 4, 0x30), "data stand where a directory belongs"},
        {"a directory where data belong", patched(nameTable + 16 + 4, 0x80000000u | 0x30),
         "a directory stands where data belongs"},
        {"data outside the image", patched(leaf, 0x7FFFFF00u), "a resource's data lies outside the sections' data"},
        {"every resource's data the largest section", [&] {
             // GNU ld lays the data entries out one after another from the first.
             const auto largest = std::max_element(h.sections.begin(), h.sections.end(),
                 [](const SectionEntry& a, const SectionEntry& b) { return a.rawSize < b.rawSize; });
             Bytes b = stub_;
             for (std::size_t i = 0; i < ReadResources(stub_).size(); ++i) {
                 SetLe(b, leaf + 16 * i, largest->address);
                 SetLe(b, leaf + 16 * i + 4, largest->rawSize);
             }
             return b;
         }(),
         "the resources' data add up to more than the file holds"},
        {"a language named", patched(nameTable + 16, 0x80000000u | 0x20), "a language is given by a name"},
        {"a name beyond the section", patched(firstType, 0x80000000u | rsrc.rawSize), "a name lies outside the resource section"},
        {"a number above 65535", patched(firstType, 0x10003), "an entry's number is above 65535"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(What([&] { ReadResources(c.image); }), std::string("the resources are damaged: ") + c.error) << c.what;
}

// The version block alone

TEST(VersionBlock, ReadsBackWhatItWrites) {
    // The info sets no language or code page, yet the block reads back 0x0419 and 1251. The
    // strings include an empty value and a character outside the BMP, which takes a UTF-16
    // surrogate pair.
    VersionInfo info;
    info.fileVersion = {2, 7, 65535, 0};
    info.productVersion = {3, 0, 0, 1};
    info.strings = {{u"ProductName", u"Кубок «Весна» №1"}, {u"Empty", u""}, {u"OriginalFilename", u"Copa-España-𝄞.exe"}};
    const Bytes block = BuildVersionInfo(info);
    const VersionInfo back = ParseVersionInfo(block);
    EXPECT_EQ(back.fileVersion, info.fileVersion);
    EXPECT_EQ(back.productVersion, info.productVersion);
    EXPECT_EQ(back.strings, info.strings);
    EXPECT_EQ(back.language, 0x0419);
    EXPECT_EQ(back.codePage, 1251);
    ASSERT_NE(back.Find(u"ProductName"), nullptr);
    EXPECT_EQ(*back.Find(u"ProductName"), u"Кубок «Весна» №1");
    EXPECT_EQ(back.Find(u"Comments"), nullptr);
    // The block's length is its first word; the translation, its last four bytes.
    EXPECT_EQ(Le(block, 0, 2), block.size());
    EXPECT_EQ(Le(block, block.size() - 4), 0x04E30419u);
}

TEST(VersionBlock, DamagedBlocksAreRefused) {
    VersionInfo info;
    info.strings = {{u"ProductName", u"Кубок"}};
    // One string is enough to give the block a fixed part, a StringFileInfo and a string table at
    // the offsets patched below.
    const Bytes good = BuildVersionInfo(info);
    const auto patched = [&](std::size_t at, std::uint32_t value, int size) {
        Bytes b = good;
        SetLe(b, at, value, size);
        return b;
    };
    Bytes otherKey = good;
    // The key starts at byte 6, after wLength, wValueLength and wType. This changes its first
    // character.
    otherKey[6] = 'X';
    const struct {
        const char* what;
        Bytes block;
        const char* error;
    } cases[] = {
        {"empty", {}, "a block lies outside the file"},
        {"longer than the data", patched(0, static_cast<std::uint32_t>(good.size() + 2), 2), "a block's length leaves its parent"},
        {"shorter than its header", patched(0, 4, 2), "a block's length leaves its parent"},
        {"another key", otherKey, "it does not begin with VS_VERSION_INFO"},
        {"no fixed part", patched(40, 0x12345678, 4), "its fixed part is missing"},
        {"a value beyond its block", patched(2, 0x4000, 2), "a value leaves its block"},
        {"a string table without a hex name", patched(0x80 + 6, 'Z', 2), "a string table's name is not 8 hex digits"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(What([&] { ParseVersionInfo(c.block); }), std::string("the version information is damaged: ") + c.error)
            << c.what;
}

// Icon files and icon groups

TEST(IconFile, ReadsEveryImageAndWritesTheFileBack) {
    // The expected widths are in directory order, so ReadIconFile must keep that order and not
    // sort by size.
    const struct {
        const char* file;
        std::vector<int> widths;
    } cases[] = {
        {"ico-sizes.ico", {16, 32, 24}},
        {"ico-depths.ico", {6, 6}},
        {"ico-png.ico", {256}},
    };
    for (const auto& c : cases) {
        const Bytes file = Fixture(std::string("pictures/") + c.file);
        const std::vector<IconImage> images = ReadIconFile(file);
        std::vector<int> widths;
        for (const IconImage& image : images) widths.push_back(image.PixelWidth());
        EXPECT_EQ(widths, c.widths) << c.file;
        // Writing the images back must give the fixture file byte for byte.
        EXPECT_EQ(BuildIconFile(images), file) << c.file;
    }
}

TEST(IconFile, WhatIsNoIconIsRefused) {
    // The icon directory is reserved (0), type (2), count (4), then 16-byte entries. In each entry
    // the data size is at +8 and the data offset at +12.
    const Bytes icon = Fixture("pictures/ico-sizes.ico");
    const auto patched = [&](std::size_t at, std::uint32_t value, int size) {
        Bytes b = icon;
        SetLe(b, at, value, size);
        return b;
    };
    const struct {
        const char* what;
        Bytes file;
        const char* error;
    } cases[] = {
        {"empty", {}, "it does not begin with an icon's directory"},
        {"a cursor", patched(2, 2, 2), "it does not begin with an icon's directory"},
        {"a bitmap", Fixture("pictures/bmp-24.bmp"), "it does not begin with an icon's directory"},
        {"no images", patched(4, 0, 2), "its directory names no image"},
        {"a directory longer than the file", patched(4, 200, 2), "its directory lies outside the file"},
        {"an image beyond the end", patched(6 + 16 + 12, static_cast<std::uint32_t>(icon.size()) - 4, 4),
         "image 2 lies outside the file"},
        {"an offset near 2^32", patched(6 + 12, 0xFFFFFFF0u, 4), "image 1 lies outside the file"},
        {"an empty image", patched(6 + 8, 0, 4), "image 1 is empty"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(What([&] { ReadIconFile(c.file); }), std::string("not an icon file: ") + c.error) << c.what;
}

// Builds an icon group in memory: a header of reserved 0, type 1 and count, then a 14-byte entry
// per image. Each entry is 16×16, 32 bits, 4 bytes, ending in the image's ID instead of a file
// offset. The count is a single byte, so more than 255 IDs would be miscounted.
Resource Group(ResourceId name, std::uint16_t language, const std::vector<std::uint16_t>& ids) {
    Bytes data = {0, 0, 1, 0, static_cast<std::uint8_t>(ids.size()), 0};
    for (std::uint16_t id : ids) {
        const Bytes entry = {16, 16, 0, 0, 1, 0, 32, 0, 4, 0, 0, 0, static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8)};
        data.insert(data.end(), entry.begin(), entry.end());
    }
    return {{kIconGroupResource, {}}, std::move(name), language, 0, std::move(data)};
}
// An icon image resource with a numbered name, language 0x0409, and four bytes all equal to
// `fill`, so it can be told apart later.
Resource Image(std::uint16_t id, std::uint8_t fill) {
    return {{kIconResource, {}}, {id, {}}, 0x0409, 0, Bytes(4, fill)};
}
// A 48-pixel image whose four data bytes are all `fill`. The tests pass 101 and up, so new images
// can be told from old ones.
IconImage NewImage(std::uint8_t fill) { return {48, 48, 0, 1, 32, Bytes(4, fill)}; }

// Which images a list holds, as "number:fill".
std::vector<std::string> ImagesOf(const std::vector<Resource>& resources) {
    std::vector<std::string> images;
    for (const Resource& r : resources)
        if (r.type == ResourceId{kIconResource, {}}) images.push_back(std::to_string(r.name.number) + ":" + std::to_string(r.data[0]));
    std::sort(images.begin(), images.end());
    return images;
}

TEST(MainIcon, TheFirstGroupIsReplacedAndWhatOthersUseStays) {
    const struct {
        const char* what;
        std::vector<Resource> resources;
        std::size_t newImages;
        std::uint16_t groupNumber;        // the group that then shows, with the new images
        const char16_t* groupName;        // or its name
        std::uint16_t language;
        std::vector<std::string> images;  // every image afterwards
    } cases[] = {
        {"one group", {Image(1, 1), Image(2, 2), Group({1, {}}, 0x0409, {1, 2})}, 3, 1, nullptr, 0x0409,
         {"1:101", "2:102", "3:103"}},
        {"an image another group uses stays", {Image(1, 1), Image(2, 2), Image(3, 3), Group({1, {}}, 0x0419, {1, 2}), Group({5, {}}, 0, {2, 3})},
         2, 1, nullptr, 0x0419, {"1:101", "2:2", "3:3", "4:102"}},
        {"a named group comes first", {Image(1, 1), Image(2, 2), Group({1, {}}, 0, {1}), Group({0, u"MAINICON"}, 0, {2})}, 1,
         0, u"MAINICON", 0, {"1:1", "2:101"}},
        {"without a group one is added", {Image(1, 1)}, 2, 1, nullptr, 0, {"1:1", "2:101", "3:102"}},
    };
    for (const auto& c : cases) {
        std::vector<Resource> resources = c.resources;
        std::vector<IconImage> images;
        // Fills 101, 102, … in order. The expected strings above use these fills.
        for (std::size_t i = 0; i < c.newImages; ++i) images.push_back(NewImage(static_cast<std::uint8_t>(101 + i)));
        ReplaceMainIcon(resources, images);
        EXPECT_EQ(ImagesOf(resources), c.images) << c.what;
        const std::vector<IconImage> shown = MainIcon(resources);
        ASSERT_EQ(shown.size(), images.size()) << c.what;
        for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i].data, images[i].data) << c.what;
        // A group with a name is matched by that name. A numbered one is matched with an empty
        // name, which is how numbered IDs compare.
        const ResourceId name{c.groupNumber, c.groupName ? c.groupName : u""};
        const auto group = std::find_if(resources.begin(), resources.end(), [&](const Resource& r) {
            return r.type == ResourceId{kIconGroupResource, {}} && r.name == name;
        });
        ASSERT_NE(group, resources.end()) << c.what;
        EXPECT_EQ(group->language, c.language) << c.what;
    }
}

TEST(MainIcon, AGroupNamingAMissingImageIsDamaged) {
    const std::vector<Resource> resources = {Image(1, 1), Group({1, {}}, 0, {1, 9})};
    // A group that lists an image the resources lack is an error, not an icon with fewer images.
    EXPECT_EQ(What([&] { MainIcon(resources); }),
              "the icon group is damaged: it names image 9, which the resources lack");
    // An empty list has no group, so MainIcon returns no images instead of throwing.
    EXPECT_TRUE(MainIcon({}).empty());
}

}  // namespace
