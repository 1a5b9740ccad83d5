#include "tournament/release_payload.h"

#include "tournament/tournament.h"

namespace kordalia {

std::optional<PayloadPlace> LocatePayload(const PeLayout& layout, std::span<const std::uint8_t> release) {
    const std::uint64_t begin = layout.imageSize;
    if (begin == release.size()) return std::nullopt;
    if (begin > release.size()) return PayloadPlace{begin, begin};
    const std::vector<std::uint64_t> ends = PayloadEnds(layout, release);
    if (ends.size() == 1) return PayloadPlace{begin, ends.front()};
    // A signing tool padded the payload: the zero bytes are given back one at a time.
    TTournament probe;
    for (const std::uint64_t end : ends)
        if (probe.LoadFromBytes(release.subspan(begin, end - begin), false)) return PayloadPlace{begin, end};
    return PayloadPlace{begin, ends.front()};
}

}  // namespace kordalia
