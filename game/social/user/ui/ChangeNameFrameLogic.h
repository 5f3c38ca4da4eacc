#pragma once
// The rename popup "ui_change_name" on "ui_popup" (closed type Destroy, so every opening starts anew in the
// input mode). Input mode: the typed name is trimmed, measured and checked by the server; confirm mode: the
// accepted name is shown and OK renames.
// - The width of a name counts its UTF-16 units: 1 up to U+007F, else 2. Too wide a name is cut from the
//   end, whole characters at a time, never refused.
// - Button and answer callbacks reach the logic only while it lives. Main thread only.
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/net/http/HttpRequest.h"
#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
class InputField;
class Text;
} // namespace eng

namespace skarn {

class ChangeNameFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* RES_ID = "ui_change_name";
    enum class FrameMode { InputMode = 0, ConfirmMode = 1 };

    static void Open();
    // Saturated to the int32 range.
    static std::int32_t CalculateStringByte(std::string_view text);
    // White space off both ends, then whole characters off the end while wider than the name limit.
    static std::string TrimString(std::string_view text);

    FrameMode Mode() const { return curMode; }
    void UpdateView();

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;
    void OnDestroy() override;

    void OnEditClicked();
    void OnOkClicked();
    void OnCancelClicked();
    void OnCloseClicked();

private:
    void OnInputChanged(const std::string&) {}
    void SetError(const std::string& text);
    orn::HttpHandler Answer(void (ChangeNameFrameLogic::*fn)(orn::HttpResponse&));
    void OnCheckAnswered(orn::HttpResponse& rsp);
    void OnChangeAnswered(orn::HttpResponse& rsp);

    eng::Weak<eng::Button> closeBtn;
    eng::Weak<eng::Text> errTxt;
    eng::Weak<eng::InputField> nameInputField;
    eng::Weak<eng::Text> namePlaceHolderTxt;
    eng::Weak<eng::Text> descTxt;
    eng::Weak<eng::Text> confirmDescTxt;
    eng::Weak<eng::Text> confirmNameTxt;
    eng::Weak<eng::Button> editBtn;
    eng::Weak<eng::Button> okBtn;
    eng::Weak<eng::Button> cancelBtn;
    FrameMode curMode = FrameMode::InputMode;
    std::string newName;
    bool destroyed_ = false;
};

} // namespace skarn
