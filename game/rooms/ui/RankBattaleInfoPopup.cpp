/*
 * Opens the popup frame and fills its list by cloning row templates found in the loaded layout.
 * Open hands a fresh logic object to the frame manager; once the root is there, OnRootLoaded looks
 * up the widgets and calls BuildRows, which reads the tiers from the rank battle model. The
 * widgets are held weakly, and OnDestroy takes the close handler off again.
 */
#include "game/rooms/ui/RankBattaleInfoPopup.h"

#include <memory>
#include <optional>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "game/rooms/RankBattleModel.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {

void RankBattaleInfoPopup::Open() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = RES_ID;
    info->ClosedType = orn::GUIFrameClosedType::Destroy;
    info->Layer = fm->GetGUIFrameLayer(LAYER);
    info->Logic = std::make_shared<RankBattaleInfoPopup>();
    fm->Open(info);
}

void RankBattaleInfoPopup::OnRootLoaded(const std::string&, std::int32_t err) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    // On a failed load the weak handles stay empty, so OnDestroy finds no button and does nothing.
    if (err != 0 || root == nullptr) return;
    eng::Button* close = ui::FindComp<eng::Button>(root, "Title/CloseButton");
    eng::SceneObject* content = ui::FindObj(root, "Body/Scroll View/Viewport/Content");
    closeButton = close;
    contentRT = content;
    desc = ui::FindComp<eng::Text>(content, "TextWrapper/Text");
    row0 = ui::FindObj(content, "Row0");
    row1 = ui::FindObj(content, "Row1");
    row2 = ui::FindObj(content, "Row2");
    if (close != nullptr) {
        // The handler closes by RES_ID, the same id Open puts into the frame info, so the two must
        // stay equal.
        close->onClick.AddListener(orn::SafeAction::Wrap<>(this, [] {
            if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Close(RES_ID, nullptr, true);
        }));
    }
    BuildRows();
}

void RankBattaleInfoPopup::BuildRows() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    const RankBattleModel* model = gm ? gm->GetModel<RankBattleModel>() : nullptr;
    // Holding the shared pointer keeps the configuration alive while the rows are built. A
    // non-null conf also proves model non-null, which the code below relies on.
    const std::shared_ptr<const proto::RankBattleConfigRes> conf = model ? model->Config : nullptr;
    if (!conf) {
        orn::Logger::LogError("no rank battle config for:{0}", RES_ID);
        if (eng::Text* d = desc.Get()) d->SetText("");
        return;
    }
    std::optional<std::string> curName;
    if (model->UserData) {
        if (const auto cur = model->UserData->CurTier()) curName = cur->name();
    }
    if (eng::Text* d = desc.Get()) d->SetText(conf->description());
    eng::SceneObject* content = contentRT.Get();
    if (content == nullptr) return;
    const int n = conf->tiers_size();
    for (int i = 0; i < n; ++i) {
        const proto::RankBattleTier& tier = conf->tiers(i);
        // The current tier is matched by name and wins over the alternation: otherwise index 0
        // takes row0, index 1 row1, index 2 row0 again.
        eng::SceneObject* tpl = (curName && tier.name() == *curName) ? row2.Get()
                                : (i % 2 == 1)                       ? row1.Get()
                                                                     : row0.Get();
        if (tpl == nullptr) continue;
        eng::SceneObject* row = eng::Instantiate(tpl, content->transform(), false);
        if (row == nullptr) continue;
        if (auto* rank = ui::FindComp<eng::Text>(row, "Rank")) rank->SetText(tier.name());
        if (auto* badge = ui::FindComp<orn::OrnImage>(row, "Badge")) badge->SetAssetName(tier.img());
        std::string score = std::to_string(tier.points());
        // A tier ends one point below the next one's start, and the last is open: starts of 0, 100
        // and 250 give "0-99", "100-249" and "250+". This needs tiers listed by rising points. The
        // subtraction is done in 64 bits so it cannot overflow.
        score += i + 1 < n ? "-" + std::to_string(std::int64_t{conf->tiers(i + 1).points()} - 1) : "+";
        if (auto* text = ui::FindComp<eng::Text>(row, "Score")) text->SetText(score);
        // Activated last, so the row appears with its fields already filled.
        row->SetActive(true);
    }
}

void RankBattaleInfoPopup::OnDestroy() {
    if (eng::Button* b = closeButton.Get()) b->onClick.RemoveAllListeners();
}

} // namespace skarn
