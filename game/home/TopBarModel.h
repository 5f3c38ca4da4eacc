#pragma once
// The top bar's registered style and title of each frame id (registry id "TopBarModel"). A frame id never
// registered, the empty one included, has the style ResourceWithBackButton and the title "". Main thread
// only.
#include <map>
#include <string>

#include "framework/core/app/Modules.h"
#include "game/rooms/RoomSeams.h"

namespace skarn {

class TopBarModel : public orn::Model {
public:
    using TopBarStyle = ITopBar::TopBarStyle;
    static constexpr TopBarStyle DEFAULT_STYLE = TopBarStyle::ResourceWithBackButton;

    std::string ID() const override { return "TopBarModel"; }

    void AddFrameTopbarStyle(const std::string& frameId, TopBarStyle style) { styles_[frameId] = style; }
    void AddFrameTopbarTitle(const std::string& frameId, const std::string& title) {
        titles_[frameId] = title;
    }
    TopBarStyle GetTopbarStyleByFrame(const std::string& frameId) const {
        auto it = styles_.find(frameId);
        return it == styles_.end() ? DEFAULT_STYLE : it->second;
    }
    std::string GetTopbarTitleByFrame(const std::string& frameId) const {
        auto it = titles_.find(frameId);
        return it == titles_.end() ? std::string() : it->second;
    }

private:
    std::map<std::string, TopBarStyle, std::less<>> styles_;
    std::map<std::string, std::string, std::less<>> titles_;
};

} // namespace skarn
