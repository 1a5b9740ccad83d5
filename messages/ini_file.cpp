/*
 * Reads one section of an ini text in a single pass over its lines, trimming blanks and skipping
 * comments. It returns the section's entries in first-seen order, folding duplicate keys by their
 * cp1251 upper case. The walk stops at the first header after the wanted section, so only the
 * first section of that name counts.
 */
#include "messages/ini_file.h"

#include <algorithm>
#include <unordered_set>

#include "platform/cp1251.h"

namespace kordalia {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view Unquote(std::string_view value) {
    // Needs at least two characters and a matching closing quote: "'x'" gives x, while a lone
    // quote or "'x"" stays as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Hands each line of the text to visit, without its line end; visit returns
// false to stop.
template <class Visit>
void ForEachLine(std::string_view text, Visit visit) {
    std::size_t start = 0;
    while (start < text.size()) {
        // A CR LF pair ends one line, not two: for "a\r\n\rb" the lines are "a", "" and "b". A
        // text ending in a line end gives no empty last line.
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        if (!visit(text.substr(start, end - start))) return;
        start = end;
        if (start < text.size() && text[start] == '\r') ++start;
        if (start < text.size() && text[start] == '\n') ++start;
    }
}

std::string_view SectionNameOf(std::string_view headerLine) {
    headerLine.remove_prefix(1);  // the "["
    // With no "]" the rest of the line is the name; "[ Common ]x" gives "Common".
    return Trim(headerLine.substr(0, headerLine.find(']')));
}

}  // namespace

std::vector<IniEntry> ReadIniSection(std::string_view text, std::string_view section) {
    std::vector<IniEntry> entries;
    std::unordered_set<std::string> keysSeen;  // upper-cased
    bool inSection = false;
    ForEachLine(text, [&](std::string_view rawLine) {
        const std::string_view line = Trim(rawLine);
        if (line.empty() || line.front() == ';') return true;
        if (line.front() == '[') {
            if (inSection) return false;  // the first section of that name has ended
            inSection = SameTextCp1251(SectionNameOf(line), section);
            return true;
        }
        if (!inSection) return true;
        const std::size_t equals = line.find('=');
        const std::string_view key = Trim(line.substr(0, equals));
        // A line with no "=" makes the whole trimmed line the key, with an empty value.
        const std::string_view value = equals == std::string_view::npos ? "" : Unquote(Trim(line.substr(equals + 1)));
        if (key.empty()) return true;
        // The upper-cased set makes "Key" and "KEY" one key; only its first occurrence is kept.
        if (keysSeen.insert(Cp1251UpperText(key)).second) entries.push_back({std::string(key), std::string(value)});
        return true;
    });
    return entries;
}

}  // namespace kordalia
