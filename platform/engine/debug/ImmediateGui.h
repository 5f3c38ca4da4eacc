#pragma once
// The immediate-mode GUI pass records what OnGUI hooks draw. Calls outside the OnGUI phase are recorded
// too but flagged. The record of a frame is cleared when its OnGUI phase begins.
// - Main thread only. Button/Toggle/TextField answer from scripted input (ClickNext, SetNextText).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "platform/engine/math/Rect.h"

namespace eng {

enum class GuiCallKind : std::uint8_t { Label, Box, Button, Toggle, TextField, BeginArea, EndArea };

struct GuiCall {
    GuiCallKind kind;
    Rect rect;
    std::string text;
    bool value = false; // toggle state, or the button's answer
    bool insideOnGUI = true;
};

class ImmediateGui {
public:
    static void Label(Rect r, std::string_view text);
    static void Box(Rect r, std::string_view text);
    static bool Button(Rect r, std::string_view text); // true once after ClickNext(text)
    static bool Toggle(Rect r, bool value, std::string_view text);
    static std::string TextField(Rect r, std::string_view text);
    static void BeginArea(Rect r);
    static void EndArea();

    // Content recorded during the last (or current) OnGUI phase.
    static const std::vector<GuiCall>& Calls();
    // Scripted input: the next Button/Toggle with this text answers a click; the next TextField with this
    // text answers `replacement`.
    static void ClickNext(std::string_view text);
    static void SetNextText(std::string_view current, std::string_view replacement);
};

} // namespace eng
