#pragma once
// The user data of metadata requests: they skip the blocking screen unless the caller asks to block.
#include <memory>

#include "framework/net/http/HttpRequest.h"

namespace orn {

std::shared_ptr<HttpUserData> MakeMetadataUserData(bool block);

} // namespace orn
