// What a window shows, copied from the screen: for screenshots that a person
// looks at and for checks that read pixels back.
#pragma once

#include <windows.h>

#include <string>

#include "platform/graphic.h"

namespace kordalia {

// The window's client area as it is on the screen now (opaque pixels).
PixelImage CaptureWindow(HWND hwnd);

// Writes the image as a 32-bit Windows bitmap file (path in cp1251); false
// when the file cannot be written.
bool SaveBitmapFile(const PixelImage& image, const std::string& path);

}  // namespace kordalia
