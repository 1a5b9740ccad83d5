/*
 * Implements the protected store on the registry. Each operation joins kStoreBasePath with the
 * caller's subkey, opens that key through OpenStoreKey, makes one TRegistry call and closes the
 * key again, either explicitly or through CloseWhenDone. Binary values pass through
 * EncodeCipherValue and DecodeCipherValue under FKey. One instance lives in gCipherReg between
 * StartCipherReg and EndCipherReg.
 */
#include "store/cipher_reg.h"

#include <vector>

#include "messages/message.h"
#include "platform/exceptions.h"
#include "platform/threads.h"
#include "store/cipher_value.h"
#include "store/scrambler.h"

namespace kordalia {
namespace {

std::unique_ptr<tCipherReg> gCipherReg;

// The subkey "Tournaments" gives "\SOFTWARE\Kordalia\Tournaments".
std::string StorePath(const std::string& subKey) { return kStoreBasePath + subKey; }

// Closes the current key when the scope ends, also when an error passes through.
struct CloseWhenDone {
    tCipherReg& store;
    ~CloseWhenDone() { store.CloseStoreKey(); }
};

}  // namespace

bool tCipherReg::OpenStoreKey(const std::string& path, bool mayCreate) {
    // A key still open here was left by an operation that raised before closing it. It is closed
    // first, so the new open starts clean.
    if (CurrentKey()) {
        const std::string leftOpen = CurrentPath();
        CloseKey();
        ShowMsg({MsgArg::String("Registry error 1"), MsgArg::String(leftOpen), MsgArg::String(path)});
    }
    // This check comes after the leftover key is closed, so a refused call from another thread
    // still leaves no key open.
    if (!IsMainThread()) {
        ShowMsg({MsgArg::String("Registry error 2"), MsgArg::String(path)});
        return false;
    }
    try {
        return OpenKey(path, mayCreate);
    } catch (...) {
        ShowExceptOrBeep();
        return false;
    }
}

void tCipherReg::CloseStoreKey() noexcept {
    CloseKey();
    // The constructor passes false for lazy writing, so it stays off until this first close.
    SetLazyWrite(true);
}

void tCipherReg::WriteStoreString(const std::string& subKey, const std::string& name, const std::string& value) {
    if (!OpenStoreKey(StorePath(subKey), true)) return;
    WriteString(name, value);
    CloseStoreKey();
}

std::string tCipherReg::ReadStoreString(const std::string& subKey, const std::string& name,
                                        const std::string& defaultValue) {
    if (!OpenStoreKey(StorePath(subKey), false)) return defaultValue;
    // The guard is made only after a successful open, so a failed open never closes anything.
    CloseWhenDone close{*this};
    return ValueExists(name) ? ReadString(name) : defaultValue;
}

FilePath tCipherReg::ReadStorePath(const std::string& subKey, const std::string& name) {
    if (!OpenStoreKey(StorePath(subKey), false)) return {};
    CloseWhenDone close{*this};
    return ValueExists(name) ? FilePath(ReadWideString(name)) : FilePath();
}

void tCipherReg::WriteStorePath(const std::string& subKey, const std::string& name, const FilePath& path) {
    if (!OpenStoreKey(StorePath(subKey), true)) return;
    WriteWideString(name, path.Native());
    CloseStoreKey();
}

std::vector<std::string> tCipherReg::StoreValueNames(const std::string& subKey) {
    if (!OpenStoreKey(StorePath(subKey), false)) return {};
    CloseWhenDone close{*this};
    return GetValueNames();
}

void tCipherReg::WriteCipherData(const std::string& subKey, const std::string& name,
                                 std::span<const std::uint8_t> data) {
    if (!OpenStoreKey(StorePath(subKey), true)) return;
    CloseWhenDone close{*this};
    WriteBinaryData(name, EncodeCipherValue(data, FKey));
}

std::int32_t tCipherReg::ReadCipherData(const std::string& subKey, const std::string& name,
                                        std::span<std::uint8_t> buffer) {
    if (!OpenStoreKey(StorePath(subKey), false)) return -1;
    CloseWhenDone close{*this};
    // This leaves room for the 4-byte check word plus Buffer. For example, a 16-byte Buffer
    // accepts a stored value of up to 20 bytes.
    std::vector<std::uint8_t> stored(buffer.size() + 4);
    const int size = ReadBinaryData(name, stored);
    // The value is trimmed to the bytes actually read, so DecodeCipherValue sees the stored
    // length.
    stored.resize(static_cast<std::size_t>(size));
    return DecodeCipherValue(stored, FKey, buffer);
}

bool tCipherReg::DeleteStoreValue(const std::string& subKey, const std::string& name) {
    if (!OpenStoreKey(StorePath(subKey), false)) return false;
    CloseWhenDone close{*this};
    return DeleteValue(name);
}

tCipherReg& CipherReg() {
    if (!gCipherReg) throw Exception("The registry store is not started");
    return *gCipherReg;
}

// A second call replaces the instance that already exists.
void StartCipherReg() { gCipherReg = std::make_unique<tCipherReg>(kStoreKey); }

void EndCipherReg() noexcept { gCipherReg.reset(); }

}  // namespace kordalia
