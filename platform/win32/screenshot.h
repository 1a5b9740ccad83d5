// What a window shows, copied from the screen: for screenshots that a person
// looks at and for checks that read pixels back.
#pragma once

#include <windows.h>

#include <string>

#include "platform/file_path.h"
#include "platform/graphic.h"

namespace kordalia {

// The window's client area as it is on the screen now (opaque pixels).
PixelImage CaptureWindow(HWND hwnd);

// Writes the image as a 32-bit Windows bitmap file; false when the file
// cannot be written.
bool SaveBitmapFile(const PixelImage& image, const FilePath& path);

}  // namespace kordalia
