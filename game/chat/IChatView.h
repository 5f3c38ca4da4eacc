#pragma once
// What the chat controller needs of the chat frame: the conversation list, the selected conversation's
// messages (oldest first) and how many rows the message list shows at once. The controller holds the view
// weakly: a destroyed frame is never reached. Main thread only; a view may call back into the controller.
// The lists are the controller's own, valid during the call.
#include <memory>
#include <vector>

#include "platform/engine/scene/Object.h"

namespace skarn {

class ChatMessage;
class ChatUser;

class IChatView : public eng::Tracked {
public:
    using UserList = std::vector<std::shared_ptr<ChatUser>>;
    using MessageList = std::vector<std::shared_ptr<ChatMessage>>;

    // `scroll`: the list was re-sorted and goes back to its top.
    virtual void SetUsers(const UserList& users, bool scroll) = 0;
    virtual void SetMessages(const MessageList& list) = 0;
    virtual int ScrollCapacity() const = 0;
    // The older page asked for the selected conversation brought nothing new: there is nothing to page to.
    virtual void NoOlderMessages() {}
};

} // namespace skarn
