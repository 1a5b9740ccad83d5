// trntool preview: pictures of what a player sees of a release, taken from
// the real installer's windows on a screen by trnpreview.exe (a Windows
// program shipped beside the stub; tools/trntool/preview_driver.cpp).
//
// Natively the release runs under Wine on a virtual display (Xvfb) of the
// asked size, in a throw-away Wine prefix where the game counts as installed,
// so that the installation reaches page Ended; the prefix is removed at the
// end, and nothing outside it is touched. On Windows the release runs on the
// user's own screen and is left before it would install: no page Ended, no
// registry key touched.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace kordalia::trntool {

struct PreviewRequest {
    std::filesystem::path input;   // a tournament file, a release or a description
    std::filesystem::path output;  // the folder of the images
    int width = 1280;              // the virtual screen (natively)
    int height = 1024;
    int ppi = 96;                  // its pixels per inch (natively)
    bool screenGiven = false;      // --size or --dpi was given
    std::filesystem::path stub;    // makes a release of a tournament file or description
    std::optional<std::filesystem::path> driver;      // trnpreview.exe; by default beside the stub or trntool
    std::optional<std::filesystem::path> winePrefix;  // a prepared prefix to copy (natively)
};

// "1280x1024" as a screen size; raises UsageError for anything else.
void ParseScreenSize(const std::string& text, int& width, int& height);

// Writes Output/start.png, Output/terms.png (when the tournament has terms)
// and Output/ended.png (natively), telling on Out what it wrote. Raises
// Exception saying why it could not: Wine or Xvfb missing, a release that
// does not show page Start, the driver's own failure. Nothing is written to
// Output then.
void RunPreview(const PreviewRequest& request, std::ostream& out, std::ostream& err);

}  // namespace kordalia::trntool
