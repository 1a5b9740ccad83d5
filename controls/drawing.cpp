/*
 * Keeps the screen's device context in a file-level handle from StartDisplayComponents to
 * EndDisplayComponents, and points the font list's deleter at GDI. The start must run before any
 * font record is released, or records drop their objects without deleting them. The end frees
 * every record after giving the context back. Utility's globals live in one function-local static
 * that EndUtility empties.
 */
#include "controls/drawing.h"

#include "controls/font_list.h"
#include "messages/prop_registry.h"

namespace kordalia {
namespace {

HDC gScreenDC = nullptr;

// Adapts the font list's integer handle to DeleteObject's handle type.
void DeleteGdiObject(std::uintptr_t object) { DeleteObject(reinterpret_cast<HGDIOBJ>(object)); }

}  // namespace

void CenterControl(TControl& control, const TControl& reference) {
    int width = reference.Width(), height = reference.Height();
    if (auto* form = dynamic_cast<const TForm*>(&reference)) {
        width = form->ClientWidth();
        height = form->ClientHeight();
    }
    const TPoint p = CenteredIn(width, height, control.Width(), control.Height());
    control.SetBounds(p.X, p.Y, control.Width(), control.Height());
}

void ReleaseModule(HMODULE& module) noexcept {
    if (!module) return;
    FreeLibrary(module);
    // Zeroing the variable makes a second call do nothing.
    module = nullptr;
}

void StartDisplayComponents() {
    gScreenDC = GetDC(nullptr);
    SetGraphicsObjectDeleter(DeleteGdiObject);
    AddTranslatableProp(classes::TTitleGrid, "RowTitle");
    AddTranslatableProp(classes::TTitleGrid, "ColTitle");
}

void EndDisplayComponents() noexcept {
    if (gScreenDC) ReleaseDC(nullptr, gScreenDC);
    gScreenDC = nullptr;
    ReleaseAllFontRecords();
}

HDC ScreenDC() noexcept { return gScreenDC; }

UtilityGlobals& Utility() noexcept {
    static UtilityGlobals globals;
    return globals;
}

void EndUtility() noexcept {
    for (HMODULE& module : Utility().Modules) ReleaseModule(module);
    for (std::string& text : Utility().Texts) text.clear();
}

}  // namespace kordalia
