#pragma once
// The chat frame "ui_chat" on "ui_panel": the conversation list on the left, the selected conversation's
// messages on the right above the send box (a player) or the FAQ group buttons (the system conversation).
// A view only: the chat controller pushes lists in through IChatView and holds the frame weakly.
// - Closed by deactivation: a closed frame keeps its objects and this logic, and is shown again by id.
// - The message list is built incrementally (new messages at the end, an older page at the head); a changed
//   conversation or an increment that cannot be computed rebuilds it.
// - Validation of the selected partner is asked once per selection change and kept until it changes.
// - End-of-frame actions, timers and request answers reach the logic weakly. Main thread only. Message
//   text never reaches a log line.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/events/HandlerSet.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/frames/GUIFrame.h"
#include "game/chat/IChatView.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
class InputField;
class RectTransform;
class ScrollArea;
class SceneObject;
struct Vector2;
} // namespace eng
namespace orn {
class Event;
class OrnDynamicScrollView;
} // namespace orn

namespace skarn {

class ChatController;
class ChatMessage;
class ChatService;

class ChatFrameLogic : public orn::GUIFrameLogic, public IChatView {
public:
    static constexpr const char* ID = "ui_chat";
    static constexpr const char* LAYER = "ui_panel";
    static constexpr const char* VALIDATE_PATH = "/chat/validate";
    static constexpr const char* TEXT_REFUSED = "ID_USER_SETTING_NOT_RECEIVE_MESSAGES_OF_STRANGER";
    static constexpr std::int32_t displayTimeWhenGt = 180;
    static constexpr std::int32_t minScrollItemHeight = 130;
    static constexpr std::int32_t scrollItemLayoutSpacing = 50;
    static constexpr int ENABLE_DELAY_MS = 300;
    static constexpr float MOVE_OUT_Y = 1000000.0f;

    using ValidateNext = std::function<void(bool ok)>;

    // Validates `uid` (may be empty: the system conversation), then opens the frame on it.
    static void OpenFrame(const std::string& uid);
    // Posts the validation of `target`; `next` gets the answer's OK. A failed request goes to the shared
    // error handling and `next` is not called.
    static void Validate(const std::string& target, ValidateNext next);
    static orn::GUIFrameInfoPtr MakeFrameInfo(std::shared_ptr<ChatFrameLogic> logic);

    ChatFrameLogic();
    ~ChatFrameLogic() override;

    // IChatView
    void SetUsers(const UserList& users, bool scroll) override;
    void SetMessages(const MessageList& msgs) override;
    int ScrollCapacity() const override { return scrollCapacity; }
    void NoOlderMessages() override;

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInEnd() override;
    void OnTransitionOutEnd() override;
    void OnDestroy() override;

    // Looks up the frame's parts under `root` (done by the root load).
    void Bind(eng::SceneObject& root);
    void ScrollToIndex(int index);
    void ScrollToBottom();
    void MoveIn();
    void MoveOut();
    void OnClickSend();
    void OnScrollChanged(eng::Vector2 pos);
    // Puts the shown items one under another and sizes the content to them.
    void LayoutMessages();

    const std::string& OpenWithUid() const { return openWithUid; }
    void SetOpenWithUid(std::string uid) { openWithUid = std::move(uid); }
    bool HasMoreMessage() const { return hasMoreMessage; }
    const std::optional<MessageList>& LastMsgs() const { return lastMsgs; }
    eng::SceneObject* ScrollViewContent() const;
    eng::ScrollArea* ScrollRect() const;

private:
    struct Increment {
        MessageList list;
        bool head = false;
        bool defined = true;
    };

    void Unsubscribe();
    void OnAckMessage(const orn::Event& e);
    void OnLoggedOut();
    bool UserChanged(const MessageList& msgs) const;
    Increment GetIncreament(const MessageList& msgs) const;
    void AddMessagesUI(const MessageList& list, bool head);
    void Rebuild(const MessageList& msgs);
    eng::SceneObject* TemplateFor(const ChatMessage& m) const;
    void ScrollAfterTwoFrames(std::optional<int> index);
    void SetScrollEnabled(bool on);
    void ClearJobs();
    void BuildFaqButtons();

    eng::Weak<orn::OrnDynamicScrollView> usersView;
    eng::Weak<eng::SceneObject> systemOptions;
    eng::Weak<eng::SceneObject> playerOptions;
    eng::Weak<eng::SceneObject> btnFaqProto;
    eng::Weak<eng::InputField> inputMessage;
    eng::Weak<eng::Button> btnSend;
    std::string openWithUid;
    eng::Weak<eng::RectTransform> scrollRT;
    eng::Weak<eng::RectTransform> contentRT;
    eng::Weak<eng::SceneObject> scrollViewContent;
    eng::Weak<eng::ScrollArea> scrollRect;
    eng::Weak<eng::SceneObject> leftMessage;
    eng::Weak<eng::SceneObject> rightMessage;
    eng::Weak<eng::SceneObject> ui_chat_message_sysmail;
    eng::Weak<eng::SceneObject> ui_chat_message_gift;
    eng::Weak<eng::SceneObject> ui_chat_message_faq_group;
    eng::Weak<eng::SceneObject> ui_chat_message_faq_question;
    eng::Weak<eng::SceneObject> ui_chat_message_faq_answer;
    std::int32_t scrollCapacity = 0;
    bool hasMoreMessage = true;
    std::optional<MessageList> lastMsgs;

    // The uid whose validation was asked, and its answer once come.
    std::optional<std::string> validatedUid;
    std::optional<bool> validatedOk;
    std::uint64_t validateSeq = 0;

    bool subscribed = false;
    std::function<void()> unsubscribeScroll;
    std::function<void()> unsubscribeLoggedOut;
    orn::HandlerSet modelHandlers; // on the chat model's bus
    orn::CoroutineMgr::TimeoutHandle scrollJob;
    orn::CoroutineMgr::TimeoutHandle enableJob;
    orn::CoroutineMgr::TimeoutHandle selectJob;
};

} // namespace skarn
