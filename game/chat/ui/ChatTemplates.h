#pragma once
// The chat frame's template "ui_chat" (as "ui_chat.prefab"): the conversation list over its row template,
// the options with the send box and the FAQ button template, the message scroll view 1000 high and the
// seven inactive message templates. Texts wrap and size by the toolkit's text metric, so item heights
// follow their texts. Main thread only. Register is idempotent per host.
#include <string_view>

#include "platform/engine/assets/TemplateCatalog.h"

namespace eng {
class SceneObject;
}

namespace skarn {

class ChatTemplates {
public:
    static constexpr std::string_view ASSET = "ui_chat.prefab";
    static constexpr float SCROLL_HEIGHT = 1000.0f;
    static constexpr float MESSAGE_WIDTH = 700.0f;

    static eng::TemplateBuilder Chat();
    // One conversation row with its ChatUserScrollViewItem, on `row`.
    static void UserRow(eng::SceneObject& row);
    // One FAQ group button: a button with its label at "IconText/Text".
    static void FaqButton(eng::SceneObject& btn);
    static void Register();
};

} // namespace skarn
