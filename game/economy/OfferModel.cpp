/*
 * Holds the player's offers, taken from the log-in data or replaced by a push, and checks validity
 * only when they are read. Expired offers therefore stay in the list, and the badge set when a
 * list arrives counts them too. No list yet and an empty list are different states: OnUserOffers
 * raises pop-up flags only when a list was already held.
 */
#include "game/economy/OfferModel.h"

#include <algorithm>
#include <limits>

#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/net/codes/Opcode.h"
#include "framework/net/http/ServerTimeService.h"
#include "framework/net/stream/StreamMsg.h"
#include "game/config/LoginModel.h"
#include "game/services/GameNotificationIDs.h"
#include "game/services/NotificationCountService.h"
#include "game/services/ServiceHelper.h"
#include "game/ui/SeamLookup.h"
#include "protocol/login.pb.h"
#include "protocol/stream_push_chat.pb.h"

namespace skarn {

void OfferModel::OnStart() {
    push_.Register(
        orn::Opcode::SC_USER_OFFERS, this, [this](const orn::StreamMsg& m) { OnPush(m); }, "the offers");
}

void OfferModel::OnDestroy() {
    push_.Reset();
    orn::Model::OnDestroy();
}

void OfferModel::InitLoginData() {
    if (const auto* lm = seams::FirstModel<LoginModel>()) InitLoginData(lm->LoginData);
}

void OfferModel::InitLoginData(const proto::AuthUserLoginResult& data) {
    // Log-in data without offers leaves the held list and the badge untouched.
    if (!data.has_useroffers()) return;
    offers_ = OfferList(data.useroffers().offers().begin(), data.useroffers().offers().end());
    SetBadge(offers_->size());
}

void OfferModel::OnPush(const orn::StreamMsg& msg) {
    std::optional<proto::SCUserOffers> m = msg.PbValue<proto::SCUserOffers>();
    if (!m) {
        orn::Logger::LogWarning("decode push msg failed:{0}", msg.Op);
        return;
    }
    OnUserOffers(*m);
}

void OfferModel::OnUserOffers(const proto::SCUserOffers& msg) {
    // Must run before offers_ is assigned below, or the first list would also raise the flags.
    // Flags are only set here, so a push without pop-ups does not cancel one still waiting.
    if (offers_) {
        for (const proto::UserOffer& o : msg.offers()) {
            if (o.popupinhome()) popupInHome = true;
            if (o.popupingarage()) popupInGarage = true;
        }
    }
    offers_ = OfferList(msg.offers().begin(), msg.offers().end());
    SetBadge(offers_->size());
    activeIndex = 0;
    // Walks backwards, so the last offer asking for a pop-up wins: if only positions 1 and 3 ask,
    // activeIndex becomes 3. Testing before the decrement lets the unsigned counter stop at zero
    // and skips an empty list.
    for (std::size_t i = offers_->size(); i-- > 0;) {
        const proto::UserOffer& o = (*offers_)[i];
        if (o.popupinhome() || o.popupingarage()) {
            activeIndex =
                static_cast<std::int32_t>(std::min<std::size_t>(i, std::numeric_limits<std::int32_t>::max()));
            break;
        }
    }
}

std::int64_t OfferModel::Now() {
    orn::ServerTimeService* st = ServiceHelper::serverTimeService();
    return st != nullptr ? st->CurrentTimestamp() : 0;
}

bool OfferModel::IsValid(const proto::UserOffer& offer, std::int64_t now) {
    // The sum overflows only when both terms have the same sign, so the sign of the duration tells
    // which end was passed.
    const std::optional<std::int64_t> end =
        orn::CheckedAdd<std::int64_t>(offer.createdat(), static_cast<std::int64_t>(offer.validduration()));
    // Out of range: past the top never ends, below the bottom has ended.
    if (!end) return offer.validduration() > 0;
    // The end second still counts: an offer created at 1000 with duration 60 is valid at 1060 and
    // over at 1061.
    return *end >= now;
}

OfferModel::OfferList OfferModel::GetOffers() const {
    OfferList out;
    if (!offers_) return out;
    // Read once, so the whole list is judged against the same moment.
    const std::int64_t now = Now();
    for (const proto::UserOffer& o : *offers_)
        if (IsValid(o, now)) out.push_back(o);
    return out;
}

bool OfferModel::HasOffer() const {
    return GetFirst() != nullptr;
}

const proto::UserOffer* OfferModel::GetFirst() const {
    if (!offers_) return nullptr;
    const std::int64_t now = Now();
    for (const proto::UserOffer& o : *offers_)
        if (IsValid(o, now)) return &o;
    return nullptr;
}

std::optional<proto::UserOffer> OfferModel::RemoveOffer(const std::string& setId) {
    if (!offers_) return std::nullopt;
    auto it = std::find_if(offers_->begin(), offers_->end(),
                           [&](const proto::UserOffer& o) { return o.setid() == setId; });
    if (it == offers_->end()) return std::nullopt;
    proto::UserOffer removed = std::move(*it);
    offers_->erase(it);
    const auto held = static_cast<std::int64_t>(offers_->size());
    // Pulls the index back when the list shrinks below it: with three offers and index 2, a
    // removal makes it 1. Removing the only offer leaves -1.
    if (activeIndex >= held) activeIndex = static_cast<std::int32_t>(held - 1);
    return removed;
}

void OfferModel::SetBadge(std::size_t count) const {
    if (NotificationCountService* svc = ServiceHelper::notificationCountService())
        svc->SetNotificationCount(GameNotificationIDs::OFFER,
                                  static_cast<std::int32_t>(std::min<std::size_t>(
                                      count, std::numeric_limits<std::int32_t>::max())));
}

} // namespace skarn
