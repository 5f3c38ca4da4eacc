#pragma once
// The friend list a lobby screen shows: asked of the friends controller when there is one, else GET
// "/friend/list" without blocking the screen (5 s time-out). Main thread only.
#include <functional>

namespace orn {
class HttpRequest;
class HttpResponse;
} // namespace orn

namespace skarn::lobby {

inline constexpr int FRIEND_LIST_TIMEOUT_MS = 5000;

void RequestFriendList(std::function<void(orn::HttpRequest&, orn::HttpResponse&)> handler);

} // namespace skarn::lobby
