/*
 * Drives a two-step rename popup from one mode flag and one stored name. Pressing edit cleans and
 * measures the typed text, stores it in newName and sends it for validation; a good answer
 * switches to the confirm mode, where OK posts that same newName and a good answer closes the
 * popup. UpdateView turns curMode into which widgets are visible, so a handler that changes the
 * mode calls it right afterwards. OnRootLoaded fills the widget handles, and they are null-checked
 * at use.
 */
#include "game/social/user/ui/ChangeNameFrameLogic.h"

#include <limits>
#include <memory>
#include <vector>

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/log/TextUnits.h"
#include "framework/core/serial/ReadStream.h"
#include "framework/net/NetHooks.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/services/LocLangService.h"
#include "game/social/user/UserProfileController.h"
#include "game/social/user/UserProfileModel.h"
#include "game/social/user/ui/ProfilePopups.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

std::string Loc(std::string_view id) {
    return LocLangService::GetLocString(id);
}
std::string LocFormat(std::string_view id, std::int32_t n) {
    const std::string arg = std::to_string(n);
    return LocLangService::GetLocFormatString(id, {&arg, 1});
}

// 0 until the limits are read.
std::int32_t Limit(std::int32_t UserProfileModel::*field) {
    // With no model the name limit reads 0, and TrimString then cuts a name down to nothing.
    auto* m = seams::FirstModel<UserProfileModel>();
    return m ? m->*field : 0;
}

template <class T> void Show(const eng::Weak<T>& w, bool on) {
    if (T* c = w.Get()) c->sceneObject()->SetActive(on);
}

// Per UTF-16 unit: 1 up to U+007F, else 2; a character beyond the BMP is two units.
int Width(char32_t cp) {
    // U+0041 gives 1, U+00E9 gives 2, and U+1F600, a surrogate pair of 2 + 2, gives 4.
    return cp <= 127 ? 1 : cp >= 0x10000 ? 4 : 2;
}

UserProfileController* Profiles() {
    auto* ctl = seams::FirstController<UserProfileController>();
    if (ctl == nullptr) orn::Logger::LogError("no UserProfileController");
    return ctl;
}

} // namespace

void ChangeNameFrameLogic::Open() {
    profile_ui::Open(RES_ID, orn::GUIFrameClosedType::Destroy,
                     [] { return std::make_shared<ChangeNameFrameLogic>(); });
}

std::int32_t ChangeNameFrameLogic::CalculateStringByte(std::string_view text) {
    // Summed in 64 bits so that a very long text is clamped at the end and does not overflow on
    // the way. U+0041, U+00E9 and U+1F600 together give 1 + 2 + 4 = 7.
    std::int64_t width = 0;
    orn::TextUnits::ForEachCodePoint(text, [&](char32_t cp) { width += Width(cp); });
    return width > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                            : static_cast<std::int32_t>(width);
}

std::string ChangeNameFrameLogic::TrimString(std::string_view text) {
    // Bytes that are not UTF-8 are measured as U+FFFD: it is U+FFFD that is sent, never the raw bytes.
    std::string clean;
    orn::AppendUtf8Sanitized(clean, text);
    std::string_view s = orn::TextUnits::TrimWhiteSpace(clean);
    const std::int64_t limit = Limit(&UserProfileModel::NikeNameCharLimit);
    // Whole code points only: a lone surrogate half would not be valid text for the server.
    struct Point {
        // Byte offset in s, where the text is cut if this character has to go.
        std::size_t start;
        int width;
    };
    std::vector<Point> points;
    std::int64_t width = 0;
    // NextCodePoint moves i past the character it reads, so the loop has no increment of its own
    // and start is saved first.
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t start = i;
        const char32_t cp = orn::TextUnits::NextCodePoint(s, i);
        const int w = Width(cp);
        points.push_back({start, w});
        width += w;
    }
    // With a limit of 5, "ab" followed by U+1F600 measures 1 + 1 + 4 = 6: the last point goes,
    // width falls to 2 and s is cut at offset 2, leaving "ab". The empty test keeps back() off an
    // empty vector, which a negative limit would otherwise reach.
    while (!points.empty() && width > limit) {
        width -= points.back().width;
        s = s.substr(0, points.back().start);
        points.pop_back();
    }
    // s is a view into the local clean, so the result has to be copied out.
    return std::string(s);
}

// A load error, a missing owner or a missing root ends the setup here; the handles then stay empty
// and UpdateView finds no widget to change.
void ChangeNameFrameLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = err == 0 && f ? f->Root() : nullptr;
    if (root == nullptr) return;
    closeBtn = ui::FindComp<eng::Button>(root, "Title/CloseButton");
    errTxt = ui::FindComp<eng::Text>(root, "error");
    nameInputField = ui::FindComp<eng::InputField>(root, "InputField");
    namePlaceHolderTxt = ui::FindComp<eng::Text>(root, "InputField/Placeholder");
    descTxt = ui::FindComp<eng::Text>(root, "desc/desc_text");
    confirmDescTxt = ui::FindComp<eng::Text>(root, "confirm_desc");
    confirmNameTxt = ui::FindComp<eng::Text>(root, "confirm_name");
    editBtn = ui::FindComp<eng::Button>(root, "button_aligner/edit_btn");
    okBtn = ui::FindComp<eng::Button>(root, "button_aligner/ok_btn");
    cancelBtn = ui::FindComp<eng::Button>(root, "button_aligner/cancel_btn");
    const auto on = [this](const eng::Weak<eng::Button>& b, void (ChangeNameFrameLogic::*fn)()) {
        if (eng::Button* x = b.Get())
            x->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this, fn] { (this->*fn)(); }));
    };
    on(closeBtn, &ChangeNameFrameLogic::OnCloseClicked);
    on(editBtn, &ChangeNameFrameLogic::OnEditClicked);
    on(okBtn, &ChangeNameFrameLogic::OnOkClicked);
    on(cancelBtn, &ChangeNameFrameLogic::OnCancelClicked);
    if (eng::InputField* in = nameInputField.Get())
        in->onValueChanged.AddListener(
            orn::SafeAction::Wrap<std::string>(this, [this](std::string s) { OnInputChanged(s); }));
}

void ChangeNameFrameLogic::OnTransitionInBegin() {
    curMode = FrameMode::InputMode;
    UpdateView();
}

void ChangeNameFrameLogic::OnDestroy() {
    // Open creates the logic as a shared object, so it can outlive this call. The flag makes
    // Answer drop a response that arrives in between, when the lifetime check alone would still
    // let it through.
    destroyed_ = true;
    for (const auto* b : {&closeBtn, &editBtn, &okBtn, &cancelBtn})
        if (eng::Button* x = b->Get()) x->onClick.RemoveAllListeners();
    if (eng::InputField* in = nameInputField.Get()) in->onValueChanged.RemoveAllListeners();
}

void ChangeNameFrameLogic::UpdateView() {
    if (eng::Text* t = descTxt.Get())
        t->SetText(
            LocFormat("ID_USER_PROFILE_EDIT_NAME_TIMES", Limit(&UserProfileModel::ChangeNickNameLimit)));
    // Confirm mode clears the error, so Cancel returns to an input page without an old message.
    // Input mode leaves the text alone, which lets SetError be followed by UpdateView.
    const bool confirm = curMode == FrameMode::ConfirmMode;
    if (confirm) {
        if (eng::Text* t = errTxt.Get()) t->SetText("");
    }
    Show(errTxt, !confirm);
    Show(nameInputField, !confirm);
    Show(confirmDescTxt, confirm);
    Show(confirmNameTxt, confirm);
    Show(editBtn, !confirm);
    Show(okBtn, confirm);
    Show(cancelBtn, confirm);
    if (confirm) {
        if (eng::Text* t = confirmNameTxt.Get()) t->SetText(newName);
        return;
    }
    // The width rule is applied by TrimString when edit is pressed, not by the field's own limit.
    if (eng::InputField* in = nameInputField.Get()) in->characterLimit = 0;
    if (eng::Text* t = namePlaceHolderTxt.Get())
        t->SetText(
            LocFormat("ID_USER_PROFILE_EDIT_NAME_LIMIT_LENGTH", Limit(&UserProfileModel::NikeNameCharLimit)));
}

void ChangeNameFrameLogic::SetError(const std::string& text) {
    if (eng::Text* t = errTxt.Get()) t->SetText(text);
}

orn::HttpHandler ChangeNameFrameLogic::Answer(void (ChangeNameFrameLogic::*fn)(orn::HttpResponse&)) {
    return orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
        this, [this, fn](orn::HttpRequest&, orn::HttpResponse& rsp) {
            if (!destroyed_) (this->*fn)(rsp);
        });
}

// The empty test comes first, so blank input gets its own message and not the too-short one.
void ChangeNameFrameLogic::OnEditClicked() {
    eng::InputField* in = nameInputField.Get();
    newName = TrimString(in ? in->text() : std::string());
    if (newName.empty()) {
        SetError(Loc("ID_USER_PROFILE_EDIT_NAME_NULL"));
        UpdateView();
        return;
    }
    // Width is compared, not the number of characters: with a minimum of 4, two characters of
    // width 2 pass and three ASCII letters do not.
    if (CalculateStringByte(newName) < Limit(&UserProfileModel::NikeNameMinCharLength)) {
        SetError(Loc("ID_USER_PROFILE_EDIT_NAME_MIN_LENGTH_ERROR"));
        UpdateView();
        return;
    }
    // Shows the player the name as it is sent, after trimming and cutting.
    if (in != nullptr) in->SetText(newName);
    if (UserProfileController* ctl = Profiles())
        ctl->PostValidateNickName(newName, Answer(&ChangeNameFrameLogic::OnCheckAnswered));
}

// A refusal leaves curMode alone, so the player stays on the input page with the error visible.
void ChangeNameFrameLogic::OnCheckAnswered(orn::HttpResponse& rsp) {
    if (rsp.OK()) {
        curMode = FrameMode::ConfirmMode;
        UpdateView();
        return;
    }
    SetError(orn::NetErrorCodeUtil::GetErrorDescription(rsp.ErrorCode));
}

// Sends newName, the name the confirm page shows, and does not read the field again.
void ChangeNameFrameLogic::OnOkClicked() {
    if (UserProfileController* ctl = Profiles())
        ctl->PostChangeNickName(newName, Answer(&ChangeNameFrameLogic::OnChangeAnswered));
}

void ChangeNameFrameLogic::OnChangeAnswered(orn::HttpResponse& rsp) {
    // errTxt is hidden in confirm mode, so a failure goes to the shared error handler; the popup
    // is not closed and curMode stays as it is.
    if (!rsp.OK()) {
        orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
        return;
    }
    orn::NetHooks::Toast().ShowToast(Loc("ID_USER_PROFILE_CHANGE_NAME_SUCCESSFULLY"));
    OnCloseClicked();
}

// The field's text is not touched, so editing resumes from the trimmed name that OnEditClicked
// wrote back.
void ChangeNameFrameLogic::OnCancelClicked() {
    curMode = FrameMode::InputMode;
    UpdateView();
}

void ChangeNameFrameLogic::OnCloseClicked() {
    profile_ui::Close(RES_ID);
}

} // namespace skarn
