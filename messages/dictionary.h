// The message dictionary: translates the English templates of the system's
// messages through an ini file beside the executable (the executable's name
// with the extension ".dic"). Each section is a page; each entry maps an
// English text, written as NormaliseKey gives it, to its translation. Pages are
// read on first use and again after the file name changes. A missing file or
// entry lets the text pass unchanged: the dictionary never fails and reports
// nothing. Main thread only.
#pragma once

#include "platform/file_path.h"

#include <bitset>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "messages/ini_file.h"

namespace kordalia {

class TDictionary;

// One page: the entries of one section of the dictionary file.
class TDictPage {
public:
    TDictPage(TDictionary& owner, std::string sectionName);

    // The translation of Text when Lookup finds one, otherwise Text itself.
    std::string Translate(const std::string& text);

    // The translation of Text: the entry of its whole key, else lead + the
    // entry of its core + trail (SplitEdges); a text with no core is its own
    // translation. Nothing when neither key has an entry.
    std::optional<std::string> Lookup(const std::string& text);

    // Reads the section from the file when that has not been done yet.
    void EnsureLoaded();

    // Empties the page; the next Lookup reads it again.
    void Unload();

    const std::string& SectionName() const noexcept { return FSectionName; }
    bool Loaded() const noexcept { return FLoaded; }
    int Count() const noexcept { return static_cast<int>(FEntries.size()); }

private:
    const std::string* FindValue(std::string_view key) const;

    TDictionary& FOwner;  // not owned: the dictionary owns its pages
    std::string FSectionName;
    bool FLoaded = false;
    // The section's entries with a value; the reader gives each key once, and a
    // page is read only when it is empty.
    std::vector<IniEntry> FEntries;
};

// The dictionary: its file name and its pages.
class TDictionary {
public:
    // HostName is the host's name query that the default file name follows;
    // without one the default follows the executable's path.
    explicit TDictionary(std::function<FilePath()> hostName = {});

    // The page of that name (without regard to letter case), created empty
    // and not loaded when there is none yet.
    TDictPage& GetPage(std::string_view name);

    // The file name; derived from the host's name or the executable's path,
    // with the extension ".dic", unless a name has been set.
    const FilePath& GetFileName();

    // Uses another file. A name that differs from the current one beyond the
    // case of the Latin letters unloads every page.
    void SetFileName(const FilePath& name);

    int PageCount() const noexcept { return static_cast<int>(FPages.size()); }

private:
    std::function<FilePath()> FHostName;
    FilePath FFileName;
    bool FExplicitName = false;
    std::vector<std::unique_ptr<TDictPage>> FPages;  // in the order they were created
};

// The key under which a text is looked up: every "=" becomes byte 85 (hex),
// since a key of the file cannot hold "=".
std::string NormaliseKey(std::string_view text);

// The characters that SplitEdges takes off both ends of a key: codes 0 to 63,
// 91 to 96 and 123 to 126 (controls, blank, digits and ASCII signs except "@").
const std::bitset<256>& EdgeChars();

// A key split into the edge characters before and after it and the core
// between them; a key of edge characters only is all lead.
struct KeyParts {
    std::string lead;
    std::string core;
    std::string trail;
    bool HasCore() const noexcept { return !core.empty(); }
};
KeyParts SplitEdges(std::string_view key);

// The process-wide dictionary

// Registers the host's name query; StartDictionary takes the one registered
// then. An empty function registers none.
void SetHostServices(std::function<FilePath()> nameQuery);

// Creates the dictionary with its pages "Common" and "Message" (replacing one
// started before); reads no file yet.
void StartDictionary();
// Frees the dictionary and its pages.
void EndDictionary() noexcept;

// The dictionary and its two pages; null when it is not started.
TDictionary* Dictionary() noexcept;
TDictPage* CommonPage() noexcept;
TDictPage* MessagePage() noexcept;

// Translate on the page "Common"; the text itself when the dictionary is not started.
std::string TranslateCommon(const std::string& text);

}  // namespace kordalia
