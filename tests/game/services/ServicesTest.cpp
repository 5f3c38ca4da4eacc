/*
 * Checks the service accessors, the configured package values, QR drawing, the central crop of a
 * camera-sized image and the RGB24 texture format. The fixture starts an application for each of
 * its tests and tears it down afterwards, together with the static configuration a test may have
 * changed. The QR tests encode the same text directly with libqrencode and compare its module map
 * with the pixels the service drew, so the expected picture does not come from the service. The
 * failure tests clear the log before each case, so the lines they find belong to that case.
 */
#include <gtest/gtest.h>

#include <qrencode.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/net/http/ServerTimeService.h"
#include "framework/res/metadata/MetadataService.h"
#include "game/config/AppDef.h"
#include "game/services/PackageService.h"
#include "game/services/QRCodeService.h"
#include "game/services/ServiceHelper.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn {
namespace {

class ServicesTest : public orn::testing::CoreFixture {
protected:
    ServicesTest() { orn::App::Start({}); }
    // One test destroys the application itself, so this Destroy can be the second one. The AppDef
    // values are static and would otherwise carry over into the next test.
    ~ServicesTest() override {
        orn::App::Destroy();
        AppDef::ResetDefaults();
    }
    orn::GameMgr& gm() { return orn::App::GameMgr(); }
    bool Warned(const std::string& part) {
        for (const auto& l : th().Lines(eng::LogKind::Warning))
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

// Registered under another service's id.
class Impostor : public orn::Service {
public:
    explicit Impostor(std::string serviceId) { id = std::move(serviceId); }
};

TEST_F(ServicesTest, AccessorsGiveTheServiceOnlyWhenRegisteredAndOfItsClass) {
    EXPECT_EQ(nullptr, ServiceHelper::MetadataService());
    EXPECT_EQ(nullptr, ServiceHelper::serverTimeService());
    EXPECT_EQ(nullptr, ServiceHelper::PackageService());
    EXPECT_EQ(nullptr, ServiceHelper::QRCodeService());
    gm().AddService(std::make_unique<Impostor>("MetadataService"));
    gm().AddService(std::make_unique<Impostor>("QRCodeService"));
    // The id is found but the object is of another class, so the accessor must give null and not a
    // wrongly cast pointer.
    EXPECT_EQ(nullptr, ServiceHelper::MetadataService());
    EXPECT_EQ(nullptr, ServiceHelper::QRCodeService());
    auto* st = gm().AddService(std::make_unique<orn::ServerTimeService>());
    auto* pkg = gm().AddService(std::make_unique<PackageService>());
    EXPECT_EQ(st, ServiceHelper::serverTimeService());
    EXPECT_EQ(pkg, ServiceHelper::PackageService());
    EXPECT_EQ(pkg, ServiceHelper::Get<PackageService>("PackageService"));
    // The same rule from the other side: a real service, asked for as the wrong class.
    EXPECT_EQ(nullptr, ServiceHelper::Get<QRCodeService>("PackageService"));
    orn::App::Destroy();
    EXPECT_EQ(nullptr, ServiceHelper::PackageService()); // no application
}

TEST_F(ServicesTest, PackageServiceReadsTheConfiguration) {
    AppDef::Authenticator = "marlo";
    AppDef::Channel = "store-1";
    PackageService p;
    EXPECT_EQ("PackageService", p.ID());
    EXPECT_EQ("marlo", p.Authenticator());
    EXPECT_EQ("store-1", p.Channel());
}

TEST_F(ServicesTest, QrImageMatchesTheEncoderAtEveryModuleCentre) {
    QRCodeService qr;
    // The last text holds a zero byte, so its length is given explicitly; an encoder that stopped
    // at the zero would draw a different symbol.
    for (const std::string& s : {std::string("uid-0001"), std::string(120, 'z'), std::string("a\0b", 3)}) {
        SCOPED_TRACE(s.size());
        auto tex = qr.EncodeStringToImg(s, 256, 256);
        ASSERT_NE(nullptr, tex);
        EXPECT_EQ(256, tex->width());
        EXPECT_EQ(eng::TextureFormat::RGB24, tex->format());
        EXPECT_EQ(256u * 256u * 3u, tex->GetRawTextureData().size());
        // Version 0 lets the library choose the smallest symbol that fits, at the highest error
        // correction level.
        QRcode* code = QRcode_encodeData(static_cast<int>(s.size()),
                                         reinterpret_cast<const unsigned char*>(s.data()), 0, QR_ECLEVEL_H);
        ASSERT_NE(nullptr, code);
        // One light module is added on each side as a border.
        const int n = code->width + 2;
        int mismatches = 0;
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) {
                const bool inside = r >= 1 && c >= 1 && r <= code->width && c <= code->width;
                // The low bit of each libqrencode byte says whether the module is dark;
                // subtracting 1 skips the border.
                const bool dark = inside && (code->data[(r - 1) * code->width + (c - 1)] & 1) != 0;
                // The centre of module (r, c); row 0 of the texture is the bottom.
                const int x = static_cast<int>((c + 0.5) * 256 / n);
                // Flips the row, as the map runs from the top. With n = 27, module (0, 0) has x =
                // int(4.74) = 4 and y = 255 - 4 = 251.
                const int y = 255 - static_cast<int>((r + 0.5) * 256 / n);
                const eng::Color32 px = tex->GetPixel32(x, y);
                const eng::Color32 want =
                    dark ? eng::Color32{0, 0, 0, 255} : eng::Color32{255, 255, 255, 255};
                mismatches += px.r != want.r || px.g != want.g || px.b != want.b || px.a != 255;
            }
        }
        QRcode_free(code);
        EXPECT_EQ(0, mismatches);
    }
}

// Every pixel follows the module map, also when one service draws sizes one after another (its buffers are
// reused between calls).
TEST_F(ServicesTest, QrImageFollowsTheModuleMapAtEveryPixelAcrossSizes) {
    QRCodeService qr;
    const std::string s = "A1B2C3D4E5F6";
    QRcode* code = QRcode_encodeData(static_cast<int>(s.size()), reinterpret_cast<const unsigned char*>(s.data()),
                                     0, QR_ECLEVEL_H);
    ASSERT_NE(nullptr, code);
    const std::int64_t m = code->width, n = m + 2;
    // The sizes shrink, change shape and return to the first, so pixels or dimensions left over
    // from an earlier call would show as mismatches.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{256, 256}, {37, 53}, {300, 7}, {256, 256}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        auto tex = qr.EncodeStringToImg(s, w, h);
        ASSERT_NE(nullptr, tex);
        int mismatches = 0;
        for (std::int64_t y = 0; y < h; ++y) {
            for (std::int64_t x = 0; x < w; ++x) {
                // Maps a pixel to its module by integer division, with -1 for the border. For a
                // 25-module symbol n is 27: at 300x7, the top row y = 6 gives r = -1, the bottom
                // row gives 6 * 27 / 7 - 1 = 22, and x = 299 gives c = 25, which is border again.
                const std::int64_t r = (h - 1 - y) * n / h - 1, c = x * n / w - 1;
                const bool dark = r >= 0 && c >= 0 && r < m && c < m && (code->data[r * m + c] & 1) != 0;
                mismatches += tex->GetPixel32(static_cast<int>(x), static_cast<int>(y)).r != (dark ? 0 : 255);
            }
        }
        EXPECT_EQ(0, mismatches);
    }
    QRcode_free(code);
}

TEST_F(ServicesTest, QrFailuresGiveNoTextureAndNeverLogTheText) {
    QRCodeService qr;
    // 2008 bytes, while the largest symbol holds 1273 at level H.
    const std::string secretish = "account-" + std::string(2000, 'q');
    struct Case {
        const char* name;
        std::string text;
        int w, h;
    };
    const Case cases[] = {
        {"beyond level-H capacity", secretish, 256, 256},
        {"zero size", "abc", 0, 256},
        {"negative size", "abc", 256, -1},
        {"too large", "abc", 4097, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        th().ClearLines();
        EXPECT_EQ(nullptr, qr.EncodeStringToImg(c.text, c.w, c.h));
        const auto errors = th().Lines(eng::LogKind::Error);
        ASSERT_EQ(1u, errors.size());
        // The log names only the length of the text, such as 2008 or 3, and the next check makes
        // sure the text itself is absent.
        EXPECT_NE(std::string::npos, errors[0].find("qr encode failed:" + std::to_string(c.text.size())));
        EXPECT_EQ(std::string::npos, errors[0].find(c.text));
    }
    // 4096 is still accepted where 4097 was refused; a height of 1 keeps the image small.
    EXPECT_NE(nullptr, qr.EncodeStringToImg("abc", 4096, 1));
}

TEST_F(ServicesTest, CentralCropStartsAtTheCentreAndReusesItsBuffer) {
    QRCodeService qr;
    std::vector<eng::Color32> src(640 * 480);
    // Each pixel stores its own index across three colour bytes, so a cropped pixel tells where it
    // came from. Two bytes would not do, as 640 * 480 is 307200.
    for (std::size_t i = 0; i < src.size(); ++i)
        src[i] = eng::Color32{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
                              static_cast<std::uint8_t>(i >> 16), 255};
    auto index = [](const eng::Color32& p) { return p.r | (p.g << 8) | (p.b << 16); };
    const auto& out = qr.GetCentralPixels(src, 640, 480, 200, 200);
    ASSERT_EQ(200u * 200u, out.size());
    // The crop is centred: (480 - 200) / 2 = 140 rows down and (640 - 200) / 2 = 220 columns in,
    // so it starts at 140 * 640 + 220 = 89820.
    EXPECT_EQ(89820, index(out[0]));
    EXPECT_EQ(89820 + 199, index(out[199]));
    // One output row later is a full source row later, hence the step of 640.
    EXPECT_EQ(89820 + 640, index(out[200]));
    EXPECT_EQ(89820 + 199 * 640 + 199, index(out.back()));
    const auto* first = out.data();
    src[89820] = eng::Color32{9, 9, 9, 255};
    // The returned reference is to the service's own buffer, so this call also changes what out
    // shows.
    const auto& again = qr.GetCentralPixels(src, 640, 480, 200, 200);
    EXPECT_EQ(first, again.data()); // the same buffer, new contents
    EXPECT_EQ(9, again[0].r);

    struct Case {
        const char* name;
        std::size_t bufferLength;
        int ow, oh, rw, rh;
    };
    // The short buffer lacks one row. In the last case 65536 * 65536 is 2^32, which wraps to 0 in
    // 32 bits and would let 16 pixels pass as enough, so the length check needs wider arithmetic.
    const Case bad[] = {
        {"wider than the source", 640 * 480, 640, 480, 641, 10},
        {"taller than the source", 640 * 480, 640, 480, 10, 481},
        {"short buffer", 640 * 479, 640, 480, 200, 200},
        {"zero request", 640 * 480, 640, 480, 0, 200},
        {"sizes whose product overflows 32 bits", 16, 65536, 65536, 1, 1},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        th().ClearLines();
        std::vector<eng::Color32> buf(c.bufferLength);
        EXPECT_TRUE(qr.GetCentralPixels(buf, c.ow, c.oh, c.rw, c.rh).empty());
        EXPECT_TRUE(Warned("central pixels"));
    }
}

TEST(Texture2DFormat, Rgb24DropsAlphaAndPacksThreeBytes) {
    eng::TestHost th;
    eng::Texture2D t(2, 1, eng::TextureFormat::RGB24);
    // Written with alpha 0, yet it reads back as 255, because the format has nowhere to keep
    // alpha.
    t.SetPixel(1, 0, eng::Color(1, 0, 0, 0));
    EXPECT_EQ(255, t.GetPixel32(1, 0).a);
    EXPECT_EQ(255, t.GetPixel32(0, 0).a);
    // Three bytes a pixel without padding: the untouched pixel is black, then comes the red one.
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 0, 255, 0, 0}), t.GetRawTextureData());
    eng::Texture2D rgba(1, 1);
    EXPECT_EQ(eng::TextureFormat::RGBA32, rgba.format());
    EXPECT_EQ(4u, rgba.GetRawTextureData().size());
}

} // namespace
} // namespace skarn
