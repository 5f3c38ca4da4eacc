// The profile limits from the "profile" block, the change counters from the log-in result, and the rename
// rule.
#include <string>
#include <vector>

#include "game/config/LoginModel.h"
#include "game/services/ServiceHelper.h"
#include "game/social/user/UserProfileModel.h"
#include "protocol/metadata_features.pb.h"
#include "tests/game/social/user/SocialHttpFixture.h"

namespace skarn::test {
namespace {

// The tests share one sample block and drive the model through its three inputs: the "profile"
// metadata block, the log-in result and plain field values. The model is handed to gm wherever it
// has to find other models or metadata; the rename rule needs neither.
class UserProfileModelTest : public SocialHttpTest {
protected:
    // With withCost false the likecost list stays empty, and the rebuild test relies on this to
    // see an earlier price disappear.
    static proto::ProfileConfig Config(bool withCost) {
        proto::ProfileConfig c;
        c.set_infocharlimit(120);
        c.set_changeloclimit(2);
        c.set_likelimit(3);
        c.set_changenikenamelimit(4);
        c.set_nicknamecharlimit(16);
        c.set_nicknameminlength(2);
        if (withCost) {
            proto::Redeemer* r = c.add_likecost();
            r->set_id("resource_diamond");
            r->set_quantity(10);
        }
        return c;
    }
};

TEST_F(UserProfileModelTest, RebuildSetsTheLimitsAndLikePriceFromTheBlock) {
    auto* model = gm().AddModel(std::make_unique<UserProfileModel>());
    metadata->SetBlob("profile", "p-1", Config(true).SerializeAsString());
    // InitMetadata has to come before LoadBlock, because it is what makes the "profile" block
    // known to the service.
    model->InitMetadata();
    orn::test::LogCapture log;
    ASSERT_TRUE(LoadBlock("profile"));
    EXPECT_EQ(log.Count("rebuild profile:p-1"), 1);
    EXPECT_EQ(model->SelfDescCharLimit, 120);
    EXPECT_EQ(model->ChangeLocLimit, 2);
    EXPECT_EQ(model->MaxFreeLikeNum, 3);
    EXPECT_EQ(model->ChangeNickNameLimit, 4);
    EXPECT_EQ(model->NikeNameCharLimit, 16);
    EXPECT_EQ(model->NikeNameMinCharLength, 2);
    ASSERT_EQ(model->LikePrice.size(), 1u);
    EXPECT_EQ(model->LikePrice[0]->ID, "resource_diamond");
    EXPECT_EQ(model->LikePrice[0]->Quantity, 10);

    // A second version of the block arrives without a price. The rebuild must empty LikePrice
    // first, otherwise the entry of 10 diamonds from p-1 would survive.
    metadata->SetBlob("profile", "p-2", Config(false).SerializeAsString());
    ASSERT_TRUE(LoadBlock("profile"));
    EXPECT_TRUE(model->LikePrice.empty()); // every like free again
}

TEST_F(UserProfileModelTest, RenameIsAllowedOnlyBelowTheLimit) {
    struct Case {
        int done, limit;
        bool can;
    };
    // The comparison is strict: with 1 rename done, a limit of 2 still allows one, while 2 of 2 is
    // refused. A limit of 0 refuses even the first rename.
    for (const Case& c : std::vector<Case>{{0, 0, false}, {1, 1, false}, {1, 2, true}, {2, 2, false}}) {
        UserProfileModel m;
        m.NickNameChangedCount = c.done;
        m.ChangeNickNameLimit = c.limit;
        EXPECT_EQ(m.CanChangeNickName(), c.can) << c.done << "/" << c.limit;
    }
}

TEST_F(UserProfileModelTest, InitDataCopiesBothCountersFromTheLogInResult) {
    // The log-in model must be in gm before InitData runs, since the counters are read from it.
    // The values 1 and 3 differ so that swapped counters would fail.
    auto* login = gm().AddModel(std::make_unique<LoginModel>());
    login->LoginData.set_nicknamechangedcnt(1);
    login->LoginData.set_locchangedcnt(3);
    auto* model = gm().AddModel(std::make_unique<UserProfileModel>());
    model->InitData();
    EXPECT_EQ(model->NickNameChangedCount, 1);
    EXPECT_EQ(model->LocChangeCount, 3);
}

TEST_F(UserProfileModelTest, DestroyRemovesTheBlockSoNoRefreshFollows) {
    auto* model = gm().AddModel(std::make_unique<UserProfileModel>());
    model->InitMetadata();
    // This check gives the last one its meaning: the block was there, so its absence afterwards
    // comes from the removal.
    ASSERT_NE(svc->GetMetadata("profile"), nullptr);
    gm().RemoveModel(model);
    EXPECT_EQ(svc->GetMetadata("profile"), nullptr);
}

} // namespace
} // namespace skarn::test
