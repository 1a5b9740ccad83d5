#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/cp1251.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/list.h"
#include "platform/random.h"
#include "platform/strings.h"

using namespace kordalia;

namespace {

TEST(Cp1251, EveryByteRoundTripsThroughUtf8) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
    EXPECT_EQ(Cp1251ToUtf8("\x98"), "\xC2\x98");  // the undefined byte stands for U+0098
}

TEST(Cp1251, KnownLetters) {
    EXPECT_EQ(Utf8ToCp1251("Кубок Ёё №"), "\xCA\xF3\xE1\xEE\xEA \xA8\xB8 \xB9");
    EXPECT_EQ(Cp1251ToUtf8("\x88\x96"), "€–");
    EXPECT_EQ("Кубок"_cp, "\xCA\xF3\xE1\xEE\xEA");
}

TEST(Cp1251, RefusesWhatItCannotHold) {
    const char* bad[] = {"日本", "\xFF", "\xC3", "\xC0\x80", "\xE2\x82"};
    for (const char* text : bad) EXPECT_THROW(Utf8ToCp1251(text), Exception) << text;
}

// What a "..."_cp literal becomes; a literal the conversion refuses (-1)
// stops the compilation instead of yielding other bytes.
TEST(Cp1251, LiteralConversion) {
    struct Case { std::string_view utf8; std::string_view cp1251; } good[] = {
        {"", ""}, {"Cup", "Cup"}, {"Сдача", "\xD1\xE4\xE0\xF7\xE0"}, {"€ №", "\x88 \xB9"}, {"\xC2\x98", "\x98"},
    };
    for (const auto& c : good) {
        char out[16] = {};
        const std::ptrdiff_t n = detail::LiteralToCp1251(c.utf8, out);
        EXPECT_EQ(std::string_view(out, n < 0 ? 0 : static_cast<std::size_t>(n)), c.cp1251) << c.utf8;
    }
    const std::string_view refused[] = {
        "\xF0\x90\x90\xA0",  // U+10420, whose bytes would otherwise pass for "А" and a no-break space
        "\xF0\x9F\x82\xA1",  // U+1F0A1, a playing card
        "\xA0",              // a continuation byte without its lead
        "x\x98",
        "\xD0",              // a lead byte at the end
        "\xD0\x41",          // a lead byte without its continuation
        "\xE2\x82",
        "\xC0\x80",          // overlong
        "\xE4\xB8\xAD",      // U+4E2D, outside the code page
    };
    for (const std::string_view text : refused) {
        char out[16] = {};
        EXPECT_EQ(detail::LiteralToCp1251(text, out), -1) << text;
    }
}

TEST(StringList, SplitsLinesLikeTheTextReader) {
    struct Case { const char* text; std::vector<std::string> lines; } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\rc", {"a", "b", "c"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"\n", {""}},
    };
    for (const auto& c : cases) {
        TStringList list;
        TMemoryStream stream(std::span(reinterpret_cast<const std::uint8_t*>(c.text), std::strlen(c.text)));
        list.LoadFromStream(stream);
        EXPECT_EQ(list.Lines(), c.lines) << c.text;
    }
}

TEST(List, OwnsItemsAndReportsBadIndexes) {
    TList<int> list;
    EXPECT_EQ(list.Add(std::make_unique<int>(7)), 0);
    EXPECT_EQ(list.Add(std::make_unique<int>(8)), 1);
    list.Delete(0);
    EXPECT_EQ(list.Items(0), 8);
    try {
        list.Items(1);
        ADD_FAILURE();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (1)");
    }
    EXPECT_THROW(list.Items(-1), EListError);
}

TEST(MemoryStream, ReadsWritesAndGrows) {
    TMemoryStream s;
    s.WriteBuffer("abc", 3);
    s.SetPosition(5);
    s.WriteBuffer("z", 1);
    EXPECT_EQ(s.Size(), 6u);
    s.SetPosition(0);
    char buf[6];
    s.ReadBuffer(buf, 6);
    EXPECT_EQ(std::string(buf, 6), std::string("abc\0\0z", 6));
    EXPECT_THROW(s.ReadBuffer(buf, 1), EReadError);

    // A position no memory can reach cannot wrap round to a small one.
    s.SetPosition(UINT64_MAX);
    EXPECT_THROW(s.WriteBuffer("x", 1), EWriteError);
    EXPECT_EQ(s.Size(), 6u);
}

TEST(Random, DrawIsTheHighPartOfTheNextState) {
    RandSeed = 0;
    EXPECT_EQ(Random(100), 0u);
    EXPECT_EQ(RandSeed, 1u);
    RandSeed = 0x7FFFFFFF;
    const std::uint32_t next = 0x7FFFFFFFu * 134775813u + 1u;
    EXPECT_EQ(Random(3), static_cast<std::uint32_t>((3ull * next) >> 32));
    EXPECT_LT(MillisecondsOfDay(), 86400000u);
}

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        // A name of its own per run: test runs at the same time must not share files.
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        dir_ = std::filesystem::temp_directory_path() /
               ("kordalia-files-" + std::to_string(stamp) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

TEST_F(Files, WriteThenReadBack) {
    const std::uint8_t bytes[] = {1, 2, 3, 0, 255};
    WriteFileReplacing(Path("a.bin"), bytes);
    WriteFileReplacing(Path("a.bin"), bytes);  // replacing an existing file
    const FileBytes back = ReadWholeFile(Path("a.bin"));
    EXPECT_EQ(std::vector<std::uint8_t>(back.data.get(), back.data.get() + back.size),
              std::vector<std::uint8_t>(std::begin(bytes), std::end(bytes)));
    EXPECT_TRUE(FileExists(Path("a.bin")));
    EXPECT_FALSE(FileExists(Path("missing")));
    EXPECT_FALSE(FileExists(dir_.string()));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);  // no temporary left
}

TEST_F(Files, FailuresRaiseTheFileErrors) {
    try {
        ReadWholeFile(Path("missing"));
        ADD_FAILURE();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file " + Path("missing"));
    }
    const std::uint8_t bytes[] = {1};
    EXPECT_THROW(WriteFileReplacing(Path("no-such-folder/x.trn"), bytes), EFCreateError);
    // A folder standing where the file should go cannot be replaced.
    std::filesystem::create_directory(Path("taken"));
    EXPECT_THROW(WriteFileReplacing(Path("taken"), bytes), EFCreateError);
    EXPECT_TRUE(std::filesystem::is_directory(Path("taken")));
    EXPECT_FALSE(std::filesystem::exists(Path("taken.partial")));
}

TEST_F(Files, ForceDirectoriesCreatesEveryMissingParent) {
    const std::string sep(1, std::filesystem::path::preferred_separator);
    const std::string nested = dir_.string() + sep + "a" + sep + "b b" + sep + "c" + sep;
    EXPECT_FALSE(DirectoryExists(nested));
    EXPECT_TRUE(ForceDirectories(nested));
    EXPECT_TRUE(DirectoryExists(nested));
    EXPECT_TRUE(ForceDirectories(nested));  // existing already
    // A file where a folder should be: the folder cannot exist afterwards.
    std::ofstream(Path("file")) << "x";
    EXPECT_FALSE(ForceDirectories(Path("file") + sep + "sub" + sep));
    EXPECT_FALSE(DirectoryExists(Path("file")));
    try {
        ForceDirectories("");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Unable to create directory");
    }
}

TEST(FileNames, FolderPartNameAndExtension) {
    const struct {
        const char* path;
        const char* folder;
        const char* name;
        const char* trn;
    } cases[] = {
        {"C:\\Games\\Kordalia\\cup2001.exe", "C:\\Games\\Kordalia\\", "cup2001.exe", "C:\\Games\\Kordalia\\cup2001.trn"},
        {"cup2001", "", "cup2001", "cup2001.trn"},
        {"C:cup.2001.exe", "C:", "cup.2001.exe", "C:cup.2001.trn"},
        {"C:\\v1.5\\setup", "C:\\v1.5\\", "setup", "C:\\v1.5\\setup.trn"},  // a dot in a folder is no extension
        {"C:\\Games\\", "C:\\Games\\", "", "C:\\Games\\.trn"},
        {"/home/user/cup.exe", "/home/user/", "cup.exe", "/home/user/cup.trn"},
        {"name.", "", "name.", "name.trn"},
        {"", "", "", ".trn"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ChangeFileExt(c.path, ".trn"), c.trn) << c.path;
    }
}

}  // namespace
