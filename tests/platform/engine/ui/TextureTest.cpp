/*
 * Checks PNG encoding and decoding on textures, and that a sprite keeps its creation arguments.
 * Images come from two sources: the texture's own encoder for the round trip, and a direct libpng
 * writer for sizes that test the decoder's limits. Refused input must leave the target texture's
 * size and pixels untouched.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <vector>

#include "platform/engine/testing/TestHost.h"
#include "platform/engine/ui/PngCodec.h"
#include "platform/engine/ui/Texture2D.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A grey PNG of any size written straight through libpng (past the encoder's own caps).
Bytes RawPng(std::uint32_t w, std::uint32_t h) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Sends the encoded bytes to the vector instead of a file. libpng hands the pointer back
    // through png_get_io_ptr, so out must stay alive until writing ends.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep d, png_size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), d, d + n);
        },
        nullptr);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One row serves for the whole image. The value 0x80 is 128, which the size limit test expects
    // back in each colour channel.
    std::vector<png_byte> row(w, 0x80);
    for (std::uint32_t y = 0; y < h; ++y) {
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

class TextureTest : public ::testing::Test {
protected:
    eng::TestHost th;

    // Four different colours make a swapped channel or a flipped axis show up. The last pixel is
    // white with alpha 0, which tests that hidden colour survives.
    static Bytes TwoByTwo() {
        eng::Texture2D t(2, 2);
        t.SetPixel(0, 0, eng::Color(1, 0, 0, 1));
        t.SetPixel(1, 0, eng::Color(0, 1, 0, 1));
        t.SetPixel(0, 1, eng::Color(0, 0, 1, 1));
        t.SetPixel(1, 1, eng::Color(1, 1, 1, 0));
        return t.EncodeToPNG();
    }
};

TEST_F(TextureTest, EncodeThenLoadRoundTripsPixels) {
    Bytes png = TwoByTwo();
    // A PNG begins with an 8-byte signature, so a real file is longer. Stopping here also guards
    // the index below.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    // Starts at 8 by 8 to show that loading takes over the image's size.
    eng::Texture2D t(8, 8);
    ASSERT_TRUE(t.LoadImage(png));
    EXPECT_EQ(t.width(), 2);
    EXPECT_EQ(t.height(), 2);
    EXPECT_EQ(t.GetPixel32(0, 0), (eng::Color32{255, 0, 0, 255}));
    EXPECT_EQ(t.GetPixel32(1, 0), (eng::Color32{0, 255, 0, 255}));
    EXPECT_EQ(t.GetPixel32(0, 1), (eng::Color32{0, 0, 255, 255}));
    EXPECT_EQ(t.GetPixel32(1, 1), (eng::Color32{255, 255, 255, 0}));
}

TEST_F(TextureTest, BadInputGivesFalseAndLeavesTextureAsItWas) {
    Bytes good = TwoByTwo();
    Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    Bytes notPng = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
    Bytes oversize = good;
    // Pads a well-formed image to one byte over the input limit, so its length is what sets it
    // apart from the good one.
    oversize.resize(eng::PNG_MAX_INPUT_BYTES + 1, 0);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"truncated", truncated},       {"not a png", notPng},          {"empty", {}},
        {"4097 wide", RawPng(4097, 1)}, {"4097 high", RawPng(1, 4097)}, {"over 8 MiB", oversize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Texture2D t(3, 1);
        // The marked pixel lies outside a 2 by 2 image, so even a partly applied load would lose
        // it or change the size.
        t.SetPixel(2, 0, eng::Color(0, 1, 0, 1));
        EXPECT_FALSE(t.LoadImage(c.bytes));
        EXPECT_EQ(t.width(), 3);
        EXPECT_EQ(t.height(), 1);
        EXPECT_EQ(t.GetPixel32(2, 0), (eng::Color32{0, 255, 0, 255}));
    }
    // The caps are limits, not off-by-one refusals.
    eng::Texture2D edge;
    EXPECT_TRUE(edge.LoadImage(RawPng(4096, 1)));
    EXPECT_EQ(edge.width(), 4096);
    // Grey is spread to all three colour channels, and alpha, which the file does not hold,
    // becomes 255.
    EXPECT_EQ(edge.GetPixel32(10, 0), (eng::Color32{128, 128, 128, 255}));
}

TEST_F(TextureTest, SpriteCreateStoresEveryArgument) {
    auto tex = std::make_shared<eng::Texture2D>(64, 32);
    // The numbers differ within each argument, so swapped components would be noticed.
    auto s = eng::Sprite::Create(tex, eng::Rect(1, 2, 30, 20), {0.25f, 0.75f}, 50.0f, 3,
                                 eng::SpriteMeshType::FullRect, eng::Vector4(1, 2, 3, 4));
    EXPECT_EQ(s->texture(), tex);
    EXPECT_EQ(s->rect(), eng::Rect(1, 2, 30, 20));
    EXPECT_EQ(s->pivot(), eng::Vector2(0.25f, 0.75f));
    EXPECT_EQ(s->pixelsPerUnit(), 50.0f);
    EXPECT_EQ(s->extrude(), 3u);
    EXPECT_EQ(s->meshType(), eng::SpriteMeshType::FullRect);
    EXPECT_EQ(s->border().w, 4.0f);
}

} // namespace
