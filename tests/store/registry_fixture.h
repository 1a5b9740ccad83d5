// Tests of the registry store run against Wine's real registry, under the
// store's own base key, in a subkey that each test removes before and after.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "messages/message.h"
#include "store/cipher_reg.h"

namespace kordalia::testing {

inline constexpr char kTestSubKey[] = "KordaliaTests";
inline const wchar_t* const kTestKeyWide = L"SOFTWARE\\Kordalia\\KordaliaTests";

struct ShownMessage {
    std::string text;
    std::string caption;
    unsigned flags;
};

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveTestKey();
        StartCipherReg();
        previous_ = SetMessageBoxDelivery([this](const std::string& text, const std::string& caption, unsigned flags) {
            shown_.push_back({text, caption, flags});
            return IDOK;
        });
    }
    void TearDown() override {
        SetMessageBoxDelivery(previous_);
        EndCipherReg();
        RemoveTestKey();
    }

    static void RemoveTestKey() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, kTestKeyWide); }

    // The raw type and bytes of a value below the store's base key.
    static bool RawValue(const std::wstring& key, const std::wstring& name, DWORD& type, std::vector<std::uint8_t>& data) {
        HKEY h;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
        DWORD size = 0;
        bool ok = RegQueryValueExW(h, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
        data.assign(size, 0);
        if (ok) ok = RegQueryValueExW(h, name.c_str(), nullptr, &type, data.data(), &size) == ERROR_SUCCESS;
        RegCloseKey(h);
        return ok;
    }

    static void SetRaw(const std::wstring& name, DWORD type, const void* data, DWORD size) {
        HKEY h;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kTestKeyWide, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(h, name.c_str(), 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(h);
    }

    std::vector<ShownMessage> shown_;
    MessageBoxDelivery previous_;
};

}  // namespace kordalia::testing
