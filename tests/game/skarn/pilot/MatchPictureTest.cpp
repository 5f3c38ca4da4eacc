// The run's match picture: the option text, and the file written whole from a loaded match or not at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/flow/BattleMap.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/stage/BattleStage.h"
#include "game/battle/flow/StageActorMgr.h"
#include "game/battle/stage/BattleMapPictureSource.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/battle/render/BattleMapPicture.h"
#include "game/skarn/pilot/MatchPicture.h"
#include "game/skarn/pilot/ModeScore.h"
#include "platform/engine/render/pixels/BitmapFont.h"
#include "platform/engine/testing/TestHost.h"
#include "platform/engine/ui/Texture2D.h"
#include "server/content/MatchBuilder.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/support/battle/BattleTables.h"
#include "tests/support/battle/LoadedMatch.h"

namespace skarn::test {
namespace {

namespace fs = std::filesystem;

// Parsing is strict: the word's case counts, nothing may follow the number, and the seconds must
// be finite, above zero and not as large as 1e9.
TEST(MatchPictureWhenTest, ExitOrSecondsIntoRegularPlay) {
    struct Case {
        const char* text;
        // The outer optional says whether the text is accepted, the inner one holds the seconds.
        // "exit" is therefore an engaged outer value around an empty inner one, while a refused
        // text has no outer value at all.
        std::optional<std::optional<double>> want; // outer empty: refused
    };
    const Case cases[] = {
        {"exit", std::optional<double>{}},
        {"regular+3", 3.0},
        {"regular+0.5", 0.5},
        {"regular+0", std::nullopt},
        {"regular+-2", std::nullopt},
        {"regular+", std::nullopt},
        {"regular+3s", std::nullopt},
        {"regular+nan", std::nullopt},
        {"regular+inf", std::nullopt},
        {"regular+1e9", std::nullopt},
        {"Exit", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = MatchPicture::When::Parse(c.text);
        // Asserting this first makes it valid to dereference want below whenever got has a value.
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) EXPECT_EQ(got->regularSeconds, *c.want);
    }
}

// Gives each test a running application and an empty directory of its own process to write into. A
// test that needs a loaded match creates it in match.
class MatchPictureTest : public orn::testing::CoreFixture {
protected:
    MatchPictureTest() {
        orn::App::AppConfig conf;
        orn::App::Start(conf);
        dir = fs::temp_directory_path() / ("match_picture_" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id may have left, so the checks for absent
        // files start from an empty directory.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~MatchPictureTest() override {
        // The match has to go while the application still exists. Left to the member's own
        // destruction, it would outlive App::Destroy.
        match.reset();
        orn::App::Destroy();
        fs::remove_all(dir);
    }
    // Returns the whole file as bytes; a file that can't be opened gives an empty vector.
    static std::vector<std::uint8_t> Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir;
    std::unique_ptr<LoadedMatch> match;
};

// A failed Take leaves no trace but the error line: no file, no picture line, and Written stays
// false.
TEST_F(MatchPictureTest, WithoutAMatchNothingIsWritten) {
    MatchPicture p((dir / "a.png").string(), {});
    EXPECT_FALSE(p.Take());
    EXPECT_FALSE(p.Written());
    EXPECT_EQ(p.Line(), "");
    EXPECT_FALSE(fs::exists(dir / "a.png"));
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "snapshot png failed:" + (dir / "a.png").string()));
}

TEST_F(MatchPictureTest, TheKitMatchPictureDecodesToItsPixelsAndABadPathIsLoggedOnly) {
    match = std::make_unique<LoadedMatch>();
    const std::string path = (dir / "end.png").string();
    MatchPicture p(path, {});
    ASSERT_TRUE(p.Take());
    // The map's 496 x 240, the caption strip and the legend row below it.
    EXPECT_EQ(p.Line(), "picture: " + path + " (496x272)");
    // No temporary file may remain beside the finished picture.
    EXPECT_FALSE(fs::exists(path + ".tmp"));

    const std::vector<std::uint8_t> bytes = Read(path);
    eng::Texture2D t;
    ASSERT_TRUE(t.LoadImage(bytes));
    ASSERT_EQ(t.width(), 496);
    ASSERT_EQ(t.height(), 240 + MatchPicture::CAPTION_HEIGHT + MatchPicture::LEGEND_HEIGHT);
    // Draws the map again from the same match. No frame runs between Take and this capture, so the
    // two must agree pixel for pixel.
    const eng::Raster want = BattleMapPicture(BattleMapPictureSource::Capture()).Draw();
    // Only the map part is compared. Map row 0 is texture row 271, the top one, and the caption
    // and legend lie in the 32 rows at the bottom.
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x) {
            const eng::Rgb w = *want.At(x, y);
            // The texture's rows run bottom to top.
            const eng::Color32 got = t.GetPixel32(x, t.height() - 1 - y);
            ASSERT_EQ(got, (eng::Color32{w.r, w.g, w.b, 255})) << x << "," << y;
        }

    // The parent directory does not exist. Take must fail with a logged error and must not create
    // the directory.
    const std::string bad = (dir / "missing" / "end.png").string();
    MatchPicture q(bad, {});
    EXPECT_FALSE(q.Take());
    EXPECT_EQ(q.Line(), "");
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "snapshot png failed:" + bad));
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

// The tEXt chunks of a PNG file, keyword to text, in file order.
std::vector<std::pair<std::string, std::string>> TextChunks(const std::vector<std::uint8_t>& png) {
    // Walks the chunks from the front and stops at the first one that doesn't fit in the data.
    // Checksums are skipped, not verified.
    std::vector<std::pair<std::string, std::string>> out;
    // The first chunk follows the eight-byte PNG signature.
    std::size_t at = 8;
    // Twelve bytes is the smallest chunk: four each for length, type and checksum. The check also
    // keeps the reads of length and type inside the buffer.
    while (at + 12 <= png.size()) {
        // The length is big-endian and counts the data alone: bytes 0, 0, 1, 2 give 258.
        const std::size_t len = (std::size_t{png[at]} << 24) | (std::size_t{png[at + 1]} << 16) |
                                (std::size_t{png[at + 2]} << 8) | png[at + 3];
        const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               png.begin() + static_cast<std::ptrdiff_t>(at + 8));
        if (at + 12 + len > png.size()) break;
        if (type == "tEXt") {
            const std::string body(png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                   png.begin() + static_cast<std::ptrdiff_t>(at + 8 + len));
            // A zero byte parts keyword from text. Without one the whole body becomes the keyword
            // and the text is empty.
            const std::size_t nul = body.find('\0');
            out.emplace_back(body.substr(0, nul), nul == std::string::npos ? "" : body.substr(nul + 1));
        }
        // Steps over header, data and checksum: a header chunk with 13 data bytes at offset 8
        // leads to offset 33.
        at += 12 + len;
    }
    return out;
}

TEST_F(MatchPictureTest, TheCaptionSaysTheModeAndCampsAndTheFileCarriesItsTexts) {
    match = std::make_unique<LoadedMatch>();
    const std::string path = (dir / "caption.png").string();
    MatchPicture p(path, {});
    ASSERT_TRUE(p.Take());
    const std::vector<std::uint8_t> bytes = Read(path);
    const auto texts = TextChunks(bytes);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], (std::pair<std::string, std::string>{"mode", "game_mode_football"}));
    EXPECT_EQ(texts[1].first, "score");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the figures after it are left open.
    EXPECT_EQ(texts[1].second.rfind("football, goals camp A ", 0), 0u) << texts[1].second;
    EXPECT_EQ(texts[2].first, "match id");
    EXPECT_EQ(texts[3].first, "client version");
    EXPECT_FALSE(texts[3].second.empty());

    // The strip: both camps' colours as swatches and light glyph pixels on its dark ground. The texture's
    // rows run bottom to top: the legend row comes first.
    eng::Texture2D t;
    ASSERT_TRUE(t.LoadImage(bytes));
    int local = 0, other = 0, ink = 0;
    // Starts above the legend's rows, since the legend's swatches use the camp colours too and
    // would spoil the exact counts.
    for (int y = MatchPicture::LEGEND_HEIGHT; y < MatchPicture::LEGEND_HEIGHT + MatchPicture::CAPTION_HEIGHT; ++y)
        for (int x = 0; x < t.width(); ++x) {
            const eng::Color32 c = t.GetPixel32(x, y);
            const eng::Rgb rgb{c.r, c.g, c.b};
            local += rgb == BattleMapPicture::LOCAL_CAMP;
            other += rgb == BattleMapPicture::OTHER_CAMP;
            ink += rgb == eng::Rgb::Hex(0xF0F0F0);
        }
    // Each camp has one square swatch of glyph height. Equality also shows that no text covers it
    // and that nothing else in the strip has its colour.
    EXPECT_EQ(local, eng::GLYPH_H * eng::GLYPH_H);
    EXPECT_EQ(other, eng::GLYPH_H * eng::GLYPH_H);
    EXPECT_GT(ink, 100) << "the mode, the figures and the clock are written";
}

// The legend row names every shape the map draws, each in the map's own colours, inside the picture.
TEST(MatchPictureLegendTest, EveryShapeOfTheMapHasItsSwatchInTheLegendRow) {
    // The legend can be tested on a plain raster, because WithCaption needs neither a match nor an
    // application.
    const eng::Raster map(496, 240, BattleMapPicture::OUTSIDE);
    ModeScore score;
    const eng::Raster r = MatchPicture::WithCaption(map, score, 55, true);
    ASSERT_EQ(r.height(), 240 + MatchPicture::CAPTION_HEIGHT + MatchPicture::LEGEND_HEIGHT);
    const int top = 240 + MatchPicture::CAPTION_HEIGHT;
    // Counts exact colour matches from the legend's top row down, leaving out the map and the
    // caption strip.
    const auto count = [&](eng::Rgb c) {
        int n = 0;
        for (int y = top; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x)
                n += *r.At(x, y) == c;
        return n;
    };
    // A half-filled square on the ground, as the map draws grass and the insides of goals and bases.
    const auto onGround = [](eng::Rgb c) {
        // Lets FillRect do the blending on a single pixel and reads the result, so the expected
        // colour follows the drawing code.
        eng::Raster one(1, 1, BattleMapPicture::GROUND);
        one.FillRect(0, 0, 1, 1, c, true);
        return *one.At(0, 0);
    };
    const struct {
        const char* shape;
        eng::Rgb colour;
    } shapes[] = {
        {"local tank", BattleMapPicture::LOCAL_TANK},   {"local player's ring", BattleMapPicture::WHITE},
        {"local camp", BattleMapPicture::LOCAL_CAMP},   {"other camp", BattleMapPicture::OTHER_CAMP},
        {"camera's view", BattleMapPicture::CAMERA},    {"ball", BattleMapPicture::BALL},
        {"gem", BattleMapPicture::GEM},                 {"barrier", BattleMapPicture::STATIC_BARRIER},
        {"crate", BattleMapPicture::DESTRUCTIBLE_BARRIER}, {"grass", onGround(BattleMapPicture::GRASS)},
        {"goal or base", onGround(BattleMapPicture::LOCAL_CAMP)},
    };
    // More than three pixels are asked for, which a thin outline can meet but a stray pixel or two
    // cannot.
    for (const auto& s : shapes)
        EXPECT_GT(count(s.colour), 3) << s.shape;
    // Nine names, the last one whole inside the picture: the rightmost ink stays off the edge.
    int right = 0;
    // Finds the rightmost text pixel. At a width of 496 it must lie beyond 248, so the names fill
    // over half the row, and before 492, so the last one is not cut off.
    for (int y = top; y < r.height(); ++y)
        for (int x = 0; x < r.width(); ++x)
            if (*r.At(x, y) == eng::Rgb::Hex(0xF0F0F0)) right = std::max(right, x);
    EXPECT_GT(right, r.width() / 2);
    EXPECT_LT(right, r.width() - 4);
}

TEST(BitmapFontTest, EveryCharacterTheCaptionUsesHasAGlyphAndOthersAreBlank) {
    // Reads GLYPH_H row bytes, so even a character without a drawing must come with that many zero
    // rows.
    const auto blank = [](const std::uint8_t* rows) {
        for (int i = 0; i < eng::GLYPH_H; ++i)
            if (rows[i] != 0) return false;
        return true;
    };
    for (char c : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcxyz:-./%+,()_#"))
        EXPECT_FALSE(blank(eng::Glyph(c))) << c;
    for (char c : std::string(" ?!\x01\x7f"))
        EXPECT_TRUE(blank(eng::Glyph(c))) << int(c);
    // A drawn text advances six pixels a character and stays inside the canvas.
    eng::Raster r(20, 10, eng::Rgb{});
    // The returned value is the x after the last character: 2 + 3 * 6 = 20, exactly the canvas
    // width.
    EXPECT_EQ(eng::DrawText(r, 2, 1, "AB8", eng::Rgb::Hex(0xFFFFFF)), 2 + 3 * eng::GLYPH_ADVANCE);
    EXPECT_EQ(*r.At(2, 1 + 3), eng::Rgb::Hex(0xFFFFFF)) << "A's bar";
}

// A map that never loads: the stage's phases are switched by hand.
class IdleMap : public BattleMap {
public:
    IdleMap() : BattleMap(BattleTables::SCENE, nullptr) {}
    void OnStart() override {}
};

// Ticks carry absolute seconds, and the wait counts from the first tick that finds the stage in
// regular play, here 10. With "regular+2" the picture is due at 12: 11.9 is too early and 12
// itself is enough. Counting from the ticks at 1 or 5 would have written it too soon.
TEST_F(MatchPictureTest, IntoRegularPlayThePictureIsWrittenOnceAfterItsSeconds) {
    BattleTables tables;
    auto* model = orn::App::GameMgr().AddModel(std::make_unique<BattleModel>());
    const auto login = MatchBuilder::Standard().LocalPlayer(1).Build();
    // Map id, grid and model data all come from the same login message, so they describe one map.
    NetOptimizeHelper::SetMapId(login.matchinfo().mapid());
    NetOptimizeHelper::SetGridInfo(GridInfo(login.matchinfo().grid()));
    model->UpdateMapData(BattleMapData::Deserialize(login.matchinfo()));
    model->UpdateLocalPlayerId(1);
    // Both factories are shared by every stage, so they are replaced before the stage is built and
    // cleared at the end of the test.
    BattleStage::MapFactory() = [] { return std::make_unique<IdleMap>(); };
    BattleStage::ActorMgrFactory() = [] { return std::make_unique<NullStageActorMgr>(); };
    auto& scene = orn::App::GameMgr().SceneMgr();
    scene.SetStage(std::make_unique<BattleStage>());
    auto* stage = scene.GetStage<BattleStage>();

    const fs::path path = dir / "regular.png";
    MatchPicture p(path.string(), *MatchPicture::When::Parse("regular+2"));
    p.Tick(1);
    stage->SwitchNormalState(BattleStage::NormalState::StartCountDown);
    p.Tick(5);
    EXPECT_FALSE(fs::exists(path)) << "not in regular play yet";
    stage->SwitchNormalState(BattleStage::NormalState::Regular);
    p.Tick(10);
    p.Tick(11.9);
    EXPECT_FALSE(fs::exists(path)) << "1.9 s into regular play";
    p.Tick(12);
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(p.Line(), "picture: " + path.string() + " (496x272)");
    // With the file removed, a second write would show as a new file at the tick at 30, well past
    // the due time.
    fs::remove(path);
    p.Tick(30);
    EXPECT_FALSE(fs::exists(path)) << "once per run";

    scene.SetStage(nullptr);
    BattleStage::MapFactory() = nullptr;
    BattleStage::ActorMgrFactory() = nullptr;
}

} // namespace
} // namespace skarn::test
