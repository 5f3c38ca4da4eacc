/*
 * Looks up each seam anew on every call and stores nothing here. Models, the garage opener and the
 * top bar go through the shared First helpers, while the render manager, the map and the friend
 * list are reached through the game manager, giving null when there is no manager.
 */
#include "game/rooms/RoomSeams.h"

#include "game/ui/SeamLookup.h"

namespace skarn::seams {

IRankPointSource* RankPointSource() { return FirstModel<IRankPointSource>(); }
IChestConfigSink* ChestConfigSink() { return FirstModel<IChestConfigSink>(); }
IGarageOpener* GarageOpener() { return FirstController<IGarageOpener>(); }
ILocalUser* LocalUser() { return FirstModel<ILocalUser>(); }
IMatchInfoSink* MatchInfoSink() { return FirstModel<IMatchInfoSink>(); }
IGarageCars* GarageCars() { return FirstModel<IGarageCars>(); }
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
// Asks the same map as Showroom for a second interface, so one can be null while the other is not;
// check each separately.
IShowroomCar* ShowroomCar() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->SceneMgr().GetMap<IShowroomCar>() : nullptr;
}
ITopBar* TopBar() {
    return FirstView<ITopBar>();
}
std::string LocalUid() {
    ILocalUser* u = LocalUser();
    return u ? u->LocalUid() : std::string();
}

} // namespace skarn::seams
