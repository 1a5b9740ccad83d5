#include "app/modules.h"

#include <array>

#include "controls/drawing.h"
#include "messages/dictionary.h"
#include "messages/prop_registry.h"
#include "store/cipher_reg.h"

namespace kordalia {
namespace {

struct Module {
    void (*start)();
    void (*end)() noexcept;
};

void NoStart() {}

constexpr std::array<Module, 5> kModules = {{
    {StartDictionary, EndDictionary},
    {StartCipherReg, EndCipherReg},
    {StartPropRegistry, EndPropRegistry},
    {StartDisplayComponents, EndDisplayComponents},
    {NoStart, EndUtility},  // the utility unit only has an end
}};

std::size_t gStarted = 0;

}  // namespace

void StartModules() {
    try {
        while (gStarted < kModules.size()) {
            kModules[gStarted].start();
            ++gStarted;
        }
    } catch (...) {
        EndModules();
        throw;
    }
}

void EndModules() noexcept {
    while (gStarted > 0) kModules[--gStarted].end();
}

}  // namespace kordalia
