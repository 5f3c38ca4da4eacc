#pragma once
// The friend list a lobby screen shows: asked of the friends controller when there is one, else GET
// "/friend/list" without blocking the screen (5 s time-out). Main thread only.
#include <functional>

namespace orn {
class HttpRequest;
class HttpResponse;
} // namespace orn
namespace proto {
class FriendListRes;
} // namespace proto

namespace skarn::lobby {

inline constexpr int FRIEND_LIST_TIMEOUT_MS = 5000;

void RequestFriendList(std::function<void(orn::HttpRequest&, orn::HttpResponse&)> handler);
// The answer's list into out; false after handling a failed answer's code or warning of one that does not
// decode.
bool ReadFriendList(const orn::HttpResponse& rsp, proto::FriendListRes& out);

} // namespace skarn::lobby
