/*
 * Sends a like for a player and turns the answer into profile changes. Like chooses the route and
 * ends in Post, at once or from the dialog's purchase button. TakeAnswer decodes the response and
 * Apply writes the decoded result into a profile; neither calls the other, so the caller joins
 * them. Between calls nothing is kept here but the stored confirmation preference.
 */
#include "game/social/user/ui/LikeFlow.h"

#include <memory>
#include <utility>

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "game/services/LocLangService.h"
#include "game/social/user/UserCache.h"
#include "game/social/user/UserController.h"
#include "game/social/user/UserProfileController.h"
#include "game/social/user/UserProfileModel.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/ui/tween/Tweener.h"
#include "protocol/user.pb.h"

namespace skarn {
namespace {

// A null cost stands for a free like. Without a controller nothing is sent and the handler is not
// called.
void Post(const std::string& uid, const RedeemerData* cost, orn::HttpHandler handler) {
    auto* ctl = seams::FirstController<UserProfileController>();
    if (ctl == nullptr) {
        orn::Logger::LogError("no UserProfileController");
        return;
    }
    ctl->PostLike(uid, cost, std::move(handler));
}

// Stays at the maximum where the sum would overflow: 2147483647 gives 2147483647 again.
std::int32_t PlusOne(std::int32_t v) {
    return orn::CheckedAdd<std::int32_t>(v, 1).value_or(v);
}

} // namespace

// With a maximum of 5, a likeToday of 4 is still free and 5 is not. Without a model the maximum is
// 0.
bool LikeFlow::ShowsFreeLike(std::int32_t likeToday) {
    auto* model = seams::FirstModel<UserProfileModel>();
    return likeToday < (model ? model->MaxFreeLikeNum : 0);
}

void LikeFlow::Like(const eng::Tracked* owner, const std::string& uid, std::int32_t likeToday,
                    orn::HttpHandler handler, std::function<bool()> alive) {
    auto* model = seams::FirstModel<UserProfileModel>();
    // The first entry of LikePrice is the one charged; a missing model leaves the price null and
    // so takes the free route below.
    RedeemerDataPtr price = model && !model->LikePrice.empty() ? model->LikePrice.front() : nullptr;
    if (ShowsFreeLike(likeToday) || price == nullptr) {
        Post(uid, nullptr,
             orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(owner, std::move(handler)));
        return;
    }
    auto wrapped = orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(owner, std::move(handler));
    if (UserCache::GetInt(IGNORE_CONFIRM_KEY) != 0) {
        Post(uid, price.get(), std::move(wrapped));
        return;
    }
    auto data = std::make_shared<CommonDialogData>();
    data->Title = LocLangService::GetLocString("ID_USER_PROFILE_COMFIRM_LIKE_TITLE");
    const std::string quantity = std::to_string(price->Quantity);
    data->Content =
        LocLangService::GetLocFormatString("ID_USER_PROFILE_COMFIRM_LIKE_CONTENT", {&quantity, 1});
    data->Togglelabel = LocLangService::GetLocString("ID_FRIEND_SYSTEM_LIKE_TOGGLE_LABEL");
    data->ToggleValue = false;
    // Saved on the change itself: the dialog may be closed by any button afterwards.
    data->ToggleOnValueChanged = [](bool on) {
        UserCache::SetInt(IGNORE_CONFIRM_KEY, on ? 1 : 0);
        UserCache::Save();
    };
    data->CancelButtonData = std::make_shared<CommonDialogData::ButtonData>(
        LocLangService::GetLocString("ID_COMMON_CANCEL"), nullptr, true, nullptr);
    // The press comes after Like has returned, so uid, price and the handler are captured by
    // value. `alive` is asked at the press, not when the dialog opens.
    data->PurchaseButtonData = std::make_shared<CommonDialogData::ButtonData>(
        LocLangService::GetLocString("ID_USER_PROFILE_LIKE"),
        orn::SafeAction::Wrap<>(owner,
                                [uid, price, wrapped, alive = std::move(alive)] {
                                    if (!alive || alive()) Post(uid, price.get(), wrapped);
                                }),
        true, price);
    CommonDialogLogic::Open(std::move(data));
}

std::optional<proto::UserLikeResult> LikeFlow::TakeAnswer(orn::HttpResponse& rsp) {
    if (!rsp.OK()) {
        orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
        return std::nullopt;
    }
    std::optional<proto::UserLikeResult> result = rsp.PbMsg<proto::UserLikeResult>();
    if (!result) {
        orn::Logger::LogError("Deserialize failed.");
        return std::nullopt;
    }
    UserController::OnRefreshBaseProperty(result->has_base() ? &result->base() : nullptr);
    return result;
}

// The counters are stepped here and not read from the answer, so applying one result twice would
// count the like twice.
void LikeFlow::Apply(proto::UserProfile& profile, const proto::UserLikeResult& result) {
    *profile.mutable_lovers() = result.likes();
    profile.set_liketoday(PlusOne(profile.liketoday()));
    profile.set_like(PlusOne(profile.like()));
}

void LikeFlow::PlayHeart(eng::TweenAlpha* alpha, eng::TweenPosition* position) {
    if (alpha != nullptr) alpha->sceneObject()->SetActive(true);
    // Resetting before playing restarts a heart that is still moving. A null tween is skipped, and
    // the casts give both pointers the one type the list needs.
    for (eng::Tweener* t : {static_cast<eng::Tweener*>(alpha), static_cast<eng::Tweener*>(position)}) {
        if (t == nullptr) continue;
        t->ResetToBeginning();
        t->PlayForward();
    }
}

} // namespace skarn
