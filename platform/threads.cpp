#include "platform/threads.h"

#include <thread>

namespace kordalia {
namespace {

// Set while the program initialises, before main runs: on the main thread.
const std::thread::id gMainThread = std::this_thread::get_id();

}  // namespace

bool IsMainThread() noexcept { return std::this_thread::get_id() == gMainThread; }

}  // namespace kordalia
