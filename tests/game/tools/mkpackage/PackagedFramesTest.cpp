// The social and settings frames opened from the built package's "ui.bundle" with the logics the client gives
// them, on the client's layer configuration: each copy loads, its logic binds what it looks up, and nothing
// is reported missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/frames/GUIFrameLayer.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "framework/ui/widget/OrnTabs.h"
#include "game/config/AppDef.h"
#include "game/social/achievements/ui/AchievementFrameTemplates.h"
#include "game/social/achievements/ui/AchievementLogic.h"
#include "game/social/friends/ui/FriendFrameLogic.h"
#include "game/social/friends/ui/FriendTemplates.h"
#include "game/social/leaderboard/ui/LeaderboardFrameLogic.h"
#include "game/social/leaderboard/ui/LeaderboardTemplates.h"
#include "game/social/settings/ui/SettingsTemplates.h"
#include "game/social/settings/ui/UserSettingGraphicsLogic.h"
#include "game/social/settings/ui/UserSettingLangLogic.h"
#include "game/social/settings/ui/UserSettingLogic.h"
#include "game/social/settings/ui/UserSettingPopups.h"
#include "game/startup/login/LoginTemplates.h"
#include "game/tools/mkpackage/lib/MkPackage.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiTemplates.h"
#include "platform/engine/assets/bundle/AssetBundle.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "tests/game/tools/mkpackage/PackageEntry.h"
#include "tests/support/ui/GuiFixture.h"

namespace skarn {
namespace {

namespace fs = std::filesystem;
using FS = orn::GUIFrame::FrameState;

// Answers "ui" assets from the package's bundle, as the client's resource manager does.
class PackageSource : public eng::AssetSource {
public:
    // Shares ownership of the bundle with the fixture.
    explicit PackageSource(std::shared_ptr<eng::AssetBundle> b) : bundle(std::move(b)) {}
    // Accepts only the bundle name "ui", without the ".bundle" ending, and within it only names
    // the package really lists.
    bool Knows(std::string_view b, std::string_view name) const override {
        if (b != "ui") return false;
        const auto names = bundle->GetAllAssetNames();
        return std::find(names.begin(), names.end(), std::string(name)) != names.end();
    }
    // Notes each name it is asked for, which lets Open prove that a frame came from the package
    // and not from a template registered in code.
    eng::AssetAnswer Load(std::string_view, std::string_view name) override {
        eng::AssetAnswer a;
        a.asset = bundle->LoadAsset<eng::SceneObject>(std::string(name));
        loaded.emplace_back(name);
        return a;
    }
    std::shared_ptr<eng::AssetBundle> bundle;
    std::vector<std::string> loaded;
};

// Builds the shipped package for each test and puts its bundle behind the GUI fixture, so that
// frames open through the normal path with the real layer configuration.
class PackagedFramesTest : public orn::testing::GuiFixture {
protected:
    // The order matters: the templates are registered before the bundle is read, the source is
    // registered before a frame can ask for an asset, and the layers are prepared last. A failed
    // assertion here keeps the test body from running.
    void SetUp() override {
        const std::string pkg = (fs::path(th().root()) / "skarn.pkg").string();
        std::string err;
        ASSERT_TRUE(BuildPackage(std::string(ORN_SOURCE_DIR) + "/res/package/package.json", pkg, err)) << err;
        // What the client registers before it reads the bundle.
        LoginTemplates::Register();
        UiTemplates::Register();
        FriendTemplates::Register();
        LeaderboardTemplates::Register();
        AchievementFrameTemplates::Register();
        SettingsTemplates::Register();
        const std::string bytes = ReadEntry(pkg, "assets/res/ui.bundle");
        // ReadEntry gives an empty string for an unreadable archive or entry, so this catches both
        // before the bundle reader sees the bytes.
        ASSERT_FALSE(bytes.empty());
        bundle_ = eng::AssetBundle::LoadFromMemory(bytes, "ui.bundle", &err);
        ASSERT_NE(bundle_, nullptr) << err;
        source_ = std::make_shared<PackageSource>(bundle_);
        eng::Assets::RegisterSource(source_);
        // Files each asset under "ui", the one bundle name that PackageSource answers to.
        for (const std::string& name : bundle_->GetAllAssetNames())
            res().AddAsset(name, "ui");
        Prepare(*orn::GUIFrameLayerConfig::LoadBuiltin());
    }
    void TearDown() override {
        // The frames go first, because they use objects that came from the bundle. The bundle is
        // null when SetUp stopped early, and TearDown runs even then.
        GuiFixture::TearDown();
        if (bundle_) bundle_->Unload(true);
    }
    // Opens `id` with `logic` on `layer` and steps until it is ready.
    template <class L> L* Open(const std::string& id, const std::string& layer, std::shared_ptr<L> logic) {
        // The shared pointer is moved into the frame's info below, so the raw one is kept to
        // recognise the logic afterwards.
        L* raw = logic.get();
        fm().Open(Info(id, layer, std::move(logic), orn::GUIFrameClosedType::Deactive));
        // Gives up after 120 frames, so a frame that never gets ready fails the expectation below
        // and does not hang the test.
        for (int i = 0; i < 120 && (fm().GetFrame(id) == nullptr || fm().GetFrame(id)->State() != FS::Ready); ++i)
            th().Step();
        orn::GUIFrame* f = fm().GetFrame(id);
        EXPECT_TRUE(f != nullptr && f->State() == FS::Ready) << id;
        // A frame's asset is its id with ".prefab" added.
        EXPECT_NE(std::find(source_->loaded.begin(), source_->loaded.end(), id + ".prefab"), source_->loaded.end())
            << id << " from the package";
        // Null when the frame is missing or runs another logic, so callers can stop with one null
        // check.
        return f != nullptr && f->Logic() == raw ? raw : nullptr;
    }
    eng::SceneObject* Root(const std::string& id) {
        orn::GUIFrame* f = fm().GetFrame(id);
        return f ? f->Root() : nullptr;
    }
    std::string TextAt(const std::string& id, const std::string& path) {
        auto* t = ui::FindComp<eng::Text>(Root(id), path);
        return t ? t->text() : "<none>";
    }

    std::shared_ptr<eng::AssetBundle> bundle_;
    // Kept beside the bundle so that Open can read the list of loaded names.
    std::shared_ptr<PackageSource> source_;
};

TEST_F(PackagedFramesTest, TheSocialFramesBindTheirPackagedCopies) {
    FriendFrameLogic* friends = Open(FriendFrameLogic::ID, "ui_panel", std::make_shared<FriendFrameLogic>());
    ASSERT_NE(friends, nullptr);
    // The tab panel is something the logic finds in its frame, so a null here means that binding
    // to the packaged copy failed.
    ASSERT_NE(friends->TabPanel(), nullptr);
    EXPECT_EQ(friends->TabPanel()->datas.size(), 4u) << "the four tabs";
    LeaderboardFrameLogic* board =
        Open(LeaderboardFrameLogic::ID, "ui_panel", std::make_shared<LeaderboardFrameLogic>());
    ASSERT_NE(board, nullptr);
    ASSERT_NE(board->TypePanel(), nullptr);
    // Five boards with two regions each: ten views, each of which must have been bound from the
    // copy.
    for (const char* type : {"rb_individual", "rb_alliance", "mvp_times", "user_likes", "car_ratings"})
        for (const char* region : {"global", "friends"})
            EXPECT_NE(board->GetView(type, region), nullptr) << type << "/" << region;
    AchievementLogic* tasks = Open(AchievementLogic::ID, "ui_panel", std::make_shared<AchievementLogic>());
    ASSERT_NE(tasks, nullptr);
    ASSERT_NE(tasks->ScrollView(), nullptr);
    // The row template is a reference inside the frame and must survive packaging, or the list
    // could not make rows.
    EXPECT_NE(tasks->ScrollView()->ItemPrefab.Get(), nullptr) << "the copy keeps its row template";
    // An asset without a known bundle is reported as a warning and not as a failure, so the
    // warnings are searched for it.
    for (const std::string& w : Warnings())
        EXPECT_EQ(w.find("no bundle"), std::string::npos) << w;
}

TEST_F(PackagedFramesTest, TheFiveSettingsFramesBindTheirPackagedCopies) {
    UserSettingLogic* panel = Open(UserSettingLogic::ID, "ui_panel", std::make_shared<UserSettingLogic>());
    ASSERT_NE(panel, nullptr);
    const std::string system = "vertical_tab_panel/con/con_tab_content/System/";
    // Looks for the version within the label, since the label may hold other text around it.
    EXPECT_NE(TextAt(UserSettingLogic::ID, system + "Bottom/Version").find(AppDef::Version), std::string::npos);
    EXPECT_NE(Open(UserSettingGraphicsLogic::ID, "ui_popup", std::make_shared<UserSettingGraphicsLogic>()),
              nullptr);
    EXPECT_NE(Open(UserSettingLangLogic::ID, "ui_popup", std::make_shared<UserSettingLangLogic>()), nullptr);
    EXPECT_NE(Open(UserSettingProducersLogic::ID, "ui_popup", std::make_shared<UserSettingProducersLogic>()),
              nullptr);
    UserSettingAccountLogic* account =
        Open(UserSettingAccountLogic::ID, "ui_popup", std::make_shared<UserSettingAccountLogic>());
    ASSERT_NE(account, nullptr);
    // Goes through the logic's own setter, so the text read back shows that the logic holds the
    // label of the frame on screen.
    account->SetAid("A1");
    EXPECT_EQ(TextAt(UserSettingAccountLogic::ID, "Body/Aid"), "AID: A1");
    for (const std::string& w : Warnings())
        EXPECT_EQ(w.find("no bundle"), std::string::npos) << w;
}

} // namespace
} // namespace skarn
