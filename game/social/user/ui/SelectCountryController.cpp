/*
 * Sends the player's country choice to the server and writes the accepted result into the user
 * controller and the profile model before the caller's handler gets the same answer. Nothing
 * changes locally while the request is under way. The popup calls the posting method when a row is
 * pressed and closes itself from the handler it passes in.
 */
#include "game/social/user/ui/SelectCountryController.h"

#include <memory>
#include <utility>

#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/services/HandlerChain.h"
#include "game/social/user/UserController.h"
#include "game/social/user/UserProfileModel.h"
#include "game/social/user/ui/ProfilePopups.h"
#include "game/social/user/ui/SelectCountryFrameLogic.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiSeams.h"
#include "protocol/user.pb.h"

#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
namespace skarn {

SelectCountryController* SelectCountryController::Instance() {
    return seams::FirstController<SelectCountryController>();
}

void SelectCountryController::Open() {
    profile_ui::Open(RES_ID, orn::GUIFrameClosedType::Destroy,
                     [] { return std::make_shared<SelectCountryFrameLogic>(); });
}

// Without a router the failure is only logged: nothing is sent and handler is not called.
void SelectCountryController::PostChangeProfileCountry(const std::string& country, orn::HttpHandler handler) {
    orn::HttpRouter* r = seams::HttpRouter();
    if (r == nullptr) {
        orn::Logger::LogError("no http router for:{0}", CHANGE_LOC_PATH);
        return;
    }
    proto::ChangeLocRequest req;
    req.set_loc(country);
    auto own = [](orn::HttpRequest&, orn::HttpResponse& rsp) {
        if (!rsp.OK()) return;
        std::optional<proto::ChangeLocResponse> res = rsp.PbMsg<proto::ChangeLocResponse>();
        if (!res) {
            orn::Logger::LogError("Deserialize failed.");
            return;
        }
        // The flag comes from the answer's loc, not from the country that was asked for, so the
        // server has the last word.
        if (UserController* user = UserController::Instance())
            user->SetUserLocation(res->loc());
        else
            orn::Logger::LogError("no UserController");
        // A count that would overflow stays as it is: 2 becomes 3, but 2147483647 stays
        // 2147483647.
        if (auto* limits = seams::FirstModel<UserProfileModel>())
            limits->LocChangeCount =
                orn::CheckedAdd<std::int32_t>(limits->LocChangeCount, 1).value_or(limits->LocChangeCount);
    };
    r->PostPbMsg(CHANGE_LOC_PATH, req, ChainHandlers(own, std::move(handler)), false, CHANGE_LOC_TIMEOUT_MS);
}

} // namespace skarn
