// The system-mail requests against the test server's mail world: the list, reads and claims replace the
// model's list (and its red dot), failures keep it, the caller's handler always runs after the controller's,
// and a claim applies its whole answer, gold and diamonds included.
#include "game/economy/SysMailController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/economy/InventoryController.h"
#include "game/economy/SysMailModel.h"
#include "game/economy/UserInventoryModel.h"
#include "game/services/GameNotificationIDs.h"
#include "game/services/NotificationCountService.h"
#include "game/services/NotificationModel.h"
#include "game/social/user/UserController.h"
#include "server/content/HomeTables.h"
#include "server/content/TableBlobWriter.h"
#include "server/economy/MailWorld.h"
#include "tests/game/economy/EconomyServerSupport.h"

namespace skarn::test {
namespace {

// The attachment that is not a resource, so claims are also checked on a holding besides gold and
// diamonds.
constexpr const char* BP = "tank_1_blueprint";

class SysMailServerTest : public EconomyServerTest {
protected:
    // The base set-up comes first because the mail world is built on its `server` and `world`. The
    // user inventory model is added before the inventory update that fills it.
    void SetUp() override {
        EconomyServerTest::SetUp();
        TableBlobWriter r = TableBlobWriter::fromSchema("redeemers");
        for (const char* id : {"resource_gold", "resource_diamond", "resource_xp"})
            r.row({{"id", Str(id)}, {"type", Str("resource")}});
        ASSERT_EQ(redeemers::Reset(
                      std::string_view(UnionTableBlob("redeemers", r.bytes(), HomeTables::RedeemersTable()))),
                  0);
        mailWorld = std::make_unique<MailWorld>(*server, *world);
        gm().AddModel(std::make_unique<NotificationModel>());
        counts = gm().AddService(std::make_unique<NotificationCountService>());
        gm().AddModel(std::make_unique<UserInventoryModel>());
        inventory = gm().AddController(std::make_unique<InventoryController>());
        gm().AddController(std::make_unique<UserController>());
        // The starting balances behind the expected sums: a claim of 100 gold, 5 diamonds and 4
        // blueprints must end at 5100, 305 and 34.
        inventory->UpdateInventory({R("resource_gold", 5000), R("resource_diamond", 300), R(BP, 30)});
        model = gm().AddModel(std::make_unique<SysMailModel>());
        controller = gm().AddController(std::make_unique<SysMailController>());
    }
    void TearDown() override {
        // The mail world was given references to the server and the world, so it goes before the
        // base class tears down.
        mailWorld.reset();
        EconomyServerTest::TearDown();
    }
    // Gives -1 when there are no holdings or no entry for the id, so a missing entry cannot pass
    // for a held quantity of zero. The probe is there only to get the type that the lookup needs
    // along with the id.
    std::int64_t Held(const std::string& id) {
        const auto* h = UserInventoryHelper::Holdings();
        const RedeemerData probe(id, 0);
        return h ? h->HeldQuantity(probe.Type(), id).value_or(-1) : -1;
    }
    std::int32_t Dot() const {
        return counts->GetNotificationCount(
            GameNotificationIDs::Fill(GameNotificationIDs::CHAT_USER, std::string("system")));
    }
    // Writes each mail as its id plus "r" if read and "c" if claimed, so "mrc" is mail m, read and
    // claimed. An absent list and an empty one both give an empty vector.
    std::vector<std::string> Ids() const {
        std::vector<std::string> ids;
        if (model->SysMails())
            for (const auto& m : *model->SysMails())
                ids.push_back(m.setid() + (m.readed() ? "r" : "") + (m.claimed() ? "c" : ""));
        return ids;
    }
    // Sends with a handler that records the code and the model's list as the handler sees it.
    std::int32_t Call(const std::function<void(orn::HttpHandler)>& send) {
        bool done = false;
        // A code that no test expects, so a call whose handler never ran cannot look like a
        // success with code 0.
        std::int32_t code = -99;
        send([&](orn::HttpRequest&, orn::HttpResponse& rsp) {
            code = rsp.ErrorCode;
            // Taken inside the handler, not after the pump, so it shows whether the controller had
            // already updated the model when the caller's handler ran.
            seenByHandler = Ids();
            done = true;
        });
        EXPECT_TRUE(Pump([&] { return done; }));
        return code;
    }
    // Counts the requests to one path over the whole test so far, so the expected numbers add up
    // from step to step.
    std::size_t Sent(const char* path) {
        std::size_t seen = 0;
        for (const auto& q : server->Requests())
            seen += q.path == path;
        return seen;
    }

    std::unique_ptr<MailWorld> mailWorld;
    NotificationCountService* counts = nullptr;
    InventoryController* inventory = nullptr;
    SysMailModel* model = nullptr;
    SysMailController* controller = nullptr;
    // Holds the list from the latest `Call` whose handler ran; handlers passed straight to the
    // controller do not fill it.
    std::vector<std::string> seenByHandler;
};

TEST_F(SysMailServerTest, TheListReplacesTheModelsUnblockedAndAFailureKeepsIt) {
    mailWorld->SetMails({MailWorld::Mail("a", false, false), MailWorld::Mail("b", true, false, {{BP, 2}}),
                         MailWorld::Mail("c", true, true, {{BP, 1}})});
    ASSERT_EQ(Call([&](orn::HttpHandler h) { controller->RequestMails(std::move(h)); }), 0);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"a", "br", "crc"}));
    EXPECT_EQ(seenByHandler, Ids()) << "the controller's handler runs first";
    // a is unread and b still has an unclaimed attachment; c is read and claimed and adds nothing.
    EXPECT_EQ(Dot(), 2);
    EXPECT_TRUE(hooks.blocker.calls.empty());
    std::vector<RecordedRequest> reqs;
    for (const auto& q : server->Requests())
        if (q.path == MailWorld::LIST_PATH) reqs.push_back(q);
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "GET");

    // The server's list is emptied before the path is made to fail, so a model that took anything
    // from the failed answer would no longer show the three mails.
    mailWorld->SetMails({});
    mailWorld->FailPath(MailWorld::LIST_PATH, 7);
    const std::size_t toasts = hooks.toast.shown.size();
    EXPECT_EQ(Call([&](orn::HttpHandler h) { controller->RequestMails(std::move(h)); }), 7);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"a", "br", "crc"}));
    EXPECT_EQ(Dot(), 2);
    EXPECT_EQ(hooks.toast.shown.size(), toasts) << "list failures are silent";
}

TEST_F(SysMailServerTest, ReadingPostsTheIdEvenForAReadMailAndTakesTheNewList) {
    mailWorld->SetMails({MailWorld::Mail("a", false, false), MailWorld::Mail("b", true, false)});
    // `ReadMail` is called without a handler, so the test waits for the model's list to change
    // instead of using `Call`.
    controller->ReadMail("a");
    ASSERT_TRUE(Pump([&] { return Ids() == std::vector<std::string>{"ar", "br"}; }));
    EXPECT_EQ(Dot(), 0);
    // Without emptying the list the next wait would be true at once, as the list already reads
    // "ar", "br". Now only the answer to the second read can fill it, and the post also has to go
    // out for a mail the model does not hold.
    model->SetSysMails(SysMailModel::MailList{});
    controller->ReadMail("b");
    ASSERT_TRUE(Pump([&] { return Ids() == std::vector<std::string>{"ar", "br"}; }));
    std::vector<std::string> sent;
    for (const auto& q : server->Requests()) {
        if (q.path != MailWorld::READ_PATH) continue;
        proto::SysmailReadReq body;
        ASSERT_TRUE(body.ParseFromString(q.body));
        EXPECT_EQ(q.method, "POST");
        sent.push_back(body.setid());
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(hooks.blocker.calls.empty());

    mailWorld->FailPath(MailWorld::READ_PATH, 9);
    // The list request fails as well, because it is sent below only to wait for the read's answer
    // and must not replace the list itself.
    mailWorld->FailPath(MailWorld::LIST_PATH, 9);
    const std::size_t toasts = hooks.toast.shown.size();
    controller->ReadMail("a");
    // The third read request, after the ones for a and b. This shows only that it reached the
    // server, not that its answer was handled.
    ASSERT_TRUE(Pump([&] { return Sent(MailWorld::READ_PATH) == 3; }));
    // A later request's answer comes after the read's.
    EXPECT_EQ(Call([&](orn::HttpHandler h) { controller->RequestMails(std::move(h)); }), 9);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"ar", "br"}));
    EXPECT_EQ(hooks.toast.shown.size(), toasts);
}

TEST_F(SysMailServerTest, AClaimBlocksAppliesTheWholeAnswerAndARefusalShowsTheToast) {
    mailWorld->SetMails(
        {MailWorld::Mail("m", false, false, {{"resource_gold", 100}, {"resource_diamond", 5}, {BP, 4}})});
    // The model's copy has no attachments while the server's has three, so the amounts gained
    // below can only come from the claim's answer. The mail is unread here, so the dot has to fall
    // to 0.
    model->SetSysMails(SysMailModel::MailList{MailWorld::Mail("m", false, false)});
    ASSERT_EQ(Call([&](orn::HttpHandler h) { controller->Claim("m", std::move(h)); }), 0);
    EXPECT_EQ(seenByHandler, (std::vector<std::string>{"mrc"}));
    EXPECT_EQ(Held(BP), 34);
    // Gold and diamonds too: the reward presentation only shows them, so the client holds the server's.
    EXPECT_EQ(Held("resource_gold"), 5100);
    EXPECT_EQ(Held("resource_diamond"), 305);
    // The client's gold is compared with the server's own balance too, so both sides must agree on
    // the sum.
    EXPECT_EQ(world->Holding("u1", "resource_gold"), 5100);
    EXPECT_EQ(Dot(), 0);
    // Exactly one block and one matching unblock: a successful claim must not leave the screen
    // blocked.
    EXPECT_EQ(hooks.blocker.calls, (std::vector<std::string>{"block+icon", "unblock+icon"}));

    const std::size_t toasts = hooks.toast.shown.size();
    // The server already holds the mail as claimed and refuses. The blueprints stay at 34 instead
    // of rising to 38, and the list is kept.
    EXPECT_EQ(Call([&](orn::HttpHandler h) { controller->Claim("m", std::move(h)); }),
              MailWorld::ERR_CLAIMED);
    EXPECT_EQ(hooks.toast.shown.size(), toasts + 1);
    EXPECT_EQ(Held(BP), 34);
    EXPECT_EQ(seenByHandler, (std::vector<std::string>{"mrc"}));
}

TEST_F(SysMailServerTest, OneClaimPerMailIsInFlightAndASecondSuccessPresentsNothing) {
    const auto mail = MailWorld::Mail("m", false, false, {{"resource_gold", 100}, {BP, 4}});
    mailWorld->SetMails({mail});
    model->SetSysMails(SysMailModel::MailList{MailWorld::Mail("m", false, false)});
    std::vector<std::int32_t> answers;
    // Shared by all the claims below, so the length of `answers` tells how many of them were
    // passed on to the caller.
    auto handler = [&](orn::HttpRequest&, orn::HttpResponse& rsp) { answers.push_back(rsp.ErrorCode); };

    // A double tap: one request; the second claim is dropped while the first is on its way.
    th().ClearLines();
    controller->Claim("m", handler);
    // Checked before any pumping: the claim is marked as in flight within the call itself, which
    // is what lets the second tap be dropped.
    EXPECT_TRUE(controller->ClaimInFlight("m"));
    controller->Claim("m", handler);
    EXPECT_EQ(CountLines("sysmail claim in flight:m"), 1);
    // Waits on the flag and not on the handler, which is not called for every claim in this test.
    ASSERT_TRUE(Pump([&] { return !controller->ClaimInFlight("m"); }));
    EXPECT_EQ(Sent(SysMailController::CLAIM_PATH), 1u);
    // One entry for two taps: the dropped claim's handler is not called, not even with an error.
    EXPECT_EQ(answers, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(Held("resource_gold"), 5100);

    // A server that grants the same mail again: its balances hold, but the caller presents nothing.
    mailWorld->SetMails({mail});
    controller->Claim("m", handler);
    ASSERT_TRUE(Pump([&] { return !controller->ClaimInFlight("m"); }));
    // The repeated claim does go to the server; a mail claimed before is not refused on the
    // client. Only the call to the handler is left out, so `answers` keeps its single entry.
    EXPECT_EQ(Sent(SysMailController::CLAIM_PATH), 2u);
    EXPECT_EQ(answers, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(CountLines("sysmail already claimed:m"), 1);
    // Compared with the server's balance and not a fixed sum, because the server has granted the
    // gold again.
    EXPECT_EQ(Held("resource_gold"), world->Holding("u1", "resource_gold"));

    // Started again for the next account: its claim of a mail with the same id is its own, and presented.
    controller->OnStart();
    mailWorld->SetMails({mail});
    controller->Claim("m", handler);
    ASSERT_TRUE(Pump([&] { return !controller->ClaimInFlight("m"); }));
    EXPECT_EQ(answers, (std::vector<std::int32_t>{0, 0}));
    // The count runs from the `ClearLines` above, so a total still at 1 means the claim after
    // `OnStart` added no such line.
    EXPECT_EQ(CountLines("sysmail already claimed:m"), 1);
}

} // namespace
} // namespace skarn::test
