#pragma once
// The game manager's interface slot filled with the real GUI root. A composition root that combines several
// libraries' factories derives from this one (or calls MakeGUIMgrSlot) in its own factory. Making the slot
// registers the shipped interface templates (GUIBuiltins) in the current host.
#include <memory>

#include "framework/core/app/AppFactory.h"
#include "framework/core/app/AppSlots.h"

namespace orn {

std::unique_ptr<IGUIMgr> MakeGUIMgrSlot();

class GUIAppFactory : public AppFactory {
public:
    std::unique_ptr<IGUIMgr> MakeGUIMgr() override { return MakeGUIMgrSlot(); }
};

} // namespace orn
