// A collider's own contact bookkeeping, driven as the world drives it: meets, forgets and the end of a frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/battle/collision/ClientPhxCollider.h"
#include "game/battle/collision/ClientPhxColliderWorld.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn {
namespace {

class ColliderContactsTest : public orn::testing::CoreFixture {
protected:
    std::shared_ptr<ClientSpherePhxCollider> Make(const std::string& id) {
        auto c = std::make_shared<ClientSpherePhxCollider>(id);
        interner.AddStaticCollider(id, c); // gives it its key; never updated
        return c;
    }
    ClientPhxColliderWorld interner;
};

TEST_F(ColliderContactsTest, ExitsNameTheirOwnPartnersAfterEarlierOnesAreForgotten) {
    // More partners than a key set holds in itself, some forgotten between frames as a removal does: each exit
    // must still reach the partner of its own key.
    auto a = Make("a");
    std::vector<std::shared_ptr<ClientSpherePhxCollider>> partners;
    for (char n = 'b'; n <= 'm'; ++n) {
        partners.push_back(Make(std::string(1, n)));
    }
    std::vector<std::string> exits;
    a->OnCollideExitEvent.Subscribe([&](ClientPhxCollider& o) {
        exits.push_back(o.ID());
        if (o.ID() == "e") {
            a->Forget(partners[4]->Key()); // "f": looked up at its turn, so it exits no more
        }
    });
    for (auto& p : partners) {
        a->OnCollide(*p);
    }
    a->Update();
    EXPECT_TRUE(exits.empty());
    a->Forget(partners[0]->Key()); // b
    a->Forget(partners[5]->Key()); // g
    a->OnCollide(*partners[1]);    // c
    a->OnCollide(*partners[8]);    // j
    a->Update();
    EXPECT_EQ(exits, (std::vector<std::string>{"d", "e", "h", "i", "k", "l", "m"}));
    EXPECT_EQ(a->RememberedCount(), 2u);
    EXPECT_TRUE(a->Remembers(partners[1]->Key()));
    EXPECT_TRUE(a->Remembers(partners[8]->Key()));
    // A forgotten partner met again is entered again, and its exit names it.
    std::vector<std::string> enters;
    a->OnCollideEnterEvent.Subscribe([&](ClientPhxCollider& o) { enters.push_back(o.ID()); });
    exits.clear();
    a->OnCollide(*partners[0]);
    a->Update();
    a->Update();
    EXPECT_EQ(enters, (std::vector<std::string>{"b"}));
    EXPECT_EQ(exits, (std::vector<std::string>{"c", "j", "b"}));
    EXPECT_EQ(a->RememberedCount(), 0u);
}

TEST_F(ColliderContactsTest, APartnerGoneBeforeItsExitIsNotReached) {
    auto a = Make("a");
    auto c = Make("c");
    auto b = std::make_shared<ClientSpherePhxCollider>("b");
    {
        ClientPhxColliderWorld own; // interns b under a key of its own, then lets go of it
        for (const char* pad : {"p0", "p1", "p2", "p3"}) {
            own.KeyOf(pad);
        }
        own.AddStaticCollider("b", b);
    }
    std::vector<std::string> exits;
    a->OnCollideExitEvent.Subscribe([&](ClientPhxCollider& o) { exits.push_back(o.ID()); });
    a->OnCollide(*b);
    a->OnCollide(*c);
    a->Update();
    const int bKey = b->Key();
    b.reset();
    a->Update();
    EXPECT_EQ(exits, (std::vector<std::string>{"c"}));
    EXPECT_FALSE(a->Remembers(bKey));
}

} // namespace
} // namespace skarn
