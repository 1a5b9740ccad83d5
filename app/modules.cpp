#include "app/modules.h"

#include <array>

#include "messages/dictionary.h"
#include "store/cipher_reg.h"

namespace kordalia {
namespace {

struct Module {
    void (*start)();
    void (*end)() noexcept;
};

constexpr std::array<Module, 2> kModules = {{
    {StartDictionary, EndDictionary},
    {StartCipherReg, EndCipherReg},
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
