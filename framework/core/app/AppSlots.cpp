/*
 * Backs the null GUI manager with a working event bus, held in a heap-allocated Frames that the
 * manager creates and deletes.
 */
#include "framework/core/app/AppSlots.h"

#include "framework/core/events/EventMgr.h"

namespace orn {

class NullGUIMgr::Frames : public IGUIFrameMgr {
public:
    orn::EventMgr& EventMgr() override { return bus_; }

private:
    orn::EventMgr bus_;
};

NullGUIMgr::NullGUIMgr() : frames_(new Frames()) {}
NullGUIMgr::~NullGUIMgr() { delete frames_; }
IGUIFrameMgr& NullGUIMgr::GUIFrameMgr() { return *frames_; }

} // namespace orn
