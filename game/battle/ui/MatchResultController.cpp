/*
 * Runs the actions behind the result screen's buttons: leaving the match, matching again and
 * paying to open the won chest. Quitting goes through QuitWithCb, which posts a group leave for
 * "quick" and "rank" and otherwise calls BackHome directly. Matching again first secures a group
 * in CheckMatchAgain, then enters the home state with the match flag set. When a chest needs a
 * decision, PopupQuitDialog comes in between, and its open-now button leads to PurchaseChestCb:
 * leave the group, open the chest, show the rewards, go home. The server answers later, so
 * purchasing_ keeps a second purchase from starting meanwhile.
 */
#include "game/battle/ui/MatchResultController.h"

#include <memory>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/net/NetHooks.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/ui/MatchResultDialogFrameLogic.h"
#include "game/battle/ui/MatchResultState.h"
#include "game/battle/ui/MatchResultView.h"
#include "game/data/HomeStoreSeams.h"
#include "game/data/RedeemerData.h"
#include "game/economy/ChestController.h"
#include "game/economy/ChestModel.h"
#include "game/economy/TierPrices.h"
#include "game/rooms/CounterpartTableModel.h"
#include "game/rooms/RoomController.h"
#include "game/rooms/RoomSeams.h"
#include "game/services/PushService.h"
#include "game/ui/UiSeams.h"
#include "protocol/car_chest.pb.h"
#include "protocol/item_store.pb.h"
#include "protocol/match_room.pb.h"

namespace skarn {
namespace {

orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}

template <class T> T* Model() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetModel<T>() : nullptr;
}

template <class T> T* Ctl() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetController<T>() : nullptr;
}

// Without a table model the result matches neither "quick" nor "rank", so QuitWithCb goes straight
// home and CheckMatchAgain refuses.
std::string MatchType() {
    auto* table = Model<CounterpartTableModel>();
    return table ? table->MatchType() : std::string();
}

// The chest won in the match, or null.
const proto::Chest* WonChest() {
    // The returned pointer refers into the model's MatchRewards, so it must not be kept across a
    // request. A chest message without a box counts as no chest.
    auto* battle = Model<BattleModel>();
    if (battle == nullptr || !battle->MatchRewards || !battle->MatchRewards->has_matchchest()) return nullptr;
    const proto::Chest& chest = battle->MatchRewards->matchchest();
    return chest.has_box() ? &chest : nullptr;
}

// MatchResultDialogFrameLogic::Reset computes the price on the button with the same CalcTimePrice
// call. Change both together, or the player is charged a different sum from the one shown.
std::int32_t ChestPrice(const proto::Chest* chest) {
    return chest != nullptr ? TierPrices::CalcTimePrice(chest->duration()) : 0;
}

void CloseDialog(const std::string& frameId) {
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Close(frameId, nullptr, true);
}

} // namespace

MatchResultController::~MatchResultController() {
    Unsubscribe();
}

void MatchResultController::OnStart() {
    orn::GameMgr* gm = Gm();
    PushService* service = gm ? gm->GetService<PushService>() : nullptr;
    // Without the push service push_ stays unset, and Unsubscribe later finds nothing to remove.
    if (service == nullptr) return;
    push_ = service;
    loggedIn_ = service->AddLoggedInListener(
        orn::SafeAction::Wrap<PushService&>(this, [this](PushService& s) { OnPushLoggedIn(s); }));
    loggedOut_ = service->AddLoggedOutListener(
        orn::SafeAction::Wrap<PushService&>(this, [this](PushService& s) { OnPushLoggedOut(s); }));
}

void MatchResultController::OnDestroy() {
    Unsubscribe();
}

// Runs from both OnDestroy and the destructor. Clearing push_ turns the second call into a no-op,
// and the weak reference covers a service that was destroyed first.
void MatchResultController::Unsubscribe() {
    if (PushService* service = push_.Get()) {
        service->RemoveListener(loggedIn_);
        service->RemoveListener(loggedOut_);
    }
    push_ = nullptr;
}

bool MatchResultController::InMatchResult() const {
    orn::GameMgr* gm = Gm();
    // Casting the address yields null for a different state, whereas a cast of the reference would
    // throw.
    return gm != nullptr && dynamic_cast<MatchResultState*>(&gm->GetActiveState()) != nullptr;
}

void MatchResultController::OnPushLoggedIn(PushService&) {}

void MatchResultController::OnPushLoggedOut(PushService&) {
    if (!InMatchResult()) return;
    orn::Logger::LogMsg("push service disconnected in match result");
    if (auto* table = Model<CounterpartTableModel>()) table->ClearCurrent();
}

void MatchResultController::BackHome() {
    // Cleared before the switch, so that the home state does not start with the finished match's
    // table.
    if (auto* table = Model<CounterpartTableModel>()) table->ClearCurrent();
    if (orn::GameMgr* gm = Gm()) gm->SetActiveState("HomeState");
}

void MatchResultController::DoMatchAgain() {
    orn::GameMgr* gm = Gm();
    IHomeEntry* home = seams::HomeEntry();
    if (gm == nullptr || home == nullptr) return;
    // Set before the switch, so that the flag is in place when the home state starts. Unlike
    // BackHome, the table is left alone, because CheckMatchAgain may have just stored the server's
    // group in it.
    home->SetEnterToMatch(true);
    gm->SetActiveState("HomeState");
}

void MatchResultController::MatchAgain(Continuation failed) {
    CheckMatchAgain([this] { DoMatchAgain(); }, std::move(failed));
}

// Makes sure the player has a ranked group before next runs. A group named in the status answer is
// taken over into the table; otherwise a new one is created with the current car. One call runs
// either next or failed, not both.
void MatchResultController::CheckMatchAgain(Continuation next, Continuation failed) {
    // Holds its own copy of failed and is itself copied into the response handlers, since they run
    // after this function has returned.
    auto fail = [failed] {
        if (failed) failed();
    };
    if (MatchType() != "rank") {
        orn::Logger::LogError("can not match again in non rank type");
        fail();
        return;
    }
    orn::HttpRouter* router = seams::HttpRouter();
    if (router == nullptr) {
        orn::Logger::LogError("no http router for:{0}", STATUS_PATH);
        fail();
        return;
    }
    auto onStatus = [next = std::move(next), fail](orn::HttpRequest&, orn::HttpResponse& rsp) {
        if (!rsp.OK()) {
            orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
            fail();
            return;
        }
        // An OK answer without a message takes the same route as one without a group: a new group
        // is created.
        auto status = rsp.PbMsg<proto::MatchStatus>();
        if (status && status->has_group()) {
            if (auto* table = Model<CounterpartTableModel>())
                table->UpdateTableByMatchGroupInfo(status->group());
            if (next) next();
            return;
        }
        IGarageCars* cars = seams::GarageCars();
        const CarRef* car = cars ? cars->CurCar() : nullptr;
        auto* room = Ctl<RoomController>();
        if (car == nullptr || room == nullptr) {
            orn::Logger::LogError(car == nullptr ? "no current car" : "no room controller");
            fail();
            return;
        }
        // The room controller's own handler runs the shared error handling on a failure.
        room->PostCreateMatchGroup(car->id, "rank", [next, fail](orn::HttpRequest&, orn::HttpResponse& r) {
            if (!r.OK()) {
                fail();
            } else if (next) {
                next();
            }
        });
    };
    router->GetEmpty(STATUS_PATH,
                     orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(this, std::move(onStatus)));
}

void MatchResultController::DoQuitMatchResult(Continuation failed) {
    // When QuitWithCb posts no leave it drops this handler, so failed does not run; by then the
    // player has already been sent home.
    QuitWithCb(orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
        this, [this, failed = std::move(failed)](orn::HttpRequest& q, orn::HttpResponse& r) {
            OnQuitSucceeded(q, r);
            if (!r.OK() && failed) failed();
        }));
}

// The handler is used only for a posted leave. It is dropped when the match type is another one or
// there is no room controller, so a caller that marked something as pending must undo that itself
// after the call, as PurchaseChestCb does.
void MatchResultController::QuitWithCb(orn::HttpHandler handler) {
    const std::string type = MatchType();
    auto* room = Ctl<RoomController>();
    if ((type == "quick" || type == "rank") && room != nullptr) {
        room->PostMatchLeaveGroup(std::move(handler));
        return;
    }
    BackHome();
}

void MatchResultController::OnQuitSucceeded(orn::HttpRequest&, orn::HttpResponse& rsp) {
    // A failure was already handled by the room controller's own handler.
    if (rsp.OK()) BackHome();
}

void MatchResultController::DoOpenChestAndQuit(Continuation failed) {
    PopupQuitDialog([this](const std::string& id) { PurchaseChestCb(id); },
                    [this, failed = std::move(failed)](const std::string& id) {
                        CloseDialog(id);
                        DoQuitMatchResult(failed);
                    });
}

void MatchResultController::DoOpenChestAndMatchAgain(Continuation failed) {
    // The group is secured before the dialog appears, so that giving up the chest can go on to the
    // next match at once. failed covers this check and not the later choice in the dialog.
    CheckMatchAgain(
        [this] {
            PopupQuitDialog([this](const std::string& id) { PurchaseChestCb(id); },
                            [this](const std::string& id) {
                                CloseDialog(id);
                                DoMatchAgain();
                            });
        },
        std::move(failed));
}

void MatchResultController::PopupQuitDialog(DialogFn openNow, DialogFn giveUp) {
    // Takes the logic from the loaded frame if the manager still has one, else from a new frame
    // info. In both cases Reset has to come before Open, because the dialog draws the stored data
    // when its transition begins.
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* frame = fm ? fm->GetFrame(MatchResultView::DIALOG_FRAME) : nullptr;
    auto* logic = frame ? dynamic_cast<MatchResultDialogFrameLogic*>(frame->Logic()) : nullptr;
    // A close destroys the dialog: shown again (a failed give-up), it is loaded again.
    orn::GUIFrameInfoPtr again =
        frame == nullptr && fm != nullptr ? MatchResultView::DialogFrameInfo() : nullptr;
    if (again) logic = dynamic_cast<MatchResultDialogFrameLogic*>(again->Logic.get());
    if (logic == nullptr) {
        orn::Logger::LogError("no match result dialog");
        return;
    }
    const std::string id = MatchResultView::DIALOG_FRAME;
    auto safe = [this](DialogFn fn, const std::string& frameId) -> MatchResultDialogFrameLogic::ClickHandler {
        // An empty function is passed on as null instead of being wrapped. The dialog closes
        // itself on a null handler, while a wrapped empty function would look set and then throw
        // when called.
        if (!fn) return nullptr;
        return orn::SafeAction::Wrap<>(this, [fn = std::move(fn), frameId] { fn(frameId); });
    };
    logic->Reset(safe(std::move(openNow), id), safe(std::move(giveUp), id));
    if (again) {
        fm->Open(again);
    } else {
        fm->Open(id);
    }
}

// Chains three steps through callbacks: leave the group, request the opening, show the rewards.
// Leaving comes first, so a failed leave ends the chain before the paid request is sent.
// purchasing_ is cleared when the leave fails, when the opening is answered, or when no leave was
// posted.
void MatchResultController::PurchaseChestCb(const std::string& frameId) {
    if (purchasing_) return;
    const proto::Chest* chest = WonChest();
    if (chest == nullptr) {
        orn::Logger::LogError("no chest to open");
        return;
    }
    const std::int32_t price = ChestPrice(chest);
    const RedeemerData cost(DIAMOND, price);
    // A negative result means too few diamonds; zero or more lets the purchase go on.
    if (UserInventoryHelper::CheckIsRedeemerEnough(&cost) < 0) {
        orn::NetHooks::Toast().ShowToast(seams::LocString("ID_RESULT_NOT_ENOUGH_GEMS"));
        return;
    }
    purchasing_ = true;
    // Copied as a string because chest points into the battle model, which may have changed by the
    // time the leave is answered.
    const std::string chestId = chest->chestid();
    auto onOpened = [this, frameId](orn::HttpRequest&, orn::HttpResponse& rsp) {
        purchasing_ = false;
        if (!rsp.OK()) {
            orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
            return;
        }
        CloseDialog(frameId);
        auto res = rsp.PbMsg<proto::OpenChestRes>();
        // An OK answer without a message is treated as an empty one, so the flow still reaches the
        // chest screen and the way home.
        if (!res) res.emplace();
        // merged owns the list that the parse on the following line reads through a raw pointer,
        // so it is held in a local.
        auto merged = RedeemerDataHelper::MergeObtainedRedeemers(&res->base().trades());
        RedeemerDataList rewards = RedeemerDataHelper::ParseRedeemerDataList(merged.get());
        auto* chests = Ctl<ChestController>();
        if (chests == nullptr) {
            BackHome();
            return;
        }
        chests->SetChest(res->boxid(), "", std::move(rewards),
                         orn::SafeAction::Wrap<>(this, [this] { BackHome(); }), true, false);
    };
    // Mutable because onOpened is moved out of it at the end, which makes this handler good for
    // one answer.
    auto onLeft = [this, chestId, price, onOpened = std::move(onOpened)](orn::HttpRequest&,
                                                                         orn::HttpResponse& rsp) mutable {
        auto* chests = Ctl<ChestController>();
        auto* model = Model<ChestModel>();
        if (!rsp.OK() || chests == nullptr) {
            // A failed leave was handled by the room controller.
            purchasing_ = false;
            return;
        }
        // Sends the price worked out before the leave, the same sum that was checked against the
        // player's diamonds.
        chests->OpenChest(
            chestId, static_cast<std::int32_t>(ChestModel::ChestOpenType::Pay), model ? model->SecPerHC() : 0,
            price, orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(this, std::move(onOpened)));
    };
    QuitWithCb(orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(this, std::move(onLeft)));
    // For other match types QuitWithCb went home at once and never answers.
    if (!InMatchResult()) purchasing_ = false;
}

} // namespace skarn
