/*
 * Copies one server chest message into a slot's plain fields, leaving IsNew at false for the model
 * to decide.
 */
#include "game/economy/ChestData.h"

#include "protocol/car_chest.pb.h"

namespace skarn {

ChestData::ChestData(const proto::Chest* source) {
    if (source == nullptr) return;
    ChestId = source->chestid();
    if (source->has_box()) Box.SetData(&source->box());
    Duration = source->duration();
    EndAt = source->endat();
    Status = source->status();
    CanWatchAd = source->canwatchad();
}

} // namespace skarn
