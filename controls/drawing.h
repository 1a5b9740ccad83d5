// What the display components and the installer's windows share: the start
// and end of the components' unit, centring a control, and releasing a
// library module.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/controls.h"

namespace kordalia {

// Moves the control so that it stands centred in the reference: a form's
// client area, or any other control's outer size. Only the position changes;
// a control larger than the area gets a negative offset.
void CenterControl(TControl& control, const TControl& reference);

// Frees the library the variable holds, if any, and sets the variable to 0.
void ReleaseModule(HMODULE& module) noexcept;

// The unit's start: takes the screen's device context and registers the
// titled grid's translatable properties ("RowTitle", then "ColTitle").
void StartDisplayComponents();
// The unit's end: gives the device context back and frees every font record.
void EndDisplayComponents() noexcept;
// The screen's device context while the unit runs, else none.
HDC ScreenDC() noexcept;

// The utility unit's globals: two library modules and four texts that nothing
// in the installer sets; its end releases the modules and clears the texts.
struct UtilityGlobals {
    HMODULE Modules[2] = {nullptr, nullptr};
    std::string Texts[4];
};
UtilityGlobals& Utility() noexcept;
void EndUtility() noexcept;

}  // namespace kordalia
