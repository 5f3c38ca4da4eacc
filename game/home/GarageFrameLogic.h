#pragma once
// The logic of the garage frame "ui_garage". This shell keeps what it was told; the garage screens fill it.
#include <optional>

#include "framework/ui/frames/GUIFrame.h"

namespace skarn {

class GarageFrameLogic : public orn::GUIFrameLogic {
public:
    virtual void SetGarageData(bool toBattle) { toBattle_ = toBattle; }
    virtual void EnableGarageChangeListener(bool enable) { listening_ = enable; }

    std::optional<bool> ToBattle() const { return toBattle_; }
    std::optional<bool> Listening() const { return listening_; }

private:
    std::optional<bool> toBattle_;
    std::optional<bool> listening_;
};

} // namespace skarn
