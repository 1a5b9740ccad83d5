// Our reader of the ini format of the dictionary file. It reads cp1251 bytes
// and follows the rules of the Windows profile reader, so a dictionary reads
// the same here as with the system's reader, on every system:
// - a line "[name]" starts a section; the name ends at the first "]" and
//   blanks around it are not part of it;
// - a line "key=value" is an entry; the key ends at the first "=", blanks
//   before and after key and value are not part of them, and a value enclosed
//   in a pair of double or single quotes loses them;
// - a line with no "=" is a key with an empty value; a line whose key is
//   empty is passed over; a line that starts with ";" is a comment; lines end
//   with CR LF, LF or CR;
// - section names and keys are compared without regard to letter case (the
//   cp1251 case table, Cyrillic included);
// - when a section name appears twice, the first such section counts; when a
//   key appears twice in it, the first occurrence gives the value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kordalia {

struct IniEntry {
    std::string key;
    std::string value;
};

// The entries of the section named Section in the ini text: one per key, in the
// order the keys first appear, each with the value the profile reader returns
// for it. Empty values are included. No such section: no entries.
std::vector<IniEntry> ReadIniSection(std::string_view text, std::string_view section);

}  // namespace kordalia
