// Colours as the windows and components name them: 0x00BBGGRR for a plain
// colour, 0x80000000 + index for one of the system's colours.
#pragma once

#include <cstdint>

namespace kordalia {

using TColor = std::int32_t;

// The top bit of a 32-bit colour. It is cast from unsigned because the value exceeds INT32_MAX.
constexpr TColor kSystemColor = static_cast<TColor>(0x80000000u);

// Bytes run 00BBGGRR, so clNavy's 0x80 sits in the blue byte and clRed's 0xFF in the red byte.
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;

// The system colour's index sits in the low bits, below the top bit.
constexpr TColor clScrollBar = kSystemColor | 0;
constexpr TColor clWindow = kSystemColor | 5;
constexpr TColor clWindowText = kSystemColor | 8;
constexpr TColor clHighlight = kSystemColor | 13;
constexpr TColor clHighlightText = kSystemColor | 14;
constexpr TColor clBtnFace = kSystemColor | 15;
constexpr TColor clBtnShadow = kSystemColor | 16;
constexpr TColor clBtnText = kSystemColor | 18;
constexpr TColor clBtnHighlight = kSystemColor | 20;
constexpr TColor cl3DDkShadow = kSystemColor | 21;
constexpr TColor cl3DLight = kSystemColor | 22;

// True for any value with bit 31 set; every plain colour here stays below that bit.
constexpr bool IsSystemColor(TColor c) noexcept { return (c & kSystemColor) != 0; }

}  // namespace kordalia
