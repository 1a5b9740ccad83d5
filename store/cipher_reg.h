// The protected registry store: every setting of the game lives under
// HKEY_LOCAL_MACHINE\SOFTWARE\Kordalia\ plus a subkey a caller names. Strings
// are stored plain; binary values scrambled behind a check word, so a foreign
// or damaged value is refused. Every operation opens its key, works and closes
// it again, and only the main thread may use the store.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/win32/registry.h"
#include "store/settings_store.h"

namespace kordalia {

// The key every value of the store lives under, from HKEY_LOCAL_MACHINE.
inline constexpr char kStoreBasePath[] = "\\SOFTWARE\\Kordalia\\";

class tCipherReg : public TRegistry, public SettingsStore {
public:
    // Root HKEY_LOCAL_MACHINE; lazy writing stays off until the first close.
    explicit tCipherReg(std::int32_t key) : TRegistry(HKEY_LOCAL_MACHINE, false), FKey(key) {}

    std::int32_t Key() const noexcept { return FKey; }

    // Writes a string value; creates the key when it is missing. A failed
    // write raises to the caller and leaves the key open (reported by the
    // next operation as "Registry error 1").
    void WriteStoreString(const std::string& subKey, const std::string& name, const std::string& value) override;
    // The string value, or Default when the key or the value is missing.
    std::string ReadStoreString(const std::string& subKey, const std::string& name,
                                const std::string& defaultValue) override;
    // The same for paths, which keep every character (UTF-16 both ways).
    FilePath ReadStorePath(const std::string& subKey, const std::string& name) override;
    void WriteStorePath(const std::string& subKey, const std::string& name, const FilePath& path) override;
    std::vector<std::string> StoreValueNames(const std::string& subKey) override;
    // Writes data as a scrambled binary value; creates the key when it is missing.
    void WriteCipherData(const std::string& subKey, const std::string& name, std::span<const std::uint8_t> data);
    // Reads a scrambled value into Buffer: the number of bytes read, or -1 for
    // a missing key or value, a value shorter than 4 bytes or one whose check
    // word does not match. A value of another type or longer than Buffer plus 4
    // raises "Invalid data type for '%s'". Buffer is written only on success.
    std::int32_t ReadCipherData(const std::string& subKey, const std::string& name, std::span<std::uint8_t> buffer);
    // Deletes a value; true when it was deleted.
    bool DeleteStoreValue(const std::string& subKey, const std::string& name);

    // The checked open every operation starts with: reports a key left open
    // ("Registry error 1") and use from another thread ("Registry error 2").
    bool OpenStoreKey(const std::string& path, bool mayCreate);
    // Closes the current key; from then on closes only release keys.
    void CloseStoreKey() noexcept;

private:
    const std::int32_t FKey;
};

// The one store, with the key 58206; exists between StartCipherReg and EndCipherReg.
tCipherReg& CipherReg();
void StartCipherReg();
void EndCipherReg() noexcept;

}  // namespace kordalia
