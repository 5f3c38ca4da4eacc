/*
 * Sends the list, read and claim requests for system mails and feeds their answers into the
 * models. Each request takes the router, builds its message and chains an own handler before the
 * caller's. The own handler decodes the answer and passes it to Replace, which sets the list in
 * SysMailModel; a claim also updates the user's balances. Claims are guarded by two sets of mail
 * ids, inFlight_ until an answer comes and claimed_ after a success, and OnStart empties both.
 */
#include "game/economy/SysMailController.h"

#include <any>
#include <memory>
#include <utility>

#include "framework/core/log/Logger.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "game/economy/HandlerChain.h"
#include "game/economy/SysMailModel.h"
#include "game/social/user/UserController.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiSeams.h"
#include "protocol/item_store.pb.h"

namespace skarn {
namespace {

orn::HttpHandler Chain(const eng::Tracked* self, const char* path,
                       std::function<void(const orn::HttpResponse&)> own, orn::HttpHandler handler) {
    return ChainHandlers(self, "sysmail handler failed", path, std::move(own), std::move(handler));
}

// On null the request methods return at once, so the caller's handler does not run.
orn::HttpRouter* Router(const char* path) {
    orn::HttpRouter* r = seams::HttpRouter();
    if (r == nullptr) orn::Logger::LogError("no http router for:{0}", path);
    return r;
}

std::shared_ptr<orn::HttpUserData> Unblocked() {
    auto data = std::make_shared<orn::HttpUserData>();
    data->insert_or_assign(std::string(orn::BlockScreenFilter::USER_DATA_KEY),
                           std::any(orn::BlockScreenConfig{true, false}));
    return data;
}

// The answer's list, or none when it does not decode.
std::optional<proto::SysMails> Decode(const orn::HttpResponse& rsp) {
    std::optional<proto::SysMails> res = rsp.PbMsg<proto::SysMails>();
    if (!res) orn::Logger::LogError("decode sysmails failed");
    return res;
}

void Replace(const proto::SysMails& res) {
    if (auto* m = seams::FirstModel<SysMailModel>())
        m->SetSysMails(SysMailModel::MailList(res.mails().begin(), res.mails().end()));
}

} // namespace

void SysMailController::RequestMails(orn::HttpHandler handler) {
    orn::HttpRouter* r = Router(LIST_PATH);
    if (r == nullptr) return;
    r->Get(LIST_PATH, nullptr,
           Chain(
               this, LIST_PATH,
               [](const orn::HttpResponse& rsp) {
                   if (!rsp.OK()) return;
                   if (auto res = Decode(rsp)) Replace(*res);
               },
               std::move(handler)),
           false, TIMEOUT_MS, Unblocked());
}

// Nothing is marked as read locally; the mail changes only when the answer's list replaces the old
// one.
void SysMailController::ReadMail(const std::string& setId) {
    orn::HttpRouter* r = Router(READ_PATH);
    if (r == nullptr) return;
    proto::SysmailReadReq req;
    req.set_setid(setId);
    r->PostPbMsg(READ_PATH, req,
                 Chain(this, READ_PATH,
                       [](const orn::HttpResponse& rsp) {
                           if (!rsp.OK()) return;
                           if (auto res = Decode(rsp)) Replace(*res);
                       },
                       {}),
                 false, TIMEOUT_MS, Unblocked());
}

void SysMailController::Claim(const std::string& setId, orn::HttpHandler handler) {
    if (inFlight_.count(setId) != 0) {
        orn::Logger::LogWarning("sysmail claim in flight:{0}", setId);
        return;
    }
    // Looked up before the id enters inFlight_. The other way round, a missing router would leave
    // the mail in flight with no answer to release it.
    orn::HttpRouter* r = Router(CLAIM_PATH);
    if (r == nullptr) return;
    proto::SysmailClaimReq req;
    req.set_setid(setId);
    inFlight_.insert(setId);
    // Shared by the two closures below: own runs first and sets it, present then reads it. A plain
    // bool captured by value would give each its own copy.
    auto duplicate = std::make_shared<bool>(false);
    auto own = [this, setId, duplicate](const orn::HttpResponse& rsp) {
        // Released before any return, so a failed claim can be sent again. A failure also leaves
        // the flag false, so the caller's handler still sees the failed response.
        inFlight_.erase(setId);
        if (!rsp.OK()) {
            orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
            return;
        }
        // The balances are absolute, so they still apply; only the presentation must not repeat.
        if (!claimed_.insert(setId).second) {
            orn::Logger::LogWarning("sysmail already claimed:{0}", setId);
            *duplicate = true;
        }
        // An answer that does not decode leaves balances and list as they were. A missing
        // UserController skips only the balances; the list is still replaced.
        auto res = Decode(rsp);
        if (!res) return;
        if (UserController* uc = UserController::Instance())
            uc->UpdateBaseUserProperty(&res->base());
        else
            orn::Logger::LogWarning("no UserController");
        Replace(*res);
    };
    // A second success for one mail does not reach the caller's presentation.
    auto present = [duplicate, handler = std::move(handler)](orn::HttpRequest& q, orn::HttpResponse& rsp) {
        if (!*duplicate && handler) handler(q, rsp);
    };
    // Unlike list and read, this passes neither TIMEOUT_MS nor the Unblocked() data, so the
    // router's defaults apply.
    r->PostPbMsg(CLAIM_PATH, req, Chain(this, CLAIM_PATH, std::move(own), std::move(present)));
}

void SysMailController::OnStart() {
    // Another account's mails: nothing of the last one's claims applies.
    inFlight_.clear();
    // An id left in here would make the next successful claim of it count as a duplicate and hide
    // it from the caller.
    claimed_.clear();
}

} // namespace skarn
