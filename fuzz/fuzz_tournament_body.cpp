// Feeds plain tournament bodies to the reader in both modes. A body the reader
// accepts must survive writing and reading again unchanged: the writer's
// output is always readable and reads back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tournament/tournament.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kordalia;
    const std::span<const std::uint8_t> body(data, size);

    TTournament check;
    check.LoadFromBody(body, false);

    TTournament t;
    if (!t.LoadFromBody(body, true)) return 0;
    const auto written = t.BuildBody();
    TTournament again;
    if (!again.LoadFromBody(written, true)) std::abort();
    if (again.BuildBody() != written) std::abort();
    return 0;
}
