/*
 * Treats the subscriber list as an unchanging snapshot: subscribing and unsubscribing build a new
 * list and swap it in, while a fan-out walks the one it took.
 */
#include "game/home/HomeOpMgr.h"

#include <algorithm>

namespace skarn {

HomeOpMgr::Token HomeOpMgr::SubscribeCaptureInput(CaptureInputDelegate listener) {
    const Token t = ++next_;
    // An empty listener uses up a token but is not stored, so the fan-out can call each entry
    // unchecked.
    if (!listener) return t;
    auto list = subs_ ? std::make_shared<List>(*subs_) : std::make_shared<List>();
    list->emplace_back(t, std::make_shared<CaptureInputDelegate>(std::move(listener)));
    subs_ = std::move(list);
    return t;
}

void HomeOpMgr::UnsubscribeCaptureInput(Token token) {
    if (!subs_) return;
    auto list = std::make_shared<List>(*subs_);
    std::erase_if(*list, [token](const auto& e) { return e.first == token; });
    subs_ = std::move(list);
}

void HomeOpMgr::CaptureInputAction(const std::shared_ptr<orn::InputAction>& action) {
    // This reference keeps the list and its delegates alive when a listener unsubscribes itself in
    // its own call.
    const std::shared_ptr<const List> list = subs_;
    if (!list) return;
    for (const auto& [token, fn] : *list)
        (*fn)(action);
}

} // namespace skarn
