/*
 * Turns calls on the showroom map and the top bar into plain strings and counters that a test can
 * compare. The map writes to a list passed in by the test, which must outlive it, while the top
 * bar keeps its own list and count, so the order between the two is not recorded. Callbacks are
 * answered within the call unless the test sets `hold`.
 */
#pragma once
// Doubles of the home modules the rooms and the match result reach through their seams: the showroom map
// (recording each call into a list the test owns; ChangeCameraFocusPos may hold its callback) and the top bar.
#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "framework/core/scene/Map.h"
#include "game/rooms/RoomSeams.h"

namespace skarn::test {

class RecordingShowroomMap : public orn::Map, public IShowroom, public IShowroomCar {
public:
    explicit RecordingShowroomMap(std::vector<std::string>* calls) : calls_(calls) {}
    std::string ID() const override { return "HomeMap"; }
    // The flags print as digits without separators: true, false, true gives "EnableCarModel:101".
    void EnableCarModel(bool show, bool birth, bool force) override {
        calls_->push_back("EnableCarModel:" + std::to_string(show) + std::to_string(birth) + std::to_string(force));
    }
    void ChangeCameraFocusPos(CamFocusPos pos, bool instant, std::function<void()> cb) override {
        calls_->push_back("Focus:" + std::to_string(static_cast<int>(pos)) + ":" + std::to_string(instant));
        // While `hold` is set the callback is kept for the test to run. A second held call
        // replaces the first, and clearing `hold` does not run what is pending. `pending` is empty
        // when the caller passed no callback.
        if (hold) {
            pending = std::move(cb);
        } else if (cb) {
            cb();
        }
    }
    // The answer comes before the method returns, so a caller sees its callback run inside its own
    // call.
    void UpdateAvatarModel(const std::string& avatarId, std::function<void(bool)> cb) override {
        calls_->push_back("UpdateAvatarModel:" + avatarId);
        if (cb) cb(avatarShows);
    }
    void PlayEffect(const std::string& name, EffectPos pos) override {
        calls_->push_back("PlayEffect:" + name + ":" + std::to_string(static_cast<int>(pos)));
    }
    void PlayAvatarAnim(AvatarAnim anim) override {
        // The enum value is the index here, so the names must keep the order of AvatarAnim: value
        // 1 logs "PlayAvatarAnim:Victory". A value past the list logs "?".
        static const char* const names[] = {"Fail",     "Victory",      "Idle",    "Idle_01",  "Idle_02",
                                            "Level_Up", "Select_Roles", "Rank_Up", "Rank_Down"};
        const auto i = static_cast<std::size_t>(anim);
        calls_->push_back(std::string("PlayAvatarAnim:") + (i < std::size(names) ? names[i] : "?"));
    }
    // Of the car data only the paint and the skin are logged; a change in another field does not
    // show in the list.
    void UpdateCarModel(const CarModelData& d, const std::string& avatar, const std::string& effect,
                        bool force) override {
        calls_->push_back("UpdateCarModel:" + d.Paint + "," + d.Skin + "," + avatar + "," + effect + "," +
                          std::to_string(force));
    }
    bool hold = false;
    bool avatarShows = true; // what UpdateAvatarModel answers
    std::function<void()> pending;

private:
    std::vector<std::string>* calls_;
};

class RecordingTopBarView : public orn::View, public ITopBar {
public:
    std::string ID() const override { return "TopBarView"; }
    void RegisterTopBarStyle(const std::string& frameId, TopBarStyle style, const std::string& title) override {
        styles.push_back(frameId + ":" + std::to_string(static_cast<int>(style)) + ":" + title);
    }
    void OpenFrame() override { ++opens; }
    eng::Vector2 GetResourceScreenPoint(const std::string&) override { return {}; }
    void PlayResourceGlowAnim(const std::string&) override {}
    void UpdateOfferBtn() override {}
    std::vector<std::string> styles;
    int opens = 0;
};

} // namespace skarn::test
