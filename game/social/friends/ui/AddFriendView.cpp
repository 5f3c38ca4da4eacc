/*
 * Wires the controls of the add-friend tab and turns clicks into a profile lookup, a clipboard
 * write or a toast. The constructor finds the controls below the root and binds the buttons;
 * UpdateView then refreshes the tab when it is shown. A search passes the throttle, blank and self
 * checks in SearchPlayer before the profile popup is opened, and its answer comes back to
 * OnSearchResult. The player's own id is read from the user model at each use and not cached here,
 * and the controls are held weakly, so each use tests them again.
 */
#include "game/social/friends/ui/AddFriendView.h"

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/log/TextUnits.h"
#include "framework/core/time/SysTimeUtil.h"
#include "framework/ui/clipboard/ClipboardHelper.h"
#include "framework/ui/screens/CommonToast.h"
#include "framework/ui/text/Localization.h"
#include "game/services/QRCodeService.h"
#include "game/social/user/UserModel.h"
#include "game/social/user/ui/PlayerProfileLogic.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

void Toast(const char* id) {
    orn::CommonToastLogic::ShowToast(orn::Localization::GetLocString(id));
}

// Invariant upper case: ASCII letters only, so the comparison never depends on a locale.
std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

} // namespace

// A null root leaves the control handles empty. The other methods test their handle before using
// it, so such a view can still be called and merely shows nothing.
AddFriendView::AddFriendView(eng::SceneObject* root) : _root(root) {
    interval = 1;
    if (root == nullptr) {
        orn::Logger::LogWarning("root is null, fail to init AddFriendView");
        orn::Logger::LogWarning("root is null, fail to cache references in AddFriendView");
        return;
    }
    _idInputField = ui::FindComp<eng::InputField>(root, "orn_input_field");
    _searchButton = ui::FindComp<eng::Button>(root, "SearchButton");
    _copyButton = ui::FindComp<eng::Button>(root, "copy_button");
    _copyButtonText = ui::FindComp<eng::Text>(root, "copy_button/IconText/Text");
    _scanButton = ui::FindComp<eng::Button>(root, "scan_button");
    _qrCodeImage = ui::FindComp<eng::RawImage>(root, "QRImage");
    auto bind = [this](const eng::Weak<eng::Button>& b, void (AddFriendView::*fn)()) {
        if (eng::Button* button = b.Get())
            button->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this, fn] { (this->*fn)(); }));
    };
    bind(_searchButton, &AddFriendView::OnSearchClicked);
    bind(_copyButton, &AddFriendView::OnCopyClicked);
    bind(_scanButton, &AddFriendView::OnScanClicked);
}

AddFriendView::~AddFriendView() = default;

void AddFriendView::UnregisterHandlers() {
    for (const auto* b : {&_searchButton, &_copyButton, &_scanButton})
        if (eng::Button* button = b->Get()) button->onClick.RemoveAllListeners();
}

std::string AddFriendView::OwnAid() {
    // Without a user model or a set Aid the id is an empty string, and the callers carry on with
    // that.
    UserModel* user = seams::FirstModel<UserModel>();
    return user && user->Aid ? *user->Aid : std::string();
}

void AddFriendView::UpdateView() {
    const std::string args[] = {OwnAid()};
    if (eng::Text* t = _copyButtonText.Get())
        t->SetText(orn::Localization::GetLocFormatString("ID_FRIEND_SYSTEM_COPY_ID_FORMAT", args));
    if (eng::InputField* in = _idInputField.Get()) in->SetText("");
    UpdateQRCode();
}

void AddFriendView::UpdateQRCode() {
    eng::RawImage* img = _qrCodeImage.Get();
    if (img == nullptr) return;
    const QRCodeService* qr = seams::FirstService<QRCodeService>();
    // A text the encoder refuses leaves the image empty (the service logs it).
    img->texture = qr ? qr->EncodeStringToImg(OwnAid(), QRCODE_IMG_WIDTH, QRCODE_IMG_HEIGHT) : nullptr;
}

void AddFriendView::OnSearchClicked() {
    eng::InputField* in = _idInputField.Get();
    SearchPlayer(in ? in->text() : std::string());
}

void AddFriendView::SearchPlayer(const std::string& text) {
    const std::int64_t now = orn::SysTimeUtil::GetCurrentTimestamp();
    // With interval 1, a search at second 100 blocks another at 100 (0 < 1) and lets one at 101
    // through (1 < 1 is false). A refused search returns before the store, so it does not extend
    // the wait.
    if (now - lastSearchTime < interval) {
        Toast("ID_FRIEND_SYSTEM_ERR_SEARCH_TOO_FREQUENTLY");
        return;
    }
    lastSearchTime = now;
    const std::string_view trimmed = orn::TextUnits::TrimWhiteSpace(text);
    if (trimmed.empty()) return;
    // Only the typed side is upper-cased: "ab12" matches an own id of "AB12". An empty own id
    // cannot match, since blank input has already returned.
    if (UpperAscii(trimmed) == OwnAid()) {
        Toast("ID_FRIEND_SYSTEM_ERR_SEARCH_SELF");
        return;
    }
    // The trimmed text is a view into the caller's string, so it is copied for the popup.
    PlayerProfileLogic::Open("", std::string(trimmed),
                             orn::SafeAction::Wrap<bool>(this, [this](bool ok) { OnSearchResult(ok); }));
}

void AddFriendView::OnSearchResult(bool ok) {
    // A failed lookup keeps the typed text, so it can be corrected instead of entered again.
    if (!ok) return;
    if (eng::InputField* in = _idInputField.Get()) in->SetText("");
}

void AddFriendView::OnCopyClicked() {
    orn::ClipboardHelper::SetText(OwnAid());
    Toast("ID_FRIEND_SYSTEM_COPY_ID_SUCCESSFULLY");
}

void AddFriendView::OnScanClicked() {
    Toast("ID_COMMON_COMMING_SOON");
}

} // namespace skarn
