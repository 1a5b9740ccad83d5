// trntool's command line: build, pack, dump, deal, stats, installer and check.
//
// Exit status: 0 when the command did its work; 1 for bad input (a file that
// cannot be read or does not hold what it should, or an output that cannot be
// written); 2 for wrong usage (an unknown command or option, a missing or
// malformed argument). Failures print one line on the error stream and leave
// no output file behind, not even a partial one.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "platform/exceptions.h"

namespace kordalia::trntool {

inline constexpr int kExitDone = 0;
inline constexpr int kExitBadInput = 1;
inline constexpr int kExitUsage = 2;

// A command line that trntool cannot act on.
class UsageError : public Exception {
public:
    using Exception::Exception;
};

// Runs trntool on its arguments (the program name left out), all UTF-8. What
// a command prints goes to Out, the error line to Err. Returns the exit status.
int RunTool(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace kordalia::trntool
