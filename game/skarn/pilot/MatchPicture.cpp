#include "game/skarn/pilot/MatchPicture.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleProcessController.h"
#include "game/battle/flow/BattleStage.h"
#include "game/battle/render/BattleMapPicture.h"
#include "game/battle/render/ground/BattleMapPictureSource.h"

namespace skarn {

namespace {

constexpr double MAX_REGULAR_SECONDS = 3600;

orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app != nullptr ? app->GetGameMgr() : nullptr;
}

} // namespace

struct MatchPicture::Shared {
    MatchPicture* self = nullptr;
};

std::optional<MatchPicture::When> MatchPicture::When::Parse(const std::string& text) {
    if (text == "exit") return When{};
    constexpr std::string_view PREFIX = "regular+";
    if (!text.starts_with(PREFIX) || text.size() == PREFIX.size()) return std::nullopt;
    const char* s = text.c_str() + PREFIX.size();
    char* end = nullptr;
    const double v = std::strtod(s, &end);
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
    if (regularSince_ < 0) regularSince_ = now;
    if (now - regularSince_ < *when_.regularSeconds) return;
    done_ = true;
    Take();
}

bool MatchPicture::Take() {
    const BattleModel* model = BattleHelper::Model();
    if (model == nullptr || !model->MapData) {
        orn::Logger::LogError("snapshot png failed:{0} (no match)", path_);
        return false;
    }
    const BattleMapPictureScene scene = BattleMapPictureSource::Capture();
    const eng::Raster r = BattleMapPicture(scene).Draw();
    if (r.width() == 0 || !r.WritePng(path_)) {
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
