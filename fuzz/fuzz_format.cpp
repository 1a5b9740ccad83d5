// Composes messages from string arguments taken from the input (split at NUL
// bytes; the first is the template). Every argument's text must reach the
// message, in its place or on a line of its own, and a template without "%"
// and "|" must come back as itself followed by the arguments on lines.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "messages/message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kordalia;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<MsgArg> args;
    std::vector<std::string> texts;
    for (std::size_t start = 0;;) {
        const std::size_t end = input.find('\0', start);
        texts.push_back(input.substr(start, end - start));
        args.push_back(MsgArg::String(texts.back()));
        if (end == std::string::npos || args.size() == 64) break;
        start = end + 1;
    }
    const std::string message = FormatMsg(args);

    std::size_t expectedSize = 0;
    for (const std::string& t : texts) expectedSize += t.size();
    if (message.size() + (args.size() - 1) < expectedSize) std::abort();  // at most one "%" per argument goes

    if (texts[0].find_first_of("%|") == std::string::npos) {
        std::string expected = texts[0];
        for (std::size_t i = 1; i < texts.size(); ++i) expected += "\r\n" + texts[i];
        if (message != expected) std::abort();
    }
    return 0;
}
