#include "game/rooms/RoomSeams.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/SceneMgr.h"

namespace skarn::seams {
namespace {
orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}
} // namespace

IRankPointSource* RankPointSource() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetModel<IRankPointSource>() : nullptr;
}
IChestConfigSink* ChestConfigSink() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetModel<IChestConfigSink>() : nullptr;
}
IGarageOpener* GarageOpener() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetController<IGarageOpener>() : nullptr;
}
ILocalUser* LocalUser() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetModel<ILocalUser>() : nullptr;
}
IMatchInfoSink* MatchInfoSink() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetModel<IMatchInfoSink>() : nullptr;
}
IGarageCars* GarageCars() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetModel<IGarageCars>() : nullptr;
}
IRenderStageHost* RenderStageHost() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->SceneMgr().GetRenderMgr<IRenderStageHost>() : nullptr;
}
IFriendListSource* FriendListSource() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetController<IFriendListSource>() : nullptr;
}
IShowroom* Showroom() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->SceneMgr().GetMap<IShowroom>() : nullptr;
}
ITopBar* TopBar() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetView<ITopBar>() : nullptr;
}
std::string LocalUid() {
    ILocalUser* u = LocalUser();
    return u ? u->LocalUid() : std::string();
}

} // namespace skarn::seams
