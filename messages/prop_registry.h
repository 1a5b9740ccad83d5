// The registry of translatable properties: for each component class, the
// names of its properties that hold text a user sees. A class starts from the
// list of its most recently registered ancestor and may add or remove names.
// The lists are kept as upper-case names each followed by a comma, in the
// order they were added ("TITLE,CAPTION,HINT,").
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/class_ref.h"

namespace kordalia {

class TPropRegistry {
public:
    struct Item {
        const TClassRef* Class;
        std::string Props;
    };

    // Appends an item for the class with a copy of the list of the latest
    // registered ancestor (scanning back from the last item); returns its index.
    int RegisterPropClass(const TClassRef& cls);
    // Adds the upper-cased name unless the class's list has it already.
    void AddTranslatableProp(const TClassRef& cls, std::string_view name);
    // Removes the first occurrence of the name from the class's list, registering
    // the class first when it has no item (so it inherits its ancestor's list).
    void RemoveTranslatableProp(const TClassRef& cls, std::string_view name);

    // The class's list, or none when it has no item.
    const std::string* Props(const TClassRef& cls) const;
    const std::vector<Item>& Items() const noexcept { return FItems; }

private:
    int IndexOf(const TClassRef& cls) const;
    int FindOrRegister(const TClassRef& cls);

    std::vector<Item> FItems;
};

// The process-wide registry: none until the first addition, freed at module end.
TPropRegistry* PropRegistry() noexcept;

// The same operations on the process-wide registry; removal before any
// addition does nothing at all.
void AddTranslatableProp(const TClassRef& cls, std::string_view name);
void RemoveTranslatableProp(const TClassRef& cls, std::string_view name);

// Module start: the registrations of the window library's classes.
void StartPropRegistry();
// Module end: frees the registry.
void EndPropRegistry() noexcept;

}  // namespace kordalia
