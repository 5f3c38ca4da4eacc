/*
 * Puts the current match into a captioned PNG file. Tick waits for the chosen moment: it either
 * hangs an exit observer on the battle's process controller or counts seconds from the first
 * Regular frame, and both ways end in Take. Take captures the scene, draws the map, reads the
 * mode's figures and has WithCaption stack the caption strip and the legend row under the map
 * before writing. done_ is set before either way calls Take, so a failed write is not tried again
 * by Tick.
 */
#include "game/skarn/pilot/MatchPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/stage/BattleProcessController.h"
#include "game/battle/stage/BattleStage.h"
#include "game/battle/stage/BattleMapPictureSource.h"
#include "game/battle/render/BattleMapPicture.h"
#include "game/config/AppDef.h"
#include "game/skarn/pilot/ModeScore.h"
#include "platform/engine/render/pixels/BitmapFont.h"
#include "protocol/match_room.pb.h"

namespace skarn {

namespace {

// The largest S that Parse accepts in "regular+S": 3600 passes, 3600.5 gives null.
constexpr double MAX_REGULAR_SECONDS = 3600;

// Null both without an application and without its manager, so one check covers callers during
// start and shutdown.
orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app != nullptr ? app->GetGameMgr() : nullptr;
}

// The legend row: each shape the map draws, drawn the map's way, with its name, so the picture reads alone.
void DrawLegend(eng::Raster& out, int top) {
    using P = BattleMapPicture;
    const eng::Rgb ink = eng::Rgb::Hex(0xF0F0F0);
    const float y0 = static_cast<float>(top), y1 = y0 + eng::GLYPH_H, cy = y0 + eng::GLYPH_H * 0.5f;
    int x = 4;
    // An icon `w` pixels wide at x, then its name.
    const auto item = [&](int w, const char* name, const auto& draw) {
        // x is captured by reference, so each item moves the start of the next one. The first
        // icon, 10 wide at x = 4, spans 4 to 14 and its name starts at 16; the next icon starts 5
        // px after the x that DrawText returns.
        draw(static_cast<float>(x), static_cast<float>(x + w));
        x = eng::DrawText(out, x + w + 2, top, name, ink) + 5;
    };
    item(10, "you", [&](float a, float) {
        out.FillDisc(a + 5, cy, 3, P::LOCAL_TANK);
        out.Ring(a + 5, cy, 5, 1.5f, P::WHITE);
    });
    item(eng::GLYPH_H, "your camp", [&](float a, float b) { out.FillRect(a, y0, b, y1, P::LOCAL_CAMP); });
    item(eng::GLYPH_H, "other camp", [&](float a, float b) { out.FillRect(a, y0, b, y1, P::OTHER_CAMP); });
    item(eng::GLYPH_H, "view", [&](float a, float b) { out.StrokeRect(a, y0, b, y1, 1, P::CAMERA); });
    item(eng::GLYPH_H, "ball", [&](float a, float) { out.FillDisc(a + 3.5f, cy, 3, P::BALL); });
    item(eng::GLYPH_H, "gem", [&](float a, float) { out.FillRect(a + 1.5f, cy - 2, a + 5.5f, cy + 2, P::GEM); });
    // Goals and bases are one shape: a half-filled square outlined in its camp's colour, on the ground.
    item(eng::GLYPH_H, "goal/base", [&](float a, float b) {
        out.FillRect(a, y0, b, y1, P::GROUND);
        out.FillRect(a, y0, b, y1, P::LOCAL_CAMP, true);
        out.StrokeRect(a, y0, b, y1, 2, P::LOCAL_CAMP);
    });
    // Twice the glyph height plus one leaves a one-pixel gap between the two squares: static
    // barriers on the left, destructible ones on the right.
    item(2 * eng::GLYPH_H + 1, "barriers", [&](float a, float b) {
        out.FillRect(a, y0, a + eng::GLYPH_H, y1, P::STATIC_BARRIER);
        out.FillRect(b - eng::GLYPH_H, y0, b, y1, P::DESTRUCTIBLE_BARRIER);
    });
    item(eng::GLYPH_H, "grass", [&](float a, float b) {
        out.FillRect(a, y0, b, y1, P::GROUND);
        out.FillRect(a, y0, b, y1, P::GRASS, true);
    });
}

} // namespace

// The result is as wide as the map and 32 rows taller, 16 for the caption and 16 for the legend: a
// 200x300 map becomes 200x332.
eng::Raster MatchPicture::WithCaption(const eng::Raster& map, const ModeScore& score, double clockSeconds,
                                      bool localIsA) {
    eng::Raster out(map.width(), map.height() + CAPTION_HEIGHT + LEGEND_HEIGHT, CAPTION_BACKGROUND);
    // Pixels for which the map has no value are skipped and so keep the caption's background
    // colour.
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x)
            if (const auto c = map.At(x, y)) out.Plot(x, y, *c);
    // "TURF  [A] 37  [B] 41  TIME 0:55": each camp's swatch in its colour on the picture.
    const int top = map.height() + (CAPTION_HEIGHT - eng::GLYPH_H) / 2;
    const eng::Rgb ink = eng::Rgb::Hex(0xF0F0F0);
    int x = 4;
    x = eng::DrawText(out, x, top, score.mode.empty() ? std::string("match") : score.ModeWord(), ink) + 8;
    // The letter belongs to the camp but the colour to the side: with localIsA false, A gets
    // OTHER_CAMP's swatch and B gets LOCAL_CAMP's. A negative figure prints the letter alone,
    // which is how a mode without figures is shown.
    auto camp = [&](const char* name, bool local, std::int32_t figure) {
        const eng::Rgb colour = local ? BattleMapPicture::LOCAL_CAMP : BattleMapPicture::OTHER_CAMP;
        out.FillRect(static_cast<float>(x), static_cast<float>(top), static_cast<float>(x + eng::GLYPH_H),
                     static_cast<float>(top + eng::GLYPH_H), colour);
        x += eng::GLYPH_H + 3;
        x = eng::DrawText(out, x, top, std::string(name) + (figure >= 0 ? " " + std::to_string(figure) : ""),
                          ink) +
            8;
    };
    camp("A", localIsA, score.HasFigures() ? score.a : -1);
    camp("B", !localIsA, score.HasFigures() ? score.b : -1);
    // Rounded to whole seconds, so 55.4 reads "time 0:55". The cap of 36000 s limits the text to
    // "time 600:00", well inside the buffer.
    const long secs = std::lround(std::min(clockSeconds, 36000.0));
    char clock[32];
    std::snprintf(clock, sizeof clock, "time %ld:%02ld", secs / 60, secs % 60);
    eng::DrawText(out, x, top, clock, ink);
    DrawLegend(out, map.height() + CAPTION_HEIGHT + (LEGEND_HEIGHT - eng::GLYPH_H) / 2);
    return out;
}

// The link between the exit observer and this object. The observer holds it weakly and the
// destructor clears self, so a call that comes late finds either an expired pointer or a null self
// and does nothing.
struct MatchPicture::Shared {
    MatchPicture* self = nullptr;
};

std::optional<MatchPicture::When> MatchPicture::When::Parse(const std::string& text) {
    // An empty regularSeconds is what sends Tick down the exit path.
    if (text == "exit") return When{};
    constexpr std::string_view PREFIX = "regular+";
    if (!text.starts_with(PREFIX) || text.size() == PREFIX.size()) return std::nullopt;
    const char* s = text.c_str() + PREFIX.size();
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    // Rejects text without a number, trailing characters as in "regular+30s", and the "inf" and
    // "nan" that strtod itself accepts.
    if (end == s || *end != '\0' || !std::isfinite(v) || v <= 0 || v > MAX_REGULAR_SECONDS)
        return std::nullopt;
    return When{v};
}

MatchPicture::MatchPicture(std::string path, When when)
    : path_(std::move(path)), when_(when), shared_(std::make_shared<Shared>()) {
    shared_->self = this;
}

MatchPicture::~MatchPicture() {
    shared_->self = nullptr;
}

void MatchPicture::Tick(double now) {
    orn::GameMgr* gm = Gm();
    if (gm == nullptr || done_) return;
    if (!when_.regularSeconds) {
        // Set each frame: a restarted application has a new controller, possibly at the old one's address.
        auto* pc = gm->GetController<BattleProcessController>();
        if (pc == nullptr) return;
        // Once done_ is set, Tick returns early and stops renewing the observer, while the check
        // of done_ inside keeps a second exit call from writing again.
        pc->SetExitObserver([weak = std::weak_ptr<Shared>(shared_)] {
            const std::shared_ptr<Shared> s = weak.lock();
            if (s && s->self != nullptr && !s->self->done_) {
                s->self->done_ = true;
                s->self->Take();
            }
        });
        return;
    }
    const auto* stage = gm->SceneMgr().GetStage<BattleStage>();
    if (stage == nullptr || stage->CurNormalState() != BattleStage::NormalState::Regular) return;
    // The zero point is the first Regular frame and is not reset later, so time spent outside
    // Regular counts too. With "regular+30" and a first Regular frame at 12.0, the picture is due
    // at the first Regular tick from 42.0 on.
    if (regularSince_ < 0) regularSince_ = now;
    if (now - regularSince_ < *when_.regularSeconds) return;
    done_ = true;
    Take();
}

// Does not look at done_, so a direct call writes whenever it is made. The size is stored after a
// successful write, and that is what Written tests.
bool MatchPicture::Take() {
    const BattleModel* model = BattleHelper::Model();
    if (model == nullptr || !model->MapData) {
        orn::Logger::LogError("snapshot png failed:{0} (no match)", path_);
        return false;
    }
    const BattleMapPictureScene scene = BattleMapPictureSource::Capture();
    const eng::Raster map = BattleMapPicture(scene).Draw();
    if (map.width() == 0) {
        orn::Logger::LogError("snapshot png failed:{0}", path_);
        return false;
    }
    const ModeScore score = CurrentModeScore(*model);
    const auto* stage = Gm() != nullptr ? Gm()->SceneMgr().GetStage<BattleStage>() : nullptr;
    // A missing stage or a negative time shows as 0:00.
    const double clock = stage != nullptr ? std::max(0.0, static_cast<double>(stage->ShowTime())) : 0.0;
    const std::string matchId = model->MatchInfo ? model->MatchInfo->matchid() : std::string();
    // Camp 1 is A throughout, matching CurrentModeScore, which puts camp 1's figure in a.
    const bool localIsA = model->LocalPlayerCamp() == 1;
    const eng::Raster r = WithCaption(map, score, clock, localIsA);
    // With figures this reads like "turf, tiles camp A 37 - camp B 41".
    const std::string scoreText = score.HasFigures()
                                      ? CampFigures(score.label, std::to_string(score.a), std::to_string(score.b))
                                      : std::string("none");
    const eng::PngText texts[] = {{"mode", score.mode.empty() ? std::string("unknown") : score.mode},
                                  {"score", scoreText},
                                  {"match id", matchId},
                                  {"client version", AppDef::Version}};
    if (!r.WritePng(path_, texts)) {
        orn::Logger::LogError("snapshot png failed:{0}", path_);
        return false;
    }
    width_ = r.width();
    height_ = r.height();
    orn::Logger::LogMsg("snapshot png:{0} ({1}x{2})", path_, width_, height_);
    return true;
}

std::string MatchPicture::Line() const {
    if (!Written()) return {};
    return "picture: " + path_ + " (" + std::to_string(width_) + "x" + std::to_string(height_) + ")";
}

} // namespace skarn
