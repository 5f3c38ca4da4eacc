#pragma once
// How a seam finds its owner: the first registered module of a registry that implements it (registries walk in
// registration order), or null when no application or owner exists. Main thread only.
#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/SceneMgr.h"

namespace skarn::seams {

inline orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}
// The game manager's bus, or null.
inline orn::EventMgr* GameBus() {
    orn::GameMgr* gm = Gm();
    return gm ? &gm->EventMgr() : nullptr;
}
template <class T> T* FirstModel() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetModel<T>() : nullptr;
}
// The first model's own bus, or null: the bus of a HandlerSet on that model.
template <class T> orn::EventMgr* ModelBus() {
    T* m = FirstModel<T>();
    return m ? &m->EventMgr() : nullptr;
}
template <class T> T* FirstController() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetController<T>() : nullptr;
}
template <class T> T* FirstView() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetView<T>() : nullptr;
}
template <class T> T* FirstService() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetService<T>() : nullptr;
}

} // namespace skarn::seams
