#pragma once
// Stands in for the module until its own work lands: created without arguments, registered under its class
// name; does nothing.
#include <string>

#include "framework/core/app/Modules.h"
#include "protocol/item_store.pb.h"

namespace skarn {

class EconomyController : public orn::Controller {
public:
    std::string ID() const override { return "EconomyController"; }
    virtual void OnUserLevelUp(const google::protobuf::RepeatedPtrField<proto::UserLevelUp>&) {}
};

} // namespace skarn
