#pragma once
// The player detail frame's world: the chat frame's (application, database, HTTP to the social world, the
// frames and the shared screens over the fake bundle store) with the shipped "ui_player_detail" template, the
// own player u1 in the social world, the friend controller, the profile limits, three ranked tiers, a
// recording showroom map, and recording screen blocker and error toast.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/scene/SceneMgr.h"
#include "framework/net/NetHooks.h"
#include "game/chat/ui/PrivateChatView.h"
#include "game/social/friends/FriendController.h"
#include "game/social/user/UserProfileModel.h"
#include "game/social/user/ui/PlayerDetailFrameLogic.h"
#include "game/social/user/ui/PlayerDetailTemplates.h"
#include "game/social/user/ui/PlayerInfoView.h"
#include "protocol/metadata_features.pb.h"
#include "tests/game/chat/ui/ChatFrameFixture.h"

namespace skarn::test {

class RecordingBlocker : public orn::IScreenBlocker {
public:
    void BlockScreen(bool) override { ++blocks; }
    void UnBlockScreen(bool) override { ++unblocks; }
    int blocks = 0;
    int unblocks = 0;
};

class RecordingToast : public orn::IToast {
public:
    void ShowToast(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

class PlayerDetailTest : public ChatFrameTest {
protected:
    using Logic = PlayerDetailFrameLogic;

    void SetUp() override {
        ChatFrameTest::SetUp();
        if (HasFatalFailure()) return;
        store_->Add(PlayerDetailTemplates::ASSET, PlayerDetailTemplates::PlayerDetail());
        res_->AddAsset(std::string(PlayerDetailTemplates::ASSET), store_->bundle());
        social->SetDefaultUser("u1");
        proto::UserProfile me = Profile("u1", "Me", "me.png", "", "CN");
        me.set_avatar("avatar_me");
        social->AddPlayer(me);
        friends = gm().AddController(std::make_unique<FriendController>());
        gm().AddView(std::make_unique<PrivateChatView>());
        limits = gm().AddModel(std::make_unique<UserProfileModel>());
        limits->SelfDescCharLimit = 120;
        limits->MaxFreeLikeNum = 3;
        limits->ChangeNickNameLimit = 2;
        proto::RankBattleConfigRes conf;
        for (int points : {0, 100, 300}) {
            proto::RankBattleTier* t = conf.add_tiers();
            t->set_name("tier" + std::to_string(points));
            t->set_points(points);
        }
        rank->SetRankBattleConfig(conf);
        auto map = std::make_unique<RecordingShowroomMap>(&calls);
        showroom = map.get();
        gm().SceneMgr().SetMap(std::move(map));
        orn::NetHooks::SetScreenBlocker(&blocker);
        orn::NetHooks::SetToast(&toast);
    }
    void TearDown() override {
        orn::NetHooks::SetScreenBlocker(nullptr);
        orn::NetHooks::SetToast(nullptr);
        ChatFrameTest::TearDown();
    }

    Logic* Detail() {
        orn::GUIFrame* f = fm().GetFrame(Logic::RES_ID);
        return f ? dynamic_cast<Logic*>(f->Logic()) : nullptr;
    }
    eng::SceneObject* DetailRoot() {
        orn::GUIFrame* f = fm().GetFrame(Logic::RES_ID);
        return f ? f->Root() : nullptr;
    }
    static std::string Info(const std::string& rest) {
        return "tab_panel/con/con_tab_content/info_content/" + rest;
    }
    template <class T> T* In(const std::string& rest) { return ui::FindComp<T>(DetailRoot(), Info(rest)); }
    bool Shown(const std::string& rest) {
        eng::SceneObject* o = ui::FindObj(DetailRoot(), Info(rest));
        return o != nullptr && o->activeSelf();
    }
    std::string TextOf(const std::string& rest) {
        eng::Text* t = In<eng::Text>(rest);
        return t ? t->text() : "<none>";
    }
    static std::string Card(const std::string& rest) { return "left_container/player_name_card/" + rest; }
    static std::string Buttons(const std::string& rest) {
        return "left_container/player_name_card/bottom_button_container/" + rest;
    }

    // Opens the detail frame for `uid` and waits until it is on screen.
    Logic* OpenDetail(const std::string& uid, bool instant = false) {
        Logic::Open(uid, instant);
        EXPECT_TRUE(StepUntil([&] {
            Logic* l = Detail();
            return StateOf(Logic::RES_ID) == FS::Ready && l != nullptr && l->CurProfile().uid() == uid;
        }));
        th().Step(2);
        return Detail();
    }
    // The profile's answer arrived (blocks and unblocks balanced) without waiting for the frame.
    bool Answered() {
        return StepUntil([&] { return blocker.blocks > 0 && blocker.blocks == blocker.unblocks; });
    }

    FriendController* friends = nullptr;
    UserProfileModel* limits = nullptr;
    RecordingShowroomMap* showroom = nullptr;
    std::vector<std::string> calls;
    RecordingBlocker blocker;
    RecordingToast toast;
};

} // namespace skarn::test
