// TList: an ordered list that owns its items. The system's object lists (the
// tournament's rounds) are lists of owned objects, so ownership is built in.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "platform/exceptions.h"

namespace kordalia {

template <class T>
class TList {
public:
    TList() = default;
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;
    virtual ~TList() = default;

    int Count() const noexcept { return static_cast<int>(FItems.size()); }

    // The item at Index; an index out of range raises "List index out of bounds (%d)".
    T& Items(int index) const {
        if (index < 0 || index >= Count()) Error(index);
        return *FItems[static_cast<std::size_t>(index)];
    }

    // Appends an item and takes ownership; returns its index.
    int Add(std::unique_ptr<T> item) {
        FItems.push_back(std::move(item));
        return Count() - 1;
    }

    // Frees and removes the item at Index; raises on a bad index.
    void Delete(int index) {
        if (index < 0 || index >= Count()) Error(index);
        FItems.erase(FItems.begin() + index);
    }

    // Frees and removes every item.
    void Clear() noexcept { FItems.clear(); }

    void Reserve(int count) { FItems.reserve(static_cast<std::size_t>(count)); }

protected:
    [[noreturn]] virtual void Error(int index) const { throw EListError(index); }

private:
    std::vector<std::unique_ptr<T>> FItems;
};

}  // namespace kordalia
