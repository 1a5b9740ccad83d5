/*
 * Tests the platform layer: conversion between UTF-8, UTF-16 and the cp1251 code page, the owning
 * list and the line-splitting string list, the growable memory stream, the Random generator,
 * FilePath naming and comparison, and the file functions. Most tests run a table of cases through
 * one function and put the input into the failure message, so a failing case names itself. The
 * file tests share the Files fixture, which gives each test an empty temporary folder of its own
 * and removes it afterwards, so they can count exactly what a call leaves behind. Where _WIN32 is
 * defined, native paths are wide strings and expectations change to match.
 */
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
#include "tests/support/file_paths.h"

#ifdef _WIN32
#include "platform/win32/wide.h"
#endif

using namespace kordalia;
using kordalia::tests::FilePathOf;
using kordalia::tests::FsPathOf;

namespace {

TEST(Cp1251, EveryByteRoundTripsThroughUtf8) {
    std::string all;
    // Byte 0 is left out and the loop starts at 1, so the string holds each of the other 255
    // values once; the round trip must return every one unchanged.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
    EXPECT_EQ(Cp1251ToUtf8("\x98"), "\xC2\x98");  // the undefined byte stands for U+0098
}

TEST(Cp1251, KnownLetters) {
    // The expected right-hand strings are the cp1251 bytes for the UTF-8 text, compared byte for
    // byte.
    EXPECT_EQ(Utf8ToCp1251("Кубок Ёё №"), "\xCA\xF3\xE1\xEE\xEA \xA8\xB8 \xB9");
    EXPECT_EQ(Cp1251ToUtf8("\x88\x96"), "€–");
    // The _cp literal must give the same bytes that the run-time Utf8ToCp1251 gives for the same
    // text.
    EXPECT_EQ("Кубок"_cp, "\xCA\xF3\xE1\xEE\xEA");
}

TEST(Cp1251, RefusesWhatItCannotHold) {
    // Each entry is either outside the code page or malformed UTF-8, such as a lone lead byte, an
    // overlong form or a cut-off sequence; Utf8ToCp1251 must throw for every one rather than drop
    // or replace bytes.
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
        // Sixteen bytes is enough for every case here, because cp1251 output is never longer than
        // its UTF-8 input.
        char out[16] = {};
        const std::ptrdiff_t n = detail::LiteralToCp1251(c.utf8, out);
        // A negative result is clamped to zero length so the comparison fails with a readable
        // empty view; a cast of -1 to size_t would instead ask for a huge view.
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
        // The result must be exactly -1, the value that stops a _cp literal from compiling.
        EXPECT_EQ(detail::LiteralToCp1251(text, out), -1) << text;
    }
}

#ifdef _WIN32
// The conversions at the Win32 boundary: every byte there and back, and a
// character the code page does not have refused rather than given a look-alike.
TEST(Cp1251, WideConversionsKeepEveryByteAndRefuseForeignCharacters) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    // The same 255-byte sweep as the UTF-8 round trip, here through the wide strings used at the
    // Win32 boundary.
    EXPECT_EQ(Cp1251FromWide(WideFromCp1251(all)), all);
    EXPECT_EQ(WideFromCp1251("\xCA\xF3\xE1\xEE\xEA \xB9\x88"), L"\u041A\u0443\u0431\u043E\u043A \u2116\u20AC");
    const std::wstring_view refused[] = {
        L"Jos\u00E9", L"Zo\u00EB", L"\u049A\u0430\u0437\u0430\u049B", L"\u10E5\u10D0\u10E0\u10D7",
        L"\xD83C\xDCA1",  // U+1F0A1
        L"\xD800",         // a lone surrogate
    };
    // Latin accented letters, Kazakh and Georgian letters, a surrogate pair and a lone surrogate
    // all have no cp1251 byte, so each must throw.
    for (const std::wstring_view text : refused) EXPECT_THROW(Cp1251FromWide(text), Exception);
}
#endif

TEST(StringList, SplitsLinesLikeTheTextReader) {
    // The cases show the rules: CRLF, LF and a lone CR each end a line; a terminator at the very
    // end adds no empty line; an empty text gives no lines; and "\n" alone gives one empty line.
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
        // The C string is viewed as bytes over its strlen, so the stream holds no trailing NUL.
        TMemoryStream stream(std::span(reinterpret_cast<const std::uint8_t*>(c.text), std::strlen(c.text)));
        list.LoadFromStream(stream);
        EXPECT_EQ(list.Lines(), c.lines) << c.text;
    }
}

TEST(List, OwnsItemsAndReportsBadIndexes) {
    TList<int> list;
    // Add returns the new item's index, so the first two items go in at 0 and 1.
    EXPECT_EQ(list.Add(std::make_unique<int>(7)), 0);
    EXPECT_EQ(list.Add(std::make_unique<int>(8)), 1);
    // Deleting index 0 moves the second item down, so 8 is now at index 0 and index 1 is past the
    // end.
    list.Delete(0);
    EXPECT_EQ(list.Items(0), 8);
    try {
        list.Items(1);
        ADD_FAILURE();
    } catch (const EListError& e) {
        // The message carries the bad index, here 1.
        EXPECT_EQ(e.Message(), "List index out of bounds (1)");
    }
    EXPECT_THROW(list.Items(-1), EListError);
}

TEST(MemoryStream, ReadsWritesAndGrows) {
    TMemoryStream s;
    // Position 5 is past the end (3) when "z" is written, so the stream grows to 6 and fills bytes
    // 3 and 4 with zeros.
    s.WriteBuffer("abc", 3);
    s.SetPosition(5);
    s.WriteBuffer("z", 1);
    EXPECT_EQ(s.Size(), 6u);
    s.SetPosition(0);
    char buf[6];
    s.ReadBuffer(buf, 6);
    EXPECT_EQ(std::string(buf, 6), std::string("abc\0\0z", 6));
    // The position is now 6, equal to the size, so reading even one more byte must throw
    // EReadError.
    EXPECT_THROW(s.ReadBuffer(buf, 1), EReadError);

    // A position no memory can reach cannot wrap round to a small one.
    s.SetPosition(UINT64_MAX);
    // UINT64_MAX plus one byte would wrap to 0; the write must throw instead, and the size staying
    // 6 shows nothing was written.
    EXPECT_THROW(s.WriteBuffer("x", 1), EWriteError);
    EXPECT_EQ(s.Size(), 6u);
}

TEST(Random, DrawIsTheHighPartOfTheNextState) {
    RandSeed = 0;
    // From seed 0 the next state is 0 * 134775813 + 1 = 1, and (100 * 1) >> 32 = 0, so the draw is
    // 0 and the seed becomes 1.
    EXPECT_EQ(Random(100), 0u);
    EXPECT_EQ(RandSeed, 1u);
    RandSeed = 0x7FFFFFFF;
    const std::uint32_t next = 0x7FFFFFFFu * 134775813u + 1u;
    // The multiply wraps at 32 bits: 0x7FFFFFFF * 134775813 + 1 gives 2012707836, and (3 *
    // 2012707836) >> 32 = 1, so Random(3) must return 1.
    EXPECT_EQ(Random(3), static_cast<std::uint32_t>((3ull * next) >> 32));
    // 86400000 is the number of milliseconds in a day, so the value must stay below it.
    EXPECT_LT(MillisecondsOfDay(), 86400000u);
}

// A path of the test named as UTF-8 text.
FilePath P(std::string_view utf8) { return FilePath::FromUtf8(utf8); }

// How FromUtf8 reads a name, with the same name as UTF-16 for comparison.
TEST(FilePath, KeepsEveryCharacterFromUtf8ToTheSystemAndBack) {
    const struct {
        std::string_view utf8;
        std::u16string_view utf16;
    } cases[] = {
        {"", u""},
        {"C:\\Games\\cup.trn", u"C:\\Games\\cup.trn"},
        {"C:\\Users\\José\\Copa-España.trn", u"C:\\Users\\Jos\u00E9\\Copa-Espa\u00F1a.trn"},
        {"/home/Zoë", u"/home/Zo\u00EB"},
        {"Қазақ", u"\u049A\u0430\u0437\u0430\u049B"},
        {"ქართ", u"\u10E5\u10D0\u10E0\u10D7"},
        {"\xF0\x9F\x82\xA1.trn", u"\xD83C\xDCA1.trn"},  // U+1F0A1, beyond the first 64K: a surrogate pair
    };
    for (const auto& c : cases) {
        // Each case must survive UTF-8 in and UTF-8 out unchanged, and also give the matching
        // UTF-16 code units, with a surrogate pair for the character past U+FFFF.
        const FilePath path = FilePath::FromUtf8(c.utf8);
        EXPECT_EQ(path.Utf8(), c.utf8);
        EXPECT_EQ(path.Utf16(), c.utf16) << c.utf8;
#ifdef _WIN32
        // On Windows the native form is a wstring that holds the UTF-16 units as they are;
        // elsewhere it is the UTF-8 bytes themselves.
        EXPECT_EQ(path.Native(), std::wstring(c.utf16.begin(), c.utf16.end())) << c.utf8;
#else
        EXPECT_EQ(path.Native(), c.utf8);
#endif
    }
}

#ifdef _WIN32
// Natively any bytes name a file; on Windows a name must be text.
TEST(FilePath, RefusesInvalidUtf8OnWindows) {
    // A lone lead byte, a stray continuation, an overlong form, a cut-off sequence and a code
    // above U+10FFFF must each be refused before any Windows call is made.
    const std::string_view bad[] = {"\xFF", "\xC3", "x\xA0", "\xC0\x80", "\xE2\x82", "\xF4\x90\x80\x80"};
    for (const std::string_view text : bad) EXPECT_THROW(FilePath::FromUtf8(text), Exception) << text;
}
#endif

TEST(FilePath, InAMessageShowsWhatTheCodePageCannotHoldAsCodes) {
    const struct {
        std::string_view path;
        std::string_view text;  // cp1251
    } cases[] = {
        {"C:\\Games\\cup.trn", "C:\\Games\\cup.trn"},
        {"C:\\Игры\\Ёлка №1.trn", "C:\\\xC8\xE3\xF0\xFB\\\xA8\xEB\xEA\xE0 \xB9" "1.trn"},
        {"C:\\Users\\José", "C:\\Users\\Jos<U+00E9>"},
        {"Café\\Copa-España", "Caf<U+00E9>\\Copa-Espa<U+00F1>a"},
        {"Қазақ", "<U+049A>\xE0\xE7\xE0<U+049B>"},
        {"ქართ", "<U+10E5><U+10D0><U+10E0><U+10D7>"},
        {"\xF0\x9F\x82\xA1", "<U+1F0A1>"},
        {"€–", "\x88\x96"},
    };
    // Characters that cp1251 has come out as their bytes; any other is written as <U+XXXX> with at
    // least four hex digits, and five for U+1F0A1, so a message still shows which name was meant.
    for (const auto& c : cases) EXPECT_EQ(P(c.path).TextForMessage(), c.text) << c.path;
}

#ifdef _WIN32
// IncludeTrailingPathDelimiter adds the platform's own separator, so the expected strings build it
// from SEP.
#define SEP "\\"
#else
#define SEP "/"
#endif

TEST(FilePath, FolderPartNameExtensionAndTrailingDelimiter) {
    const struct {
        const char* path;
        const char* folder;
        const char* name;
        const char* trn;
        const char* withDelimiter;
    } cases[] = {
        {"C:\\Games\\Kordalia\\cup2001.exe", "C:\\Games\\Kordalia\\", "cup2001.exe", "C:\\Games\\Kordalia\\cup2001.trn",
         "C:\\Games\\Kordalia\\cup2001.exe" SEP},
        {"cup2001", "", "cup2001", "cup2001.trn", "cup2001" SEP},
        {"C:cup.2001.exe", "C:", "cup.2001.exe", "C:cup.2001.trn", "C:cup.2001.exe" SEP},
        // a dot in a folder is no extension
        {"C:\\v1.5\\setup", "C:\\v1.5\\", "setup", "C:\\v1.5\\setup.trn", "C:\\v1.5\\setup" SEP},
        {"C:\\Games\\", "C:\\Games\\", "", "C:\\Games\\.trn", "C:\\Games\\"},
        {"C:", "C:", "", "C:.trn", "C:"},
        {"/home/user/cup.exe", "/home/user/", "cup.exe", "/home/user/cup.trn", "/home/user/cup.exe" SEP},
        {"/home/user/", "/home/user/", "", "/home/user/.trn", "/home/user/"},
        {"name.", "", "name.", "name.trn", "name." SEP},
        {"", "", "", ".trn", ""},
        {"C:\\Café\\Copa-España.exe", "C:\\Café\\", "Copa-España.exe", "C:\\Café\\Copa-España.trn",
         "C:\\Café\\Copa-España.exe" SEP},
        {"D:\\Қазақ.v2\\ქართ", "D:\\Қазақ.v2\\", "ქართ", "D:\\Қазақ.v2\\ქართ.trn", "D:\\Қазақ.v2\\ქართ" SEP},
        {"\xF0\x9F\x82\xA1.exe", "", "\xF0\x9F\x82\xA1.exe", "\xF0\x9F\x82\xA1.trn", "\xF0\x9F\x82\xA1.exe" SEP},
    };
    for (const auto& c : cases) {
        // The same expectations hold on every platform, so both backslash and slash, and the colon
        // after a drive letter, end the folder part here.
        EXPECT_EQ(ExtractFilePath(P(c.path)), P(c.folder)) << c.path;
        EXPECT_EQ(ExtractFileName(P(c.path)), P(c.name)) << c.path;
        // ChangeFileExt replaces only a dot found in the name part; a trailing dot is replaced as
        // well, and an empty name gets the extension alone.
        EXPECT_EQ(ChangeFileExt(P(c.path), ".trn"), P(c.trn)) << c.path;
        // A path that already ends with a delimiter or a drive colon, and the empty path, are
        // returned unchanged.
        EXPECT_EQ(IncludeTrailingPathDelimiter(P(c.path)), P(c.withDelimiter)) << c.path;
    }
}

#undef SEP

TEST(FilePath, SamePathIgnoresLetterCaseOnlyOnWindows) {
    const struct {
        const char* a;
        const char* b;
        bool onWindows;
        bool natively;
    } cases[] = {
        {"C:\\Games\\cup.trn", "C:\\Games\\cup.trn", true, true},
        {"C:\\Games\\cup.trn", "c:\\GAMES\\Cup.TRN", true, false},
        {"C:\\Users\\José\\Қазақ.trn", "C:\\USERS\\JOSÉ\\ҚАЗАҚ.TRN", true, false},
        {"C:\\Games\\cup.trn", "C:\\Games\\cup.trn ", false, false},
        {"C:\\Games\\cup.trn", "C:\\Games\\cap.trn", false, false},
        {"C:\\Games\\Jose.trn", "C:\\Games\\José.trn", false, false},  // a look-alike is another letter
    };
    for (const auto& c : cases) {
#ifdef _WIN32
        // On Windows names differ only when their characters differ apart from letter case,
        // including non-ASCII letters; a trailing space or a different letter still makes another
        // path.
        EXPECT_EQ(SamePath(P(c.a), P(c.b)), c.onWindows) << c.a << " / " << c.b;
#else
        // Natively the comparison is exact, so only the identical pair is the same path.
        EXPECT_EQ(SamePath(P(c.a), P(c.b)), c.natively) << c.a << " / " << c.b;
#endif
    }
}

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        // A name of its own per run: test runs at the same time must not share files.
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        dir_ = std::filesystem::temp_directory_path() /
               ("kordalia-files-" + std::to_string(stamp) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Any folder left under the same name is removed first, so every test starts from an empty
        // folder.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // A file in the test's folder, its name given as UTF-8 text.
    FilePath Path(std::string_view name) const { return FilePathOf(dir_ / FsPathOf(P(name))); }
    std::filesystem::path dir_;
};

std::vector<std::uint8_t> BytesOf(const FileBytes& file) {
    // Copies the file's size bytes out of its buffer so they can be compared with an expected
    // vector.
    return std::vector<std::uint8_t>(file.data.get(), file.data.get() + file.size);
}

// Names the code page cannot hold reach the system as they are.
const char* const kFileNames[] = {"a.bin", "Copa-España.trn", "Қазақ.trn", "ქართ Zoë.trn", "\xF0\x9F\x82\xA1.trn"};

TEST_F(Files, WriteThenReadBack) {
    const std::uint8_t bytes[] = {1, 2, 3, 0, 255};
    for (const char* name : kFileNames) {
        const FilePath path = Path(name);
        WriteFileReplacing(path, bytes);
        // The second write must replace the file that the first write made.
        WriteFileReplacing(path, bytes);  // replacing an existing file
        EXPECT_EQ(BytesOf(ReadWholeFile(path)), std::vector<std::uint8_t>(std::begin(bytes), std::end(bytes))) << name;
        EXPECT_TRUE(FileExists(path)) << name;
        // One file, under the very name asked for: no temporary left, no look-alike.
        ASSERT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1) << name;
        EXPECT_EQ(FilePathOf(std::filesystem::directory_iterator(dir_)->path().filename()), P(name));
        EXPECT_TRUE(DeleteFilePath(path)) << name;
        EXPECT_FALSE(FileExists(path)) << name;
        // A second delete finds nothing and must return false.
        EXPECT_FALSE(DeleteFilePath(path)) << name;  // none left to delete
    }
    EXPECT_FALSE(FileExists(Path("missing")));
    // FileExists is false for a folder, not only for a missing name.
    EXPECT_FALSE(FileExists(FilePathOf(dir_)));
}

TEST_F(Files, FailuresRaiseTheFileErrors) {
    try {
        ReadWholeFile(Path("missing"));
        ADD_FAILURE();
    } catch (const EFOpenError& e) {
        // Comparing against Utf8() works only because the temporary folder's name is ASCII, which
        // cp1251 shows unchanged.
        EXPECT_EQ(e.Message(), "Cannot open file " + Path("missing").Utf8());  // the folder's name is plain ASCII
        EXPECT_EQ(e.Path(), Path("missing"));
    }
    try {
        ReadWholeFile(Path("Қазақ.trn"));
        ADD_FAILURE();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Path(), Path("Қазақ.trn"));  // kept exactly, whatever the message can show
    }
    const std::uint8_t bytes[] = {1};
    try {
        WriteFileReplacing(Path("no-such-folder/Copa-España.trn"), bytes);
        ADD_FAILURE();
    } catch (const EFCreateError& e) {
        // The missing folder makes the create fail, and the error still carries the full path
        // asked for.
        EXPECT_EQ(e.Path(), Path("no-such-folder/Copa-España.trn"));
    }
    // A folder standing where the file should go cannot be replaced.
    std::filesystem::create_directory(dir_ / "taken");
    EXPECT_THROW(WriteFileReplacing(Path("taken"), bytes), EFCreateError);
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "taken"));
    // No ".partial" file may be left beside the folder after the failed replace.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "taken.partial"));
}

TEST_F(Files, StampsDifferWhenTheFileChanges) {
    const std::uint8_t first[] = {1, 2, 3};
    const std::uint8_t longer[] = {1, 2, 3, 4};
    const FilePath path = Path("Қазақ.trn");
    EXPECT_EQ(StampOf(path), std::nullopt);
    // StampOf gives nullopt while the file is missing and a value once it exists.
    WriteFileReplacing(path, first);
    const std::optional<FileStamp> before = StampOf(path);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->size, 3u);
    EXPECT_EQ(StampOf(path), before);
    // The longer write changes the size from 3 to 4, so the stamps differ whatever the resolution
    // of the file time.
    WriteFileReplacing(path, longer);
    EXPECT_NE(StampOf(path), before);
    EXPECT_EQ(StampOf(FilePathOf(dir_)), std::nullopt);  // a folder has none
}

TEST_F(Files, ForceDirectoriesCreatesEveryMissingParent) {
    const std::string sep(1, static_cast<char>(std::filesystem::path::preferred_separator));
    // The nested path ends with a separator and holds a space and non-cp1251 letters, so every
    // part must be created under its exact name.
    const FilePath nested = FilePathOf(dir_) + sep + "a" + sep + "b b" + sep + P("Қазақ ქართ") + sep + "c" + sep;
    EXPECT_FALSE(DirectoryExists(nested));
    EXPECT_TRUE(ForceDirectories(nested));
    EXPECT_TRUE(DirectoryExists(nested));
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "a" / "b b" / FsPathOf(P("Қазақ ქართ")) / "c"));
    EXPECT_TRUE(ForceDirectories(nested));  // existing already
    // A file where a folder should be: the folder cannot exist afterwards.
    std::ofstream(dir_ / "file") << "x";
    // A regular file stands where "file" must be a folder, so ForceDirectories must return false
    // and leave no folder there.
    EXPECT_FALSE(ForceDirectories(Path("file") + sep + "sub" + sep));
    EXPECT_FALSE(DirectoryExists(Path("file")));
    try {
        // An empty path is not a false result but an exception with a fixed message.
        ForceDirectories(FilePath());
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Unable to create directory");
    }
}

TEST_F(Files, AHeldFileIsReadableButNotHeldTwiceAndGoesWithItsHolder) {
    const std::uint8_t bytes[] = {7, 0, 255};
    for (const char* name : kFileNames) {
        const FilePath path = Path(name);
        {
            // Each outcome starts at a value the call should not leave, so the assertions prove
            // that Create wrote it.
            HeldFile::Outcome outcome = HeldFile::Outcome::Failed;
            const std::unique_ptr<HeldFile> held = HeldFile::Create(path, outcome);
            ASSERT_EQ(outcome, HeldFile::Outcome::Created) << name;
            ASSERT_NE(held, nullptr) << name;
            EXPECT_EQ(held->Path(), path);
            held->Write(bytes);

            HeldFile::Outcome second = HeldFile::Outcome::Created;
            // While the first holder lives, a second Create on the same path returns null and
            // reports InUse.
            EXPECT_EQ(HeldFile::Create(path, second), nullptr) << name;
            EXPECT_EQ(second, HeldFile::Outcome::InUse) << name;
            // Holding the file does not stop it from being read; the bytes written are there.
            EXPECT_EQ(BytesOf(ReadWholeFile(path)), std::vector<std::uint8_t>(std::begin(bytes), std::end(bytes)))
                << name;
        }
        // Once the holder goes out of scope the file is removed, and the folder is left empty.
        EXPECT_FALSE(FileExists(path)) << name;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 0) << name;
    }
}

TEST_F(Files, AHeldFileReplacesAFileNobodyHolds) {
    const std::uint8_t old[] = {1, 2, 3, 4};
    const std::uint8_t bytes[] = {9};
    const FilePath path = Path("Copa-España.tmp");
    WriteFileReplacing(path, old);
    HeldFile::Outcome outcome = HeldFile::Outcome::Failed;
    const std::unique_ptr<HeldFile> held = HeldFile::Create(path, outcome);
    ASSERT_EQ(outcome, HeldFile::Outcome::Created);
    held->Write(bytes);
    // The old file had four bytes and the read gives only {9}, so the held file replaced its
    // content rather than writing over the start.
    EXPECT_EQ(BytesOf(ReadWholeFile(path)), std::vector<std::uint8_t>{9});
}

TEST_F(Files, AHeldFileInAMissingFolderFails) {
    HeldFile::Outcome outcome = HeldFile::Outcome::Created;
    // The missing folder gives a null holder with Failed, not InUse.
    EXPECT_EQ(HeldFile::Create(Path("no-such-folder/held.tmp"), outcome), nullptr);
    EXPECT_EQ(outcome, HeldFile::Outcome::Failed);
}

}  // namespace
