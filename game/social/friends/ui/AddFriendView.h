#pragma once
// The add-friend tab: looks another player up by account id in the profile popup, shows the player's own
// account id as text and as a QR image, and copies it to the clipboard.
// - Searches are throttled by whole seconds: a second search within the same second is refused. The time
//   is stored before the blank and self checks.
// - The input is trimmed of Unicode white space; the self check upper-cases ASCII only and compares
//   ordinally, while the lookup keeps the letter case typed.
// - Click handlers live from construction to UnregisterHandlers. Main thread only.
#include <cstdint>
#include <string>

#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
class InputField;
class RawImage;
class SceneObject;
class Text;
} // namespace eng

namespace skarn {

class QRCodeService;

class AddFriendView : public eng::Tracked {
public:
    static constexpr int QRCODE_IMG_WIDTH = 256;
    static constexpr int QRCODE_IMG_HEIGHT = 256;

    explicit AddFriendView(eng::SceneObject* root);
    ~AddFriendView();
    AddFriendView(const AddFriendView&) = delete;
    AddFriendView& operator=(const AddFriendView&) = delete;

    void UnregisterHandlers();
    // The tab's show step: own id text, cleared input, new QR image.
    void UpdateView();
    void UpdateQRCode();
    void SearchPlayer(const std::string& text);
    // The profile lookup's answer: success clears the input.
    void OnSearchResult(bool ok);
    void OnSearchClicked();
    void OnCopyClicked();
    void OnScanClicked();

    std::int64_t LastSearchTime() const { return lastSearchTime; }

private:
    static std::string OwnAid();

    eng::Weak<eng::SceneObject> _root;
    eng::Weak<eng::InputField> _idInputField;
    eng::Weak<eng::Button> _searchButton;
    eng::Weak<eng::Button> _copyButton;
    eng::Weak<eng::Text> _copyButtonText;
    eng::Weak<eng::Button> _scanButton;
    eng::Weak<eng::RawImage> _qrCodeImage;
    std::int64_t lastSearchTime = 0;
    int interval = 1;
};

// Reserved for scanning a friend's code; no steps of its own.
class ScanQRCodeFrameLogic : public orn::GUIFrameLogic {};

} // namespace skarn
