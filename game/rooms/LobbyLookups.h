#pragma once
// What the lobby screens read of the running game: the room model and controller (null without them), the
// current match type, and small view helpers. Main thread only.
#include <string>

#include "game/rooms/CounterpartTableModel.h"
#include "game/rooms/RoomController.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/scene/Component.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn::lobby {

inline CounterpartTableModel* RoomModel() { return seams::FirstModel<CounterpartTableModel>(); }
inline RoomController* Controller() { return seams::FirstController<RoomController>(); }
inline std::string MatchType() {
    CounterpartTableModel* m = RoomModel();
    return m ? m->MatchType() : std::string();
}
// Ranked and quick groups, as opposed to rooms.
inline bool IsGroup(const std::string& type) { return type == "rank" || type == "quick"; }
inline void Show(eng::Component* c, bool on) {
    if (c != nullptr) c->sceneObject()->SetActive(on);
}

} // namespace skarn::lobby
