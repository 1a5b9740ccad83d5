// The installer stub that the tests of releases' resources work on
// (KORDALIA_TEST_STUB): the real trnsetup.exe in the Windows build, natively a
// stand-in linked from the stub's own resource script. Without one (no cross
// toolchain) the tests skip. KORDALIA_APP is the stub's source folder, whose
// resource files tell what the stub must hold.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kordalia::tests {

inline std::vector<std::uint8_t> FileContent(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline std::filesystem::path TestStub() { return std::filesystem::path(KORDALIA_TEST_STUB); }

inline std::filesystem::path StubSource(const std::string& name) { return std::filesystem::path(KORDALIA_APP) / name; }

// For a test's SetUp: skips the test when there is no stub.
#define KORDALIA_NEED_TEST_STUB()                                                          \
    do {                                                                                   \
        if (::kordalia::tests::TestStub().empty())                                         \
            GTEST_SKIP() << "no installer stub: the cross toolchain (mingw-w64) is missing"; \
    } while (false)

}  // namespace kordalia::tests
