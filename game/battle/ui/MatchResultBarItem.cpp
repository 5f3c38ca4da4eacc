/*
 * Shared base code of the result screen's bar items: it keeps the reward, finds the bar's widgets
 * under the root and writes to them. StoreReward has to run before the display methods have an
 * effect, as it fills the weak references they use. Those references are read again at each use,
 * so a bar that is gone is skipped.
 */
#include "game/battle/ui/MatchResultBarItem.h"

#include <utility>

#include "framework/core/log/ToText.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/text/StringHelper.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/ui/UiFind.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/ui/Graphic.h"
#include "protocol/item_store.pb.h"

namespace skarn {

// Stops the routine so that it can't resume on a destroyed item.
MatchResultBarItem::~MatchResultBarItem() {
    orn::CoroutineMgr::StopCo(routine);
}

std::string MatchResultBarItem::ProgressText(std::int32_t cur, std::int32_t max) {
    const std::string values[] = {orn::ToText(cur), orn::ToText(max)};
    return orn::StringHelper::FormatStrings(PROGRESS_FORMAT, values);
}

std::string MatchResultBarItem::RewardType() const {
    return rewardData ? rewardData->id() : std::string();
}

std::int32_t MatchResultBarItem::RewardCount() const {
    return rewardData ? rewardData->quantity() : 0;
}

std::int64_t MatchResultBarItem::CountStep(std::int64_t quantity) {
    return orn::CountUpStep(quantity, MAX_COUNT_FRAMES);
}

// Going through double loses nothing that matters, as it is exact up to 2^53, far past the 32-bit
// range. A count of 3000000000 ends at 2147483647 instead of wrapping.
std::int32_t MatchResultBarItem::Shown(std::int64_t v) {
    return orn::SaturateCast<std::int32_t>(static_cast<double>(v));
}

// The lookups start from the current root, so call SetRoot first; after a later root change the
// references still point at the old widgets until this runs again.
void MatchResultBarItem::StoreReward(const proto::Redeemer* reward) {
    rewardData = reward ? std::make_unique<proto::Redeemer>(*reward) : nullptr;
    eng::SceneObject* r = root.Get();
    progressBar = ui::FindComp<orn::OrnProgressBar>(r, "exp_progress_bar");
    frontFill = ui::FindComp<eng::Image>(r, "exp_progress_bar/mask_ft");
    progressDeltaTxt = ui::FindComp<eng::Text>(r, "exp_progress_bar/con/delta");
    upIcon = ui::FindObj(r, "exp_progress_bar/con/icon_up");
    downIcon = ui::FindObj(r, "exp_progress_bar/con/icon_down");
}

void MatchResultBarItem::ShowFront(bool enable, std::int32_t cur, std::int32_t max, bool fullFill) {
    eng::Image* img = frontFill.Get();
    if (img == nullptr) return;
    img->sceneObject()->SetActive(enable);
    if (!enable) return;
    // Shows a full bar instead of an empty one: cur 0 of max 100 becomes 100 of 100, a fill of 1.
    if (cur == 0 && fullFill && max > 0) cur = max;
    // 30 of 120 gives 0.25. A max of 0 or less gives a full bar and avoids the division.
    img->fillAmount = max > 0 ? eng::Mathf::Clamp01(static_cast<float>(cur) / static_cast<float>(max)) : 1.0f;
}

void MatchResultBarItem::SetLabel(const std::string& text, float fill) {
    if (orn::OrnProgressBar* bar = progressBar.Get()) {
        bar->SetText(text);
        bar->SetPercent(fill);
    }
}

void MatchResultBarItem::SetDelta(const std::string& text, bool up, bool down) {
    ui::SetActive(upIcon.Get(), up);
    ui::SetActive(downIcon.Get(), down);
    if (eng::Text* t = progressDeltaTxt.Get()) t->SetText(text);
}

void MatchResultBarItem::ScaleBar(float y) {
    if (orn::OrnProgressBar* bar = progressBar.Get()) bar->transform()->SetLocalScale({1, y, 1});
}

void MatchResultBarItem::ShowBar() {
    if (orn::OrnProgressBar* bar = progressBar.Get()) bar->sceneObject()->SetActive(true);
}

void MatchResultBarItem::PlayAvatarAnim(IShowroom::AvatarAnim anim) {
    if (IShowroom* map = seams::Showroom()) map->PlayAvatarAnim(anim);
}

// The old routine is stopped first, so two never drive the same widgets.
void MatchResultBarItem::Start(eng::Routine r) {
    orn::CoroutineMgr::StopCo(routine);
    routine = orn::CoroutineMgr::RunCo(std::move(r));
}

} // namespace skarn
