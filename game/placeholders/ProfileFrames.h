#pragma once
// Stand in for the profile screens until their own work lands: each call logs "not available:" with its name.
#include <string>

#include "protocol/user.pb.h"

namespace skarn {

class ChangeNameFrameLogic {
public:
    static void Open();
};

class UserLikesDetailPopupLogic {
public:
    static void Open(const google::protobuf::RepeatedPtrField<proto::LikeInfo>& lovers);
};

class LikeFlow {
public:
    static void Run(proto::UserProfile& profile);
};

} // namespace skarn
