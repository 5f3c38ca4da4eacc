// The system mails: the system conversation's red dot from each list set, the log-in data, the home popups.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "game/economy/SysMailModel.h"
#include "game/services/GameNotificationIDs.h"
#include "game/services/NotificationCountService.h"
#include "game/services/NotificationModel.h"
#include "protocol/login.pb.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn {
namespace {

// Builds one mail with every flag set explicitly. `attachments` is a count of identical gold
// entries, since the tests care only whether there are none or some.
proto::SysMail Mail(const std::string& id, bool read, int attachments, bool claimed, bool popup = false) {
    proto::SysMail m;
    m.set_setid(id);
    m.set_readed(read);
    m.set_claimed(claimed);
    m.set_popupinhome(popup);
    for (int i = 0; i < attachments; ++i)
        m.add_attachment()->set_id("resource_gold");
    return m;
}

class SysMailModelTest : public orn::testing::CoreFixture {
protected:
    // The app starts first because the models and the service are added to its game manager. The
    // manager takes ownership, and `counts` and `mails` are plain pointers that must not be used
    // after `App::Destroy`.
    SysMailModelTest() {
        orn::App::Start(orn::App::AppConfig{});
        orn::App::GameMgr().AddModel(std::make_unique<NotificationModel>());
        counts = orn::App::GameMgr().AddService(std::make_unique<NotificationCountService>());
        mails = orn::App::GameMgr().AddModel(std::make_unique<SysMailModel>());
    }
    ~SysMailModelTest() override { orn::App::Destroy(); }
    std::int32_t Dot() const { return counts->GetNotificationCount(id); }

    const std::string id = GameNotificationIDs::Fill(GameNotificationIDs::CHAT_USER, std::string("system"));
    NotificationCountService* counts = nullptr;
    SysMailModel* mails = nullptr;
};

TEST_F(SysMailModelTest, TheRedDotCountsUnreadAndUnclaimedMails) {
    struct Case {
        const char* name;
        std::optional<SysMailModel::MailList> list;
        std::int32_t want;
    };
    // A mail counts once however many reasons or attachments it has. In "unread", b counts for
    // being unread although its attachment is claimed; in the next case two unclaimed attachments
    // still give 1. In "mixed", a is unread and b unclaimed, while c adds nothing, so the dot is
    // 2.
    const std::vector<Case> cases = {
        {"unread", SysMailModel::MailList{Mail("a", false, 0, false), Mail("b", false, 1, true)}, 2},
        {"read, attachment unclaimed", SysMailModel::MailList{Mail("a", true, 2, false)}, 1},
        {"read, claimed or nothing to claim",
         SysMailModel::MailList{Mail("a", true, 1, true), Mail("b", true, 0, false)}, 0},
        {"mixed",
         SysMailModel::MailList{Mail("a", false, 0, false), Mail("b", true, 1, false),
                                Mail("c", true, 1, true)},
         2},
        {"none", std::nullopt, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A stale 99 makes sure each expected count, the zeros included, was written by
        // `SetSysMails` and not left from the case before.
        counts->SetNotificationCount(id, 99);
        mails->SetSysMails(k.list);
        EXPECT_EQ(Dot(), k.want);
        // An absent list must stay absent and not turn into an empty one.
        EXPECT_EQ(mails->SysMails().has_value(), k.list.has_value());
    }
    const auto parents = orn::App::GameMgr().GetModel<NotificationModel>()->GetParentsRecursively(id);
    ASSERT_EQ(parents.size(), 1u);
    EXPECT_EQ(parents[0], GameNotificationIDs::CHAT);
}

TEST_F(SysMailModelTest, LogInDataSetsTheListWithoutTheDotAndPopupsKeepOrder) {
    proto::AuthUserLoginResult data;
    mails->InitLoginData(data);
    EXPECT_FALSE(mails->SysMails().has_value()) << "no Mails in the log-in data";
    EXPECT_FALSE(mails->GetPopupInHomeMails().has_value());

    *data.mutable_mails()->add_mails() = Mail("a", false, 0, false, true);
    *data.mutable_mails()->add_mails() = Mail("b", true, 0, false, true);
    *data.mutable_mails()->add_mails() = Mail("c", false, 0, false, false);
    *data.mutable_mails()->add_mails() = Mail("d", false, 1, false, true);
    // This list would count 3 (a, c and d), so a dot still at 7 shows that `InitLoginData` did not
    // touch it.
    counts->SetNotificationCount(id, 7);
    mails->InitLoginData(data);
    ASSERT_TRUE(mails->SysMails().has_value());
    EXPECT_EQ(mails->SysMails()->size(), 4u);
    EXPECT_EQ(Dot(), 7);
    const auto popups = mails->GetPopupInHomeMails();
    ASSERT_TRUE(popups.has_value());
    std::vector<std::string> ids;
    for (const auto& m : *popups)
        ids.push_back(m.setid());
    // b has the popup flag but is read, and c is unread without the flag, so both drop out. The
    // other two keep the order of the log-in data.
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "d"}));
}

} // namespace
} // namespace skarn
