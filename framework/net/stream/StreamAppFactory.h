#pragma once
// The application's socket and ENet slots filled with the real SockMgr and EnetMgr. A composition root that
// combines several libraries' factories calls the Make*Slot functions from its own factory.
#include <memory>

#include "framework/core/app/AppFactory.h"
#include "framework/core/app/AppSlots.h"

namespace orn {

std::unique_ptr<IManagerSlot> MakeSockMgrSlot();
std::unique_ptr<IManagerSlot> MakeEnetMgrSlot(bool enableEnet);

class StreamAppFactory : public AppFactory {
public:
    std::unique_ptr<IManagerSlot> MakeSockMgr() override { return MakeSockMgrSlot(); }
    std::unique_ptr<IManagerSlot> MakeEnetMgr(bool enableEnet) override {
        return MakeEnetMgrSlot(enableEnet);
    }
};

} // namespace orn
