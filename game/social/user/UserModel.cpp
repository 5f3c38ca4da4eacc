/*
 * Stores the profile fields of the signed-in player and raises an event when the flag, portrait or
 * avatar changes. SetData goes through the same setters as single updates, so log-in announces
 * changes in the same way. AvatarPath resolves the stored avatar id through the avatar table on
 * each call and keeps no copy.
 */
#include "game/social/user/UserModel.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/data/Tables.h"
#include "game/data/params/AvatarPrefaParam.h"

namespace skarn {
namespace {

// Without an app or a game manager the event is dropped silently, while the caller's field keeps
// its new value.
void EmitOnGame(std::string_view name, const std::string& body) {
    orn::App* app = orn::App::Instance();
    if (orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr) gm->EventMgr().EmitEvent(orn::GeneralEvent(std::string(name), body));
}

} // namespace

void UserModel::SetFlag(std::string value) {
    // The field is optional, so none differs from empty text: a first call with empty text stores
    // it and raises the event.
    if (flag_ == value) return;
    flag_ = value;
    EmitOnGame(orn::GameGeneralEvents::USER_PROFILE_FLAG_CHANGED, value);
}

void UserModel::SetUserPortraitURL(std::string value) {
    if (userPortraitURL_ == value) return;
    userPortraitURL_ = value;
    EventMgr().EmitEvent(orn::GeneralEvent(std::string(orn::GameGeneralEvents::USER_PROFILE_PORTRAIT_CHANGED), value));
}

void UserModel::SetAvatarID(std::string value) {
    if (avatarID_ == value) return;
    avatarID_ = value;
    EmitOnGame(orn::GameGeneralEvents::USER_PROFILE_PLAYER_AVATAR_CHANGED, value);
}

std::string UserModel::AvatarPath() const {
    if (!avatarID_ || avatarID_->empty()) return {};
    const avatar::Ptr row = avatar::GetById(*avatarID_);
    if (!row) return {};
    const std::optional<AvatarPrefaParam> p = ParseAvatarPrefaParam(row->prefab);
    if (!p || !p->standing) {
        orn::Logger::LogWarning("bad avatar model column:{0}", *avatarID_);
        return {};
    }
    return *p->standing;
}

// The portrait event is raised before the frame, alliance, flag, likes and avatar are assigned, so
// a new listener should not count on those fields being current.
void UserModel::SetData(const proto::AuthUserLoginResult& result) {
    const proto::UserProfile& p = result.userprofile();
    UserName = p.name();
    SetUserPortraitURL(p.pic());
    UserPortraitFrame = p.picframe();
    AllianceName = p.clubname();
    SetFlag(p.flag());
    LikeCount = p.like();
    SetAvatarID(p.avatar());
}

} // namespace skarn
