#pragma once
// The test server's personal offers for the economy world's default user:
// - the held list fills a log-in reply's UserOffers (Install) and is replaced by each scripted push (20200 to
//   the push peer, when there is one);
// - POST "/offer/buy" refuses an offer not held or expired (13), an "IAP" offer (1021: there is no receipt)
//   and a price the holdings do not cover (1029; the first sale entry, else the first normal one). Otherwise
//   it spends the price, removes the offer, adds its contents to the holdings and answers a Base of one trade
//   (Source "offer_buy") with the balances after it.
// The clock is the system's unless set. Thread-safe.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "protocol/item_store.pb.h"
#include "protocol/login.pb.h"
#include "server/TestServer.h"

namespace skarn::test {

class EconomyWorld;
class StreamPeer;

class OfferWorld {
public:
    static constexpr const char* BUY_PATH = "/offer/buy";
    static constexpr std::int32_t ERR_NO_OFFER = 13;
    static constexpr std::int32_t ERR_NO_RECEIPT = 1021;
    static constexpr std::int32_t ERR_NOT_ENOUGH = 1029;

    OfferWorld(TestServer& server, EconomyWorld& economy, StreamPeer* push = nullptr);
    ~OfferWorld();
    OfferWorld(const OfferWorld&) = delete;
    OfferWorld& operator=(const OfferWorld&) = delete;

    void SetOffers(std::vector<proto::UserOffer> offers);
    std::vector<proto::UserOffer> Offers() const;
    // Holds `offers` and pushes them as 20200.
    void PushOffers(std::vector<proto::UserOffer> offers);
    proto::AuthUserLoginResult Install(proto::AuthUserLoginResult reply) const;
    void SetClock(std::function<std::int64_t()> clock);

private:
    struct State;
    std::shared_ptr<State> state;
};

} // namespace skarn::test
