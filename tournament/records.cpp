// What a tournament keeps in the store: the records of installed tournaments
// and, on Windows, each tournament's availability set.
#include "platform/files.h"
#include "tournament/tournament.h"

#ifdef _WIN32
#include "store/cipher_reg.h"
#endif

namespace kordalia {
namespace {

// Under this key, each value's name is a tournament's name and its data is that tournament's file
// path.
constexpr char kTournamentsKey[] = "Tournaments";
// Kept at the store's root; holds the name of the tournament installed last.
constexpr char kLastTourValue[] = "Last Tour";

}  // namespace

void TTournament::RecordInstalled(SettingsStore& store) {
    store.WriteStoreString("", kLastTourValue, FName);
    store.WriteStorePath(kTournamentsKey, FName, FFileName);
}

// With Verify, the answer is whether the recorded path passes LoadCheck, and FFileName is left
// alone; without Verify, only the file's existence is checked, and FFileName then takes the
// recorded path.
bool TTournament::IsInstalled(SettingsStore& store, const std::string& name, bool verify) {
    const FilePath path = store.ReadStorePath(kTournamentsKey, name);
    if (verify) return LoadCheck(path);
    if (!FileExists(path)) return false;
    FFileName = path;
    return true;
}

// Several names may point at one file, so every name whose recorded path SamePath matches is
// returned.
std::vector<std::string> TTournament::RecordedFor(SettingsStore& store, const FilePath& path) {
    std::vector<std::string> names;
    for (std::string& name : store.StoreValueNames(kTournamentsKey))
        if (SamePath(store.ReadStorePath(kTournamentsKey, name), path)) names.push_back(std::move(name));
    return names;
}

#ifdef _WIN32

namespace {
constexpr char kOptionsValue[] = "Options";
}  // namespace

void TTournament::RecordInstalled() { RecordInstalled(CipherReg()); }

bool TTournament::IsInstalled(const std::string& name, bool verify) { return IsInstalled(CipherReg(), name, verify); }

void TTournament::LoadOptions(const std::string& subKey) {
    // Count-only tournaments keep no availability set, so nothing is loaded here or saved below.
    if (FCountOnly) return;
    ResetAvailable();
    CipherReg().ReadCipherData(subKey, kOptionsValue, *FAvailable);
}

void TTournament::SaveOptions(const std::string& subKey) {
    if (FCountOnly) return;
    if (FAvailable) CipherReg().WriteCipherData(subKey, kOptionsValue, *FAvailable);
    else CipherReg().DeleteStoreValue(subKey, kOptionsValue);
}

#endif

}  // namespace kordalia
