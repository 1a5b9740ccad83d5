// The main thread: the one that started the program. Work that borrows
// process-wide state (the registry store, the program-wide generator) is
// refused on any other thread.
#pragma once

namespace kordalia {

// Whether the calling thread is the thread the program started on.
bool IsMainThread() noexcept;

}  // namespace kordalia
