// The installer's buttons: every one is a 120 × 42 push button with bold
// 13-pixel letters.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/win32/controls.h"

namespace kordalia {

// Returns the button to the caller, who owns it through the pointer; the click handler is moved in
// as given.
inline std::unique_ptr<TButton> MakeButton(TWinControl* parent, const char* name, std::string_view caption, int left,
                                           int top, std::function<void()> onClick) {
    auto button = std::make_unique<TButton>(parent, name, std::string(caption));
    button->SetBounds(left, top, 120, 42);
    button->Font.SetName("MS Sans Serif");
    button->Font.SetHeight(13);
    button->Font.SetStyle(fsBold);
    button->Font.SetColor(clWindowText);
    // The Russian charset lets the Cyrillic captions that callers pass show as Cyrillic letters.
    button->Font.SetCharset(RUSSIAN_CHARSET);
    button->OnClick = std::move(onClick);
    return button;
}

}  // namespace kordalia
