#pragma once
// The scene's operation manager in the home state: every input action that reaches it goes to each
// subscriber in subscription order. A fan-out calls the subscribers of its start; one added or removed
// during it takes effect from the next action. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "framework/core/scene/OperationMgr.h"
#include "game/garage/GarageSeams.h"

namespace skarn {

class HomeOpMgr : public orn::OperationMgr, public IHomeInput {
public:
    using CaptureInputDelegate = IHomeInput::CaptureInputDelegate;
    using Token = IHomeInput::Token;

    // Each subscription has its own token; a listener subscribed twice is called twice.
    Token SubscribeCaptureInput(CaptureInputDelegate listener) override;
    // Removes that one subscription; an unknown token does nothing.
    void UnsubscribeCaptureInput(Token token) override;
    std::size_t SubscriberCount() const { return subs_ ? subs_->size() : 0; }

    void CaptureInputAction(const std::shared_ptr<orn::InputAction>& action) override;

private:
    using List = std::vector<std::pair<Token, std::shared_ptr<CaptureInputDelegate>>>;
    // Copied on change, so a fan-out keeps the list it started with.
    std::shared_ptr<const List> subs_;
    Token next_ = 0;
};

} // namespace skarn
