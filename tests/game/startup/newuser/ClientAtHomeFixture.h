#pragma once
// The real-host client (RealHostClientFixture.h) against the test server's worlds as `--world default` puts
// them together for home: the log-in world with the match content's tables, the chat world and its routes, the
// economy world with its mails, and the social world with the chat partners u2 and u3 and one message from u2
// waiting. A test scripts the worlds, starts the client (StartAtHome), then taps as a player does.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "game/rooms/RoomSeams.h"
#include "game/ui/UiFind.h"
#include "platform/engine/ui/input/TouchDriver.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "protocol/user.pb.h"
#include "tests/game/rooms/PointerTap.h"
#include "tests/game/startup/RealHostClientFixture.h"
#include "server/battle/BattleContent.h"
#include "server/chat/ChatRoutes.h"
#include "server/chat/ChatWorld.h"
#include "server/economy/EconomyWorld.h"
#include "server/economy/MailWorld.h"
#include "server/rooms/RankBattleRoutes.h"
#include "server/social/SocialWorld.h"

namespace skarn::test {

class ClientAtHomeTest : public RealHostClientTest {
protected:
    static constexpr const char* kWaiting = "Good game! Rematch later?";

    void SetUp() override {
        RealHostClientTest::SetUp();
        if (HasFatalFailure()) return;
        // The match content's tables first, as the default world has them (the economy's redeemer rows join them).
        proto::AuthUserLoginResult reply = InstallBattleContent(world_->World());
        chat_ = std::make_unique<ChatWorld>(world_->Peers().Chat());
        reply = chat_->Install(world_->World(), reply);
        chatRoutes_ = std::make_unique<ChatRoutes>(*server_);
        // Home asks for the player's ranked standing as it opens.
        rankBattle_ = std::make_unique<RankBattleRoutes>(*server_);
        economy_ = std::make_unique<EconomyWorld>(*server_, &world_->Peers().Push());
        mail_ = std::make_unique<MailWorld>(*server_, *economy_);
        proto::SysMail welcome = MailWorld::Mail("mail_welcome", true, false);
        welcome.set_title("Welcome");
        welcome.set_content("Welcome to the arena.");
        mail_->SetMails({welcome});
        reply = mail_->Install(reply);
        reply = economy_->Install(world_->World(), reply);
        reply = InstallSocialContent(world_->World(), reply);
        social_ = std::make_unique<SocialWorld>(*server_, world_->World(), reply);
        social_->SetPushPeer(&world_->Peers().Push());
        proto::UserProfile partner;
        partner.set_uid("u2");
        partner.set_name("Rookie Two");
        social_->AddPlayer(partner);
        proto::UserProfile third;
        third.set_uid("u3");
        third.set_name("Rookie Three");
        social_->AddPlayer(third);
        chat_->Push("u1", "u2", "pm", kWaiting);
    }
    void TearDown() override {
        QuitClient();
        social_.reset();
        mail_.reset();
        economy_.reset();
        rankBattle_.reset();
        chatRoutes_.reset();
        chat_.reset();
        RealHostClientTest::TearDown();
    }

    // Frames with a little real time between them, for answers that must not come.
    void Quiet(int frames = 20) {
        for (int i = 0; i < frames; ++i) {
            host_->Run(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // A finger's press and release at the centre of `path` under frame `frame`, a frame apart, through the
    // host's touch driver: whatever lies on top there gets it.
    void Tap(const std::string& frame, const std::string& path) {
        eng::SceneObject* o = ui::FindObj(RootOf(frame), path);
        ASSERT_NE(o, nullptr) << frame << ": " << path;
        const eng::Vector2 at = ScreenPointOf(o);
        if (eng::EventSystem* es = eng::EventSystem::current()) {
            const eng::RaycastResult top = es->RaycastTop(at);
            EXPECT_TRUE(top.gameObject == o || (top.gameObject && top.gameObject->transform()->IsChildOf(o->transform())))
                << frame << ": " << path << " is under " << (top.gameObject ? top.gameObject->name() : "nothing")
                << " at " << at.x << "," << at.y << Describe(o);
        }
        eng::TouchDriver& touch = eng::TouchDriver::Of(*host_);
        ASSERT_TRUE(touch.Press(0, at));
        host_->Run(1);
        ASSERT_TRUE(touch.Release(0));
        host_->Run(1);
    }

    static std::string Describe(eng::SceneObject* o) {
        std::string out;
        for (eng::Transform* t = o->transform(); t != nullptr; t = t->parent()) {
            auto* rt = t->sceneObject()->GetComponent<eng::RectTransform>();
            eng::Vector3 c[4];
            if (rt) rt->GetWorldCorners(c);
            auto* g = t->sceneObject()->GetComponent<eng::Graphic>();
            auto* cv = t->sceneObject()->GetComponent<eng::Canvas>();
            out += "\n  " + t->sceneObject()->name() + (t->sceneObject()->activeInHierarchy() ? " active" : " inactive") +
                   (g ? (g->raycastTarget ? " graphic(ray)" : " graphic") : "") + (cv ? " canvas" : "") +
                   (rt ? " [" + std::to_string(c[0].x) + "," + std::to_string(c[0].y) + " .. " + std::to_string(c[2].x) +
                             "," + std::to_string(c[2].y) + "]"
                       : "");
        }
        return out;
    }
    // Assets the client asked for that the package does not hold, templates it could not build, and screens
    // still standing in for others.
    int NotShipped() {
        return Logged("no bundle for asset:") + Logged("bundle ui.bundle: asset") + Logged("not available:");
    }
    int Requested(const std::string& path) const {
        int n = 0;
        for (const auto& r : server_->Requests())
            n += r.path == path;
        return n;
    }

    std::unique_ptr<ChatWorld> chat_;
    std::unique_ptr<ChatRoutes> chatRoutes_;
    std::unique_ptr<RankBattleRoutes> rankBattle_;
    std::unique_ptr<EconomyWorld> economy_;
    std::unique_ptr<MailWorld> mail_;
    std::unique_ptr<SocialWorld> social_;
};

} // namespace skarn::test
