/*
 * Starts and ends the modules from one table, in table order, with gStarted counting how many have
 * started so that ending walks back over exactly those. A start that throws ends the started ones
 * before the error passes on, and each step is reported to an optional trace.
 */
#include "app/modules.h"

#include <array>

#include "controls/drawing.h"
#include "messages/dictionary.h"
#include "messages/prop_registry.h"
#include "store/cipher_reg.h"

namespace kordalia {
namespace {

struct Module {
    const char* name;
    void (*start)();
    void (*end)() noexcept;
};

void NoStart() {}

constexpr std::array<Module, 5> kModules = {{
    {"dictionary", StartDictionary, EndDictionary},
    {"protected store", StartCipherReg, EndCipherReg},
    {"translatable properties", StartPropRegistry, EndPropRegistry},
    {"display components", StartDisplayComponents, EndDisplayComponents},
    {"utility", NoStart, EndUtility},  // the utility unit only has an end
}};

// Also the index of the next module to start; EndModules counts it back to zero.
std::size_t gStarted = 0;

void Note(const ModuleTrace& trace, const char* what, const Module& module) noexcept {
    if (!trace) return;
    try {
        trace(std::string(what) + " " + module.name);
    } catch (...) {
        // The trace only watches: whatever it meets, the modules go on.
    }
}

}  // namespace

void StartModules(const ModuleTrace& trace) {
    try {
        while (gStarted < kModules.size()) {
            // A throw here leaves gStarted unchanged, so the failing module is never ended.
            kModules[gStarted].start();
            Note(trace, "start", kModules[gStarted]);
            ++gStarted;
        }
    } catch (...) {
        EndModules(trace);
        throw;
    }
}

void EndModules(const ModuleTrace& trace) noexcept {
    while (gStarted > 0) {
        kModules[--gStarted].end();
        Note(trace, "end", kModules[gStarted]);
    }
}

}  // namespace kordalia
