/*
 * Tests the registry store reached through CipherReg against the live registry under the fixture's
 * test key. Binary values are stored scrambled with kStoreKey, while string values are stored as
 * wide REG_SZ data and read back as code page 1251 text; deletion is covered as well. Tests write
 * through CipherReg or plant raw values with SetRaw, then check the raw bytes with RawValue, the
 * ERegistryException texts, and the messages the fixture collects in shown_. Most operations leave
 * CurrentKey null even when they fail, but a failed string write leaves its key open until the
 * next call reports and closes it. Further tests cover a second thread, a key this process may
 * only read, and the system's reg command reading and writing the same values.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "platform/exceptions.h"
#include "platform/cp1251.h"
#include "platform/win32/wide.h"
#include "registry_fixture.h"
// After <windows.h>, which the fixture brings in.
#include <sddl.h>
#include "store/cipher_value.h"
#include "store/scrambler.h"

using namespace kordalia;
using kordalia::testing::kTestKeyWide;
using kordalia::testing::kTestSubKey;
using kordalia::testing::ShownMessage;

namespace {

class CipherRegTest : public kordalia::testing::RegistryTest {};

// Known content for each length: bytes start at 0x30 and rise by 13, wrapping modulo 256, so
// Data(3) is 0x30, 0x3D, 0x4A.
std::vector<std::uint8_t> Data(std::size_t n) {
    std::vector<std::uint8_t> v;
    for (std::size_t i = 0; i < n; ++i) v.push_back(static_cast<std::uint8_t>(0x30 + i * 13));
    return v;
}

// Output of a command run by the system's command interpreter.
std::string RunCommand(const std::string& command) {
    // Output comes back in chunks of at most 511 characters that are joined, so long lines stay
    // whole. If the pipe cannot be opened, the result is empty.
    std::string out;
    if (FILE* pipe = _popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        _pclose(pipe);
    }
    return out;
}

// Two uppercase hex digits per byte with no separators. This is the form searched for in the reg
// query listing and passed to reg add below.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::string hex;
    // Two digits plus the terminating zero that snprintf writes.
    char digits[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", b);
        hex += digits;
    }
    return hex;
}

// For each length from 0 to 9, the raw value must be REG_BINARY holding exactly
// EncodeCipherValue(data, kStoreKey). Reads into buffers of n and n + 3 bytes both return n, the
// stored length rather than the buffer size. A buffer one byte short must raise "Invalid data
// type", keep its 0x77 filling and still leave no key open. The short case is skipped for n = 0,
// where n - 1 would wrap around.
TEST_F(CipherRegTest, ScrambledValuesOfEveryLengthRoundTrip) {
    for (std::size_t n = 0; n <= 9; ++n) {
        const auto data = Data(n);
        CipherReg().WriteCipherData(kTestSubKey, "Options", data);

        DWORD type = 0;
        std::vector<std::uint8_t> raw;
        ASSERT_TRUE(RawValue(kTestKeyWide, L"Options", type, raw));
        EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
        EXPECT_EQ(raw, EncodeCipherValue(data, kStoreKey));

        std::vector<std::uint8_t> exact(n), roomy(n + 3);
        EXPECT_EQ(CipherReg().ReadCipherData(kTestSubKey, "Options", exact), static_cast<std::int32_t>(n));
        EXPECT_EQ(exact, data);
        EXPECT_EQ(CipherReg().ReadCipherData(kTestSubKey, "Options", roomy), static_cast<std::int32_t>(n));
        EXPECT_TRUE(std::equal(data.begin(), data.end(), roomy.begin()));
        if (n > 0) {
            std::vector<std::uint8_t> small(n - 1, 0x77);
            try {
                CipherReg().ReadCipherData(kTestSubKey, "Options", small);
                ADD_FAILURE() << "no error for a buffer of " << n - 1;
            } catch (const ERegistryException& e) {
                EXPECT_EQ(e.Message(), "Invalid data type for 'Options'");
            }
            EXPECT_EQ(small, std::vector<std::uint8_t>(n - 1, 0x77));
            EXPECT_EQ(CipherReg().CurrentKey(), nullptr);  // closed although the read raised
        }
    }
    EXPECT_TRUE(shown_.empty());
}

// Any of these reads must return -1: one with the low bit flipped in any single stored byte, one
// of a value cut to 1, 2 or 3 bytes, one of a missing value, and one of a missing key. Throughout,
// the buffer keeps its 0x55 filling.
TEST_F(CipherRegTest, DamagedShortAndMissingValuesGiveMinusOne) {
    const auto data = Data(6);
    const auto stored = EncodeCipherValue(data, kStoreKey);
    std::vector<std::uint8_t> buffer(6, 0x55);
    for (std::size_t at = 0; at < stored.size(); ++at) {
        auto damaged = stored;
        // Each pass starts from a fresh copy, so only one byte differs from the good encoding.
        damaged[at] ^= 0x01;
        SetRaw(L"Options", REG_BINARY, damaged.data(), static_cast<DWORD>(damaged.size()));
        EXPECT_EQ(CipherReg().ReadCipherData(kTestSubKey, "Options", buffer), -1) << "byte " << at;
    }
    for (DWORD size = 1; size <= 3; ++size) {
        SetRaw(L"Options", REG_BINARY, stored.data(), size);
        EXPECT_EQ(CipherReg().ReadCipherData(kTestSubKey, "Options", buffer), -1) << size << " bytes";
    }
    EXPECT_EQ(CipherReg().ReadCipherData(kTestSubKey, "Missing", buffer), -1);
    EXPECT_EQ(CipherReg().ReadCipherData("KordaliaTests\\NoSuchKey", "Options", buffer), -1);
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(6, 0x55));
}

// A DWORD or multi-string value read as a store string must raise "Invalid data type for
// '<name>'". So must a DWORD or REG_SZ value read as cipher data. In every case the key is closed
// afterwards.
TEST_F(CipherRegTest, ValuesOfAnotherTypeAreRefused) {
    const DWORD number = 7;
    SetRaw(L"Number", REG_DWORD, &number, sizeof number);
    const wchar_t text[] = L"text";
    SetRaw(L"Text", REG_SZ, text, sizeof text);
    const wchar_t lines[] = L"a\0b\0";
    SetRaw(L"Lines", REG_MULTI_SZ, lines, sizeof lines);
    std::vector<std::uint8_t> buffer(16);
    struct Case { const char* name; bool cipher; } cases[] = {
        {"Number", false}, {"Lines", false}, {"Number", true}, {"Text", true}};
    for (const auto& c : cases) {
        try {
            if (c.cipher) CipherReg().ReadCipherData(kTestSubKey, c.name, buffer);
            else CipherReg().ReadStoreString(kTestSubKey, c.name, "default");
            ADD_FAILURE() << c.name;
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Message(), std::string("Invalid data type for '") + c.name + "'");
        }
        EXPECT_EQ(CipherReg().CurrentKey(), nullptr);
    }
}

// Text round-trips as code page 1251, while the raw value is a wide REG_SZ whose stored size
// counts its terminating zero. An empty string reads back as empty, whereas a missing value or
// missing key gives the default. DeleteStoreValue is true only for a value that was there; it is
// false for a second delete and for a missing key.
TEST_F(CipherRegTest, StringsAndDeletion) {
    CipherReg().WriteStoreString(kTestSubKey, "Name", std::string("Кубок Кордалии"_cp));
    EXPECT_EQ(CipherReg().ReadStoreString(kTestSubKey, "Name", "default"), "Кубок Кордалии"_cp);
    DWORD type = 0;
    std::vector<std::uint8_t> raw;
    ASSERT_TRUE(RawValue(kTestKeyWide, L"Name", type, raw));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    ASSERT_EQ(raw.size(), sizeof L"Кубок Кордалии");  // with its terminating zero, which the line below needs
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(raw.data())), L"Кубок Кордалии");

    CipherReg().WriteStoreString(kTestSubKey, "Empty", "");
    EXPECT_EQ(CipherReg().ReadStoreString(kTestSubKey, "Empty", "default"), "");
    EXPECT_EQ(CipherReg().ReadStoreString(kTestSubKey, "Missing", "default"), "default");
    EXPECT_EQ(CipherReg().ReadStoreString("KordaliaTests\\NoSuchKey", "Name", "default"), "default");

    EXPECT_TRUE(CipherReg().DeleteStoreValue(kTestSubKey, "Name"));
    EXPECT_FALSE(CipherReg().DeleteStoreValue(kTestSubKey, "Name"));
    EXPECT_FALSE(CipherReg().DeleteStoreValue("KordaliaTests\\NoSuchKey", "Name"));
    EXPECT_EQ(CipherReg().ReadStoreString(kTestSubKey, "Name", "gone"), "gone");
    EXPECT_TRUE(shown_.empty());
}

// String values as other programs may have left them: the text runs up to the
// first zero, whatever the stored size says.
TEST_F(CipherRegTest, StringValuesReadUpToTheirFirstZero) {
    // Each case plants its data at the given type and byte size; the size can cut a character in
    // half or take in inner zeros. "Odd size" stores 5 bytes, which is two whole wide characters
    // and half a third, so it reads "AB". "Inner zero" stores 12 bytes of "ab", zero, "cd" and
    // zero, and it reads "ab". An empty REG_BINARY value reads as an empty string, not as the
    // default.
    struct Case {
        const wchar_t* name;
        DWORD type;
        std::wstring_view data;  // its stored bytes, in whole or in part
        DWORD size;
        std::string text;
    } cases[] = {
        {L"Terminated", REG_SZ, {L"C:\\Games\\", 10}, 20, "C:\\Games\\"},
        {L"Unterminated", REG_SZ, L"AB", 4, "AB"},
        {L"Odd size", REG_SZ, L"ABC", 5, "AB"},
        {L"Inner zero", REG_SZ, {L"ab\0cd", 6}, 12, "ab"},
        {L"Expandable", REG_EXPAND_SZ, {L"%TEMP%\\x", 9}, 18, "%TEMP%\\x"},
        {L"Empty", REG_SZ, L"", 0, ""},
        {L"Empty binary", REG_BINARY, L"", 0, ""},
        {L"Турнир", REG_SZ, {L"Кубок", 6}, 12, std::string("Кубок"_cp)},
    };
    // Every value is planted before any is read.
    for (const auto& c : cases) SetRaw(c.name, c.type, c.data.data(), c.size);
    for (const auto& c : cases) {
        // Names are looked up in code page 1251, as the Cyrillic case requires.
        const std::string name = Cp1251FromWide(c.name);
        EXPECT_EQ(CipherReg().ReadStoreString(kTestSubKey, name, "default"), c.text) << name;
    }
    EXPECT_TRUE(shown_.empty());
}

// An empty subkey addresses SOFTWARE\Kordalia itself. The value is removed again at the end
// because it sits in the base key, not under KordaliaTests.
TEST_F(CipherRegTest, EmptySubkeyIsTheBaseKey) {
    CipherReg().WriteStoreString("", "KordaliaTests value", "base");
    DWORD type = 0;
    std::vector<std::uint8_t> raw;
    EXPECT_TRUE(RawValue(L"SOFTWARE\\Kordalia", L"KordaliaTests value", type, raw));
    EXPECT_TRUE(CipherReg().DeleteStoreValue("", "KordaliaTests value"));
}

// A binary value written here must appear in reg query as REG_BINARY with its encoded bytes in
// hex. Values added with reg add must read back through CipherReg. "2>&1" captures error output
// too, so it shows in failure messages.
TEST_F(CipherRegTest, WinesOwnRegToolSeesTheSameValues) {
    const auto data = Data(5);
    CipherReg().WriteCipherData(kTestSubKey, "Options", data);
    const std::string listing = RunCommand("reg query HKLM\\Software\\Kordalia\\KordaliaTests /v Options 2>&1");
    EXPECT_NE(listing.find("REG_BINARY"), std::string::npos) << listing;
    EXPECT_NE(listing.find(Hex(EncodeCipherValue(data, kStoreKey))), std::string::npos) << listing;

    RunCommand("reg add HKLM\\Software\\Kordalia\\KordaliaTests /v Folder /t REG_SZ /d \"C:\\Games\\Kordalia\\\\\" /f 2>&1");
    EXPECT_EQ(CipherReg().ReadStoreString(kTestSubKey, "Folder", ""), "C:\\Games\\Kordalia\\");

    const auto stored = EncodeCipherValue(Data(3), kStoreKey);
    // The hex is planted exactly as stored, so it must decode to Data(3).
    RunCommand("reg add HKLM\\Software\\Kordalia\\KordaliaTests /v Added /t REG_BINARY /d " + Hex(stored) + " /f 2>&1");
    std::vector<std::uint8_t> buffer(3);
    EXPECT_EQ(CipherReg().ReadCipherData(kTestSubKey, "Added", buffer), 3);
    EXPECT_EQ(buffer, Data(3));
}

// Calls from a second thread are refused. The read returns -1, the write stores nothing (the main
// thread then reads the default), and two messages are shown. The first names "Registry error 2"
// with the key path, an empty caption and flags 64.
TEST_F(CipherRegTest, OtherThreadsAreRefused) {
    std::int32_t read = 0;
    std::thread worker([&] {
        CipherReg().WriteStoreString(kTestSubKey, "FromThread", "x");
        std::vector<std::uint8_t> buffer(4);
        read = CipherReg().ReadCipherData(kTestSubKey, "Options", buffer);
    });
    worker.join();
    EXPECT_EQ(read, -1);
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[0].text, "Registry error 2\r\n\\SOFTWARE\\Kordalia\\KordaliaTests");
    EXPECT_EQ(shown_[0].caption, "");
    EXPECT_EQ(shown_[0].flags, 64u);
    EXPECT_EQ(CipherReg().ReadStoreString(kTestSubKey, "FromThread", "not written"), "not written");
}

// A 20000-character name makes the string write throw "Failed to set data" with the key still
// open. The next call shows "Registry error 1", naming the open path and then the base key it is
// about to open, and closes the key. When that call comes from another thread, it also shows
// "Registry error 2" for the base key and still returns the default.
TEST_F(CipherRegTest, KeyLeftOpenByAFailedWriteIsReportedAndClosed) {
    const std::string tooLong(20000, 'n');  // no registry value name is that long
    const std::string leftOpen = "Registry error 1\r\n\\SOFTWARE\\Kordalia\\KordaliaTests\r\n\\SOFTWARE\\Kordalia\\";
    // The next operation reports and closes the key before it looks at its thread.
    struct Case { bool otherThread; std::vector<std::string> shown; } cases[] = {
        {false, {leftOpen}},
        {true, {leftOpen, "Registry error 2\r\n\\SOFTWARE\\Kordalia\\"}},
    };
    for (const auto& c : cases) {
        // Cleared on each pass, or the first case's message would head the second's list.
        shown_.clear();
        try {
            CipherReg().WriteStoreString(kTestSubKey, tooLong, "x");
            ADD_FAILURE();
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Message(), "Failed to set data for '" + tooLong + "'");
        }
        EXPECT_NE(CipherReg().CurrentKey(), nullptr);
        const auto read = [] { return CipherReg().ReadStoreString("", "No such value", "default"); };
        std::string text;
        if (c.otherThread) std::thread([&] { text = read(); }).join();
        else text = read();
        EXPECT_EQ(text, "default");
        std::vector<std::string> shown;
        for (const ShownMessage& m : shown_) shown.push_back(m.text);
        EXPECT_EQ(shown, c.shown) << "from another thread: " << c.otherThread;
        EXPECT_EQ(CipherReg().CurrentKey(), nullptr);
    }
}

// Unlike a failed string write, a failed binary write closes its key.
TEST_F(CipherRegTest, FailedBinaryWriteClosesItsKey) {
    // The same overlong name as above, but here the key is already closed after the throw, and the
    // next read shows nothing.
    const std::string tooLong(20000, 'n');
    try {
        CipherReg().WriteCipherData(kTestSubKey, tooLong, Data(3));
        ADD_FAILURE();
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message(), "Failed to set data for '" + tooLong + "'");
    }
    EXPECT_EQ(CipherReg().CurrentKey(), nullptr);
    EXPECT_EQ(CipherReg().ReadStoreString("", "No such value", "default"), "default");
    EXPECT_TRUE(shown_.empty());
}

// A key this process may only read, as a user without rights on the machine's
// keys sees the game's key.
class ReadOnlyKey {
public:
    // The constructor sets a protected DACL granting everyone read access only. The destructor
    // grants everyone full access again, so the test key can be changed after the guard goes out
    // of scope.
    ReadOnlyKey() { Apply(L"D:P(A;;KR;;;WD)"); }
    ~ReadOnlyKey() { Apply(L"D:(A;;KA;;;WD)"); }

private:
    // Opens the key with WRITE_DAC alone and replaces its DACL with the one parsed from the SDDL
    // text. If the key cannot be opened or the text cannot be parsed, it returns with the rights
    // unchanged. The parsed descriptor is released with LocalFree.
    static void Apply(const wchar_t* sddl) {
        HKEY h;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTestKeyWide, 0, WRITE_DAC, &h) != ERROR_SUCCESS) return;
        PSECURITY_DESCRIPTOR sd = nullptr;
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr)) {
            RegSetKeySecurity(h, DACL_SECURITY_INFORMATION, sd);
            LocalFree(sd);
        }
        RegCloseKey(h);
    }
};

// The values are written before the key turns read-only. Reads still return them, while the writes
// and the deletion change nothing, throw nothing and show no message. DeleteStoreValue reports
// false. Full rights return when readOnly goes out of scope at the end.
TEST_F(CipherRegTest, ReadOnlyKeyStillReadsAndWritesNothing) {
    CipherReg().WriteStoreString(kTestSubKey, "Folder", "C:\\Game\\");
    CipherReg().WriteCipherData(kTestSubKey, "Options", Data(2));
    ReadOnlyKey readOnly;

    EXPECT_EQ(CipherReg().ReadStoreString(kTestSubKey, "Folder", ""), "C:\\Game\\");
    std::vector<std::uint8_t> buffer(2);
    EXPECT_EQ(CipherReg().ReadCipherData(kTestSubKey, "Options", buffer), 2);

    CipherReg().WriteStoreString(kTestSubKey, "Folder", "D:\\Other\\");
    CipherReg().WriteCipherData(kTestSubKey, "Options", Data(7));
    EXPECT_FALSE(CipherReg().DeleteStoreValue(kTestSubKey, "Folder"));
    EXPECT_EQ(CipherReg().ReadStoreString(kTestSubKey, "Folder", ""), "C:\\Game\\");
    EXPECT_EQ(CipherReg().ReadCipherData(kTestSubKey, "Options", buffer), 2);
    EXPECT_TRUE(shown_.empty());
}

// The store starts with LazyWrite false, root HKEY_LOCAL_MACHINE and Key() of 58206. The read of a
// key that cannot be opened leaves LazyWrite false. After the write opens and closes the key,
// LazyWrite is true, and no key or path remains current.
TEST_F(CipherRegTest, FirstCloseFlushesThenClosesRelease) {
    EXPECT_FALSE(CipherReg().LazyWrite());
    EXPECT_EQ(CipherReg().RootKey(), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(CipherReg().Key(), 58206);
    CipherReg().ReadStoreString(kTestSubKey, "Anything", "");
    EXPECT_FALSE(CipherReg().LazyWrite());  // the open failed: nothing was closed
    CipherReg().WriteStoreString(kTestSubKey, "Anything", "x");
    EXPECT_TRUE(CipherReg().LazyWrite());
    EXPECT_EQ(CipherReg().CurrentKey(), nullptr);
    EXPECT_EQ(CipherReg().CurrentPath(), "");
}

}  // namespace
