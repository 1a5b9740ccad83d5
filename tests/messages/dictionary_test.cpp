/*
 * Tests the message dictionary: which bytes count as edge characters, how a key is normalised and
 * split into lead, core and trail, how a page looks up a text first whole and then by its core,
 * how a dictionary file is parsed, and when pages are read again. The later tests cover the
 * default file name taken from the host's name, and the process-wide dictionary that
 * StartDictionary creates and EndDictionary removes. Each page reads its file lazily on first use,
 * and only a real change of file name unloads it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "messages/dictionary.h"
#include "platform/cp1251.h"
#include "temp_folder.h"

#ifdef _WIN32
#include <windows.h>
#endif

using namespace kordalia;
using kordalia::testing::TempFolder;

namespace {

// The folder of the test executable, found without the dictionary's help.
FilePath ExecutableFolder() {
#ifdef _WIN32
    wchar_t path[MAX_PATH];
    // n is the count of characters copied, without a terminator, so the string is built from that
    // length.
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return kordalia::testing::FilePathOf(std::filesystem::path(std::wstring(path, n)).parent_path());
#else
    // On Linux /proc/self/exe is a link to the running executable.
    return kordalia::testing::FilePathOf(std::filesystem::read_symlink("/proc/self/exe").parent_path());
#endif
}

// Used both to write the file and as the name the process-wide dictionary is expected to derive.
FilePath BesideExecutable(std::string_view name) {
    return ExecutableFolder() + kordalia::testing::kPathSeparator + name;
}

TEST(EdgeChars, AreTheControlsBlankDigitsAndAsciiSignsButTheAtSign) {
    std::string expected;
    // The expected set is codes 0 to 63 (controls, blank, digits and the signs up to '?'), then
    // the signs between the capital and small letters and after the small letters; '@' (64),
    // letters, 127 and every byte from 128 up are outside it.
    for (int c = 0; c <= 63; ++c) expected += static_cast<char>(c);
    expected += "[\\]^_`{|}~";
    // All 256 byte values are checked, so a code missing from or added to the set fails here.
    for (int c = 0; c < 256; ++c) {
        const bool listed = expected.find(static_cast<char>(c)) != std::string::npos;
        EXPECT_EQ(EdgeChars().test(static_cast<std::size_t>(c)), listed) << "code " << c;
    }
}

TEST(NormaliseKey, WritesEveryEqualsSignAsTheEllipsis) {
    // The literal is split in two because "\x85b" would read as one hex escape; the Cp cases below
    // show \x85 is how the ellipsis is stored.
    EXPECT_EQ(NormaliseKey("a=b"), "a\x85"
                                   "b");
    EXPECT_EQ(NormaliseKey("=x=="), "\x85x\x85\x85");
    EXPECT_EQ(NormaliseKey("Registry error 1"), "Registry error 1");
    EXPECT_EQ(NormaliseKey(""), "");
}

TEST(SplitEdges, TakesEdgeCharactersOffBothEnds) {
    // Example: in "Registry error 1" the trailing blank and '1' are edge characters, so the trail
    // is " 1" and the core "Registry error". A key made only of edge characters goes wholly to the
    // lead, leaving the core empty.
    struct Case { std::string key, lead, core, trail; } cases[] = {
        {"Registry error 1", "", "Registry error", " 1"},
        {" Font Memory Error", " ", "Font Memory Error", ""},
        {"REGISTRY ERROR!", "", "REGISTRY ERROR", "!"},
        {"1. Step 2, done.", "1. ", "Step 2, done", "."},  // edge characters inside stay in the core
        {"-- 12 --", "-- 12 --", "", ""},                   // only edge characters: all lead
        {"", "", "", ""},
        {"@home~", "", "@home", "~"},                       // "@" is no edge character
        {"\x85key\x85", "", "\x85key\x85", ""},             // nor is a normalised "="
        {std::string("(") + std::string("Ошибка"_cp) + ")", "(", std::string("Ошибка"_cp), ")"},
        {"\x7F\t[x]\r\n", "", "\x7F\t[x", "]\r\n"},         // code 127 is no edge character
    };
    for (const auto& c : cases) {
        const KeyParts parts = SplitEdges(c.key);
        EXPECT_EQ(parts.lead, c.lead) << c.key;
        EXPECT_EQ(parts.core, c.core) << c.key;
        EXPECT_EQ(parts.trail, c.trail) << c.key;
        EXPECT_EQ(parts.HasCore(), !c.core.empty()) << c.key;
    }
}

// One dictionary file and what the page "Common" makes of a text with it.
struct TranslationCase {
    const char* what;
    // An empty file cannot be tested as such, since empty means no file at all.
    std::string file;  // its bytes; empty: there is no file
    std::string text;
    std::string expected;
};

std::string Cp(std::string_view utf8) { return Utf8ToCp1251(utf8); }

void ExpectTranslations(std::span<const TranslationCase> cases) {
    for (const auto& c : cases) {
        // Each case has its own folder and a fresh dictionary, so no page read in an earlier case
        // is reused.
        TempFolder folder;
        TDictionary dictionary;
        // A path that is never written stands for the missing file.
        dictionary.SetFileName(c.file.empty() ? folder.Path("none.dic") : folder.Write("test.dic", c.file));
        EXPECT_EQ(dictionary.GetPage("Common").Translate(c.text), c.expected) << c.what;
    }
}

TEST(Dictionary, LooksUpTheWholeKeyThenItsCore) {
    const std::string registry = "[Common]\r\nRegistry error=X\r\n";
    // Traced: "Registry error 1" has no whole-key entry, so its core "Registry error" is looked
    // up, giving "X", and the trail " 1" is put back, giving "X 1".
    const TranslationCase cases[] = {
        {"no file", "", "Registry error 1", "Registry error 1"},
        {"core entry keeps the trail", registry, "Registry error 1", "X 1"},
        {"without regard to case", registry, "REGISTRY ERROR!", "X!"},
        {"whole key", registry, "Registry error", "X"},
        {"core without entry", registry, "Registry failure 1", "Registry failure 1"},
        {"lead and trail kept unchanged", registry, " \"Unknown\" 2.", " \"Unknown\" 2."},
        {"whole-key entry wins over the core", "[Common]\nRegistry error 1=Y\nRegistry error=X\n",
         "Registry error 1", "Y"},
        {"the other variant falls back to the core", "[Common]\nRegistry error 1=Y\nRegistry error=X\n",
         "Registry error 2", "X 2"},
        {"leading blank kept", "[Common]\nFont Memory Error=F\n", " Font Memory Error", " F"},
        {"= is looked up as the ellipsis", Cp("[Common]\na…b=c\n"), "a=b", "c"},
        {"= is no separator of the key", "[Common]\na=c\n", "a=b", "a=b"},
        {"= at the end stays in the core", Cp("[Common]\nSize…=S\n"), "Size= 5", "S 5"},
        {"only edge characters, no entry", "[Common]\n12=Z\n", "-- 12 --", "-- 12 --"},
        {"only edge characters, whole entry", "[Common]\n-- 12 --=Z\n", "-- 12 --", "Z"},
        {"empty text", "[Common]\nRegistry error=X\n", "", ""},
        {"Cyrillic key without regard to case", Cp("[Common]\nОшибка реестра=Сбой ёлки\n"),
         Cp("ОШИБКА РЕЕСТРА 1"), Cp("Сбой ёлки 1")},
        {"ё and Ё are one letter", Cp("[Common]\nЁлка=Tree\n"), Cp("ЁЛКА!"), "Tree!"},
        {"е and ё are two letters", Cp("[Common]\nЕлка=Tree\n"), Cp("ёлка"), Cp("ёлка")},
        {"other Cyrillic pairs", Cp("[Common]\nЇжак ґанок=Hedgehog\n"), Cp("їЖАК Ґанок"), "Hedgehog"},
        {"other pages do not count", "[Message]\nRegistry error=X\n", "Registry error 1", "Registry error 1"},
    };
    ExpectTranslations(cases);
}

TEST(Dictionary, ReadsTheFileByTheProfileReadersRules) {
    // The rules shown are: section and key names without regard to case, blanks trimmed, the first
    // '=' splits, the first of a repeated key or section wins, empty values are skipped, paired
    // quotes are stripped, and any of the three line endings and ';' comments are accepted.
    const TranslationCase cases[] = {
        {"section name without regard to case", "[COMMON]\nk=v\n", "k", "v"},
        {"blanks around the section name", "[ Common ]\nk=v\n", "k", "v"},
        {"blanks around key and value", "[Common]\n \t k one \t=  v one \t\n", "k one", "v one"},
        {"the first = splits", "[Common]\nk=a=b\n", "k", "a=b"},
        {"a key met twice keeps its first value", "[Common]\nk=first\nK=second\n", "k", "first"},
        {"an empty value is not taken", "[Common]\nRegistry error 1=\nRegistry error=X\n", "Registry error 1",
         "X 1"},
        {"quotes around the value go", "[Common]\nk=\"  v  \"\n", "k", "  v  "},
        {"single quotes too", "[Common]\nk='v'\n", "k", "v"},
        {"unpaired quotes stay", "[Common]\nk=\"v'\n", "k", "\"v'"},
        {"CR LF line ends", "[Common]\r\na=1\r\nb=2\r\n", "b", "2"},
        {"LF line ends", "[Common]\na=1\nb=2", "b", "2"},
        {"CR line ends", "[Common]\ra=1\rb=2\r", "b", "2"},
        {"comment line", "[Common]\n;k=v\n  ; k=w\n", "k", "k"},
        {"entries before any section", "k=v\n[Common]\n", "k", "k"},
        {"entries of the next section", "[Common]\na=1\n[Other]\nk=v\n", "k", "k"},
        {"the first of two sections of a name", "[Common]\nk=v\n[Other]\n[common]\nk=w\nm=x\n", "k", "v"},
        {"the second of two sections is not read", "[Common]\nk=v\n[Other]\n[common]\nm=x\n", "m", "m"},
        {"an empty key is passed over", "[Common]\n=v\nk=w\n", "k", "w"},
        {"Cyrillic value bytes as they are", Cp("[Common]\nk=Продолжить «да»\n"), "k", Cp("Продолжить «да»")},
    };
    ExpectTranslations(cases);
}

TEST(Dictionary, CyrillicSectionNamesWithoutRegardToCase) {
    TempFolder folder;
    TDictionary dictionary;
    dictionary.SetFileName(folder.Write("test.dic", Cp("[ОБЩИЕ]\nk=v\n")));
    // Page names fold Cyrillic case, so both spellings return the same page object and only one
    // page exists.
    EXPECT_EQ(dictionary.GetPage("Общие"_cp).Translate("k"), "v");
    EXPECT_EQ(&dictionary.GetPage("общие"_cp), &dictionary.GetPage("ОБЩИЕ"_cp));
    EXPECT_EQ(dictionary.PageCount(), 1);
}

TEST(Dictionary, ReadsAFileWhoseNameTheCodePageCannotHold) {
    // These names hold characters the one-byte code page lacks, the last one a character outside
    // the 16-bit range, and each file must still open.
    const char* names[] = {"Қазақ.dic", "Zoë.dic", "ქართ.dic", "José \xF0\x9F\x82\xA1.dic"};
    for (const char* name : names) {
        TempFolder folder;
        TDictionary dictionary;
        dictionary.SetFileName(folder.Write(name, "[Common]\nk=v\n"));
        EXPECT_EQ(dictionary.GetPage("Common").Translate("k"), "v") << name;
    }
}

TEST(Dictionary, ReadsAPageOncePerFileName) {
    TempFolder folder;
    TDictionary dictionary;
    const FilePath first = folder.Path("first.dic");
    dictionary.SetFileName(first);
    TDictPage& page = dictionary.GetPage("Common");
    // A page is not read when it is created, only on first use.
    EXPECT_FALSE(page.Loaded());

    EXPECT_EQ(page.Translate("k"), "k");  // no file yet: read as empty
    EXPECT_TRUE(page.Loaded());
    folder.Write("first.dic", "[Common]\nk=one\n");
    // Once read, a page never looks at the file again while the name stays the same.
    EXPECT_EQ(page.Translate("k"), "k");  // not seen while the name stays

    dictionary.SetFileName(folder.Write("second.dic", "[Common]\nk=two\n"));
    EXPECT_FALSE(page.Loaded());
    EXPECT_EQ(page.Translate("k"), "two");
    folder.Write("second.dic", "[Common]\nk=changed\n");
    EXPECT_EQ(page.Translate("k"), "two");

    // Going back to the first name counts as a change, so the page reads "first.dic" again and now
    // finds "one".
    dictionary.SetFileName(first);
    EXPECT_EQ(page.Translate("k"), "one");
}

TEST(Dictionary, ANewFileNameUnloadsThePagesUnlessOnlyLatinCaseDiffers) {
    // Only Latin case is folded when names are compared: a Cyrillic case difference or a trailing
    // blank counts as a new name. When nothing unloads, the stored name is kept, not replaced by
    // the new spelling.
    struct Case { std::string_view stored, next; bool unloads; } cases[] = {
        {"C:\\Games\\Kordalia\\trnsetup.dic", "c:\\games\\KORDALIA\\TRNSETUP.DIC", false},
        {"C:\\Games\\trnsetup.dic", "C:\\Games\\trnsetup.dic", false},
        {"C:\\Игры\\словарь.dic", "C:\\Игры\\Словарь.dic", true},
        {"C:\\Игры\\ёлка.dic", "C:\\Игры\\Ёлка.dic", true},
        {"C:\\Games\\a.dic", "C:\\Games\\b.dic", true},
        {"C:\\Games\\a.dic", "C:\\Games\\a.dic ", true},
    };
    for (const auto& c : cases) {
        const FilePath stored = FilePath::FromUtf8(c.stored);
        const FilePath next = FilePath::FromUtf8(c.next);
        TDictionary dictionary;
        dictionary.SetFileName(stored);
        TDictPage& common = dictionary.GetPage("Common");
        TDictPage& message = dictionary.GetPage("Message");
        common.EnsureLoaded();
        message.EnsureLoaded();
        dictionary.SetFileName(next);
        EXPECT_EQ(common.Loaded(), !c.unloads) << c.next;
        EXPECT_EQ(message.Loaded(), !c.unloads) << c.next;
        EXPECT_EQ(dictionary.GetFileName(), c.unloads ? next : stored) << c.next;
    }
}

TEST(Dictionary, AnEmptyNameSetExplicitlyStaysEmpty) {
    TempFolder folder;
    TDictionary dictionary;
    dictionary.SetFileName(folder.Write("test.dic", "[Common]\nk=v\n"));
    TDictPage& page = dictionary.GetPage("Common");
    EXPECT_EQ(page.Translate("k"), "v");

    // An explicit empty name unloads the pages and is not replaced by the default name.
    dictionary.SetFileName(FilePath());
    EXPECT_FALSE(page.Loaded());
    EXPECT_EQ(dictionary.GetFileName(), FilePath());  // not derived again
    EXPECT_EQ(page.Translate("k"), "k");

    // Leaving the empty name leaves the pages as they are: read (as empty) stays read.
    dictionary.SetFileName(folder.Write("other.dic", "[Common]\nk=w\n"));
    // Going from the empty name to another does not unload, so the page keeps its empty reading
    // and "k" stays untranslated.
    EXPECT_TRUE(page.Loaded());
    EXPECT_EQ(page.Translate("k"), "k");
}

TEST(Dictionary, DefaultNameFollowsTheHostsNameWithTheExtensionDic) {
    struct Case { std::string_view hostName, fileName; } cases[] = {
        {"C:\\Games\\Kordalia\\cup2001.exe", "C:\\Games\\Kordalia\\cup2001.dic"},
        {"C:\\Games.v2\\setup", "C:\\Games.v2\\setup.dic"},
        {"D:setup.exe", "D:setup.dic"},
        {"D:.v2\\setup", "D:.v2\\setup.dic"},
        {"/opt/kordalia.d/tool", "/opt/kordalia.d/tool.dic"},
        {"archive.tar.gz", "archive.tar.dic"},
        {"C:\\Users\\Zoë\\Қазақ.v2\\кубок.exe", "C:\\Users\\Zoë\\Қазақ.v2\\кубок.dic"},
        {"", ".dic"},
    };
    for (const auto& c : cases) {
        // The constructor takes a function that gives the host's name.
        TDictionary dictionary([&c] { return FilePath::FromUtf8(c.hostName); });
        EXPECT_EQ(dictionary.GetFileName(), FilePath::FromUtf8(c.fileName)) << c.hostName;
    }
}

// The process-wide dictionary with a file beside the executable, removed at the end.
class ProcessDictionary : public ::testing::Test {
protected:
    // Ends the dictionary and restores the default host, so no test sees another's dictionary or
    // host.
    void TearDown() override {
        EndDictionary();
        SetHostServices({});
        std::error_code ignored;
        // The error_code overload keeps a missing file from throwing.
        std::filesystem::remove(kordalia::testing::FsPathOf(BesideExecutable("messages_tests.dic")), ignored);
    }
};

TEST_F(ProcessDictionary, StartCreatesTheTwoPagesWithoutReadingTheFile) {
    EXPECT_EQ(Dictionary(), nullptr);
    // Before StartDictionary there is no dictionary, and TranslateCommon returns its text as it
    // is.
    EXPECT_EQ(TranslateCommon("Registry error 1"), "Registry error 1");  // not started: unchanged

    StartDictionary();
    ASSERT_NE(Dictionary(), nullptr);
    // Start creates just the Common and Message pages, found by name without regard to case, and
    // reads neither.
    EXPECT_EQ(Dictionary()->PageCount(), 2);
    EXPECT_EQ(&Dictionary()->GetPage("common"), CommonPage());
    EXPECT_EQ(&Dictionary()->GetPage("MESSAGE"), MessagePage());
    EXPECT_FALSE(CommonPage()->Loaded());
    EXPECT_FALSE(MessagePage()->Loaded());

    EndDictionary();
    EXPECT_EQ(Dictionary(), nullptr);
    EXPECT_EQ(CommonPage(), nullptr);
    EXPECT_EQ(MessagePage(), nullptr);
}

TEST_F(ProcessDictionary, ReadsTheFileBesideTheExecutable) {
    kordalia::testing::WriteBytes(BesideExecutable("messages_tests.dic"),
                                  Cp("[Common]\nRegistry error=Ошибка реестра\n"));
    StartDictionary();
    EXPECT_EQ(Dictionary()->GetFileName(), BesideExecutable("messages_tests.dic"));
    EXPECT_EQ(TranslateCommon("Registry error 2"), Cp("Ошибка реестра 2"));
    // The entry is under [Common], so the Message page leaves the text unchanged.
    EXPECT_EQ(MessagePage()->Translate("Registry error 2"), "Registry error 2");
}

TEST_F(ProcessDictionary, FollowsTheHostRegisteredAtStartUp) {
    TempFolder folder;
    folder.Write("host.dic", "[Common]\nk=host\n");
    SetHostServices([&folder] { return folder.Path("host.exe"); });
    StartDictionary();
    // The host function is consulted at StartDictionary; registering another afterwards does not
    // change the file name.
    SetHostServices([] { return FilePath::FromUtf8("elsewhere.exe"); });  // too late for this dictionary
    EXPECT_EQ(Dictionary()->GetFileName(), folder.Path("host.dic"));
    EXPECT_EQ(TranslateCommon("k"), "host");
}

}  // namespace
