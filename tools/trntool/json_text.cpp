#include "tools/trntool/json_text.h"

namespace kordalia::trntool {
namespace {

constexpr std::size_t kLineWidth = 100;

// Characters, not bytes: a Cyrillic letter takes two bytes of UTF-8.
std::size_t Width(const std::string& utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
}

// The library escapes the C0 controls; the C1 controls (U+0080 to U+009F, one
// of which is cp1251's undefined byte 98 hex) are invisible too, so they are
// escaped as well. In UTF-8 they are C2 followed by 80 to 9F.
std::string Scalar(const Json& value) {
    const std::string raw = value.dump();
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const auto c = static_cast<unsigned char>(raw[i]);
        const auto next = i + 1 < raw.size() ? static_cast<unsigned char>(raw[i + 1]) : 0;
        if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            static constexpr char kDigits[] = "0123456789abcdef";
            out += "\\u00";
            out += kDigits[next >> 4];
            out += kDigits[next & 15];
            ++i;
        } else {
            out += raw[i];
        }
    }
    return out;
}

std::string OneLine(const Json& value) {
    if (!value.is_structured()) return Scalar(value);
    const bool object = value.is_object();
    std::string out(1, object ? '{' : '[');
    bool first = true;
    for (const auto& item : value.items()) {
        if (!first) out += ", ";
        first = false;
        if (object) out += Scalar(Json(item.key())) + ": ";
        out += OneLine(item.value());
    }
    return out + (object ? '}' : ']');
}

void Write(const Json& value, std::size_t indent, std::size_t lead, std::string& out) {
    const std::string line = OneLine(value);
    if (!value.is_structured() || value.empty() || indent + lead + Width(line) <= kLineWidth) {
        out += line;
        return;
    }
    const bool object = value.is_object();
    const std::string inner(indent + 2, ' ');
    out += object ? "{\n" : "[\n";
    bool first = true;
    for (const auto& item : value.items()) {
        if (!first) out += ",\n";
        first = false;
        out += inner;
        std::size_t keyWidth = 0;
        if (object) {
            const std::string key = Scalar(Json(item.key())) + ": ";
            keyWidth = Width(key);
            out += key;
        }
        Write(item.value(), indent + 2, keyWidth, out);
    }
    out += '\n';
    out.append(indent, ' ');
    out += object ? '}' : ']';
}

}  // namespace

std::string JsonText(const Json& value) {
    std::string out;
    Write(value, 0, 0, out);
    return out + "\n";
}

}  // namespace kordalia::trntool
