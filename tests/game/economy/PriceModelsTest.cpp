// The resource price tiers and the product catalogue: display prices, channel product ids, replacement on
// update, and their metadata entries on the real metadata service.
#include "game/config/AppDef.h"
#include "game/economy/IapModel.h"
#include "game/economy/ResourceModel.h"
#include "tests/game/economy/EconomyServerSupport.h"

namespace skarn::test {
namespace {

// Checks the product catalogue and the resource price tiers, first on a bare model and then
// through the metadata service. The first tests pass catalogues straight to Rebuild and read back
// names and channel ids. The last one stores serialized blobs on the test server and refreshes, so
// the bytes travel through the service to the rebuild each model registered in InitMetadata. Both
// ways replace the earlier catalogue as a whole.
proto::Products Catalogue(std::vector<std::pair<const char*, const char*>> products) {
    proto::Products ps;
    for (const auto& [id, title] : products) {
        proto::Product* p = ps.add_list();
        p->set_id(id);
        p->set_title(title);
    }
    return ps;
}

class IapModelTest : public EconomyTest {
protected:
    // Stands alone and is not added to the game manager, so these tests need no metadata service.
    IapModel iap;
};

TEST_F(IapModelTest, DisplayNamesTakeTheTitlesLastTwoParts) {
    EXPECT_EQ(iap.GetDisplayName("p1"), "p1"); // no catalogue yet
    EXPECT_EQ(iap.GetCPID("p1"), "");
    iap.Rebuild(
        Catalogue({{"p1", "com.x.4.99"}, {"p2", "4.99"}, {"p3", "free"}, {"p4", "a..b"}, {"p5", ""}}));
    // The title is split at its dots and the last two parts are joined again: com.x.4.99 gives
    // 4.99. A title with one part is shown whole, and a..b keeps its empty middle part and gives
    // .b. An unknown id is shown as itself, but a known product with an empty title shows as
    // empty.
    struct Case {
        const char* id;
        const char* shown;
    } cases[] = {{"p1", "4.99"}, {"p2", "4.99"}, {"p3", "free"},
                 {"p4", ".b"},   {"p5", ""},     {"unknown", "unknown"}};
    for (const auto& c : cases)
        EXPECT_EQ(iap.GetDisplayName(c.id), c.shown) << c.id;
}

TEST_F(IapModelTest, ChannelIdsFollowTheBuildsChannel) {
    proto::Products ps = Catalogue({{"p1", "t"}});
    // The entry for another channel comes first, so a lookup that took the first entry and ignored
    // the key would fail.
    for (const auto& [key, value] : {std::pair{"other", "cp.other"}, std::pair{"store", "cp.store"}}) {
        auto* e = ps.mutable_list(0)->add_productidsbychannel();
        e->set_key(key);
        e->set_value(value);
    }
    iap.Rebuild(ps);
    // The channel is a static shared by the whole process, so it is put back at the end for the
    // tests that follow.
    const std::string saved = AppDef::Channel;
    AppDef::Channel = "store";
    EXPECT_EQ(iap.GetCPID("p1"), "cp.store");
    AppDef::Channel = "none";
    EXPECT_EQ(iap.GetCPID("p1"), "");
    EXPECT_EQ(iap.GetCPID("p2"), "");
    AppDef::Channel = saved;
}

TEST_F(IapModelTest, AnUpdateReplacesTheCatalogueAndTheFirstOfTwinsWins) {
    iap.Rebuild(Catalogue({{"p1", "a.1.00"}, {"p2", "b.2.00"}, {"p1", "c.3.00"}}));
    EXPECT_EQ(Count("duplicate iap product:p1"), 1);
    ASSERT_EQ(iap.Products().size(), 2u);
    EXPECT_EQ(iap.Products().at("p1").title(), "a.1.00");
    // The display name agrees with the kept twin: 1.00 from the first p1, not 3.00 from the
    // second.
    EXPECT_EQ(iap.GetDisplayName("p1"), "1.00");
    iap.Rebuild(Catalogue({{"p2", "b.2.50"}}));
    EXPECT_FALSE(iap.Products().contains("p1"));
    EXPECT_EQ(iap.GetDisplayName("p1"), "p1");
    EXPECT_EQ(iap.GetDisplayName("p2"), "2.50");
}

class PriceMetadataTest : public EconomyServerTest {
protected:
    // Starts a refresh and pumps until its callback has run; the status passed to the callback is
    // not checked, so callers look at the resulting state.
    bool Refresh(const char* name) {
        bool done = false;
        svc->RefreshMetadata(name, false, [&](const std::string&, int) { done = true; });
        return Pump([&] { return done; });
    }
};

TEST_F(PriceMetadataTest, RebuildsFollowTheServersBlobsAndALogInRestartRegistersOnce) {
    auto* resource = gm().AddModel(std::make_unique<ResourceModel>());
    auto* iap = gm().AddModel(std::make_unique<IapModel>());
    ASSERT_NE(resource, nullptr);
    ASSERT_NE(iap, nullptr);
    // Two rounds stand for a log-in that starts over. Had the second one registered the rebuild
    // again, a refresh would log its rebuild line twice, and the counts of 1 below would fail.
    for (int login = 0; login < 2; ++login) {
        iap->InitMetadata();
        resource->InitMetadata();
    }
    ASSERT_NE(svc->GetMetadata("resource"), nullptr);
    ASSERT_NE(svc->GetMetadata("iap"), nullptr);
    EXPECT_FALSE(resource->Conf().has_value());

    metadata->SetBlob("resource", "r1", EconomyWorld::ResourceBlob());
    metadata->SetBlob("iap", "i1", EconomyWorld::IapBlob());
    ASSERT_TRUE(Refresh("resource"));
    ASSERT_TRUE(Refresh("iap"));
    EXPECT_EQ(CountLines("rebuild resource config"), 1);
    EXPECT_EQ(CountLines("rebuild iap config"), 1);
    ASSERT_TRUE(resource->Conf().has_value());
    ASSERT_EQ(resource->Conf()->timeprices_size(), 2);
    EXPECT_EQ(resource->Conf()->timeprices(1).amount(), 3600);
    EXPECT_EQ(resource->Conf()->timeprices(1).quantityperdiamond(), 120);
    EXPECT_EQ(resource->Conf()->goldprices(1).quantityperdiamond(), 200);
    EXPECT_EQ(iap->GetDisplayName("diamond_pack_1"), "4.99");

    // An update with fewer products drops the others.
    proto::Products one;
    *one.add_list() = iap->Products().at("diamond_pack_2");
    // The product was copied into the new list beforehand, as the refresh replaces the catalogue
    // it came from.
    metadata->SetBlob("iap", "i2", one.SerializeAsString());
    ASSERT_TRUE(Refresh("iap"));
    // The count covers the whole test: one rebuild from the first blob and one from this.
    EXPECT_EQ(CountLines("rebuild iap config"), 2);
    EXPECT_FALSE(iap->Products().contains("diamond_pack_1"));
    EXPECT_EQ(iap->GetDisplayName("diamond_pack_2"), "19.99");
}

} // namespace
} // namespace skarn::test
