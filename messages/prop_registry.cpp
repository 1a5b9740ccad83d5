/*
 * Keeps, for each component class, a comma-terminated list of translatable property names in one
 * process-wide registry that is created on first addition. When a class is first touched, it
 * copies the list of its nearest earlier-registered ancestor. Later additions to an ancestor
 * therefore do not reach classes already registered, and StartPropRegistry depends on that order.
 * Names are matched as whole comma-delimited entries after their Latin letters are upper-cased.
 */
#include "messages/prop_registry.h"

namespace kordalia {
namespace {

// Null until the first AddTranslatableProp, and null again after EndPropRegistry.
std::unique_ptr<TPropRegistry> gRegistry;

// Only the Latin letters change case in property names.
std::string UpperLatin(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Position of ",NAME," in "," + props, which is where NAME starts in props; npos when absent.
std::size_t FindProp(const std::string& props, const std::string& upper) {
    // Example: for props "TITLE,CAPTION,HINT," and "HINT" this searches ",TITLE,CAPTION,HINT," for
    // ",HINT," and gets 14, which is where HINT starts in props.
    return ("," + props).find("," + upper + ",");
}

}  // namespace

// Classes match by address, so two TClassRef objects with the same name count as different
// classes.
int TPropRegistry::IndexOf(const TClassRef& cls) const {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Class == &cls) return static_cast<int>(i);
    return -1;
}

int TPropRegistry::RegisterPropClass(const TClassRef& cls) {
    std::string inherited;
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it) {
        if (cls.InheritsFrom(*it->Class)) {
            inherited = it->Props;
            break;
        }
    }
    FItems.push_back({&cls, std::move(inherited)});
    return static_cast<int>(FItems.size()) - 1;
}

int TPropRegistry::FindOrRegister(const TClassRef& cls) {
    const int index = IndexOf(cls);
    return index >= 0 ? index : RegisterPropClass(cls);
}

void TPropRegistry::AddTranslatableProp(const TClassRef& cls, std::string_view name) {
    // The reference is taken only after FindOrRegister, because its push_back may move the items.
    std::string& props = FItems[static_cast<std::size_t>(FindOrRegister(cls))].Props;
    const std::string upper = UpperLatin(name);
    if (FindProp(props, upper) == std::string::npos) props += upper + ",";
}

void TPropRegistry::RemoveTranslatableProp(const TClassRef& cls, std::string_view name) {
    std::string& props = FItems[static_cast<std::size_t>(FindOrRegister(cls))].Props;
    const std::size_t at = FindProp(props, UpperLatin(name));
    // UpperLatin keeps the length, so name.size() + 1 covers the name and its trailing comma.
    if (at != std::string::npos) props.erase(at, name.size() + 1);
}

const std::string* TPropRegistry::Props(const TClassRef& cls) const {
    const int index = IndexOf(cls);
    return index >= 0 ? &FItems[static_cast<std::size_t>(index)].Props : nullptr;
}

TPropRegistry* PropRegistry() noexcept { return gRegistry.get(); }

void AddTranslatableProp(const TClassRef& cls, std::string_view name) {
    if (!gRegistry) gRegistry = std::make_unique<TPropRegistry>();
    gRegistry->AddTranslatableProp(cls, name);
}

void RemoveTranslatableProp(const TClassRef& cls, std::string_view name) {
    if (gRegistry) gRegistry->RemoveTranslatableProp(cls, name);
}

void StartPropRegistry() {
    using namespace classes;
    AddTranslatableProp(TComponent, "Title");
    AddTranslatableProp(TControl, "Caption");
    AddTranslatableProp(TControl, "Hint");
    AddTranslatableProp(TMenuItem, "Caption");
    AddTranslatableProp(TMenuItem, "Hint");
    // TCustomGroupBox copies TControl's "TITLE,CAPTION,HINT," and drops HINT. TCustomComboBox,
    // registered next, still finds TControl as its latest ancestor and so keeps HINT.
    RemoveTranslatableProp(TCustomGroupBox, "Hint");
    AddTranslatableProp(TCustomGroupBox, "Items");
    AddTranslatableProp(TCustomComboBox, "Items");
}

void EndPropRegistry() noexcept { gRegistry.reset(); }

}  // namespace kordalia
