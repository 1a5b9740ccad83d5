// The picture classes against real files: pictures written by ImageMagick and
// the test images of libjpeg-turbo, giflib and libpng (tests/fixtures/pictures/
// make.sh tells which is which), checked pixel by pixel; and damaged or hostile
// files, every one of which must be refused with EInvalidGraphic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "platform/files.h"
#include "platform/pictures.h"

using namespace kordalia;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads a file from the fixtures' pictures directory into a byte vector.
Bytes Fixture(const std::string& name) {
    const auto file = ReadWholeFile(FilePath::FromUtf8(KORDALIA_FIXTURES "/pictures/" + name));
    return Bytes(file.Span().begin(), file.Span().end());
}

// Picks the kind by the file's extension after a dot. When no kind matches, it records a failure
// and returns Empty, and later steps see that kind.
PictureKind KindOf(const std::string& name) {
    for (const PictureKindInfo& info : PictureKinds())
        if (name.ends_with("." + std::string(info.extension))) return info.kind;
    ADD_FAILURE() << name << ": no kind has its extension";
    return PictureKind::Empty;
}

// Decodes from a memory stream the way callers do, through LoadFromStream. Any exception
// propagates to the caller.
std::unique_ptr<TGraphic> Decode(PictureKind kind, const Bytes& bytes) {
    auto graphic = NewGraphic(kind);
    TMemoryStream stream(bytes);
    graphic->LoadFromStream(stream);
    return graphic;
}

std::unique_ptr<TGraphic> Decode(const std::string& name) { return Decode(KindOf(name), Fixture(name)); }

// The message of the EInvalidGraphic that decoding raises; "" when it decodes.
std::string Refusal(PictureKind kind, const Bytes& bytes) {
    try {
        Decode(kind, bytes);
        return "";
    } catch (const EInvalidGraphic& e) {
        return e.Message();
    }
}

constexpr std::uint32_t kOpaque = 0xFF000000;
constexpr std::uint32_t kTransparent = 0;

// ref.png of make.sh, RGB.
constexpr std::uint32_t kReference[3][6] = {
    {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xC0C0C0},
    {0xFFFF00, 0x00FFFF, 0xFF00FF, 0x808080, 0xFF8000, 0xFFC0CB},
    {0x000080, 0x800000, 0x808000, 0x008080, 0x800080, 0xA52A2A},
};

// Opaque: ref.png. Hole: (4,0) transparent (reft.png). HoleAndHalf: also (5,0)
// at alpha 128 (refa.png).
enum class Alpha { Opaque, Hole, HoleAndHalf };

// The reference colour at (x, y), its rows repeating down taller pictures.
std::uint32_t Reference(int x, int y, Alpha alpha) {
    // The hole at (4, 0) is fully transparent, so its colour is not compared. For example,
    // Reference(5, 0, HoleAndHalf) is 0x80 << 24 | 0xC0C0C0 = 0x80C0C0C0. y % 3 lets the 9-row
    // interlaced GIF repeat the three rows.
    if (alpha != Alpha::Opaque && x == 4 && y == 0) return kTransparent;
    const std::uint32_t a = alpha == Alpha::HoleAndHalf && x == 5 && y == 0 ? 0x80 : 0xFF;
    return a << 24 | kReference[y % 3][x];
}

// Every channel within tolerance; fully transparent pixels match whatever their colour.
testing::AssertionResult Near(std::uint32_t actual, std::uint32_t expected, int tolerance) {
    // All four channels are checked, alpha included. With tolerance 8, 0xFF0000F8 passes against
    // 0xFF0000FF (difference 7), but 0xFF0000F0 fails.
    if ((actual >> 24) == 0 && (expected >> 24) == 0) return testing::AssertionSuccess();
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 255), e = static_cast<int>((expected >> shift) & 255);
        if (std::abs(a - e) > tolerance)
            return testing::AssertionFailure() << std::hex << "0x" << actual << " is not 0x" << expected;
    }
    return testing::AssertionSuccess();
}

// Little-endian 16-bit field, for patching headers. Bits above 16 are dropped.
Bytes Le16(std::uint32_t v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }
Bytes Le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}
// Big-endian 16-bit field, as JPEG frame headers use.
Bytes Be16(std::uint32_t v) { return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}; }

void Append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

// Where anchor first occurs in bytes; fails the test when it does not.
std::size_t Find(const Bytes& bytes, const Bytes& anchor) {
    const auto at = std::search(bytes.begin(), bytes.end(), anchor.begin(), anchor.end());
    EXPECT_NE(at, bytes.end()) << "anchor not found";
    return static_cast<std::size_t>(at - bytes.begin());
}

// What the classes decode

TEST(Pictures, ReferenceColoursInEveryLayout) {
    struct Case {
        const char* file;
        int width, height;
        Alpha alpha;
        // 8 covers 5-bit channels scaled to 8 bits. 17 is one step of a 4-bit channel, because 255
        // / 15 = 17.
        int tolerance;  // of the format's channel precision
    } cases[] = {
        {"bmp-4bpp.bmp", 5, 3, Alpha::Opaque, 0},
        {"bmp-4bpp-os2.bmp", 5, 3, Alpha::Opaque, 0},     // core header, 3-byte table entries
        {"bmp-8bpp.bmp", 6, 3, Alpha::Opaque, 0},
        {"bmp-8bpp-short.bmp", 6, 3, Alpha::Opaque, 0},   // 18 table entries
        {"bmp-rle8.bmp", 6, 3, Alpha::Opaque, 0},
        {"bmp-16-555.bmp", 6, 3, Alpha::Opaque, 8},       // 5 bits a channel, no masks
        {"bmp-16-565.bmp", 6, 3, Alpha::Opaque, 8},       // V5 header with masks
        {"bmp-16-4444.bmp", 6, 3, Alpha::HoleAndHalf, 17},  // 4 bits a channel with alpha
        {"bmp-24.bmp", 6, 3, Alpha::Opaque, 0},
        {"bmp-24-topdown.bmp", 6, 3, Alpha::Opaque, 0},
        {"bmp-32.bmp", 6, 3, Alpha::HoleAndHalf, 0},      // alpha in the fourth byte
        {"bmp-32-v5.bmp", 6, 3, Alpha::HoleAndHalf, 0},   // alpha by the V5 header's mask
        {"ico-4bpp.ico", 5, 3, Alpha::Hole, 0},           // the hole by the AND mask
        {"ico-32.ico", 6, 3, Alpha::HoleAndHalf, 0},
        {"ico-depths.ico", 6, 3, Alpha::HoleAndHalf, 0},  // the 32-bit image of two of one size
        {"gif-ref.gif", 6, 3, Alpha::Opaque, 0},
        {"gif-local-map.gif", 6, 3, Alpha::Opaque, 0},
        {"gif-transparent.gif", 6, 3, Alpha::Hole, 0},
        {"gif-interlaced.gif", 6, 9, Alpha::Opaque, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto picture = Decode(c.file);
        ASSERT_EQ(picture->Width(), c.width);
        ASSERT_EQ(picture->Height(), c.height);
        EXPECT_EQ(picture->Transparent(), c.alpha != Alpha::Opaque);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                EXPECT_TRUE(Near(picture->Image().At(x, y), Reference(x, y, c.alpha), c.tolerance)) << x << "," << y;
    }
}

// A two-colour checkerboard: orange where x + y is odd, navy where it is even.
TEST(Pictures, OneBitBitmap) {
    const auto picture = Decode("bmp-1bpp.bmp");
    ASSERT_EQ(picture->Width(), 6);
    ASSERT_EQ(picture->Height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(picture->Image().At(x, y), (x + y) % 2 ? 0xFFFF8000 : 0xFF000080) << x << "," << y;
}

// A 32-bit bitmap whose fourth bytes are all 0 has no alpha channel: it is opaque.
// An icon image alike takes its transparency from the AND mask instead.
TEST(Pictures, ThirtyTwoBitsWithoutAlphaAreOpaque) {
    struct Case {
        const char* file;
        std::size_t pixelsAt;
        Alpha alpha;
    } cases[] = {
        {"bmp-32.bmp", 54, Alpha::Opaque},
        {"ico-32.ico", 22 + 40, Alpha::Hole},  // ImageMagick set the mask bit of (4,0)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto bytes = Fixture(c.file);
        // Zeroes the fourth byte of each of the 18 (6 × 3) four-byte pixels, which is where alpha
        // would be.
        for (std::size_t i = 0; i < 18; ++i) bytes[c.pixelsAt + 4 * i + 3] = 0;
        const auto picture = Decode(KindOf(c.file), bytes);
        EXPECT_EQ(picture->Transparent(), c.alpha != Alpha::Opaque);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x) EXPECT_TRUE(Near(picture->Image().At(x, y), Reference(x, y, c.alpha), 0));
    }
}

// Of three images, the 32-pixel one wins even though it is not last. Each 16-pixel quadrant has
// one colour, so the pixels show that it was not scaled.
TEST(Pictures, IconTakesItsLargestImage) {
    const auto sizes = Decode("ico-sizes.ico");  // 16, 32 and 24 pixels square
    ASSERT_EQ(sizes->Width(), 32);
    ASSERT_EQ(sizes->Height(), 32);
    // Rows are indexed by y / 16 and columns by x / 16, so the top-left quadrant is 0xFFC02020.
    const std::uint32_t quadrants[2][2] = {{0xFFC02020, 0xFF20A040}, {0xFF3040C0, 0xFFE0E0A0}};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) EXPECT_EQ(sizes->Image().At(x, y), quadrants[y / 16][x / 16]) << x << "," << y;
    EXPECT_FALSE(sizes->Transparent());
}

TEST(Pictures, IconWithPngImages) {
    struct Pixel {
        int x, y;
        std::uint32_t colour;
    };
    struct Case {
        const char* file;
        int size;
        // Only the interlaced case needs 1 for this rounding.
        int tolerance;  // 16-bit channels: ImageMagick, which read the expected values, rounds them
        std::vector<Pixel> pixels;
    } cases[] = {
        {"ico-png.ico", 256, 0, {{0, 0, 0xFFFF0000}, {127, 127, 0xFFFF0000}, {200, 20, kTransparent},
                                 {128, 128, 0x800000FF}, {255, 255, 0x800000FF}}},
        // The colours as stored: a PNG's gamma does not change them.
        {"ico-pngsuite.ico", 32, 0, {{8, 8, 0x41FFFF06}, {16, 24, 0x8302FFFF}, {31, 31, 0xFF0020FF},
                                     {5, 20, 0x2903FF7F}}},
        {"ico-pngsuite-interlaced.ico", 32, 1, {{8, 8, 0x84FFFF00}, {16, 24, 0x74770086}, {5, 20, 0x53FF4800}}},
        {"ico-pngsuite-palette.ico", 32, 0, {{0, 0, kTransparent}, {8, 8, 0xFFB20F0F}, {16, 24, 0xFF7A7A7A},
                                             {5, 20, 0xFF00A400}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto picture = Decode(c.file);
        ASSERT_EQ(picture->Width(), c.size);
        ASSERT_EQ(picture->Height(), c.size);
        // Every PNG image here has alpha, so each decoded picture is transparent.
        EXPECT_TRUE(picture->Transparent());
        for (const auto& p : c.pixels)
            EXPECT_TRUE(Near(picture->Image().At(p.x, p.y), p.colour, c.tolerance)) << p.x << "," << p.y;
    }
}

TEST(Pictures, GifImageOnItsLogicalScreen) {
    // Bytes 6–9 of a GIF are the logical screen's width and height.
    Bytes bytes = Fixture("gif-on-screen.gif");  // 6 x 3 at (2, 1) on 9 x 5
    Bytes sizeless = bytes;
    // With a 0 × 0 screen, the picture spans from the origin to the image's far corner: 2 + 6 = 8
    // by 1 + 3 = 4.
    std::fill(sizeless.begin() + 6, sizeless.begin() + 10, 0);  // a screen of 0 x 0 reaches to the image's end
    // Both pictures must show the image at (2, 1) with transparency around it, at their own sizes.
    for (const auto& [file, width, height] : {std::tuple{bytes, 9, 5}, std::tuple{sizeless, 8, 4}}) {
        const auto picture = Decode(PictureKind::Gif, file);
        ASSERT_EQ(picture->Width(), width);
        ASSERT_EQ(picture->Height(), height);
        EXPECT_TRUE(picture->Transparent());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool inside = x >= 2 && x < 8 && y >= 1 && y < 4;
                EXPECT_EQ(picture->Image().At(x, y), inside ? Reference(x - 2, y - 1, Alpha::Opaque) : kTransparent)
                    << x << "," << y;
            }
    }
}

TEST(Pictures, GifShowsItsFirstImageAndOnlyReadsThroughTheOthers) {
    // gif-ref.gif with its one image repeated: the second image is read to
    // the trailer but never decoded, so its size costs nothing.
    const Bytes one = Fixture("gif-ref.gif");
    // The image separator 0x2C, left 0, top 0, width 6, height 3, all little-endian, without the
    // packed byte.
    const Bytes descriptor = {0x2C, 0, 0, 0, 0, 6, 0, 3, 0};
    const std::size_t image = Find(one, descriptor);
    Bytes two(one.begin(), one.end() - 1);  // without the trailer
    // Appends the image again, from its descriptor up to but not including the trailer 0x3B. The
    // result is a two-image GIF.
    two.insert(two.end(), one.begin() + static_cast<std::ptrdiff_t>(image), one.end() - 1);
    two.push_back(0x3B);
    const auto first = Decode(PictureKind::Gif, one);
    const auto both = Decode(PictureKind::Gif, two);
    EXPECT_EQ(both->Image().Pixels, first->Image().Pixels);

    Bytes hugeSecond = two;
    // This works out to one.size() - 1, where the copied descriptor starts in `two`.
    const std::size_t second = image + (one.size() - 1 - image);
    // Bytes 5–8 of the second descriptor are its width and height. If they were allocated, 65535 ×
    // 65535 would fail or take gigabytes.
    std::fill_n(hugeSecond.begin() + static_cast<std::ptrdiff_t>(second) + 5, 4, 0xFF);  // 65535 x 65535
    EXPECT_EQ(Decode(PictureKind::Gif, hugeSecond)->Image().Pixels, first->Image().Pixels);

    // Cutting 12 bytes into the second image shows that it is still read to its end and that a
    // break there is refused.
    const Bytes cutInSecond(two.begin(), two.begin() + static_cast<std::ptrdiff_t>(second + 12));
    EXPECT_TRUE(Refusal(PictureKind::Gif, cutInSecond).starts_with("GIF image is not valid"));
}

TEST(Pictures, GiflibsOwnPictures) {
    const auto plain = Decode("gl-treescap.gif");
    const auto interlaced = Decode("gl-treescap-interlaced.gif");
    EXPECT_EQ(plain->Width(), 40);
    EXPECT_EQ(plain->Height(), 40);
    // An interlaced GIF must give the same pixels as the plain one once its rows are reordered.
    EXPECT_EQ(interlaced->Image().Pixels, plain->Image().Pixels);
    EXPECT_EQ(plain->Image().At(10, 10), 0xFF51C856u);
    EXPECT_EQ(plain->Image().At(39, 39), 0xFF6E6E6Eu);

    // A white cross on transparency; ImageMagick's own decoder counts the same 594 pixels.
    const auto cross = Decode("gl-x-trans.gif");
    ASSERT_EQ(cross->Width(), 100);
    ASSERT_EQ(cross->Height(), 100);
    EXPECT_TRUE(cross->Transparent());
    const auto& pixels = cross->Image().Pixels;
    // Alpha is only ever 0xFF or 0, so these two counts cover all 10000 pixels.
    EXPECT_EQ(std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p >> 24 == 0xFF; }), 594);
    EXPECT_EQ(std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p >> 24 == 0; }), 10000 - 594);
}

TEST(Pictures, JpegQuadrants) {
    struct Case {
        const char* file;
        std::uint32_t quadrants[2][2];
    } cases[] = {
        {"jpeg-baseline.jpg", {{0xFFC02020, 0xFF20A040}, {0xFF3040C0, 0xFFE0E0A0}}},
        {"jpeg-progressive.jpg", {{0xFFC02020, 0xFF20A040}, {0xFF3040C0, 0xFFE0E0A0}}},
        {"jpeg-cmyk.jpg", {{0xFFC02020, 0xFF20A040}, {0xFF3040C0, 0xFFE0E0A0}}},  // Adobe's inverted inks
        {"jpeg-grey.jpg", {{0xFF202020, 0xFF606060}, {0xFFA0A0A0, 0xFFE0E0E0}}},
    };
    // Each 8-pixel quadrant must decode within 2 of its colour. The CMYK file is expected to give
    // RGB like the others.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto picture = Decode(c.file);
        ASSERT_EQ(picture->Width(), 16);
        ASSERT_EQ(picture->Height(), 16);
        EXPECT_FALSE(picture->Transparent());
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                EXPECT_TRUE(Near(picture->Image().At(x, y), c.quadrants[y / 8][x / 8], 2)) << x << "," << y;
    }
}

// libjpeg-turbo's test images, with pixels as ImageMagick decodes them.
TEST(Pictures, LibjpegTestImages) {
    struct Case {
        const char* file;
        std::uint32_t at0_0, at113_37, at56_111, at226_148;
    } cases[] = {
        {"lj-testorig.jpg", 0xFF302F2D, 0xFFE43228, 0xFFC63F45, 0xFF272E26},
        {"lj-testimgint.jpg", 0xFF302F2D, 0xFFE43228, 0xFFC34045, 0xFF282F27},
        {"lj-testimgari.jpg", 0xFF302F2D, 0xFFE43228, 0xFFC34045, 0xFF282F27},  // arithmetic coding
    };
    // The four pixels are exact, not within a tolerance. This ties the decoder to the same output
    // as ImageMagick's.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto picture = Decode(c.file);
        ASSERT_EQ(picture->Width(), 227);
        ASSERT_EQ(picture->Height(), 149);
        EXPECT_EQ(picture->Image().At(0, 0), c.at0_0);
        EXPECT_EQ(picture->Image().At(113, 37), c.at113_37);
        EXPECT_EQ(picture->Image().At(56, 111), c.at56_111);
        EXPECT_EQ(picture->Image().At(226, 148), c.at226_148);
    }
}

// RLE data, written out byte by byte

// A bitmap file around RLE data with 16 grey colours, colour i being (i, i, i).
Bytes RleFile(int bpp, int width, int height, const Bytes& rle) {
    const std::uint32_t bitsAt = 14 + 40 + 16 * 4;
    Bytes file{'B', 'M'};
    for (const auto& field : {Le32(bitsAt + static_cast<std::uint32_t>(rle.size())), Le32(0), Le32(bitsAt), Le32(40),
                             Le32(static_cast<std::uint32_t>(width)), Le32(static_cast<std::uint32_t>(height)), Le16(1),
                             Le16(static_cast<std::uint32_t>(bpp)), Le32(bpp == 8 ? 1 : 2),
                             Le32(static_cast<std::uint32_t>(rle.size())), Le32(0), Le32(0), Le32(16), Le32(0)})
        Append(file, field);
    // Palette entries are stored B, G, R, reserved. Grey needs no byte order, since all three
    // channels are equal.
    for (std::uint8_t i = 0; i < 16; ++i) Append(file, {i, i, i, 0});
    Append(file, rle);
    return file;
}

// Grey(5) is 0xFF050505.
constexpr std::uint32_t Grey(std::uint32_t i) { return kOpaque | i * 0x010101; }

// RLE rows are stored bottom-up. In the first case, {4,1} draws four 1s on the bottom row and
// {0,0} ends the line. Then {0,3,5,6,7,0} is a literal run of three padded to an even length,
// {1,8} adds one 8, and {0,1} ends the bitmap. The top row is therefore 5,6,7,8.
TEST(Pictures, RleData) {
    const std::uint32_t T = kTransparent;
    struct Case {
        const char* what;
        int bpp, width, height;
        Bytes rle;
        // Pixels are listed from the top row down, as Image().Pixels stores them.
        std::vector<std::uint32_t> rows;  // top-down
    } cases[] = {
        {"a run, a literal run, line and picture end", 8, 4, 2, {4, 1, 0, 0, 0, 3, 5, 6, 7, 0, 1, 8, 0, 1},
         {Grey(5), Grey(6), Grey(7), Grey(8), Grey(1), Grey(1), Grey(1), Grey(1)}},
        {"an RLE4 run alternates its two indexes", 4, 5, 1, {5, 0x12, 0, 1},
         {Grey(1), Grey(2), Grey(1), Grey(2), Grey(1)}},
        {"an RLE4 literal run of odd length, padded", 4, 6, 1, {0, 5, 0x12, 0x34, 0x50, 0, 1, 0x66, 0, 1},
         {Grey(1), Grey(2), Grey(3), Grey(4), Grey(5), Grey(6)}},
        {"an RLE8 literal run of odd length, padded", 8, 4, 1, {0, 3, 1, 2, 3, 0, 1, 4, 0, 1},
         {Grey(1), Grey(2), Grey(3), Grey(4)}},
        {"a move leaves what it skips transparent", 8, 4, 3, {0, 2, 1, 1, 2, 9, 0, 1},
         {T, T, T, T, T, Grey(9), Grey(9), T, T, T, T, T}},
        {"a run beyond the row's end is cut off", 8, 3, 1, {5, 7, 0, 1}, {Grey(7), Grey(7), Grey(7)}},
        {"nothing is drawn after a move beyond the picture", 8, 2, 1, {0, 2, 200, 200, 3, 1, 0, 1}, {T, T}},
        {"rows beyond the top are ignored", 8, 2, 1, {2, 3, 0, 0, 2, 4, 0, 0, 0, 1}, {Grey(3), Grey(3)}},
        {"an index beyond the colour table is black", 8, 2, 1, {1, 200, 1, 3, 0, 1}, {kOpaque, Grey(3)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto picture = Decode(PictureKind::Bitmap, RleFile(c.bpp, c.width, c.height, c.rle));
        ASSERT_EQ(picture->Width(), c.width);
        ASSERT_EQ(picture->Height(), c.height);
        EXPECT_EQ(picture->Image().Pixels, c.rows);
        // A picture counts as transparent exactly when some pixel was skipped.
        EXPECT_EQ(picture->Transparent(), std::count(c.rows.begin(), c.rows.end(), T) > 0);
    }
}

// Each case is a two-pixel-wide RLE bitmap that must be refused with the plain bitmap message.
TEST(Pictures, DamagedRleDataIsRefused) {
    struct Case {
        const char* what;
        int bpp, height;
        Bytes rle;
    } cases[] = {
        {"no data", 8, 1, {}},
        {"no end-of-bitmap marker", 8, 1, {2, 1}},
        {"the data end after a line end", 8, 1, {2, 1, 0, 0}},
        {"a literal run beyond the data", 8, 1, {0, 4, 1, 2}},
        {"a move without its offsets", 8, 1, {0, 2, 1}},
        {"half a pair", 4, 1, {2}},
        {"top-down rows", 8, -1, {2, 1, 0, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Refusal(PictureKind::Bitmap, RleFile(c.bpp, 2, c.height, c.rle)), "Bitmap image is not valid")
            << c.what;
}

// Damaged and hostile files

// Every good fixture small enough to cut at every length.
const char* const kCuttable[] = {
    "bmp-1bpp.bmp", "bmp-4bpp.bmp", "bmp-4bpp-os2.bmp", "bmp-8bpp.bmp", "bmp-8bpp-short.bmp", "bmp-rle8.bmp",
    "bmp-16-555.bmp", "bmp-16-565.bmp", "bmp-16-4444.bmp", "bmp-24.bmp", "bmp-24-topdown.bmp", "bmp-32.bmp",
    "bmp-32-v5.bmp", "ico-4bpp.ico", "ico-32.ico", "ico-depths.ico", "ico-sizes.ico", "ico-png.ico",
    "ico-pngsuite.ico", "ico-pngsuite-interlaced.ico", "ico-pngsuite-palette.ico", "gif-ref.gif", "gif-local-map.gif", "gif-transparent.gif", "gif-interlaced.gif",
    "gif-on-screen.gif", "gl-treescap.gif", "gl-treescap-interlaced.gif", "gl-x-trans.gif", "jpeg-baseline.jpg",
    "jpeg-progressive.jpg", "jpeg-cmyk.jpg", "jpeg-grey.jpg",
};

// The whole file must decode, and every prefix from 0 to size - 1 bytes must be refused. Prefixes
// that wrongly decode are collected and listed in one failure.
TEST(Pictures, EveryTruncationIsRefused) {
    for (const char* name : kCuttable) {
        const Bytes whole = Fixture(name);
        ASSERT_EQ(Refusal(KindOf(name), whole), "") << name;
        std::vector<std::size_t> accepted;
        for (std::size_t length = 0; length < whole.size(); ++length) {
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            if (Refusal(KindOf(name), cut).empty()) accepted.push_back(length);
        }
        EXPECT_TRUE(accepted.empty()) << name << " decodes cut to " << testing::PrintToString(accepted);
    }
}

// Each patch is applied to the already patched bytes, at the anchor's first occurrence in them.
struct Patch {
    Bytes anchor;     // the patch is relative to the anchor's first place; none: to the file's start
    std::size_t offset;
    Bytes bytes;
};

struct Hostile {
    const char* file;
    const char* what;
    std::vector<Patch> patches;
    std::string message;  // the whole message, or its start followed by "..."
};

// Applies patches in order. A patch that would run past the end records a failure and is skipped,
// so the case still runs with the others.
Bytes Patched(const Hostile& h) {
    Bytes bytes = Fixture(h.file);
    for (const auto& p : h.patches) {
        const std::size_t at = (p.anchor.empty() ? 0 : Find(bytes, p.anchor)) + p.offset;
        if (at + p.bytes.size() > bytes.size()) {
            ADD_FAILURE() << h.what << ": patch beyond the file";
            continue;
        }
        std::copy(p.bytes.begin(), p.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return bytes;
}

// An expected message that ends in "..." is matched as a prefix. A file that decodes gives "",
// which never matches.
void ExpectRefused(const std::vector<Hostile>& cases) {
    for (const auto& h : cases) {
        const std::string message = Refusal(KindOf(h.file), Patched(h));
        if (h.message.ends_with("..."))
            EXPECT_TRUE(message.starts_with(h.message.substr(0, h.message.size() - 3))) << h.what << ": " << message;
        else
            EXPECT_EQ(message, h.message) << h.what;
    }
}

// Offsets 10 to 46 are those of bmp-24.bmp's headers, listed above. Each case breaks one field,
// and all must give the bare bitmap message.
TEST(Pictures, HostileBitmaps) {
    const std::string bad = "Bitmap image is not valid";
    // bmp-24.bmp: file header (offset of the bits at 10), info header at 14:
    // width 18, height 22, bits per pixel 28, compression 30, colours used 46.
    ExpectRefused({
        {"bmp-24.bmp", "not BM", {{{}, 0, {'B', 'A'}}}, bad},
        {"bmp-24.bmp", "bits at 0", {{{}, 10, Le32(0)}}, bad},
        {"bmp-24.bmp", "bits inside the info header", {{{}, 10, Le32(30)}}, bad},
        {"bmp-24.bmp", "bits beyond the file", {{{}, 10, Le32(0xFFFFFFF0)}}, bad},
        {"bmp-24.bmp", "info header size 0", {{{}, 14, Le32(0)}}, bad},
        {"bmp-24.bmp", "info header size 39", {{{}, 14, Le32(39)}}, bad},
        {"bmp-24.bmp", "info header longer than the file", {{{}, 14, Le32(0xFFFFFFFF)}}, bad},
        {"bmp-24.bmp", "width 0", {{{}, 18, Le32(0)}}, bad},
        {"bmp-24.bmp", "width negative", {{{}, 18, Le32(0xFFFFFFFB)}}, bad},
        {"bmp-24.bmp", "height 0", {{{}, 22, Le32(0)}}, bad},
        {"bmp-24.bmp", "height the least 32-bit number", {{{}, 22, Le32(0x80000000)}}, bad},
        {"bmp-24.bmp", "width 2^31 - 1", {{{}, 18, Le32(0x7FFFFFFF)}}, bad},
        {"bmp-24.bmp", "one row over the pixel limit", {{{}, 18, Le32(8192)}, {{}, 22, Le32(8193)}}, bad},
        {"bmp-24.bmp", "at the pixel limit, beyond the data", {{{}, 18, Le32(8192)}, {{}, 22, Le32(8192)}}, bad},
        {"bmp-24.bmp", "0 bits per pixel (an embedded JPEG or PNG)", {{{}, 28, Le16(0)}}, bad},
        {"bmp-24.bmp", "2 bits per pixel", {{{}, 28, Le16(2)}}, bad},
        {"bmp-24.bmp", "64 bits per pixel", {{{}, 28, Le16(64)}}, bad},
        {"bmp-24.bmp", "JPEG compression", {{{}, 30, Le32(4)}}, bad},
        {"bmp-24.bmp", "an unknown compression", {{{}, 30, Le32(7)}}, bad},
        {"bmp-24.bmp", "RLE8 of 24 bits", {{{}, 30, Le32(1)}}, bad},
        {"bmp-24.bmp", "bit fields of 24 bits", {{{}, 30, Le32(3)}}, bad},
        {"bmp-rle8.bmp", "top-down RLE", {{{}, 22, Le32(0xFFFFFFFD)}}, bad},
        {"bmp-rle8.bmp", "RLE4 of 8 bits", {{{}, 30, Le32(2)}}, bad},
        {"bmp-rle8.bmp", "RLE over the pixel limit", {{{}, 18, Le32(8193)}, {{}, 22, Le32(8192)}}, bad},
        {"bmp-16-565.bmp", "bits between the masks", {{{}, 10, Le32(14 + 44)}}, bad},
        // ImageMagick's own file: bit fields after a 40-byte header, with the
        // bits where the masks should be.
        {"bmp-16-no-masks.bmp", "bit fields without masks", {}, bad},
    });
}

// Oddities a bitmap may have that do not stop it from decoding.
TEST(Pictures, ToleratedBitmapOddities) {
    // Each case patches one header field of a copy and must still decode to the same pixels.
    const Bytes reference = Fixture("bmp-8bpp.bmp");
    const auto expected = Decode(PictureKind::Bitmap, reference)->Image().Pixels;
    struct Case {
        const char* what;
        std::size_t at;
        Bytes bytes;
    } cases[] = {
        {"a file size of 0", 2, Le32(0)},
        {"more colours used than the depth has", 46, Le32(0xFFFFFFFF)},
        {"0 planes", 26, Le16(0)},
    };
    for (const auto& c : cases) {
        Bytes bytes = reference;
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.at));
        EXPECT_EQ(Decode(PictureKind::Bitmap, bytes)->Image().Pixels, expected) << c.what;
    }
}

// Offsets are those of ico-4bpp.ico, listed above. Each case must be refused with the bare icon
// message.
TEST(Pictures, HostileIcons) {
    const std::string bad = "Icon image is not valid";
    // ico-4bpp.ico: directory (reserved 0, type 2, count 4), one entry (size at
    // 14, offset at 18), the image's info header at 22: width 26, height 30,
    // compression 38, colours used 54.
    ExpectRefused({
        {"ico-4bpp.ico", "an empty directory", {{{}, 4, Le16(0)}}, bad},
        {"ico-4bpp.ico", "reserved not 0", {{{}, 0, Le16(1)}}, bad},
        {"ico-4bpp.ico", "a cursor", {{{}, 2, Le16(2)}}, bad},
        {"ico-4bpp.ico", "more entries than the file holds", {{{}, 4, Le16(0xFFFF)}}, bad},
        {"ico-4bpp.ico", "an image beyond the file", {{{}, 14, Le32(0xFFFFFFFF)}}, bad},
        {"ico-4bpp.ico", "an image offset beyond the file", {{{}, 18, Le32(0xFFFFFF00)}}, bad},
        {"ico-4bpp.ico", "an image at the directory", {{{}, 18, Le32(0)}}, bad},
        {"ico-4bpp.ico", "image height 0", {{{}, 30, Le32(0)}}, bad},
        {"ico-4bpp.ico", "image height 1, no row for the colours", {{{}, 30, Le32(1)}}, bad},
        {"ico-4bpp.ico", "a top-down image", {{{}, 30, Le32(0xFFFFFFFA)}}, bad},
        {"ico-4bpp.ico", "an image wider than its data", {{{}, 26, Le32(0x7FFF)}}, bad},
        {"ico-4bpp.ico", "a colour table beyond the image", {{{}, 54, Le32(0xFFFFFFFF)}}, bad},
        {"ico-4bpp.ico", "an RLE4 image", {{{}, 38, Le32(2)}}, bad},
        {"ico-4bpp.ico", "rows without their AND mask", {{{}, 14, Le32(128 - 12)}}, bad},
        // PNG images from libpng's own collection of files that once crashed decoders.
        {"ico-png-badcrc.ico", "a PNG with a bad checksum", {}, bad + ": PNG chunk IDAT fails its CRC"},
        {"ico-png-badadler.ico", "a PNG with a bad Adler checksum", {}, bad + ": PNG image data fail their Adler-32 checksum"},
        {"ico-png-huge-idat.ico", "a PNG with a huge IDAT chunk", {}, bad + ": PNG chunk reaches beyond the data"},
    });
}

// PNG files made here, whole (every chunk with its right CRC), so that each
// breaks only the rule it is about.
Bytes Be32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}

// Computes the standard CRC-32 over type and data: reflected polynomial 0xEDB88320, start value
// all ones, complemented at the end. The length field counts only the data.
Bytes PngChunk(const std::string& type, const Bytes& data) {
    Bytes typed(type.begin(), type.end());
    Append(typed, data);
    std::uint32_t crc = 0xFFFFFFFF;
    for (const std::uint8_t b : typed) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320 ^ (crc >> 1) : crc >> 1;
    }
    Bytes chunk = Be32(static_cast<std::uint32_t>(data.size()));
    Append(chunk, typed);
    Append(chunk, Be32(~crc));
    return chunk;
}

// Bit depth 8. Colour type 6 is RGBA. Compression, filter and interlace are all 0.
Bytes PngHeader(std::uint32_t width, std::uint32_t height, std::uint8_t colourType = 6) {
    Bytes data = Be32(width);
    Append(data, Be32(height));
    Append(data, {8, colourType, 0, 0, 0});
    return PngChunk("IHDR", data);
}

// The rows (each with its filter byte) as a zlib stream of one stored block.
Bytes PngData(const Bytes& rows) {
    Bytes z = {0x78, 0x01, 0x01};
    Append(z, Le16(static_cast<std::uint32_t>(rows.size())));
    Append(z, Le16(~static_cast<std::uint32_t>(rows.size()) & 0xFFFF));
    Append(z, rows);
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : rows) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    Append(z, Be32(b << 16 | a));
    return PngChunk("IDAT", z);
}

// PNG signature, the given chunks in that order, then IEND. A test can therefore leave out or
// reorder chunks.
Bytes Png(const std::vector<Bytes>& chunks) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Bytes& chunk : chunks) Append(png, chunk);
    Append(png, PngChunk("IEND", {}));
    return png;
}

// An icon of one image, the PNG file given.
Bytes IconAround(const Bytes& png) {
    Bytes icon = {0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 32, 0};
    Append(icon, Le32(static_cast<std::uint32_t>(png.size())));
    Append(icon, Le32(22));
    Append(icon, png);
    return icon;
}

TEST(Pictures, HostilePngsInIcons) {
    const Bytes pixel = {0, 0x11, 0x22, 0x33, 0x80};  // filter 0, then R, G, B, A
    // A valid 1×1 RGBA image decodes to 0x80112233. This proves the generated PNGs are well
    // formed, so each refusal below is due to its one broken rule.
    const auto decoded = Decode(PictureKind::Icon, IconAround(Png({PngHeader(1, 1), PngData(pixel)})));
    ASSERT_EQ(decoded->Width(), 1);
    EXPECT_EQ(decoded->Image().At(0, 0), 0x80112233u);

    const std::string bad = "Icon image is not valid: PNG ";
    const struct {
        const char* what;
        Bytes png;
        std::string message;
    } cases[] = {
        {"no header first", Png({PngData(pixel), PngHeader(1, 1)}), bad + "header missing"},
        {"colour type 5", Png({PngHeader(1, 1, 5), PngData(pixel)}), bad + "header not valid"},
        {"width 0", Png({PngHeader(0, 1), PngData(pixel)}), bad + "header not valid"},
        {"65536 x 65536 pixels, refused before anything is allocated", Png({PngHeader(65536, 65536), PngData(pixel)}),
         bad + "image too large"},
        {"1000 x 1000 pixels from a few bytes", Png({PngHeader(1000, 1000), PngData(pixel)}),
         bad + "image data too short for the header's rows"},
        {"two rows for one", Png({PngHeader(1, 1), PngData({0, 1, 2, 3, 4, 0, 1, 2, 3, 4})}),
         bad + "image data do not inflate to the header's rows"},
        {"no image data", Png({PngHeader(1, 1)}), bad + "image data missing"},
        {"filter type 9", Png({PngHeader(1, 1), PngData({9, 1, 2, 3, 4})}), bad + "image cannot be decoded"},
        {"a critical chunk nobody knows", Png({PngHeader(1, 1), PngChunk("KNOW", {1}), PngData(pixel)}),
         bad + "image cannot be decoded"},
    };
    for (const auto& c : cases) EXPECT_EQ(Refusal(PictureKind::Icon, IconAround(c.png)), c.message) << c.what;
}

TEST(Pictures, HostileGifs) {
    const std::string bad = "GIF image is not valid";
    // 0x2C, left 0, top 0, width 6, height 3. The packed byte follows at anchor + 9 and the LZW
    // minimum code size at anchor + 10.
    const Bytes image = {0x2C, 0, 0, 0, 0, 6, 0, 3, 0};  // gif-ref.gif's image descriptor: 6 x 3 at (0, 0)
    ExpectRefused({
        {"gif-ref.gif", "not GIF", {{{}, 0, {'G', 'I', 'X'}}}, bad + ": Data is not in GIF format"},
        {"gif-ref.gif", "a screen of 65535 x 65535", {{{}, 6, {0xFF, 0xFF, 0xFF, 0xFF}}}, "GIF image is too large"},
        {"gif-ref.gif", "an image of 65535 x 65535, refused before its pixels", {{image, 5, {0xFF, 0xFF, 0xFF, 0xFF}}}, "GIF image is too large"},
        {"gif-ref.gif", "an image of width 0", {{image, 5, Le16(0)}}, bad + "..."},
        {"gif-ref.gif", "an image longer than its data", {{image, 7, Le16(300)}}, bad + "..."},
        {"gif-ref.gif", "LZW codes of 13 bits", {{image, 10, {12}}}, bad + "..."},
        {"gif-no-map.gif", "no colour table", {}, bad + ": Neither global nor local color map"},
        {"gif-on-screen.gif", "a screen of 0 x 0, the image far right",
         {{{}, 6, {0, 0, 0, 0}}, {{0x2C, 2, 0, 1, 0}, 1, {0xF0, 0xFF, 0xF0, 0xFF}}}, "GIF image is too large"},
    });
}

TEST(Pictures, HostileJpegs) {
    // From the marker, the length is at +2, the precision at +4, the height at +5 and the width at
    // +7.
    const Bytes frame = {0xFF, 0xC0};  // start of frame: length, precision, height, width (big-endian)
    ExpectRefused({
        {"jpeg-baseline.jpg", "not JPEG", {{{}, 0, {'G', 'I'}}},
         "JPEG error #53: Not a JPEG file: starts with 0x47 0x49"},
        {"jpeg-baseline.jpg", "65500 x 65500 pixels", {{frame, 5, {0xFF, 0xDC, 0xFF, 0xDC}}},
         "JPEG image is too large"},
        {"jpeg-baseline.jpg", "8193 x 8192 pixels", {{frame, 5, Be16(8192)}, {frame, 7, Be16(8193)}},
         "JPEG image is too large"},
        {"jpeg-baseline.jpg", "height 0", {{frame, 5, Be16(0)}}, "JPEG error #..."},
        {"jpeg-baseline.jpg", "12-bit samples", {{frame, 4, {12}}}, "JPEG error #..."},
        {"jpeg-baseline.jpg", "a Huffman table of too many codes", {{{0xFF, 0xC4}, 5, {0xFF, 0xFF}}},
         "JPEG error #..."},
        {"jpeg-progressive.jpg", "a progressive scan beyond the coefficients", {{{0xFF, 0xDA, 0, 8}, 7, {0x50}}},
         "JPEG error #..."},
    });
}

// libjpeg's warnings are not errors: a frame larger than its entropy-coded data
// decodes, the blocks without data grey.
TEST(Pictures, JpegDataEndingEarlyLeaveGrey) {
    Bytes bytes = Fixture("jpeg-baseline.jpg");
    const std::size_t frame = Find(bytes, {0xFF, 0xC0});
    const Bytes size = {0, 32, 0, 32};  // 32 x 32 instead of 16 x 16
    std::copy(size.begin(), size.end(), bytes.begin() + static_cast<std::ptrdiff_t>(frame + 5));
    const auto picture = Decode(PictureKind::Jpeg, bytes);
    ASSERT_EQ(picture->Width(), 32);
    ASSERT_EQ(picture->Height(), 32);
    EXPECT_TRUE(Near(picture->Image().At(4, 4), 0xFFC02020, 2));
    EXPECT_EQ(picture->Image().At(31, 31), 0xFF808080);
}

// Each class gives its own message for empty data. GIF and JPEG pass their libraries' text
// through.
TEST(Pictures, EmptyDataIsRefusedWithTheClassesMessage) {
    struct Case {
        PictureKind kind;
        const char* message;
    } cases[] = {
        {PictureKind::Bitmap, "Bitmap image is not valid"},
        {PictureKind::Icon, "Icon image is not valid"},
        {PictureKind::Gif, "GIF image is not valid: Failed to read from given file"},
        {PictureKind::Jpeg, "JPEG error #42: Empty input file"},
    };
    for (const auto& c : cases) EXPECT_EQ(Refusal(c.kind, {}), c.message);
}

// The graphic objects

TEST(Pictures, NewGraphicByKind) {
    struct Case {
        PictureKind kind;
        const char* className;
    } cases[] = {
        {PictureKind::Bitmap, "TBitmap"},
        {PictureKind::Icon, "TIcon"},
        {PictureKind::Gif, "TGIFImage"},
        {PictureKind::Jpeg, "TJPEGImage"},
    };
    for (const auto& c : cases) {
        const auto graphic = NewGraphic(c.kind);
        ASSERT_NE(graphic, nullptr);
        EXPECT_STREQ(graphic->ClassName(), c.className);
        EXPECT_TRUE(graphic->Empty());
    }
    EXPECT_EQ(NewGraphic(PictureKind::Empty), nullptr);
    EXPECT_EQ(NewGraphic(static_cast<PictureKind>(5)), nullptr);
}

// There must be exactly one kind per case. Each kind's LooksLike accepts its own fixture and
// rejects the other three and empty data.
TEST(Pictures, OneEntryForEachKind) {
    struct Case {
        PictureKind kind;
        const char* name;
        const char* extension;
        const char* file;  // begins as files of the kind do
    } cases[] = {
        {PictureKind::Bitmap, "bitmap", "bmp", "bmp-24.bmp"},
        {PictureKind::Icon, "icon", "ico", "ico-png.ico"},
        {PictureKind::Gif, "gif", "gif", "gif-ref.gif"},
        {PictureKind::Jpeg, "jpeg", "jpg", "lj-testorig.jpg"},
    };
    ASSERT_EQ(PictureKinds().size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureKindInfo* info = FindPictureKind(c.kind);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->name, c.name);
        EXPECT_EQ(info->extension, c.extension);
        EXPECT_EQ(FindPictureKind(c.name), info);
        for (const auto& other : cases)
            EXPECT_EQ(info->LooksLike(Fixture(other.file)), &other == &c) << other.file;
        EXPECT_FALSE(info->LooksLike({})) << "no data";
    }
    // GIF87a is accepted as well as GIF89a, but any other version string is not.
    Bytes gif87 = Fixture("gif-ref.gif");
    std::copy_n("GIF87a", 6, gif87.begin());
    EXPECT_TRUE(FindPictureKind(PictureKind::Gif)->LooksLike(gif87));
    std::copy_n("GIF88a", 6, gif87.begin());
    EXPECT_FALSE(FindPictureKind(PictureKind::Gif)->LooksLike(gif87));
    EXPECT_EQ(FindPictureKind(PictureKind::Empty), nullptr);
    EXPECT_EQ(FindPictureKind(static_cast<PictureKind>(5)), nullptr);
    EXPECT_EQ(FindPictureKind("png"), nullptr);
    EXPECT_EQ(FindPictureKind(""), nullptr);
}

// Four junk bytes come first and the stream starts at position 4, so decoders must read from the
// current position, not from 0.
TEST(Pictures, ReadsFromTheStreamsPosition) {
    for (const char* name : {"bmp-24.bmp", "ico-32.ico", "gif-ref.gif", "jpeg-grey.jpg"}) {
        Bytes bytes{'j', 'u', 'n', 'k'};
        Append(bytes, Fixture(name));
        TMemoryStream stream(bytes);
        stream.SetPosition(4);
        const auto graphic = NewGraphic(KindOf(name));
        graphic->LoadFromStream(stream);
        EXPECT_EQ(graphic->Image().Pixels, Decode(name)->Image().Pixels) << name;
    }
}

// A failed load must clear the picture it held, not leave the old image behind.
TEST(Pictures, AFailedLoadLeavesThePictureEmpty) {
    for (const char* name : {"bmp-24.bmp", "ico-32.ico", "gif-ref.gif", "jpeg-grey.jpg"}) {
        auto graphic = NewGraphic(KindOf(name));
        TMemoryStream good(Fixture(name));
        graphic->LoadFromStream(good);
        ASSERT_FALSE(graphic->Empty()) << name;
        TMemoryStream bad(Bytes{1, 2, 3});
        EXPECT_THROW(graphic->LoadFromStream(bad), EInvalidGraphic) << name;
        EXPECT_TRUE(graphic->Empty()) << name;
        EXPECT_EQ(graphic->Width(), 0) << name;
        EXPECT_TRUE(graphic->Image().Pixels.empty()) << name;
    }
}

// Clone must copy the pixels into a buffer of its own, so changing the copy leaves the original
// unchanged.
TEST(Pictures, CloneCopiesThePicture) {
    for (const char* name : {"bmp-32.bmp", "ico-4bpp.ico", "gif-transparent.gif", "jpeg-cmyk.jpg"}) {
        const auto original = Decode(name);
        const auto copy = original->Clone();
        ASSERT_NE(copy.get(), original.get());
        EXPECT_STREQ(copy->ClassName(), original->ClassName());
        EXPECT_EQ(copy->Image().Pixels, original->Image().Pixels) << name;
        EXPECT_EQ(copy->Transparent(), original->Transparent()) << name;
        EXPECT_NE(copy->Image().Pixels.data(), original->Image().Pixels.data()) << name;
    }
}

}  // namespace
