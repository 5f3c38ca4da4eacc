#pragma once
// Message ids of the push protocol's hello exchange; the push connection neither sends nor handles them.
namespace skarn {

struct PushMsgIDDef {
    static constexpr int MSG_ID_HELLO_CS = 1;
    static constexpr int MSG_ID_HELLO_SC = 1;
};

} // namespace skarn
