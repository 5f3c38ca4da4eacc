/*
 * Exercises the pixel raster by drawing into small images and reading single pixels back, then by
 * passing its PNG output through the engine's decoder. Drawing calls change the image in place,
 * and At gives access to a pixel or an empty result outside the bounds. Png turns the same pixels
 * into bytes, which are compared with the raster after decoding, with a file on disk, or chunk by
 * chunk. Each test builds its own Raster, so no drawing carries over between tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "platform/engine/render/pixels/Raster.h"
#include "platform/engine/testing/TestHost.h"
#include "platform/engine/ui/PngCodec.h"
#include "platform/engine/ui/Texture2D.h"

namespace {

using eng::Raster;
using eng::Rgb;

constexpr Rgb BG = Rgb::Hex(0x1E1E1E);
constexpr Rgb INK = Rgb::Hex(0x3C78D8);

// Pixel (x, y) has its centre at (x + 0.5, y + 0.5), and the probes sit on both sides of each
// edge. A rect from x 2 to 5 therefore inks columns 2, 3 and 4, but not 5.
TEST(RasterTest, ShapesCoverThePixelsWhoseCentreIsInside) {
    struct Probe {
        int x, y;
        bool inked;
    };
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table can't capture anything.
        void (*draw)(Raster&);
        std::vector<Probe> probes;
    };
    // For the disc at (8, 8) with radius 3, pixel (10, 8) is 2.5 across and 0.5 down from the
    // centre, about 2.55 away, so it is inked. Pixel (10, 10) is about 3.54 away and stays
    // background.
    const Case cases[] = {
        {"rect",
         [](Raster& r) { r.FillRect(2, 3, 5, 4, INK); },
         {{2, 3, true}, {4, 3, true}, {5, 3, false}, {2, 4, false}}},
        {"rect reversed", [](Raster& r) { r.FillRect(5, 4, 2, 3, INK); }, {{2, 3, true}, {1, 3, false}}},
        {"stroke",
         [](Raster& r) { r.StrokeRect(0, 0, 10, 10, 2, INK); },
         {{0, 5, true}, {1, 5, true}, {2, 5, false}, {9, 9, true}, {5, 5, false}}},
        {"disc",
         [](Raster& r) { r.FillDisc(8, 8, 3, INK); },
         {{8, 8, true}, {10, 8, true}, {11, 8, false}, {9, 9, true}, {10, 10, false}}},
        {"ring", [](Raster& r) { r.Ring(8, 8, 4, 1, INK); }, {{8, 8, false}, {11, 8, true}, {12, 8, false}}},
        {"line",
         [](Raster& r) { r.Line(0.5f, 0.5f, 10.5f, 0.5f, 1, INK); },
         {{0, 0, true}, {10, 0, true}, {11, 0, false}, {5, 1, false}}},
        {"diagonal", [](Raster& r) { r.Line(0, 0, 16, 16, 1.5f, INK); }, {{7, 7, true}, {7, 9, false}}},
        {"triangle",
         [](Raster& r) {
             // The long side is the line x + y = 10. The centre of pixel (4, 4) sums to 9 and is
             // inside; that of (5, 5) sums to 11 and is outside.
             const std::vector<eng::Vector2> t = {{0, 0}, {10, 0}, {0, 10}};
             r.FillPolygon(t, INK);
         },
         {{1, 1, true}, {8, 0, true}, {8, 8, false}, {4, 4, true}, {5, 5, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh image per case, so ink from one shape can't satisfy the probes of the next.
        Raster r(16, 16, BG);
        c.draw(r);
        for (const Probe& p : c.probes)
            EXPECT_EQ(*r.At(p.x, p.y), p.inked ? INK : BG) << p.x << "," << p.y;
    }
}

TEST(RasterTest, DrawingIsClippedAndBadCoordinatesDrawNothing) {
    Raster r(8, 6, BG);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Huge but finite corners are clipped to the image, while an infinite corner further down
    // draws nothing. The last argument selects the half blend over what is already there.
    r.FillRect(-1e30f, -1e30f, 1e30f, 1e30f, INK, true);
    // Channel averages of BG and INK: (30 + 60) / 2 = 45, (30 + 120) / 2 = 75 and (30 + 216) / 2 =
    // 123.
    const Rgb half{static_cast<std::uint8_t>((0x1E + 0x3C) / 2), static_cast<std::uint8_t>((0x1E + 0x78) / 2),
                   static_cast<std::uint8_t>((0x1E + 0xD8) / 2)};
    EXPECT_EQ(*r.At(0, 0), half);
    EXPECT_EQ(*r.At(7, 5), half);
    // White differs from the blended fill, so a single stray pixel from the calls below fails the
    // full scan.
    const Rgb other = Rgb::Hex(0xFFFFFF);
    r.FillDisc(nan, 3, 2, other);
    r.FillRect(0, 0, inf, 3, other);
    r.Line(0, 0, nan, nan, 2, other);
    r.FillDisc(100, 100, 5, other);
    r.Plot(-1, 0, other);
    r.Plot(8, 0, other);
    const std::vector<eng::Vector2> two = {{0, 0}, {5, 5}};
    r.FillPolygon(two, other);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(*r.At(x, y), half) << x << "," << y;
    EXPECT_FALSE(r.At(8, 0));
    EXPECT_FALSE(r.At(0, -1));
    // An oversized width is cut to the PNG limit and a negative height becomes 0. With no rows
    // there is nothing to encode, so Png returns no bytes.
    Raster big(5000, -3, BG);
    EXPECT_EQ(big.width(), static_cast<int>(eng::PNG_MAX_SIDE));
    EXPECT_EQ(big.height(), 0);
    EXPECT_TRUE(big.Png().empty());
}

TEST(RasterTest, PngDecodesToTheSamePixelsAndIsWrittenWhole) {
    eng::TestHost host;
    Raster r(12, 7, BG);
    r.FillRect(0, 0, 3, 2, INK);
    r.Plot(11, 6, Rgb::Hex(0xFFD700));
    eng::Texture2D tex;
    const auto png = r.Png();
    ASSERT_TRUE(tex.LoadImage(png));
    ASSERT_EQ(tex.width(), 12);
    ASSERT_EQ(tex.height(), 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 12; ++x) {
            // Row 0 is the top of the raster, so y = 0 is compared with texture row 6.
            const Rgb want = *r.At(x, y);
            // The texture's rows run from the bottom.
            const eng::Color32 got = tex.GetPixel32(x, 6 - y);
            ASSERT_EQ(got, (eng::Color32{want.r, want.g, want.b, 255})) << x << "," << y;
        }

    const std::string path = host.root() + "/pic.png";
    ASSERT_TRUE(r.WritePng(path));
    std::ifstream f(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)),
                                          std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, png);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    // A missing directory must be reported as a failure, with no temporary file left behind.
    EXPECT_FALSE(r.WritePng(host.root() + "/no/such/dir/pic.png"));
    EXPECT_FALSE(std::filesystem::exists(host.root() + "/no/such/dir/pic.png.tmp"));
}

// Text chunks ride along with the pixels: each keyword once, in order, a keyword over PNG's 79 characters cut
// there, an empty one left out; the image still decodes the same.
TEST(RasterTest, TextChunksAreWrittenBeforeTheImageAndTheImageStillDecodes) {
    Raster r(4, 3, BG);
    r.Plot(1, 1, INK);
    const std::string longKey(100, 'k');
    const eng::PngText texts[] = {
        {"mode", "game_mode_turf"}, {"", "dropped"}, {longKey, "cut"}, {"score", ""}};
    const std::vector<std::uint8_t> png = r.Png(texts);
    std::vector<std::pair<std::string, std::string>> got;
    bool beforeImage = true;
    // Walks the chunks after the 8-byte signature. Each has a 4-byte big-endian length, a 4-byte
    // type, the data and a 4-byte checksum, so the smallest takes 12 bytes.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t len = (std::size_t{png[at]} << 24) | (std::size_t{png[at + 1]} << 16) |
                                (std::size_t{png[at + 2]} << 8) | png[at + 3];
        const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               png.begin() + static_cast<std::ptrdiff_t>(at + 8));
        if (type == "IDAT") beforeImage = false;
        if (type == "tEXt") {
            EXPECT_TRUE(beforeImage);
            const std::string body(png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                   png.begin() + static_cast<std::ptrdiff_t>(at + 8 + len));
            // A zero byte splits keyword from text. For "score" it is the last byte, at index 5,
            // so the second substr starts at the end and gives an empty string.
            got.emplace_back(body.substr(0, body.find('\0')), body.substr(body.find('\0') + 1));
        }
        // The length covers the data only: a 13-byte header chunk at 8 puts the next chunk at 33.
        at += 12 + len;
    }
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                       {"mode", "game_mode_turf"}, {std::string(79, 'k'), "cut"}, {"score", ""}}));
    eng::PngImage img;
    ASSERT_TRUE(eng::DecodePng(png, img));
    EXPECT_EQ(img.width, 4);
    const std::vector<std::uint8_t> plain = r.Png();
    eng::PngImage plainImg;
    ASSERT_TRUE(eng::DecodePng(plain, plainImg));
    EXPECT_EQ(img.rgba, plainImg.rgba);
}

} // namespace
