// What the installation and the records of installed tournaments need of the
// protected store: texts and paths by subkey and value name below the store's
// base key. The registry store implements it on Windows; tests run the
// installation against a store in memory.
#pragma once

#include <string>
#include <vector>

#include "platform/file_path.h"

namespace kordalia {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // The string value, or Default when the key or the value is missing. A
    // value of another type raises "Invalid data type for '%s'".
    virtual std::string ReadStoreString(const std::string& subKey, const std::string& name,
                                        const std::string& defaultValue) = 0;
    // Writes a string value; creates the key when it is missing. A key that
    // cannot be opened skips the write; a refused write raises.
    virtual void WriteStoreString(const std::string& subKey, const std::string& name, const std::string& value) = 0;

    // A string value that names a file or folder, exactly as stored (no code
    // page in between); empty when the key or the value is missing. Another
    // type raises like ReadStoreString.
    virtual FilePath ReadStorePath(const std::string& subKey, const std::string& name) = 0;
    // Writes a path as a string value, exactly; otherwise as WriteStoreString.
    virtual void WriteStorePath(const std::string& subKey, const std::string& name, const FilePath& path) = 0;

    // The names of the values of a subkey; none when it cannot be opened.
    virtual std::vector<std::string> StoreValueNames(const std::string& subKey) = 0;
};

}  // namespace kordalia
