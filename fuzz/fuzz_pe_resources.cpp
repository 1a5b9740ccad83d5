// Feeds executables to the resource reader and writer that trntool uses on
// the installer stub, and the same bytes to the version block and icon file
// readers. Each either refuses the input with Exception or keeps its promise:
// resources written into an image read back as they were given, and the image
// still reads. Anything else aborts.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "platform/exceptions.h"
#include "platform/pe_resources.h"

namespace {

using namespace kordalia;

void Check(bool condition) {
    if (!condition) std::abort();
}

std::vector<Resource> Sorted(std::vector<Resource> resources) {
    const auto key = [](const Resource& r) {
        return std::tie(r.type.name, r.type.number, r.name.name, r.name.number, r.language);
    };
    std::sort(resources.begin(), resources.end(), [&](const Resource& a, const Resource& b) { return key(a) < key(b); });
    return resources;
}

bool Same(const std::vector<Resource>& a, const std::vector<Resource>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Resource& x, const Resource& y) {
        return x.type == y.type && x.name == y.name && x.language == y.language && x.codePage == y.codePage &&
               x.data == y.data;
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        const VersionInfo info = ParseVersionInfo(bytes);
        Check(ParseVersionInfo(BuildVersionInfo(info)).strings == info.strings);
    } catch (const Exception&) {
    }
    try {
        const std::vector<IconImage> images = ReadIconFile(bytes);
        Check(ReadIconFile(BuildIconFile(images)).size() == images.size());
    } catch (const Exception&) {
    }
    std::vector<Resource> resources;
    try {
        ReadImageSizes(bytes);
        resources = ReadResources(bytes);
        MainIcon(resources);
    } catch (const Exception&) {
        return 0;
    }
    try {
        const std::vector<std::uint8_t> image = ReplaceResources(bytes, resources);
        ReadImageSizes(image);
        Check(Same(Sorted(ReadResources(image)), Sorted(resources)));
    } catch (const Exception&) {
    }
    return 0;
}
