#pragma once
// The application's HTTP slot filled with the real HttpMgr. A composition root that combines several
// libraries' factories derives from this one (or calls MakeHttpMgrSlot) in its own factory.
#include <memory>

#include "framework/core/app/AppFactory.h"
#include "framework/core/app/AppSlots.h"

namespace orn {

std::unique_ptr<IManagerSlot> MakeHttpMgrSlot();

class HttpAppFactory : public AppFactory {
public:
    std::unique_ptr<IManagerSlot> MakeHttpMgr() override { return MakeHttpMgrSlot(); }
};

} // namespace orn
