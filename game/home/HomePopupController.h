#pragma once
// The home popup queue: popups that want the player's attention open one at a time, only while the player
// is idle on the home screen ("ui_home" the top ready panel with no other panel opening over it, nothing
// showing or opening on "ui_popup" or "ui_dialog", every tutorial finished). Each id opens at most once in the controller's life.
// ID "HomePopupController"; main thread only.
// - Order: the 64-bit key category * 100 + priority, ascending; equal keys keep insertion order.
// - An entry leaves the queue before its open action runs, so an action that adds or opens again does not
//   open it twice.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "framework/ui/frames/GUIFrame.h"

namespace skarn {

class HomePopupItem {
public:
    static constexpr std::int32_t SysMail = 0;
    static constexpr std::int32_t Offer = 1;

    HomePopupItem(std::string id, std::int32_t category, std::int32_t priority, std::function<void()> open)
        : id_(std::move(id)), category_(category), priority_(priority), open_(std::move(open)) {}

    const std::string& Id() const { return id_; }
    std::int32_t Category() const { return category_; }
    std::int32_t Priority() const { return priority_; }
    std::int64_t SortKey() const { return std::int64_t{category_} * 100 + priority_; }
    void Open() const {
        if (open_) open_();
    }

private:
    std::string id_;
    std::int32_t category_ = 0;
    std::int32_t priority_ = 0;
    std::function<void()> open_;
};

class HomePopupController : public orn::Controller {
public:
    static constexpr const char* HOME_FRAME_ID = "ui_home";

    HomePopupController();
    ~HomePopupController() override;
    std::string ID() const override { return "HomePopupController"; }
    void OnStart() override;
    void OnDestroy() override;

    void Add(HomePopupItem item);
    void Open();
    void OpenTopItem();
    void SortItems();

    void OnFrameChange(const orn::GUIFrameInfoPtr& info, orn::GUIFrame::FrameState state);

    const std::vector<HomePopupItem>& Items() const { return items_; }
    const std::vector<HomePopupItem>& PopedItems() const { return popedItems_; }

private:
    bool CanOpen() const;

    std::vector<HomePopupItem> items_;
    std::vector<HomePopupItem> popedItems_;
    std::uint64_t handlerId_ = 0;
    bool subscribed_ = false;
};

} // namespace skarn
