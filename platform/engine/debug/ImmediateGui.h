#pragma once
// The immediate-mode GUI pass records what OnGUI hooks draw. Calls outside the OnGUI phase are recorded
// too but flagged. The record of a frame is cleared when its OnGUI phase begins.
// - Main thread only. Button/Toggle/TextField answer from scripted input (ClickNext, SetNextText).
// - Layout calls (groups, spaces) are recorded in order and place nothing: the record is the layout.
// - The skin and the GUI colour belong to the current host; the skin's styles start with font size 0 (the
//   default), the colour white.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Rect.h"

namespace eng {

class Object;

enum class GuiCallKind : std::uint8_t {
    Label,
    Box,
    Button,
    Toggle,
    TextField,
    BeginArea,
    EndArea,
    BeginHorizontal,
    EndHorizontal,
    BeginVertical,
    EndVertical,
    Space,
    FlexibleSpace,
};

struct GuiStyle {
    std::string name;
    int fontSize = 0;
};

struct GuiSkin {
    GuiStyle box{"box"};
    GuiStyle button{"button"};
    GuiStyle label{"label"};
    GuiStyle textField{"textfield"};
    GuiStyle toggle{"toggle"};
};

// What a widget shows: text, an image (not owned) and a tooltip.
struct GuiContent {
    std::string text;
    const Object* image = nullptr;
    std::string tooltip;
};

struct GuiCall {
    GuiCallKind kind = GuiCallKind::Label;
    Rect rect;
    std::string text;
    bool value = false; // toggle state, or the button's answer
    bool insideOnGUI = true;
    std::string style;  // the style's name, empty for the default
    int fontSize = 0;
    Color color{1, 1, 1, 1}; // the GUI colour at the call
    float space = 0;         // Space's pixels
};

class ImmediateGui {
public:
    static void Label(Rect r, std::string_view text, const GuiStyle* style = nullptr);
    static void Box(Rect r, std::string_view text, const GuiStyle* style = nullptr);
    // True once after ClickNext(text).
    static bool Button(Rect r, std::string_view text, const GuiStyle* style = nullptr);
    static bool Toggle(Rect r, bool value, std::string_view text, const GuiStyle* style = nullptr);
    static std::string TextField(Rect r, std::string_view text, const GuiStyle* style = nullptr);
    static void BeginArea(Rect r, const GuiStyle* style = nullptr);
    static void EndArea();
    static void BeginHorizontal();
    static void EndHorizontal();
    static void BeginVertical();
    static void EndVertical();
    static void Space(float pixels);
    static void FlexibleSpace();

    static GuiSkin& skin();
    static Color color();
    static void SetColor(Color c);

    // Content recorded during the last (or current) OnGUI phase.
    static const std::vector<GuiCall>& Calls();
    // Scripted input: the next Button/Toggle with this text answers a click; the next TextField with this
    // text answers `replacement`.
    static void ClickNext(std::string_view text);
    static void SetNextText(std::string_view current, std::string_view replacement);
};

} // namespace eng
