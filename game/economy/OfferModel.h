#pragma once
// The player's personal offers; ID "OfferModel". Main thread only.
// - The held list (expired offers included) is none until the log-in data or a push (opcode 20200) brings
//   one; each push replaces it whole. An offer is valid while CreatedAt + ValidDuration is not before the
//   server time (no server time counts as 0; a sum past the 64-bit range never ends).
// - A push while a list is held sets the home and garage pop-up flags of the offers asking for them; the
//   offers frame clears them when it opens. The badge ("GameNotificationIDs.OFFER") counts held offers.
// - While started the model listens to opcode 20200 on the push service's router.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "game/economy/PushHook.h"
#include "protocol/item_store.pb.h"

namespace orn {
class StreamMsg;
}
namespace proto {
class AuthUserLoginResult;
class SCUserOffers;
} // namespace proto

namespace skarn {

class OfferModel : public orn::Model {
public:
    using OfferList = std::vector<proto::UserOffer>;

    std::string ID() const override { return "OfferModel"; }
    void OnStart() override;
    void OnDestroy() override;

    // The UserOffers of LoginModel's log-in data, when both exist; the pop-up flags stay.
    void InitLoginData();
    void InitLoginData(const proto::AuthUserLoginResult& data);
    void OnUserOffers(const proto::SCUserOffers& msg);

    const std::optional<OfferList>& Offers() const { return offers_; }
    // The valid offers, in held order.
    OfferList GetOffers() const;
    virtual bool HasOffer() const;
    // The first valid offer, or null; valid until the held list changes.
    virtual const proto::UserOffer* GetFirst() const;
    // Removes the first held offer with that id; none when no offer has it.
    std::optional<proto::UserOffer> RemoveOffer(const std::string& setId);
    static bool IsValid(const proto::UserOffer& offer, std::int64_t now);
    // The server time in seconds, 0 without the service.
    static std::int64_t Now();

    bool popupInHome = false;
    bool popupInGarage = false;
    // A held-list position: the offer to select when the frame pops up.
    std::int32_t activeIndex = 0;

private:
    void SetBadge(std::size_t count) const;
    void OnPush(const orn::StreamMsg& msg);

    std::optional<OfferList> offers_;
    PushHook push_;
};

} // namespace skarn
