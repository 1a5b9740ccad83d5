#include <csetjmp>
#include <cstdio>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/pictures.h"
#include "platform/pictures/decoding.h"

namespace kordalia {
namespace {

constexpr char kTooLarge[] = "JPEG image is too large";

// libjpeg reports a fatal error through error_exit, which must not return. It
// jumps back into Decode, across libjpeg's C frames and our two callbacks
// only, none of which holds an object with a destructor.
struct ErrorManager {
    jpeg_error_mgr base;  // first, so libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
};

void ExitWithError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->text);
    std::longjmp(err->jump, 1);
}

void IgnoreMessage(j_common_ptr, int) {}

// The whole file is in the buffer from the start; libjpeg asks for more only
// when the file ends before its end marker.
boolean NoMoreData(j_decompress_ptr cinfo) {
    ERREXIT(cinfo, JERR_INPUT_EOF);
    return FALSE;
}

// Adobe's CMYK files hold the inks inverted (255 no ink); others hold them as they are.
void CmykToRgb(const JSAMPLE* cmyk, std::uint32_t* rgb, JDIMENSION width, bool inverted) {
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4) {
        const auto channel = [&](int i) {
            const unsigned ink = inverted ? cmyk[i] : 255u - cmyk[i], black = inverted ? cmyk[3] : 255u - cmyk[3];
            return (ink * black + 127) / 255;
        };
        rgb[x] = 0xFF000000 | channel(0) << 16 | channel(1) << 8 | channel(2);
    }
}

enum class Outcome { Decoded, LibraryError, TooLarge };

// Everything libjpeg does, from setjmp on. Only plain data live in this frame;
// the image's vector belongs to the caller, and a bad_alloc from it leaves by
// the ordinary way, after which the caller still destroys cinfo.
Outcome Decode(jpeg_decompress_struct& cinfo, ErrorManager& err, std::span<const std::uint8_t> data,
               PixelImage& image) {
    if (setjmp(err.jump)) return Outcome::LibraryError;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    cinfo.src->fill_input_buffer = NoMoreData;
    jpeg_read_header(&cinfo, TRUE);
    if (pictures::TooManyPixels(cinfo.image_width, cinfo.image_height)) return Outcome::TooLarge;

    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;  // libjpeg turns YCCK into CMYK
    jpeg_start_decompress(&cinfo);
    const JDIMENSION width = cinfo.output_width;
    image.Width = static_cast<int>(width);
    image.Height = static_cast<int>(cinfo.output_height);
    image.Pixels.resize(std::size_t{width} * cinfo.output_height);
    JSAMPARRAY inks =
        cmyk ? (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, width * 4, 1) : nullptr;
    while (cinfo.output_scanline < cinfo.output_height) {
        std::uint32_t* row = image.Pixels.data() + std::size_t{cinfo.output_scanline} * width;
        JSAMPROW target = cmyk ? inks[0] : reinterpret_cast<JSAMPROW>(row);
        if (jpeg_read_scanlines(&cinfo, &target, 1) != 1) ERREXIT(&cinfo, JERR_INPUT_EOF);
        if (cmyk) CmykToRgb(inks[0], row, width, cinfo.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&cinfo);
    return Outcome::Decoded;
}

}  // namespace

void TJPEGImage::LoadFromStream(TStream& stream) {
    FImage = {};
    const auto file = pictures::ReadRest(stream, kTooLarge);
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = ExitWithError;
    err.base.emit_message = IgnoreMessage;
    struct Destroy {
        jpeg_decompress_struct& cinfo;
        ~Destroy() { jpeg_destroy_decompress(&cinfo); }
    } destroy{cinfo};

    PixelImage image;
    switch (Decode(cinfo, err, file, image)) {
        case Outcome::Decoded: break;
        case Outcome::TooLarge: throw EInvalidGraphic(kTooLarge);
        case Outcome::LibraryError:
            throw EInvalidGraphic("JPEG error #" + std::to_string(err.base.msg_code) + ": " + err.text);
    }
    pictures::NoteAlpha(image);
    FImage = std::move(image);
}

}  // namespace kordalia
