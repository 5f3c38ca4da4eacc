#pragma once
// The like of another player, shared by every screen that offers it: the rule that picks a free or a paid
// like, the paid-like confirmation with its "do not ask again" toggle, and the handling of the answer.
// - Free while the likes given today are below UserProfileModel::MaxFreeLikeNum, or while there is no price.
// - A paid like asks first unless the per-user preference IGNORE_CONFIRM_KEY is set; the toggle saves the
//   preference at once, whatever button closes the dialog.
// - Callbacks reach the caller only while `owner` lives. Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "framework/net/http/HttpRequest.h"

namespace eng {
class Tracked;
class TweenAlpha;
class TweenPosition;
} // namespace eng
namespace proto {
class UserLikeResult;
class UserProfile;
} // namespace proto

namespace skarn {

class LikeFlow {
public:
    static constexpr const char* IGNORE_CONFIRM_KEY = "FRIEND_LIKE_COST_IGNORE_CONFIRM";

    // The free like button shows (else the paid one).
    static bool ShowsFreeLike(std::int32_t likeToday);
    // Free, paid at once, or the confirmation; `handler` gets the answer of the like sent. A purchase
    // pressed once `alive` (when given) says false sends nothing.
    static void Like(const eng::Tracked* owner, const std::string& uid, std::int32_t likeToday,
                     orn::HttpHandler handler, std::function<bool()> alive = nullptr);
    // A failed answer shows the shared error and gives none (so does one that does not decode, logged); a
    // success applies the answer's Base (the paid price leaves the resources here) and gives the decoded
    // result.
    static std::optional<proto::UserLikeResult> TakeAnswer(orn::HttpResponse& rsp);
    // The likers replaced by the answer's, one more like today and one more like.
    static void Apply(proto::UserProfile& profile, const proto::UserLikeResult& result);
    // Shows the heart and plays both tweens from their start.
    static void PlayHeart(eng::TweenAlpha* alpha, eng::TweenPosition* position);
};

} // namespace skarn
