/*
 * Builds one protocol message per profile request and sends it through Post, which joins an
 * optional handler of the controller's own with the caller's. Renaming and the two avatar requests
 * have such a handler; it checks the response status, decodes the message and changes the models
 * only when both succeed. Models are filled with the values from the answer, not with the
 * arguments of the request. The unlock answer can also carry base properties, which go on to
 * UserController.
 */
#include "game/social/user/UserProfileController.h"

#include <optional>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/net/NetHooks.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/data/RedeemerData.h"
#include "game/services/HandlerChain.h"
#include "game/social/user/UserController.h"
#include "game/social/user/UserModel.h"
#include "game/social/user/UserProfileModel.h"
#include "game/ui/UiSeams.h"
#include "protocol/user.pb.h"

namespace skarn {
namespace {

orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}

// Null without an app or a game manager as well as without the model, so one check at the call
// site covers all three.
template <typename T> T* ModelOf() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetModel<T>() : nullptr;
}

} // namespace

// A null own handler means the controller has nothing to do with the answer itself. Both handlers
// are moved into the chain, so neither may be used here afterwards. Without a router they are
// dropped and the caller gets no callback.
void UserProfileController::Post(const char* path, const google::protobuf::Message& body,
                                 orn::HttpHandler own, orn::HttpHandler handler) {
    orn::HttpRouter* r = seams::HttpRouter();
    if (r == nullptr) {
        orn::Logger::LogError("no http router for:{0}", path);
        return;
    }
    r->PostPbMsg(path, body, ChainHandlers(std::move(own), std::move(handler)));
}

void UserProfileController::GetUserProfileByUid(const std::string& uid, orn::HttpHandler handler) {
    proto::UserProfileReq req;
    req.set_uid(uid);
    Post(PROFILE_PATH, req, nullptr, std::move(handler));
}

// Uses the same path as the lookup by uid; the server can tell them apart only by which field of
// the message is set.
void UserProfileController::GetUserProfileByAid(const std::string& aid, orn::HttpHandler handler) {
    proto::UserProfileReq req;
    req.set_aid(aid);
    Post(PROFILE_PATH, req, nullptr, std::move(handler));
}

void UserProfileController::GetUserProfilesByUid(const std::vector<std::string>& uids,
                                                 orn::HttpHandler handler) {
    proto::GetUsersProfileReq req;
    // Order and duplicates are kept as given, and an empty list still sends a request.
    for (const std::string& uid : uids)
        req.add_uid(uid);
    Post(PROFILES_PATH, req, nullptr, std::move(handler));
}

void UserProfileController::PostChangeProfileSelfDesc(const std::string& desc, orn::HttpHandler handler) {
    proto::ChangeUserInfoRequest req;
    req.set_info(desc);
    Post(CHANGE_INFO_PATH, req, nullptr, std::move(handler));
}

// A null cost sends the like without a cost field and skips the balance check.
void UserProfileController::PostLike(const std::string& uid, const RedeemerData* cost,
                                     orn::HttpHandler handler) {
    proto::UserLikeRequest req;
    req.set_uid(uid);
    if (cost != nullptr) {
        proto::Redeemer* r = req.mutable_cost();
        r->set_id(cost->ID);
        r->set_quantity(cost->Quantity);
        r->set_type(cost->Type());
        // The check runs on an object built from the message's own cost, so what is compared with
        // the inventory is what would be sent.
        const RedeemerData due(r);
        // Only a negative result stops the like; zero counts as enough.
        if (UserInventoryHelper::CheckIsRedeemerEnough(&due) < 0) {
            orn::NetHooks::Toast().ShowToast(seams::LocString("ID_STORE_DIAMOND_NOT_ENOUGH_TITLE"));
            return;
        }
    }
    Post(LIKE_PATH, req, nullptr, std::move(handler));
}

void UserProfileController::PostValidateNickName(const std::string& name, orn::HttpHandler handler) {
    proto::CheckUserNickNameRequest req;
    req.set_name(name);
    Post(CHECK_NICKNAME_PATH, req, nullptr, std::move(handler));
}

void UserProfileController::PostChangeNickName(const std::string& name, orn::HttpHandler handler) {
    proto::ChangeUserNickNameRequest req;
    req.set_nickname(name);
    Post(
        CHANGE_NICKNAME_PATH, req,
        [](orn::HttpRequest&, orn::HttpResponse& rsp) {
            if (!rsp.OK()) return;
            // A garbled answer must not blank the name.
            const std::optional<proto::ChangeUserNickNameRespons> res =
                rsp.PbMsg<proto::ChangeUserNickNameRespons>();
            if (!res) {
                orn::Logger::LogError("Deserialize failed.");
                return;
            }
            const std::string& nick = res->nickname();
            // The model takes the new name before the event goes out, so a listener that reads
            // UserModel already sees it. Each model is optional: if one is absent, the other is
            // still updated and the event still raised.
            if (UserModel* user = ModelOf<UserModel>()) user->UserName = nick;
            // Keeps CanChangeNickName right without a new log-in: with a limit of 1 and a count of
            // 0 a rename is allowed, and after this step 1 < 1 is false.
            if (UserProfileModel* profile = ModelOf<UserProfileModel>()) ++profile->NickNameChangedCount;
            if (orn::GameMgr* gm = Gm())
                gm->EventMgr().EmitEvent(orn::GeneralEvent(
                    std::string(orn::GameGeneralEvents::USER_PROFILE_NICKNAME_CHANGED), nick));
        },
        std::move(handler));
}

void UserProfileController::UnlockAvatar(const std::string& avatar, orn::HttpHandler handler) {
    proto::UnlockAvatarReq req;
    req.set_avatar(avatar);
    Post(
        UNLOCK_AVATAR_PATH, req,
        [](orn::HttpRequest&, orn::HttpResponse& rsp) {
            if (!rsp.OK()) {
                // Only the error code is handled here; the caller's handler is a separate link in
                // the chain.
                orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
                return;
            }
            const std::optional<proto::UnlockAvatarRes> res = rsp.PbMsg<proto::UnlockAvatarRes>();
            if (!res) {
                orn::Logger::LogError("Deserialize failed.");
                return;
            }
            // AvatarID stays: the avatar tab sets it from the same answer.
            if (UserModel* user = ModelOf<UserModel>()) user->SetUserPortraitURL(res->pic());
            // An answer without base properties is passed on as null, which UpdateBaseUserProperty
            // ignores. Passing the message's default instance instead would deliver empty level-up
            // and trade lists to the sinks.
            UserController::OnRefreshBaseProperty(res->has_base() ? &res->base() : nullptr);
        },
        std::move(handler));
}

void UserProfileController::ChangePlayerAvatar(const std::string& avatar, orn::HttpHandler handler) {
    proto::ModifyUserAvatarReq req;
    req.set_avatar(avatar);
    Post(
        UPDATE_AVATAR_PATH, req,
        [](orn::HttpRequest&, orn::HttpResponse& rsp) {
            if (!rsp.OK()) {
                orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
                return;
            }
            const std::optional<proto::ModifyUserAvatarRes> res = rsp.PbMsg<proto::ModifyUserAvatarRes>();
            if (!res) {
                orn::Logger::LogError("Deserialize failed.");
                return;
            }
            if (UserModel* user = ModelOf<UserModel>()) {
                // The avatar's event is raised while the portrait still has its old address, so a
                // listener that needs both should wait for the portrait event. Either setter stays
                // quiet if its value did not change, so that second event may not come.
                user->SetAvatarID(res->avatar());
                user->SetUserPortraitURL(res->pic());
            }
        },
        std::move(handler));
}

} // namespace skarn
