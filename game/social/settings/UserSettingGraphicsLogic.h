#pragma once
// The graphics-quality setting as the log-in reports it to the server. Main thread only.
#include <string_view>

namespace skarn {

class UserSettingGraphicsLogic {
public:
    static constexpr std::string_view PREF_KEY = "GraphicsQuanlity";
    // The server performance level of the stored quality: "high" 10, "medium" 5, "low" 1, else 0 (automatic).
    static int GetQuanliltyLevel();
};

} // namespace skarn
