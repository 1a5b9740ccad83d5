// What a tournament keeps in the registry store: the records of installed
// tournaments and each tournament's availability set.
#include "platform/files.h"
#include "store/cipher_reg.h"
#include "tournament/tournament.h"

namespace kordalia {
namespace {

constexpr char kTournamentsKey[] = "Tournaments";
constexpr char kLastTourValue[] = "Last Tour";
constexpr char kOptionsValue[] = "Options";

}  // namespace

void TTournament::RecordInstalled() {
    CipherReg().WriteStoreString("", kLastTourValue, FName);
    CipherReg().WriteStoreString(kTournamentsKey, FName, FFileName);
}

bool TTournament::IsInstalled(const std::string& name, bool verify) {
    const std::string path = CipherReg().ReadStoreString(kTournamentsKey, name, "");
    if (verify) return LoadCheck(path);
    if (!FileExists(path)) return false;
    FFileName = path;
    return true;
}

void TTournament::LoadOptions(const std::string& subKey) {
    if (FCountOnly) return;
    ResetAvailable();
    CipherReg().ReadCipherData(subKey, kOptionsValue, *FAvailable);
}

void TTournament::SaveOptions(const std::string& subKey) {
    if (FCountOnly) return;
    if (FAvailable) CipherReg().WriteCipherData(subKey, kOptionsValue, *FAvailable);
    else CipherReg().DeleteStoreValue(subKey, kOptionsValue);
}

}  // namespace kordalia
