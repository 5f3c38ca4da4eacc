// The offers frame: tabs of valid offers, the selected offer's parts and price, the pop-up rule and the
// selection it makes, and buying.
#include <gtest/gtest.h>

#include "framework/net/http/BlockScreenFilter.h"
#include "game/economy/IapModel.h"
#include "game/economy/OfferModel.h"
#include "game/services/GameNotificationIDs.h"
#include "game/store/ui/OfferLogic.h"
#include "protocol/stream_push_chat.pb.h"
#include "tests/game/store/StoreScreenFixture.h"

namespace skarn::test {
namespace {

// Drives the offers frame with hand-made offers and a router whose requests the tests answer
// themselves. Offer() builds a default offer that each test alters, and Hold() or a direct
// OnUserOffers call pushes a list into the model. The frame is then read back through node paths
// of its template, with Shown() and PriceShown() folding several nodes into one string that can be
// compared. Buying adds a second path, from the click through the recorded request to the answer,
// which changes the model and is passed on to the purchase recorder.
void Add(google::protobuf::RepeatedPtrField<proto::Redeemer>* list, const std::string& id, std::int32_t q) {
    proto::Redeemer* r = list->Add();
    r->set_id(id);
    r->set_quantity(q);
}

// With the default duration of 3600 seconds, an offer created at NOW ends at NOW + 3600.
constexpr std::int64_t NOW = 1'767'225'600 + 3600;

// The defaults give a price of 300 gold and one "pack" as content. Tests that need other content
// must clear it first, as Add only appends. A duration of 0 stands for an offer without a time
// limit.
proto::UserOffer Offer(const std::string& id, std::int64_t createdAt = NOW, std::int32_t valid = 3600) {
    proto::UserOffer o;
    o.set_setid(id);
    o.set_createdat(createdAt);
    o.set_validduration(valid);
    o.set_title("offer " + id);
    o.set_icon("icon_" + id);
    o.set_pricetype("redeemer");
    Add(o.mutable_priceredeemer(), "resource_gold", 300);
    Add(o.mutable_content(), "pack", 1);
    return o;
}

// Adds the offers template, both models and the frame's info to the store screen fixture. The
// logic is shared with the frame info, so tests can read its selection directly.
class OfferFrame : public StoreScreenTest {
protected:
    OfferFrame() {
        store_->Add(StoreTemplates::OFFER, StoreTemplates::Offer());
        res_->AddAsset(StoreTemplates::OFFER, store_->bundle());
        offers = gm().AddModel(std::make_unique<OfferModel>());
        auto* iap = gm().AddModel(std::make_unique<IapModel>());
        proto::Products ps;
        proto::Product* p = ps.add_list();
        p->set_id("gems");
        // The in-app price case expects "9.99", the tail of this title.
        p->set_title("com.test.gems.9.99");
        iap->Rebuild(ps);
        offerLogic = std::make_shared<OfferLogic>();
        auto info = Info(OfferLogic::RES_ID, "ui_popup", offerLogic);
        info->ClosedType = orn::GUIFrameClosedType::Deactive;
        offerInfo = info;
    }
    // Holds `list` as a push over an already held list would.
    void Hold(const std::vector<proto::UserOffer>& list, bool firstPush = true) {
        proto::SCUserOffers m;
        // The message is still empty here, so the model first receives an empty list and the real
        // one then arrives as a later push. With firstPush false only the real list is sent.
        if (firstPush) offers->OnUserOffers(m);
        for (const auto& o : list)
            *m.add_offers() = o;
        offers->OnUserOffers(m);
    }
    // A failed assertion in here leaves only this helper, not the test that called it.
    void OpenOffers() {
        fm().Open(offerInfo);
        ASSERT_TRUE(StepUntil([&] { return StateOf(OfferLogic::RES_ID) == FS::Ready; }));
    }
    // Null when the frame has not been created yet.
    eng::SceneObject* O(const std::string& path) {
        orn::GUIFrame* f = fm().GetFrame(OfferLogic::RES_ID);
        return f ? ui::FindObj(f->Root(), path) : nullptr;
    }
    // The first tab has no number in its name: 0 gives "Item" and 2 gives "Item (2)".
    static std::string Tab(int i) {
        return i == 0 ? "Content/Left/Item" : "Content/Left/Item (" + std::to_string(i) + ")";
    }
    // Adds the icon after a bar only when its node is active, so a price reads "300|icon_gold"
    // with an icon and "9.99" without one.
    std::string Shown(const std::string& node) {
        eng::SceneObject* n = O(node);
        std::string out = TextOf(n, "Wrapper/Text");
        if (Active(n, "Wrapper/Icon")) out += "|" + ImageOf(n, "Wrapper/Icon");
        return out;
    }
    // Reports the first active node in the order Free, Prices, Price. "Prices" holds the raw price
    // followed by the sale price, and "none" means that all three are hidden.
    std::string PriceShown() {
        const std::string b = "Content/Body/ButtonBuy/";
        if (Active(O(b + "Free"))) return "Free";
        if (Active(O(b + "Prices")))
            return "Prices " + Shown(b + "Prices/Raw") + " " + Shown(b + "Prices/Sale");
        if (Active(O(b + "Price"))) return "Price " + Shown(b + "Price");
        return "none";
    }

    OfferModel* offers = nullptr;
    std::shared_ptr<OfferLogic> offerLogic;
    orn::GUIFrameInfoPtr offerInfo;
};

TEST_F(OfferFrame, TabsShowTheValidOffersAndTheSelectedOnesParts) {
    std::vector<proto::UserOffer> list;
    // Created 7200 seconds before NOW and valid for 60, it ended at NOW - 7140.
    list.push_back(Offer("expired", NOW - 7200, 60));
    for (const char* id : {"a", "b", "c", "d", "e", "f"})
        list.push_back(Offer(id));
    // Index 0 is the expired offer, so this labels "a", the offer of the first tab.
    list[1].set_label("HOT");
    Hold(list);
    OpenOffers();
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(Active(O(Tab(i)))) << i;
        EXPECT_EQ(Active(O(Tab(i) + "/Selected")), i == 0) << i;
    }
    EXPECT_EQ(ImageOf(O(Tab(0)), "Icon"), "icon_a") << "the expired offer has no tab";
    EXPECT_EQ(TextOf(O("Content"), "Title/Text"), "offer a");
    EXPECT_TRUE(Active(O("Content/Body/Label")));
    EXPECT_EQ(TextOf(O("Content"), "Body/Label/Text"), "HOT");
    EXPECT_TRUE(Active(O("Content/timer")));
    // One pack entry: its effect's contents (gold 100, bp 3).
    EXPECT_EQ(TextOf(O("Content"), "Body/Bg/Slot0/Quantity/Text"), "100");
    EXPECT_EQ(TextOf(O("Content"), "Body/Bg/Slot1/Quantity/Text"), "3");
    EXPECT_FALSE(Active(O("Content/Body/Bg/Slot2/Icon")));
    EXPECT_EQ(PriceShown(), "Price 300|icon_gold");

    // The second tab: no label, no time limit; a later offer with them shows them again.
    offers->OnUserOffers([&] {
        proto::SCUserOffers m;
        proto::UserOffer plain = Offer("p", NOW, 0);
        // Drops the default "pack", so the three entries added next fill exactly the three slots
        // checked below.
        plain.clear_content();
        for (const auto& [id, q] :
             {std::pair{"resource_gold", 1}, std::pair{"bp", 2}, std::pair{"resource_diamond", 3}})
            Add(plain.mutable_content(), id, q);
        plain.set_hidequantity(true);
        *m.add_offers() = list[1];
        *m.add_offers() = plain;
        return m;
    }());
    Click(O(Tab(1)));
    EXPECT_EQ(offerLogic->SelectedIndex(), 1);
    EXPECT_FALSE(Active(O("Content/Body/Label")));
    EXPECT_FALSE(Active(O("Content/timer")));
    for (int s = 0; s < 3; ++s) {
        EXPECT_TRUE(Active(O("Content/Body/Bg/Slot" + std::to_string(s) + "/Icon"))) << s;
        EXPECT_FALSE(Active(O("Content/Body/Bg/Slot" + std::to_string(s) + "/Quantity"))) << s;
    }
    // This tab was active with the earlier list; with only two offers held it has to be hidden
    // again.
    EXPECT_FALSE(Active(O(Tab(2))));
    Click(O(Tab(0)));
    EXPECT_TRUE(Active(O("Content/Body/Label")));
    EXPECT_TRUE(Active(O("Content/timer")));

    // Its count-down's end shows the mask.
    deviceNow = NOW + 3600 + 1;
    // The clock now stands one second past the end of the offer, and the steps give the count-down
    // a chance to see it.
    th().Step(3);
    EXPECT_TRUE(Active(O("Content/Body/Mask")));
}

TEST_F(OfferFrame, PricesFollowTheirType) {
    struct Case {
        const char* name;
        std::function<void(proto::UserOffer&)> edit;
        std::string want;
    } cases[] = {
        {"redeemer", [](proto::UserOffer&) {}, "Price 300|icon_gold"},
        {"redeemer on sale",
         [](proto::UserOffer& o) { Add(o.mutable_salepriceredeemer(), "resource_diamond", 20); },
         "Prices 300|icon_gold 20|icon_gem"},
        {"free", [](proto::UserOffer& o) { o.set_pricetype("free"); }, "Free"},
        {"IAP",
         [](proto::UserOffer& o) {
             // The 300 gold from Offer() stays in the message, so this case and the ones after it
             // also show that the type alone decides which price is read.
             o.set_pricetype("IAP");
             o.set_priceproduct("gems");
         },
         "Price 9.99"},
        {"IAP without a product", [](proto::UserOffer& o) { o.set_pricetype("IAP"); }, "none"},
        {"unknown type", [](proto::UserOffer& o) { o.set_pricetype("barter"); }, "none"},
    };
    // The frame opens before an offer is held; each case then replaces the list under the open
    // frame and selects its first tab again.
    OpenOffers();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        proto::UserOffer o = Offer("a");
        c.edit(o);
        Hold({o});
        offerLogic->Select(0);
        EXPECT_EQ(PriceShown(), c.want);
    }
}

TEST_F(OfferFrame, PopUpsOpenOnTheirScreenAndSelectTheAskingOfferAmongTheValidOnes) {
    OpenReady("ui_other", "ui_panel");
    fm().Open(offerInfo);
    ASSERT_TRUE(StepUntil([&] { return StateOf(OfferLogic::RES_ID) == FS::Ready; }));
    fm().Close(OfferLogic::RES_ID);
    th().Step(5);

    // Held: an expired offer first, so the held position 1 is the valid position 0.
    proto::UserOffer garage = Offer("g");
    garage.set_popupingarage(true);
    Hold({Offer("old", NOW - 7200, 60), garage, Offer("a")});
    // This index counts the held list, expired offers included, whereas SelectedIndex() below
    // counts the valid ones.
    ASSERT_EQ(offers->activeIndex, 1);
    OpenReady("ui_home", "ui_panel");
    th().Step(3);
    EXPECT_NE(StateOf(OfferLogic::RES_ID), FS::Ready) << "home does not pop a garage offer up";
    OpenReady("ui_garage", "ui_panel");
    // Nothing here opens the offers frame: the garage panel's arrival alone has to bring it up.
    ASSERT_TRUE(StepUntil([&] { return StateOf(OfferLogic::RES_ID) == FS::Ready; }));
    EXPECT_EQ(offerLogic->SelectedIndex(), 0);
    EXPECT_EQ(TextOf(O("Content"), "Title/Text"), "offer g");
    // Both flags must be down after the pop-up, so the same push does not ask again.
    EXPECT_FALSE(offers->popupInHome);
    EXPECT_FALSE(offers->popupInGarage);

    // Without flags it opens on the first tab; an out-of-range pick is clamped.
    offerLogic->Select(9);
    // Two offers are valid, so the highest position is 1 and 9 becomes 1.
    EXPECT_EQ(offerLogic->SelectedIndex(), 1);
}

TEST_F(OfferFrame, BuyingPostsOnceRemovesTheOfferAndHandsTheContentsOn) {
    Hold({Offer("a"), Offer("b")});
    OpenOffers();
    Click(O("Content/Body/ButtonBuy"));
    Click(O("Content/Body/ButtonBuy"));
    ASSERT_EQ(router->sent.size(), 1u) << "a second tap while in flight sends nothing";
    EXPECT_EQ(router->sent[0]->Uri, "/offer/buy");
    EXPECT_EQ(router->Body<proto::OfferBuyReq>(0).setid(), "a");
    EXPECT_EQ(router->sent[0]->GetUserDataAs<orn::BlockScreenConfig>(orn::BlockScreenFilter::USER_DATA_KEY),
              nullptr)
        << "blocks the screen";

    router->Answer(0, 1029);
    EXPECT_EQ(
        CountContaining("buy offer failed: [uri]/offer/buy, [method]POST, [errcode]1029, [httpcode]200"), 1);
    EXPECT_EQ(hooks.toast.shown.size(), 1u);
    // A refused purchase leaves both offers held, and the click after this one sends a second
    // request, so the failure also frees the button.
    EXPECT_EQ(offers->Offers()->size(), 2u);

    Click(O("Content/Body/ButtonBuy"));
    ASSERT_EQ(router->sent.size(), 2u);
    proto::OfferBuyRes res;
    // One trade in the answer, which the purchase recorder shows as "trades1".
    res.mutable_base()->add_trades()->set_source("offer");
    router->Answer(1, 0, &res);
    ASSERT_EQ(offers->Offers()->size(), 1u);
    EXPECT_EQ(offers->Offers()->at(0).setid(), "b");
    // The notification count follows the list: one offer is left, so one is shown.
    EXPECT_EQ(dots->GetNotificationCount(GameNotificationIDs::OFFER), 1);
    EXPECT_EQ(purchase->calls, (std::vector<std::string>{"Rewards:packx1,trades1,item''"}));
    th().Step(5);
    EXPECT_NE(StateOf(OfferLogic::RES_ID), FS::Ready) << "closed";

    // An offer gone by the answer: nothing presented.
    OpenOffers();
    Click(O("Content/Body/ButtonBuy"));
    // Replaces the list while the request for "b" is still open, so its answer finds no such
    // offer.
    Hold({Offer("c")}, false);
    router->Answer(2, 0, &res);
    EXPECT_EQ(CountContaining("bought offer not held:b"), 1);
    EXPECT_EQ(purchase->calls.size(), 1u);

    // An in-app offer cannot be paid.
    proto::UserOffer iap = Offer("i");
    iap.set_pricetype("IAP");
    iap.set_priceproduct("gems");
    Hold({iap}, false);
    OpenOffers();
    Click(O("Content/Body/ButtonBuy"));
    // Still the three earlier requests: the click on the in-app offer sends nothing and only shows
    // the toast.
    EXPECT_EQ(router->sent.size(), 3u);
    EXPECT_EQ(hooks.toast.shown.back(), "<ID_STORE_PAYMENT_NOT_AVAILABLE_TOAST>");
}

} // namespace
} // namespace skarn::test
