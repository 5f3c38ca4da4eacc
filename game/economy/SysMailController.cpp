#include "game/economy/SysMailController.h"

#include <utility>

#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "game/ui/UiSeams.h"
#include "protocol/item_store.pb.h"

namespace skarn {

void SysMailController::Claim(const std::string& setId, orn::HttpHandler handler) {
    orn::HttpRouter* r = seams::HttpRouter();
    if (setId.empty() || r == nullptr) return;
    proto::SysmailClaimReq req;
    req.set_setid(setId);
    r->PostPbMsg("/sysmail/claim", req,
                 [handler = std::move(handler)](orn::HttpRequest& q, orn::HttpResponse& rsp) {
                     if (!rsp.OK()) orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
                     if (handler) handler(q, rsp);
                 });
}

void SysMailController::ReadMail(const std::string& setId) {
    orn::HttpRouter* r = seams::HttpRouter();
    if (setId.empty() || r == nullptr) return;
    proto::SysmailReadReq req;
    req.set_setid(setId);
    r->PostPbMsg("/sysmail/read", req);
}

} // namespace skarn
