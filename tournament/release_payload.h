// Where the tournament file of a release lies: a release is the installer
// stub with a tournament file appended, and maybe an Authenticode signature
// behind that. The installer and trntool find the payload with this one
// function.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/pe_image.h"

namespace kordalia {

struct PayloadPlace {
    std::uint64_t begin = 0;  // the image size
    std::uint64_t end = 0;    // one past the payload's last byte; never below begin
    std::uint64_t Size() const noexcept { return end - begin; }
    bool operator==(const PayloadPlace&) const = default;
};

// The payload of a release whose bytes are Release and whose layout is
// Layout: from the image size to the first of PayloadEnds whose bytes load as
// a tournament in check mode. Where only one end is possible it is returned
// without a load (the caller's own load will tell); where none loads, the
// first. None when the file ends where its image ends: it carries no payload.
// An image size beyond the file gives an empty payload.
std::optional<PayloadPlace> LocatePayload(const PeLayout& layout, std::span<const std::uint8_t> release);

}  // namespace kordalia
