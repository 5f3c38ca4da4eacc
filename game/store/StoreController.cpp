/*
 * Runs store purchases from the tap to the reward. BuyItemWithConfirm shows a dialog whose button
 * leads to BuyItem, while free items go straight to Buy, which posts the request.
 * BuyResponseHandler records the purchase and passes the rewards to OnPlayerGetNewRedeemers, which
 * picks a chest show, a car reveal, a flying icon or a result dialog. Spends are booked at once,
 * while gains other than a box's are held back until that presentation reaches its callback. A
 * price the player can't pay ends the attempt and leads to a dialog about the missing currency.
 * inFlight_ holds the ids of items posted but not yet answered.
 */
#include "game/store/StoreController.h"

#include <exception>
#include <memory>
#include <utility>

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/net/NetHooks.h"
#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/res/metadata/MetadataService.h"
#include "framework/ui/text/Localization.h"
#include "game/economy/ChestController.h"
#include "game/economy/InventoryController.h"
#include "game/economy/StoreGoodsModel.h"
#include "game/economy/StoreModel.h"
#include "game/economy/TierPrices.h"
#include "game/economy/UserEconomyModel.h"
#include "game/garage/GarageController.h"
#include "game/social/user/UserController.h"
#include "game/store/StoreSeams.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/ui/Graphic.h"

namespace skarn {
namespace {

constexpr const char* GOLD = "resource_gold";
constexpr const char* DIAMOND = "resource_diamond";

using Button = CommonDialogData::ButtonData;

// Callers pass the exact origin when they have no point; eng::Vector3's `==` would take points near it too.
bool NoScreenPoint(eng::Vector3 p) {
    // Exact zeros mean "no point", so a point such as (0.5, 0, 0) still counts as a real one.
    return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f;
}

std::shared_ptr<Button> MakeButton(const char* textId, std::function<void()> cb,
                                   RedeemerDataPtr price = nullptr) {
    return std::make_shared<Button>(seams::LocString(textId), std::move(cb), true, std::move(price));
}

void Toast(const char* textId) {
    orn::NetHooks::Toast().ShowToast(seams::LocString(textId));
}

std::string LocFormat(std::string_view id, const std::string& arg) {
    const std::string values[] = {arg};
    return orn::Localization::GetLocFormatString(id, values);
}

// Quantities of 64-bit shortfalls and prices shown as one redeemer record.
RedeemerDataPtr Record(const char* id, std::int64_t quantity) {
    // The 64-bit quantity is saturated to what a redeemer record can hold, so a huge shortfall is
    // shown capped and doesn't wrap around.
    return std::make_shared<RedeemerData>(id, RedeemerDataHelper::SaturateQuantity(id, quantity));
}

void Resync() {
    if (auto* inv = seams::FirstController<InventoryController>()) inv->UpdateGoldAndGemWithServer();
}

void ApplyExceptGoldAndDiamond(const proto::BaseUserProperty& base) {
    if (auto* user = seams::FirstController<UserController>())
        user->UpdateUserPropertyExceptGoldAndDiamond(&base);
}

// Gold and diamonds are left out of the answer's update and fetched by the resync instead;
// everything else comes from the answer itself.
void ApplyAndResync(const proto::BaseUserProperty& base) {
    ApplyExceptGoldAndDiamond(base);
    Resync();
}

void SetChestShow(const std::string& box, const std::string& itemId, RedeemerDataList rewards, bool honor) {
    // The chest controller comes first and the bare show is the fallback. With neither, the
    // rewards are simply not animated.
    if (auto* chests = seams::FirstController<ChestController>()) {
        chests->SetChest(box, itemId, std::move(rewards), nullptr, false, honor);
    } else if (IChestShow* show = seams::ChestShow()) {
        show->SetChest(box, itemId, std::move(rewards), nullptr, false, honor);
    }
}

std::string RequestPath(const orn::HttpRequest& req) {
    // Cuts the query for the error log: "/a/b?x=1" becomes "/a/b", and a URI without a question
    // mark is returned whole.
    const auto q = req.Uri.find('?');
    return q == std::string::npos ? req.Uri : req.Uri.substr(0, q);
}

// Stops every exception here, including ones not derived from std::exception, so the code after
// the guarded call still runs.
template <class F> void Guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& ex) {
        orn::Logger::LogException(ex, "{0} failed", what);
    } catch (...) {
        orn::Logger::LogError("{0} failed", what);
    }
}

} // namespace

// ---- buying

const ProtoRedeemerList& StoreController::SpendList(const proto::StoreConfItem& item) {
    // A sale price replaces the normal price entirely; the two are never added. The reference
    // points into the item, so it must not outlive it.
    return item.salepriceredeemer_size() > 0 ? item.salepriceredeemer() : item.priceredeemer();
}

// Checks run from the most specific message to the general one, and the first failure shows its
// toast. Callers need no message of their own for a false result.
bool StoreController::IsValid(const proto::StoreConfItem* item) const {
    auto* store = seams::FirstModel<StoreModel>();
    if (item == nullptr || store == nullptr) {
        Toast("ID_STORE_ITEM_INVALID_TOAST");
        return false;
    }
    if (!store->IsItemAvailable(item)) {
        Toast("ID_STORE_ITEM_EXPIRED_TOAST");
        return false;
    }
    if (store->IsItemSoldOut(item)) {
        Toast("ID_STORE_ITEM_SOLD_OUT_TOAST");
        return false;
    }
    // Compares addresses, not contents: the item must be the very object the store model holds
    // now. A pointer to a copy, even an identical one, is refused as invalid.
    if (store->GetItemByID(item->id()) != item) {
        Toast("ID_STORE_ITEM_INVALID_TOAST");
        return false;
    }
    return true;
}

std::function<void()> StoreController::ConfirmBuy(const proto::StoreConfItem& item, const StoreCellUi* ui) {
    // The item may be replaced by a store rebuild while the dialog is up: the copy then fails the validity
    // check instead of a dangling pointer being read.
    auto copy = std::make_shared<proto::StoreConfItem>(item);
    // The cells are copied as well, because the caller's pointer need not live until the button is
    // pressed. hasUi remembers whether there was one, so that an absent UI is passed on as null.
    auto cells = std::make_shared<StoreCellUi>(ui ? *ui : StoreCellUi{});
    const bool hasUi = ui != nullptr;
    return orn::SafeAction::Wrap<>(this, [this, copy, cells, hasUi] {
        const proto::StoreConfItem* live = nullptr;
        if (auto* store = seams::FirstModel<StoreModel>()) live = store->GetItemByID(copy->id());
        // The stored item is used only if it still serializes to the same bytes as the one the
        // dialog showed. If its price changed from 100 to 120 meanwhile, the copy is passed on and
        // IsValid refuses it, so the player never pays a price they didn't confirm.
        const bool same = live != nullptr && live->SerializeAsString() == copy->SerializeAsString();
        BuyItem(same ? live : copy.get(), {}, hasUi ? cells.get() : nullptr);
    });
}

void StoreController::BuyItemWithConfirm(const proto::StoreConfItem* item, const StoreCellUi* ui) {
    if (!IsValid(item)) return;
    const std::string& type = item->pricetype();
    if (type == PriceTypeIAP) {
        Toast("ID_STORE_PAYMENT_NOT_AVAILABLE_TOAST");
        orn::Logger::LogWarning("iap purchase not available:{0}", item->id());
        return;
    }
    // Nothing is spent, so there is nothing to confirm and the request goes out directly.
    if (type == PriceTypeFree) {
        Buy(item, {}, ui);
        return;
    }
    if (type != PriceTypeRedeemer) {
        orn::Logger::LogError("invalid priceType :{0}", type);
        return;
    }
    const ProtoRedeemerList& spends = SpendList(*item);
    // The dialog shows just the first entry of the price list; the currency check made on
    // confirming covers the whole list.
    RedeemerDataPtr price = spends.empty() ? nullptr : std::make_shared<RedeemerData>(&spends.Get(0));
    auto* goodsModel = seams::FirstModel<StoreGoodsModel>();
    const proto::StoreGoods* goods = goodsModel ? goodsModel->GetItem(item->goodsid()) : nullptr;
    if (goods == nullptr) {
        orn::Logger::LogError("no goods: {0}", item->goodsid());
        return;
    }
    std::function<void()> confirm = ConfirmBuy(*item, ui);
    // A purchase made of a single box gets the box dialog. A box bundled with other goods, or any
    // other single item, uses the common dialog below.
    if (goods->redeemers_size() == 1) {
        auto box = std::make_shared<RedeemerData>(&goods->redeemers(0));
        if (box->Type() == "box") {
            IStoreUi::Current().OpenBoxDialog(std::move(box), std::move(price), item->specialstyle(),
                                              std::move(confirm));
            return;
        }
    }
    auto data = std::make_shared<CommonDialogData>();
    data->Title = LocFormat("ID_STORE_CONFIRM_DIALOG_CONTENT", goods->title());
    data->RedeemerIcons = RedeemerDataHelper::ParseRedeemerDataList(&goods->redeemers());
    data->CancelButtonData = MakeButton("ID_COMMON_CANCEL", nullptr);
    data->PurchaseButtonData = MakeButton("ID_COMMON_BUY", std::move(confirm), std::move(price));
    IStoreUi::Current().OpenDialog(std::move(data));
}

// `done` runs only after an OK answer. If the purchase is refused before posting, or the answer is
// an error, it is never called. The item has to be the store model's own object, since IsValid
// compares addresses.
void StoreController::BuyItem(const proto::StoreConfItem& item, std::function<void()> done, const StoreCellUi& ui) {
    orn::HttpHandler cb;
    if (done)
        cb = [done = std::move(done)](orn::HttpRequest&, orn::HttpResponse& rsp) {
            if (rsp.OK()) done();
        };
    BuyItem(&item, std::move(cb), &ui);
}

void StoreController::BuyItem(const proto::StoreConfItem* item, orn::HttpHandler cb, const StoreCellUi* ui) {
    if (!IsValid(item)) return;
    if (!CheckCurrency(SpendList(*item))) return;
    Buy(item, std::move(cb), ui);
}

// Last gate before the request. It checks the currency itself because it can be reached without
// BuyItem. When any check here fails, `cb` is dropped without being called.
void StoreController::Buy(const proto::StoreConfItem* item, orn::HttpHandler cb, const StoreCellUi* ui) {
    if (item->pricetype() == PriceTypeIAP) {
        // No payment bridge exists: a paid item is never requested without its payment.
        Toast("ID_STORE_PAYMENT_NOT_AVAILABLE_TOAST");
        orn::Logger::LogWarning("iap purchase not available:{0}", item->id());
        return;
    }
    if (item->pricetype() == PriceTypeRedeemer && !CheckCurrency(SpendList(*item))) return;
    const std::string id = item->id();
    // One open request per item id: a second tap on the same item is ignored until the answer
    // arrives, while other items can be bought in parallel.
    if (inFlight_.count(id) != 0) {
        orn::Logger::LogWarning("purchase in flight:{0}", id);
        return;
    }
    orn::HttpRouter* router = seams::HttpRouter();
    if (router == nullptr) {
        orn::Logger::LogError("no http router for:{0}", BUY_PATH);
        return;
    }
    proto::StoreBuyReq req;
    req.set_itemid(id);
    auto* ms = seams::FirstService<orn::MetadataService>();
    if (auto meta = ms ? ms->GetMetadata(StoreModel::METADATA_NAME) : nullptr; meta && meta->Hash())
        req.set_hash(*meta->Hash());
    // Marked before posting, so that an answer arriving during PostPbMsg finds the id and removes
    // it.
    inFlight_.insert(id);
    auto own = orn::SafeAction::Wrap<const orn::HttpRequest&, const orn::HttpResponse&, const StoreCellUi&>(
        this, [this, id](const orn::HttpRequest& q, const orn::HttpResponse& rsp, const StoreCellUi& cells) {
            // Released before the answer is handled, so a failed purchase, or an exception in the
            // handler, leaves the item buyable again.
            inFlight_.erase(id);
            BuyResponseHandler(q, rsp, cells);
        });
    auto cells = std::make_shared<StoreCellUi>(ui ? *ui : StoreCellUi{});
    router->PostPbMsg(
        BUY_PATH, req,
        [own = std::move(own), cells, cb = std::move(cb)](orn::HttpRequest& q, orn::HttpResponse& rsp) {
            // Guarded so that the caller's callback runs after this controller's handling even if
            // that throws.
            Guarded("store buy handler", [&] { own(q, rsp, *cells); });
            if (cb) cb(q, rsp);
        });
}

void StoreController::BuyResponseHandler(const orn::HttpRequest& req, const orn::HttpResponse& rsp,
                                         const StoreCellUi& ui) {
    if (!rsp.OK()) {
        // Outdated store metadata is no ordinary error: listeners are told through the event, and
        // the usual error log and error-code handling are skipped.
        if (rsp.ErrorCode == ERR_METADATA_INVALID) {
            if (orn::GameMgr* gm = seams::Gm())
                gm->EventMgr().EmitEvent(orn::GeneralEvent(METADATA_INVALID_EVENT));
            return;
        }
        orn::Logger::LogError("store buy failed: [uri]{0}, [method]{1}, [errcode]{2}, [httpcode]{3}",
                              RequestPath(req), req.Method, rsp.ErrorCode, rsp.HttpCode);
        orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
        return;
    }
    auto res = rsp.PbMsg<proto::StoreBuyRes>();
    if (!res) {
        orn::Logger::LogError("decode store buy failed");
        return;
    }
    auto* store = seams::FirstModel<StoreModel>();
    auto* goodsModel = seams::FirstModel<StoreGoodsModel>();
    // The item is found by the id in the answer's log, not the one requested. If it or its goods
    // are gone from the models, the handler stops before recording or presenting anything.
    const proto::StoreConfItem* item = store ? store->GetItemByID(res->userlog().itemid()) : nullptr;
    if (item == nullptr) {
        orn::Logger::LogError("no item: {0}", res->userlog().itemid());
        return;
    }
    const proto::StoreGoods* goods = goodsModel ? goodsModel->GetItem(item->goodsid()) : nullptr;
    if (goods == nullptr) {
        orn::Logger::LogError("no goods: {0}", item->goodsid());
        return;
    }
    // The id and the goods' redeemers are copied out now, because `item` and `goods` point into
    // models that the presentation below may rebuild.
    const std::string itemId = item->id();
    const RedeemerDataList obtained = RedeemerDataHelper::ParseRedeemerDataList(&goods->redeemers());
    // Recorded before the presentation, so that RefreshStoreUI at the end counts this purchase.
    store->UpdateUserLogs(res->userlog());
    eng::Vector3 point;
    // The cell's mask gives the spot the reward icon flies from. Without a mask object or a camera
    // the point stays unset, and OnPlayerGetNewRedeemers then skips the flight.
    if (auto m = ui.find("mask"); m != ui.end())
        if (eng::SceneObject* mask = m->second.Get()) {
            orn::GameMgr* gm = seams::Gm();
            const eng::Camera* cam = gm ? gm->SceneMgr().Camera().EngineCamera() : nullptr;
            if (cam != nullptr) {
                const eng::Vector3 p = cam->WorldToScreenPoint(mask->transform()->position());
                // Depth is dropped, as only the screen position matters to the flight.
                point = eng::Vector3(p.x, p.y, 0.0f);
            }
        }
    OnPlayerGetNewRedeemers(obtained, res->base(), itemId, point);
    // The presentation may have rebuilt the store: the item is looked up again.
    RefreshStoreUI(store->GetItemByID(itemId), &ui);
}

// A limit of 0 means there is no count to show, so such items are left alone. Each cell object is
// looked up again through its handle, so a destroyed one is skipped.
void StoreController::RefreshStoreUI(const proto::StoreConfItem* item, const StoreCellUi* ui) const {
    if (ui == nullptr || item == nullptr || item->amountlimit() == 0) return;
    auto* store = seams::FirstModel<StoreModel>();
    if (store == nullptr) return;
    if (auto a = ui->find("amount"); a != ui->end())
        if (eng::SceneObject* o = a->second.Get())
            if (auto* text = o->GetComponent<eng::Text>()) text->SetText(store->GetPriceButtonAmount(item));
    std::int64_t count = 0;
    // Purchases are counted by goods id, not item id, and no log means none bought. With a limit
    // of 3, a count of 2 returns below and a count of 3 turns on the mask.
    if (auto log = store->GetUserLogs().find(item->goodsid()); log != store->GetUserLogs().end())
        count = log->second.count();
    if (count < item->amountlimit()) return;
    if (auto m = ui->find("mask"); m != ui->end())
        if (eng::SceneObject* o = m->second.Get()) o->SetActive(true);
}

// ---- presentation

void StoreController::UpdateSpends(const ProtoTradeList& trades) {
    auto spent = RedeemerDataHelper::MergeSpentRedeemers(&trades);
    if (!spent || spent->empty()) return;
    RedeemerDataList deltas;
    for (const proto::Redeemer& r : *spent) {
        auto d = std::make_shared<RedeemerData>(&r);
        // Widened to 64 bits before negating, because the negative of the smallest 32-bit value
        // doesn't fit in 32 bits.
        d->Quantity = RedeemerDataHelper::SaturateQuantity(d->ID, -static_cast<std::int64_t>(d->Quantity));
        deltas.push_back(std::move(d));
    }
    if (auto* inv = seams::FirstController<InventoryController>()) inv->AddRedeemerManually(deltas);
}

RedeemerDataList StoreController::GetRedeemersToDisplay(const ProtoTradeList& trades) {
    RedeemerDataList out;
    // What came from the "unlock_tank" source is left out here; ShowTank reads the skin and paint
    // from those trades itself.
    auto merged = RedeemerDataHelper::MergeObtainedRedeemersWithExclude(&trades, "unlock_tank");
    if (!merged) return out;
    for (const proto::Redeemer& r : *merged)
        if (r.quantity() > 0) out.push_back(std::make_shared<RedeemerData>(&r));
    return out;
}

// Unlike GetRedeemersToDisplay, this takes just what came out of the box and doesn't merge
// entries: the same id in two trades gives two records.
RedeemerDataList StoreController::GetRedeemerInBox(const ProtoTradeList& trades) {
    RedeemerDataList out;
    for (const auto& t : trades)
        if (t.source() == "open_box")
            for (const proto::Redeemer& r : t.redeemresult())
                if (r.quantity() >= 1) out.push_back(std::make_shared<RedeemerData>(&r));
    return out;
}

bool StoreController::IsGetTank(const ProtoTradeList& trades) {
    for (const auto& t : trades)
        for (const proto::Redeemer& r : t.redeemresult())
            if (r.quantity() >= 1 && RedeemerData(&r).Type() == "tank") return true;
    return false;
}

// True when a tank the player already owned was turned into blueprints, which the trades mark by
// their source.
bool StoreController::IsConvertToBlueprint(const ProtoTradeList& trades) {
    for (const auto& t : trades)
        if (t.source() == "transfer_duplicate_tank")
            for (const proto::Redeemer& r : t.redeemresult())
                if (r.quantity() >= 1 && RedeemerData(&r).Type() == "tank_blueprint") return true;
    return false;
}

// Entries of zero or negative quantity are ignored, so trades with no gains at all also return
// true. The caller therefore checks for an empty display list before using its first entry.
bool StoreController::IsGetGemAndGoldOnly(const ProtoTradeList& trades) {
    for (const auto& t : trades)
        for (const proto::Redeemer& r : t.redeemresult())
            if (r.quantity() > 0 && r.id() != GOLD && r.id() != DIAMOND) return false;
    return true;
}

// Chooses the presentation in a fixed order: box, then car, then gold and diamonds alone, then the
// plain result dialog. `obtained` is what the goods promised, while the trades in `base` are what
// was really granted; a duplicate car makes the two differ.
void StoreController::OnPlayerGetNewRedeemers(const RedeemerDataList& obtained,
                                              const proto::BaseUserProperty& base, const std::string& itemId,
                                              eng::Vector3 screenPoint) {
    UpdateSpends(base.trades());
    RedeemerDataPtr box, car;
    // With several boxes or cars the last one wins, and a box takes precedence over a car.
    for (const auto& r : obtained) {
        if (!r) continue;
        const std::string type = r->Type();
        if (type == "box") box = r;
        if (type == "tank") car = r;
    }
    const RedeemerDataList display = GetRedeemersToDisplay(base.trades());
    // `base` belongs to the response, but the button callbacks run later, so they share this copy.
    auto held = std::make_shared<proto::BaseUserProperty>(base);
    if (box) {
        // The box's gold and diamonds apply with the answer; its show only animates them.
        UserController::OnRefreshBaseProperty(&base);
        const std::string boxId = box->ID;
        // A box bought alone goes straight to its show. With other goods, the result dialog lists
        // the purchase first, and the show that follows plays just the box's own contents.
        if (obtained.size() == 1) {
            IStoreUi::Current().ClosePopupAndDialog();
            SetChestShow(boxId, itemId, display, false);
            return;
        }
        ShowResultDialog(obtained, [held, boxId, itemId] {
            IStoreUi::Current().ClosePopupAndDialog();
            SetChestShow(boxId, itemId, GetRedeemerInBox(held->trades()), false);
        });
        return;
    }
    if (car) {
        // The goods contained a car; this asks whether one was really granted. If not, the dialog
        // below shows what came instead.
        if (IsGetTank(base.trades())) {
            auto finish = orn::SafeAction::Wrap<>(this, [this, held] {
                // The answer is applied before the reveal, so the new car's inventory change comes
                // ahead of the garage being asked to select it.
                ApplyAndResync(*held);
                IStoreUi::Current().ClosePopupAndDialog();
                ShowTank(*held);
            });
            if (obtained.size() == 1) {
                finish();
            } else {
                ShowResultDialog(obtained, std::move(finish));
            }
            return;
        }
        ShowResultDialog(display, [held] { ApplyAndResync(*held); });
        if (IsConvertToBlueprint(base.trades())) Toast("ID_STORE_BUY_RESULT_DIALOG_TEXT_TANK_CONVERTED");
        return;
    }
    if (IsGetGemAndGoldOnly(base.trades())) {
        IRedeemerFlight* flight = seams::RedeemerFlight();
        // The icon needs a start point, something to fly and a flight service. Missing any of
        // these, the balance is refreshed at once; otherwise the refresh waits for the flight's
        // callback, so the counters change after the icon has flown.
        if (NoScreenPoint(screenPoint) || display.empty() || flight == nullptr) {
            Resync();
            return;
        }
        flight->PlayRedeemerSeqAnim(*display.front(), screenPoint, [] { Resync(); });
        return;
    }
    ShowResultDialog(display, [held] { ApplyAndResync(*held); });
}

void StoreController::ShowResultDialog(const RedeemerDataList& redeemers, std::function<void()> cb) {
    auto data = std::make_shared<CommonDialogData>();
    data->Title = seams::LocString("ID_STORE_BUY_RESULT_DIALOG_TITLE");
    data->RedeemerIcons = redeemers;
    data->PlayAnim = true;
    data->ConfirmButtonData =
        MakeButton("ID_STORE_BUY_RESULT_DIALOG_BUTTON", [redeemers, cb = std::move(cb)] {
            for (std::size_t i = 0; i < redeemers.size(); ++i) {
                const RedeemerDataPtr& r = redeemers[i];
                if (!r || r->Type() != "tank_blueprint") continue;
                auto row = r->Config();
                const std::string text = LocFormat("ID_COMMON_GET_REDEEMER_TOAST", row ? row->title : r->ID);
                orn::CoroutineMgr::SetTimeout([text] { orn::NetHooks::Toast().ShowToast(text); },
                                              static_cast<int>(i) * BLUEPRINT_TOAST_STEP_MS);
            }
            // The fly-in reports once, however many icons it flies.
            if (auto fly = IStoreUi::Current().DialogFlyIn()) {
                fly(cb);
            } else if (cb) {
                cb();
            }
        });
    IStoreUi::Current().OpenDialog(std::move(data));
}

// Gathers one car from two kinds of trade: the tank from an ordinary trade, and its skin and paint
// from the "unlock_tank" one. IsGetTank accepts a tank from any source, so carId can still end up
// empty here, and then nothing is shown.
void StoreController::ShowTank(const proto::BaseUserProperty& base) {
    std::string carId, skin, paint;
    for (const auto& t : base.trades()) {
        const bool unlock = t.source() == "unlock_tank";
        for (const proto::Redeemer& r : t.redeemresult()) {
            const std::string type = RedeemerData(&r).Type();
            if (unlock) {
                if (type == "tank_skin") skin = r.id();
                if (type == "tank_paint") paint = r.id();
            } else if (type == "tank" && r.quantity() > 0) {
                carId = r.id();
            }
        }
    }
    if (carId.empty()) return;
    // The reveal needs both the skin and the paint; with either missing, the garage selection is
    // skipped as well.
    if (skin.empty() || paint.empty()) {
        orn::Logger::LogError("unlock_tank: {0}, skin={1}, paint={2}", carId, skin, paint);
        return;
    }
    // The garage gets the car from the "/car/infos" its inventory change asks for.
    if (auto* garage = seams::FirstController<GarageController>()) garage->SelectWhenOwned(carId);
    if (INewCarReveal* reveal = seams::NewCarReveal()) {
        reveal->OpenReveal(carId, skin, paint);
    } else {
        orn::Logger::LogWarning("no new car reveal:{0}", carId);
    }
}

void StoreController::SetChest(const std::string& boxId, const std::string& purchaseItemId,
                               RedeemerDataList rewards, std::function<void()> closeCb,
                               bool backwardForbidden, bool honorChest) {
    const StoreScreenSeams::ChestShow& show = seams::StoreScreens().SetChest;
    if (!show) {
        orn::Logger::LogWarning("no store screens:{0}", boxId);
        return;
    }
    show(boxId, purchaseItemId, std::move(rewards), std::move(closeCb), backwardForbidden, honorChest);
}

// ---- currency checks

bool StoreController::CheckCurrency(const ProtoRedeemerList& spends, std::function<void()> success,
                                    std::function<void()> cancel) {
    return CheckCurrency(RedeemerDataHelper::ParseRedeemerDataList(&spends), std::move(success),
                         std::move(cancel));
}

bool StoreController::CheckCurrency(const RedeemerDataList& spends, std::function<void()> success,
                                    std::function<void()> cancel) {
    // Stops at the first spend that falls short, so one check opens at most one dialog. Null
    // entries are skipped, and an empty list counts as affordable.
    for (const auto& s : spends)
        if (s && !CheckSpend(*s, success, cancel)) return false;
    return true;
}

// True means the player has enough, and then neither callback is called. False means the purchase
// must stop; `success` is for the dialog to call once the gap is filled.
bool StoreController::CheckSpend(const RedeemerData& spend, std::function<void()> success,
                                 std::function<void()> cancel) {
    const auto* eco = seams::FirstModel<UserEconomyModel>();
    if (spend.ID == GOLD) {
        // A missing economy model counts as a balance of zero, so any positive price falls short.
        const std::int64_t gold = eco ? eco->Gold() : 0;
        if (gold >= spend.Quantity) return true;
        // The dialog sells just the gap: a price of 1000 with 300 gold in hand asks for 700. The
        // subtraction is done in 64 bits.
        OpenBuyGoldDialog(static_cast<std::int64_t>(spend.Quantity) - gold, std::move(success),
                          std::move(cancel));
        return false;
    }
    if (spend.ID == DIAMOND) {
        const std::int64_t diamonds = eco ? eco->HardCurrency() : 0;
        if (diamonds >= spend.Quantity) return true;
        // `success` isn't passed on, because this dialog merely leads to the store page and can't
        // tell when diamonds have been bought.
        OpenBuyDiamondDialog(static_cast<std::int64_t>(spend.Quantity) - diamonds, std::move(cancel));
        return false;
    }
    if (spend.Type() == "tank_blueprint") {
        // The helper returns what would be left, so a negative value is the shortfall: -5 asks for
        // 5 blueprints.
        const std::int32_t left = UserInventoryHelper::CheckIsRedeemerEnough(&spend);
        if (left >= 0) return true;
        OpenBuyBlueprintDialog(
            std::make_shared<RedeemerData>(
                spend.ID, RedeemerDataHelper::SaturateQuantity(spend.ID, -static_cast<std::int64_t>(left))),
            std::move(cancel));
        return false;
    }
    // Other kinds of redeemer aren't checked on this side and pass.
    return true;
}

void StoreController::OpenBuyGoldDialog(std::int64_t delta, std::function<void()> success,
                                        std::function<void()> cancel) {
    // Worked out once, when the dialog opens, and captured, so the price on the button is also the
    // one checked when it is pressed.
    const std::int32_t price = CalcGoldPrice(delta);
    auto data = std::make_shared<CommonDialogData>();
    data->Title = seams::LocString("ID_STORE_GOLD_NOT_ENOUGH_TITLE");
    data->Content = seams::LocString("ID_STORE_GOLD_NOT_ENOUGH_CONTENT");
    data->RedeemerData = Record(GOLD, delta);
    data->PlayAnim = true;
    data->CancelButtonData = MakeButton("ID_COMMON_CANCEL", [cancel] {
        if (cancel) cancel();
    });
    auto buy = [delta, price, success] {
        // Diamonds are checked at the press, as the balance may have changed since the dialog
        // opened. If they fall short, the diamond dialog opens and no request is sent.
        if (!CheckSpend(RedeemerData(DIAMOND, price))) return;
        orn::HttpRouter* router = seams::HttpRouter();
        if (router == nullptr) {
            orn::Logger::LogError("no http router for:{0}", BUY_GOLD_PATH);
            return;
        }
        proto::StoreBuyGoldReq req;
        req.set_quantity(RedeemerDataHelper::SaturateQuantity(GOLD, delta));
        router->PostPbMsg(BUY_GOLD_PATH, req, [success](orn::HttpRequest& q, orn::HttpResponse& rsp) {
            if (!rsp.OK()) {
                orn::Logger::LogError(
                    "store buy sysmail failed: [uri]{0}, [method]{1}, [errcode]{2}, [httpcode]{3}",
                    RequestPath(q), q.Method, rsp.ErrorCode, rsp.HttpCode);
                orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
                return;
            }
            // The balance is refreshed before `success`, and both wait for the fly-in when the
            // dialog offers one. On a failed request neither runs.
            auto done = [success] {
                Resync();
                if (success) success();
            };
            if (auto fly = IStoreUi::Current().DialogFlyIn()) {
                fly(done);
            } else {
                done();
            }
        });
    };
    data->PurchaseButtonData =
        MakeButton("ID_STORE_GOLD_NOT_ENOUGH_CONFIRM_BUTTON", buy, Record(DIAMOND, price));
    IStoreUi::Current().OpenDialog(std::move(data));
}

void StoreController::OpenBuyDiamondDialog(std::int64_t delta, std::function<void()> cancel) {
    auto data = std::make_shared<CommonDialogData>();
    data->Title = seams::LocString("ID_STORE_DIAMOND_NOT_ENOUGH_TITLE");
    data->Content = seams::LocString("ID_STORE_DIAMOND_NOT_ENOUGH_CONTENT");
    data->RedeemerData = Record(DIAMOND, delta);
    data->CancelButtonData = MakeButton("ID_COMMON_CANCEL", [cancel] {
        if (cancel) cancel();
    });
    data->ConfirmButtonData = MakeButton("ID_STORE_DIAMOND_NOT_ENOUGH_CONFIRM_BUTTON", [] {
        auto* store = seams::FirstModel<StoreModel>();
        // The "gem" page can be disabled or the model missing; the player then gets a toast and
        // stays where they are.
        if (store == nullptr || !store->IsPageEnabled("gem")) {
            Toast("ID_STORE_PAYMENT_NOT_AVAILABLE_TOAST");
            return;
        }
        IStoreUi::Current().OpenStorePage("gem", true);
    });
    IStoreUi::Current().OpenDialog(std::move(data));
}

// Confirming leads to the chest page, where `missing` isn't bought directly, so there is no
// success callback. Without a dialog service neither callback runs, and the caller just sees the
// failed check.
void StoreController::OpenBuyBlueprintDialog(RedeemerDataPtr missing, std::function<void()> cancel) {
    auto confirm = [] { IStoreUi::Current().OpenStorePage("chest", false); };
    if (IBlueprintDialog* dialog = seams::BlueprintDialog()) {
        dialog->OpenBlueprintDialog(std::move(missing), confirm, std::move(cancel));
        return;
    }
    orn::Logger::LogWarning("no blueprint dialog:{0}", missing ? missing->ID : std::string());
}

std::int32_t StoreController::CalcGoldPrice(std::int64_t quantity) {
    return TierPrices::CalcGoldPrice(quantity);
}
std::int32_t StoreController::CalcTimePrice(std::int64_t seconds) {
    return TierPrices::CalcTimePrice(seconds);
}

} // namespace skarn
