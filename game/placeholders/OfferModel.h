#pragma once
// Stands in for the module until its own work lands: created without arguments, registered under its class
// name; holds no offer.
#include <string>

#include "framework/core/app/Modules.h"

namespace proto {
class UserOffer;
} // namespace proto

namespace skarn {

class OfferModel : public orn::Model {
public:
    std::string ID() const override { return "OfferModel"; }
    void InitLoginData() {}
    // The first valid offer, or null.
    virtual const proto::UserOffer* GetFirst() const { return nullptr; }
    virtual bool HasOffer() const { return false; }
};

} // namespace skarn
