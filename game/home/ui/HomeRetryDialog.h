#pragma once
// The network-error dialog of the home: title "ID_COMMON_NETWORK_ERROR_TITLE", the 10001 error text and one
// "ID_COMMON_RETRY" button that closes it and runs `retry`. Main thread only.
#include <functional>

namespace skarn {

void OpenHomeRetryDialog(std::function<void()> retry);

} // namespace skarn
