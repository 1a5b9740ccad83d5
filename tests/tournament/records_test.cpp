/*
 * Tests how a tournament records where it is installed and how its dealing options persist in the
 * registry. RecordInstalled writes the file name under the Tournaments key, in a value named after
 * the tournament, and writes that name under Last Tour. IsInstalled reads the path back and takes
 * it as the file name when the file exists; with verify it also loads that file in check mode.
 * SaveOptions and LoadOptions keep the availability set in the cipher store. The fixture saves and
 * restores the real keys these records use, so each test starts with no record for kCup.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "../store/registry_fixture.h"
#include "platform/cp1251.h"
#include "platform/exceptions.h"
#include "platform/win32/wide.h"
#include "store/cipher_value.h"
#include "store/scrambler.h"
#include "tests/support/file_paths.h"
#include "tournament/tournament.h"

using namespace kordalia;
using kordalia::testing::kTestKeyWide;
using kordalia::testing::kTestSubKey;
using kordalia::tests::FilePathOf;
using kordalia::tests::FsPathOf;

namespace {

// The test tournaments' names, so the records they leave are easy to remove.
const std::string kCup = "KordaliaTests Кубок"_cp.data();

// The records live in the store's real keys: each test puts back what was
// there before it ("Last Tour", and whether "Tournaments" existed).
class RecordsTest : public kordalia::testing::RegistryTest {
protected:
    // Whether the Tournaments key existed, and the old Last Tour bytes, are read before
    // RemoveRecord, so that TearDown can put back exactly that state.
    void SetUp() override {
        RegistryTest::SetUp();
        HKEY h;
        // RegCloseKey runs only when the open succeeded, because && stops at the first false. It
        // returns 0 on success, so the flag is true only when the key opened.
        hadTournamentsKey_ =
            RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTournamentsKey, 0, KEY_READ, &h) == ERROR_SUCCESS && RegCloseKey(h) == 0;
        DWORD type = 0;
        // Only a REG_SZ value counts as present; a value of any other type is deleted in TearDown
        // rather than restored.
        hadLastTour_ = RawValue(L"SOFTWARE\\Kordalia", L"Last Tour", type, lastTour_) && type == REG_SZ;
        RemoveRecord();
        // The folder name joins the process id and the test name, so each test and each concurrent
        // run gets its own folder.
        dir_ = std::filesystem::temp_directory_path() /
               ("kordalia-records-" + std::to_string(GetCurrentProcessId()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        RemoveRecord();
        // The Tournaments key is deleted only when this test created it, so records of other
        // tournaments survive.
        if (!hadTournamentsKey_) RegDeleteTreeW(HKEY_LOCAL_MACHINE, kTournamentsKey);
        HKEY h;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Kordalia", 0, KEY_ALL_ACCESS, &h) == ERROR_SUCCESS) {
            // lastTour_ holds the value's raw bytes, so its size is already the byte count that
            // RegSetValueExW takes.
            if (hadLastTour_)
                RegSetValueExW(h, L"Last Tour", 0, REG_SZ, lastTour_.data(), static_cast<DWORD>(lastTour_.size()));
            else
                RegDeleteValueW(h, L"Last Tour");
            RegCloseKey(h);
        }
        std::filesystem::remove_all(dir_);
        RegistryTest::TearDown();
    }
    static void RemoveRecord() {
        HKEY h;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTournamentsKey, 0, KEY_ALL_ACCESS, &h) == ERROR_SUCCESS) {
            // The value's name is kCup converted from code page 1251 to UTF-16, the same name
            // RawRecord reads.
            RegDeleteValueW(h, WideFromCp1251(kCup).c_str());
            RegCloseKey(h);
        }
    }
    static constexpr const wchar_t* kTournamentsKey = L"SOFTWARE\\Kordalia\\Tournaments";

    bool hadTournamentsKey_ = false;
    bool hadLastTour_ = false;
    std::vector<std::uint8_t> lastTour_;
    // A file in the test folder, its name given as UTF-8 text.
    FilePath Path(const char* name) const { return FilePathOf(dir_ / FsPathOf(FilePath::FromUtf8(name))); }
    // The record of the test tournament as the registry holds it: a string
    // value's bytes, UTF-16 with its terminating zero.
    static bool RawRecord(DWORD& type, std::vector<std::uint8_t>& bytes) {
        return RawValue(kTournamentsKey, WideFromCp1251(kCup), type, bytes);
    }

    std::filesystem::path dir_;
};

void AddRounds(TTournament& t, int n) {
    for (int i = 0; i < n; ++i) t.AddRound();
}

TEST_F(RecordsTest, RecordThenLookUp) {
    TTournament t;
    t.SetName(kCup);
    // Before any record exists, nothing is found and the file name stays empty.
    EXPECT_FALSE(t.IsInstalled(kCup, false));
    EXPECT_EQ(t.FileName(), FilePath());

    // SaveToFile sets the file name, and RecordInstalled then writes that name.
    t.SaveToFile(Path("setup.trn"));
    t.RecordInstalled();
    EXPECT_EQ(CipherReg().ReadStoreString("", "Last Tour", ""), kCup);
    EXPECT_EQ(CipherReg().ReadStorePath("Tournaments", kCup), Path("setup.trn"));

    TTournament other;
    // A second tournament finds the record through the registry alone, without sharing any state
    // with the first.
    EXPECT_TRUE(other.IsInstalled(kCup, false));
    EXPECT_EQ(other.FileName(), Path("setup.trn"));
    EXPECT_EQ(other.Name(), "");  // without Verify nothing else changes

    // Installing it again elsewhere replaces the recorded path.
    t.SaveToFile(Path("again.trn"));
    t.RecordInstalled();
    // The value is overwritten rather than added to, so each name has one record.
    EXPECT_EQ(CipherReg().ReadStorePath("Tournaments", kCup), Path("again.trn"));
    EXPECT_EQ(CipherReg().ReadStoreString("", "Last Tour", ""), kCup);
}

TEST_F(RecordsTest, VerifyLoadsTheRecordedFileInCheckMode) {
    TTournament t;
    t.SetName(kCup);
    AddRounds(t, 4);
    t.SaveToFile(Path("cup.trn"));
    t.RecordInstalled();

    TTournament checker;
    // The rounds held before the check are dropped: a check-mode load reads no rounds, so Count is
    // 0 although the file has four.
    AddRounds(checker, 2);
    EXPECT_TRUE(checker.IsInstalled(kCup, true));
    EXPECT_EQ(checker.Name(), kCup);
    EXPECT_EQ(checker.Count(), 0);
    EXPECT_EQ(checker.FileName(), Path("cup.trn"));

    std::filesystem::resize_file(dir_ / "cup.trn", 10);  // a damaged file fails the check
    TTournament damaged;
    damaged.SetFileName(FilePath::FromUtf8("before"));
    // A failed check leaves the file name as it was, not set to the recorded path.
    EXPECT_FALSE(damaged.IsInstalled(kCup, true));
    EXPECT_EQ(damaged.FileName(), FilePath::FromUtf8("before"));
}

TEST_F(RecordsTest, RecordedFileThatIsGoneIsNotInstalled) {
    TTournament t;
    t.SetName(kCup);
    t.SaveToFile(Path("gone.trn"));
    t.RecordInstalled();
    std::filesystem::remove(dir_ / "gone.trn");
    TTournament other;
    other.SetFileName(FilePath::FromUtf8("kept"));
    // The record points at a file that no longer exists, so IsInstalled fails and leaves the file
    // name alone.
    EXPECT_FALSE(other.IsInstalled(kCup, false));
    EXPECT_EQ(other.FileName(), FilePath::FromUtf8("kept"));
    EXPECT_EQ(CipherReg().ReadStorePath("Tournaments", kCup), Path("gone.trn"));  // the record stays
}

// A recorded path goes into the registry as UTF-16 and comes back the same,
// whatever code page 1251 can hold of it.
TEST_F(RecordsTest, ARecordedPathKeepsEveryCharacter) {
    // Each case pairs a UTF-8 path with the UTF-16 code units the registry must hold, and with a
    // spelling that differs only in letter case.
    const struct {
        const char* path;
        std::u16string_view stored;
        const char* otherCase;  // the same file as Windows spells it
    } cases[] = {
        {"C:\\Games\\Café\\Tournament\\Copa-España.trn", u"C:\\Games\\Caf\u00E9\\Tournament\\Copa-Espa\u00F1a.trn",
         "c:\\GAMES\\CAFÉ\\tournament\\COPA-ESPAÑA.TRN"},
        {"C:\\Ойындар\\Қазақстан кубогы.trn",
         u"C:\\\u041E\u0439\u044B\u043D\u0434\u0430\u0440\\\u049A\u0430\u0437\u0430\u049B\u0441\u0442\u0430\u043D "
         u"\u043A\u0443\u0431\u043E\u0433\u044B.trn",
         "C:\\ОЙЫНДАР\\ҚАЗАҚСТАН КУБОГЫ.TRN"},
        {"C:\\Users\\Zoë\\ქართ\\\xF0\x9F\x82\xA1.trn",
         u"C:\\Users\\Zo\u00EB\\\u10E5\u10D0\u10E0\u10D7\\\xD83C\xDCA1.trn",  // U+1F0A1 as a surrogate pair
         "C:\\USERS\\ZOË\\ქართ\\\xF0\x9F\x82\xA1.TRN"},
        {"C:\\Игры\\Кубок.trn", u"C:\\\u0418\u0433\u0440\u044B\\\u041A\u0443\u0431\u043E\u043A.trn",
         "C:\\ИГРЫ\\кубок.trn"},
    };
    for (const auto& c : cases) {
        const FilePath path = FilePath::FromUtf8(c.path);
        TTournament t;
        t.SetName(kCup);
        t.SetFileName(path);
        t.RecordInstalled();

        DWORD type = 0;
        std::vector<std::uint8_t> raw;
        ASSERT_TRUE(RawRecord(type, raw)) << c.path;
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << c.path;
        std::vector<std::uint8_t> expected;
        // Each UTF-16 unit goes in as two bytes, low byte first, and the string value ends with a
        // two-byte zero.
        for (const char16_t unit : c.stored) {
            expected.push_back(static_cast<std::uint8_t>(unit & 0xFF));
            expected.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
        expected.insert(expected.end(), {0, 0});
        EXPECT_EQ(raw, expected) << c.path;

        // Reading the path back yields the same FilePath, even for characters that code page 1251
        // lacks.
        EXPECT_EQ(CipherReg().ReadStorePath("Tournaments", kCup), path) << c.path;
        // As this test expects, RecordedFor matches paths without regard to letter case, so the
        // other spelling still finds kCup's record.
        EXPECT_EQ(TTournament::RecordedFor(CipherReg(), FilePath::FromUtf8(c.otherCase)),
                  std::vector<std::string>{kCup})
            << c.path;
    }
}

// Such a path leads to the installed file again, with or without the check.
TEST_F(RecordsTest, ATournamentInAFolderTheCodePageCannotHoldIsFound) {
    // The folder and file names contain characters outside code page 1251, so the lookup succeeds
    // only if the path is kept as UTF-16 throughout.
    std::filesystem::create_directories(dir_ / FsPathOf(FilePath::FromUtf8("Café\\Қазақ")));
    const FilePath path = Path("Café\\Қазақ\\Copa-España.trn");
    TTournament t;
    t.SetName(kCup);
    AddRounds(t, 3);
    t.SaveToFile(path);
    t.RecordInstalled();

    for (const bool verify : {false, true}) {
        TTournament found;
        EXPECT_TRUE(found.IsInstalled(kCup, verify)) << verify;
        EXPECT_EQ(found.FileName(), path) << verify;
        // Only a verified lookup loads the file, and so only it takes the file's name.
        EXPECT_EQ(found.Name(), verify ? kCup : std::string()) << verify;
    }
}

TEST_F(RecordsTest, OptionsRoundTrip) {
    TTournament t;
    AddRounds(t, 5);
    // Five rounds give a three-byte set, and two deals clear bits in it before it is saved.
    t.ResetAvailable();
    CardSet h0, h1, h2;
    std::string name;
    ASSERT_TRUE(t.NextDeal(1, h0, h1, h2, name));
    ASSERT_TRUE(t.NextDeal(3, h0, h1, h2, name));
    const auto played = t.Available();
    t.SaveOptions(kTestSubKey);

    TTournament again;
    AddRounds(again, 5);
    again.LoadOptions(kTestSubKey);
    // A tournament with the same round count reads the set back byte for byte.
    EXPECT_EQ(again.Available(), played);

    // Rounds added since: the stored bytes come first, the rest are available to all.
    TTournament grown;
    AddRounds(grown, 9);
    grown.LoadOptions(kTestSubKey);
    // Nine rounds need 9 / 2 + 1 = 5 bytes: the three stored bytes come first, and bytes 3 and 4
    // stay 0xFF.
    ASSERT_EQ(grown.Available().size(), 5u);
    EXPECT_TRUE(std::equal(played.begin(), played.end(), grown.Available().begin()));
    EXPECT_EQ(grown.Available()[3], 0xFF);
    EXPECT_EQ(grown.Available()[4], 0xFF);
}

TEST_F(RecordsTest, OptionsThatCannotBeUsedLeaveEveryRoundAvailable) {
    TTournament t;
    AddRounds(t, 3);
    t.LoadOptions(kTestSubKey);  // nothing stored
    EXPECT_EQ(t.Available(), (std::vector<std::uint8_t>{0xFF, 0xFF}));

    const std::uint8_t junk[] = {1, 2, 3, 4, 5, 6};
    SetRaw(L"Options", REG_BINARY, junk, sizeof junk);  // check word does not match
    t.LoadOptions(kTestSubKey);
    EXPECT_EQ(t.Available(), (std::vector<std::uint8_t>{0xFF, 0xFF}));

    // Stored for a tournament with more rounds: longer than the set plus 4.
    const auto longer = EncodeCipherValue(std::vector<std::uint8_t>(5, 0), kStoreKey);
    SetRaw(L"Options", REG_BINARY, longer.data(), static_cast<DWORD>(longer.size()));
    // Loading throws ERegistryException with this message, and afterwards the set still holds 0xFF
    // in each byte.
    try {
        t.LoadOptions(kTestSubKey);
        ADD_FAILURE();
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Invalid data type for 'Options'");
    }
    EXPECT_EQ(t.Available(), (std::vector<std::uint8_t>{0xFF, 0xFF}));
}

TEST_F(RecordsTest, SaveWithoutASetDeletesTheStoredOne) {
    TTournament t;
    AddRounds(t, 2);
    t.ResetAvailable();
    t.SaveOptions(kTestSubKey);
    // ReadCipherData returns the number of bytes read, here the two bytes of the set. It returns
    // -1 once SaveOptions, called with no set, has deleted the value.
    std::vector<std::uint8_t> buffer(2);
    EXPECT_EQ(CipherReg().ReadCipherData(kTestSubKey, "Options", buffer), 2);
    t.FreeAvailable();
    t.SaveOptions(kTestSubKey);
    EXPECT_EQ(CipherReg().ReadCipherData(kTestSubKey, "Options", buffer), -1);
}

TEST_F(RecordsTest, CountOnlyTournamentLeavesTheStoreAlone) {
    TTournament stored;
    AddRounds(stored, 2);
    stored.ResetAvailable();
    stored.SaveOptions(kTestSubKey);

    TTournament t;
    // A count-only tournament neither loads a set nor writes or deletes one, so the two-byte value
    // saved before is still there.
    t.SetCountOnly(true, 6);
    t.LoadOptions(kTestSubKey);
    EXPECT_FALSE(t.HasAvailable());
    t.SaveOptions(kTestSubKey);
    std::vector<std::uint8_t> buffer(2);
    EXPECT_EQ(CipherReg().ReadCipherData(kTestSubKey, "Options", buffer), 2);
}

}  // namespace
