/*
 * Shows one system mail in a popup: its title, banner, text, an optional link and the attached
 * rewards with a claim button. Open hands the mail to an existing frame or queues a new one. Once
 * the root is loaded the buttons are found and bound; the contents are filled one frame after the
 * transition begins, and the mail is reported as read when the transition ends. A claim goes
 * through the mail controller, and a good answer leads to the reward presentation.
 */
#include "game/store/ui/SysMailPopupFrameLogic.h"

#include <algorithm>
#include <cctype>

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "game/data/HomeStoreSeams.h"
#include "game/data/RedeemerData.h"
#include "game/economy/SysMailController.h"
#include "game/store/StorePurchase.h"
#include "game/store/ui/StoreCells.h"
#include "game/ui/FrameOpenQueue.h"
#include "game/ui/RedeemerItem.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/app/Application.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/Texture2D.h"

namespace skarn {
namespace {

constexpr const char* CONTENT = "Body/Scroll View/Viewport/Content/";

// Returns the part before the first colon in lower case, so "HTTPS:" gives "https". Text without a
// colon gives an empty string.
std::string Scheme(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos) return {};
    std::string s = url.substr(0, colon);
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

} // namespace

SysMailPopupFrameLogic::SysMailPopupFrameLogic(proto::SysMail mail) : data_(std::move(mail)) {}

// Repeats the clean-up of OnDestroy for an object that goes away without that call. Doing it twice
// does no harm, since Unbind leaves its pointers null.
SysMailPopupFrameLogic::~SysMailPopupFrameLogic() {
    orn::CoroutineMgr::ClearTimeout(fill_);
    Unbind();
}

void SysMailPopupFrameLogic::Open(const proto::SysMail& mail) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    if (orn::GUIFrame* f = fm->GetFrame(ID)) {
        if (auto* logic = dynamic_cast<SysMailPopupFrameLogic*>(f->Logic())) {
            logic->SetData(mail);
            // On show, the popup takes the new mail as it is; otherwise it opens once the layer is free.
            if (f->State() == orn::GUIFrame::FrameState::Hide ||
                f->State() == orn::GUIFrame::FrameState::Loaded)
                frames::OpenWhenFree(ID);
            return;
        }
    }
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = ID;
    info->Layer = fm->GetGUIFrameLayer(LAYER);
    info->ClosedType = orn::GUIFrameClosedType::Destroy;
    info->Logic = std::make_shared<SysMailPopupFrameLogic>(mail);
    frames::OpenWhenFree(info);
}

void SysMailPopupFrameLogic::Close() {
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Close(ID, nullptr, true);
}

void SysMailPopupFrameLogic::OnRootLoaded(const std::string&, std::int32_t) {
    eng::SceneObject* root = Owner() ? Owner()->Root() : nullptr;
    if (root == nullptr) return;
    root_ = root;
    close_ = ui::FindComp<eng::Button>(root, "Title/CloseButton");
    link_ = ui::FindComp<eng::Button>(root, std::string(CONTENT) + "LinkArea/LinkButton");
    claim_ = ui::FindComp<eng::Button>(root, "Body/Bottom/Button");
    // Closing works by frame ID and captures nothing, so it can be bound directly. The other two
    // handlers use this object and are therefore wrapped with it as owner.
    if (eng::Button* b = close_.Get()) b->onClick.AddListener([] { Close(); });
    if (eng::Button* b = link_.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OpenLink(); }));
    if (eng::Button* b = claim_.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { ClaimMail(); }));
    if (eng::SceneObject* box = ui::FindObj(root, "Body/Bottom/Redeemers"))
        icons_ = std::make_unique<Redeemers>(box->transform());
}

void SysMailPopupFrameLogic::OnTransitionInBegin() {
    // Cancels a fill still waiting from an earlier transition, so at most one is pending.
    orn::CoroutineMgr::ClearTimeout(fill_);
    fill_ = orn::CoroutineMgr::NextFrame(orn::SafeAction::Wrap<>(this, [this] { UpdateUI(); }));
}

void SysMailPopupFrameLogic::OnTransitionInEnd() {
    if (auto* c = seams::FirstController<SysMailController>()) c->ReadMail(data_.setid());
}

void SysMailPopupFrameLogic::OnDestroy() {
    orn::CoroutineMgr::ClearTimeout(fill_);
    Unbind();
}

void SysMailPopupFrameLogic::Unbind() {
    for (eng::Button* b : {close_.Get(), link_.Get(), claim_.Get()})
        if (b != nullptr) b->onClick.RemoveAllListeners();
    // Cleared so that a second call finds no buttons, and UpdateUI no longer reaches for one.
    close_ = link_ = claim_ = nullptr;
}

void SysMailPopupFrameLogic::UpdateUI() {
    eng::SceneObject* root = root_.Get();
    if (root == nullptr) return;
    const std::string content = CONTENT;
    cells::SetText(ui::FindObj(root, "Title/Text"), data_.title());
    if (auto* banner = ui::FindComp<orn::OrnImage>(root, content + "Banner")) {
        // The picture may finish loading after the popup has gone, so the callback keeps a weak
        // reference and checks it first.
        eng::Weak<orn::OrnImage> weak(banner);
        banner->OnFinished = [weak](bool ok) {
            orn::OrnImage* b = weak.Get();
            if (!ok || b == nullptr || !b->sprite || !b->sprite->texture()) return;
            const auto& tex = b->sprite->texture();
            auto* rt = dynamic_cast<eng::RectTransform*>(b->sceneObject()->transform());
            // A texture without width would lead to a division by zero below.
            if (rt == nullptr || tex->width() <= 0) return;
            // Keeps the picture's proportions at the banner's present width: a texture of 1600 by
            // 500 in a banner 800 wide gives a height of 500 * (800 / 1600) = 250.
            const float h =
                static_cast<float>(tex->height()) * (rt->rect().width / static_cast<float>(tex->width()));
            rt->SetSizeWithCurrentAnchors(eng::RectTransform::Axis::Vertical, h);
        };
        // Set after the callback, so a load that finishes at once is not missed.
        banner->SetAssetName(data_.banner());
    }
    cells::SetText(ui::FindObj(root, content + "Text"), data_.content());
    eng::SceneObject* linkObj = ui::FindObj(root, content + "LinkArea/LinkButton");
    cells::Show(linkObj, !data_.action().empty());
    cells::SetText(ui::FindObj(linkObj, "Text"), data_.actiontext());
    eng::SceneObject* bottom = ui::FindObj(root, "Body/Bottom");
    // Without attachments there is nothing to claim, so the icons and the button disappear
    // together.
    if (data_.attachment_size() == 0) {
        cells::Show(bottom, false);
        return;
    }
    cells::SetText(ui::FindObj(root, "Body/Bottom/Button/IconText/Text"),
                   seams::LocString(data_.claimed() ? "ID_CHAT_CLAIMED" : "ID_CHAT_CLAIM"));
    if (eng::Button* b = claim_.Get()) b->SetInteractable(!data_.claimed());
    if (icons_) {
        RedeemerDataList shown = RedeemerDataHelper::ParseRedeemerDataList(&data_.attachment());
        // Limits only the icons on show; ClaimMail presents the full list of attachments.
        if (shown.size() > MAX_ICONS) shown.resize(MAX_ICONS);
        icons_->SetData(std::move(shown));
    }
    cells::Show(bottom, true);
}

// Compares the whole scheme after lower-casing, so capital letters make no difference, and an
// address without a colon is refused.
bool SysMailPopupFrameLogic::IsOpenableLink(const std::string& url) {
    const std::string s = Scheme(url);
    return s == "http" || s == "https";
}

void SysMailPopupFrameLogic::OpenLink() {
    const std::string& url = data_.action();
    if (url.empty()) return;
    // The address comes from the server: no file, intent or script scheme reaches the platform.
    if (!IsOpenableLink(url)) {
        // Logs only the scheme, not the whole address.
        orn::Logger::LogWarning("mail link refused:{0}", Scheme(url));
        return;
    }
    eng::Application::OpenURL(url);
}

void SysMailPopupFrameLogic::ClaimMail() {
    auto* c = seams::FirstController<SysMailController>();
    if (c == nullptr) {
        orn::Logger::LogWarning("no SysMailController");
        return;
    }
    // Copied because the popup may be given another mail before the answer arrives; the rewards
    // presented must belong to the mail that was claimed.
    const proto::SysMail mail = data_;
    c->Claim(mail.setid(),
             orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
                 this, [this, mail](orn::HttpRequest&, orn::HttpResponse& rsp) {
                     // After a failed answer the button stays as it was, so the player can try
                     // again.
                     if (!rsp.OK()) return;
                     eng::Button* b = claim_.Get();
                     if (b != nullptr) b->SetInteractable(false);
                     if (mail.attachment_size() == 0) return;
                     const std::optional<proto::SysMails> res = rsp.PbMsg<proto::SysMails>();
                     // If the answer holds no readable message, an empty property set is used and
                     // the rewards are still presented.
                     const proto::BaseUserProperty base = res ? res->base() : proto::BaseUserProperty();
                     eng::Vector3 point;
                     if (b != nullptr) {
                         const eng::Vector3 p = b->sceneObject()->transform()->position();
                         // The rewards start from the claim button, with the depth set to zero.
                         // Without a button the point keeps its default value.
                         point = eng::Vector3(p.x, p.y, 0.0f);
                     }
                     IRewardPresenter* presenter = seams::RewardPresenter();
                     if (presenter == nullptr) {
                         // The controller applied the answer; there is just nothing to show it with.
                         orn::Logger::LogWarning("no reward presenter");
                         return;
                     }
                     // The rewards are read from the copied mail, while the answer supplies only
                     // the player's properties.
                     presenter->OnPlayerGetNewRedeemers(
                         RedeemerDataHelper::ParseRedeemerDataList(&mail.attachment()), base, "", point);
                 }));
}

} // namespace skarn
