// The modules that have start-up work. The program entry starts them once
// each, in this order, before it creates the windows, and ends them in the
// reverse order when the program ends:
//   1. the message dictionary (the pages "Common" and "Message");
//   2. the protected registry store (the one store with its key);
//   3. the translatable-property registry (the window classes' registrations);
//   4. the display components (the screen's device context, the titled grid's
//      translatable properties);
//   5. the utility unit (nothing to start; its end releases library modules);
//   6. the deal generator (its bit-count table is built at compile time, so
//      it has nothing left to do at start-up).
#pragma once

#include <functional>
#include <string>

namespace kordalia {

// Told of each module right after it started or ended ("start dictionary",
// "end dictionary"), so that the order can be watched.
using ModuleTrace = std::function<void(const std::string& event)>;

// Starts every module in order; when one fails, those already started are
// ended again and the error passes on.
void StartModules(const ModuleTrace& trace = {});

// Ends the started modules in reverse order; safe to call more than once.
void EndModules(const ModuleTrace& trace = {}) noexcept;

}  // namespace kordalia
