// The frames the shipped package lists in "ui.bundle", read back from the built package by the bundle reader
// as the client reads them: each is a copy of a shipped template, with the parts its screen binds; and
// "home.bundle": the top bar, the reward fly frame, its flier and their images;
// "battle.bundle": the battle curves, the map scenes and every shipped battle template.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "framework/ui/frames/GUIAppFactory.h"
#include "framework/ui/frames/GUIMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/images/ResMgrImgSource.h"
#include "framework/ui/screens/CommonToast.h"
#include "framework/ui/widget/OrnButtons.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "framework/ui/widget/OrnEmptyRaycast.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/battle/actors/CarAppearance.h"
#include "game/battle/actors/MapElementArt.h"
#include "game/battle/actors/TankAnimatorComp.h"
#include "game/battle/actors/TankLogicHangingPoint.h"
#include "game/battle/cameras/CameraShake.h"
#include "game/battle/render/BattleGroundControl.h"
#include "game/battle/render/OrnGroundPaintMesh.h"
#include "game/battle/render/ParticlesLengthController.h"
#include "game/battle/render/SectorMesh.h"
#include "game/battle/ui/BattleTemplates.h"
#include "game/chat/ui/ChatTemplates.h"
#include "game/garage/ui/SeqImgItem.h"
#include "game/home/ui/HomeScreenTemplates.h"
#include "game/home/ui/HomeTemplates.h"
#include "game/home/ui/TopBarTemplates.h"
#include "game/placeholders/PlaceholderTemplates.h"
#include "game/rooms/ui/RoomTemplates.h"
#include "game/social/achievements/ui/AchievementBadgeItem.h"
#include "game/social/achievements/ui/AchievementFrameTemplates.h"
#include "game/social/achievements/ui/AchievementTemplates.h"
#include "game/social/friends/ui/FriendTemplates.h"
#include "game/social/leaderboard/ui/LeaderboardTemplates.h"
#include "game/social/settings/ui/SettingsTemplates.h"
#include "game/social/user/ui/CarCollectionItem.h"
#include "game/social/user/ui/CountryItem.h"
#include "game/social/user/ui/PlayerDetailTemplates.h"
#include "game/social/user/ui/PlayerInfoView.h"
#include "game/social/user/ui/ProfileTemplates.h"
#include "game/social/user/ui/UserLikesDetailItem.h"
#include "game/startup/login/LoginTemplates.h"
#include "game/store/ui/OpenChestRedeemerItem.h"
#include "game/store/ui/StoreTemplates.h"
#include "game/tools/mkpackage/lib/MkPackage.h"
#include "game/tutorial/ui/BattleTutorialMatchLoadingFrameLogic.h"
#include "game/tutorial/ui/TutorialButton.h"
#include "game/tutorial/ui/TutorialTemplates.h"
#include "game/ui/PlayerPortrait.h"
#include "game/ui/PriceButton.h"
#include "game/ui/RedeemerItem.h"
#include "game/ui/RedeemerToast.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiTemplates.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/assets/TemplateCatalog.h"
#include "platform/engine/assets/bundle/AssetBundle.h"
#include "platform/engine/assets/bundle/BundleAssets.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/render/Light.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Mesh.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/SceneLoad.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/Texture2D.h"
#include "platform/engine/ui/tween/Tweener.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/game/tools/mkpackage/PackageEntry.h"

namespace skarn {
namespace {

namespace fs = std::filesystem;

using PackagedTemplatesTest = orn::testing::CoreFixture;

// Reads the bundle as a client would and checks in each frame the paths and components its screen
// depends on. A renamed child or a lost reference shows up here before a screen fails to bind it.
TEST_F(PackagedTemplatesTest, EveryFrameOfTheShippedUiBundleInstantiatesFromTheClientsRegistrations) {
    // Each test builds its package anew under its own root, so none depends on a file left by
    // another.
    const std::string pkg = (fs::path(th().root()) / "skarn.pkg").string();
    std::string err;
    // A bad description makes the build return false with the reason in err, which the failure
    // message prints.
    ASSERT_TRUE(BuildPackage(std::string(ORN_SOURCE_DIR) + "/res/package/package.json", pkg, err)) << err;
    // What the client registers: the GUI root's templates, then the log-in's and the game's.
    std::unique_ptr<orn::IGUIMgr> gui = orn::MakeGUIMgrSlot();
    // The registrations come before the bundle is read, because its entries are copies of
    // templates known by name.
    LoginTemplates::Register();
    UiTemplates::Register();
    RoomTemplates::Register();
    ChatTemplates::Register();
    FriendTemplates::Register();
    LeaderboardTemplates::Register();
    AchievementFrameTemplates::Register();
    PlayerDetailTemplates::Register();
    AchievementTemplates::Register();
    HomeTemplates::Register();
    TutorialTemplates::Register();

    SettingsTemplates::Register();
    RegisterPlaceholderTemplates();
    ProfileTemplates::Register();
    const std::string bytes = ReadEntry(pkg, "assets/res/ui.bundle");
    // ReadEntry gives an empty string when the entry cannot be read; stopping here names the cause
    // more plainly than a failed bundle load.
    ASSERT_FALSE(bytes.empty());
    std::shared_ptr<eng::AssetBundle> bundle = eng::AssetBundle::LoadFromMemory(bytes, "ui.bundle", &err);
    ASSERT_NE(bundle, nullptr) << err;
    // The exact number makes a frame added to or dropped from the description show up; it has to
    // change together with the "ui.bundle" list.
    ASSERT_EQ(bundle->GetAllAssetNames().size(), 42u);

    for (const std::string& name : bundle->GetAllAssetNames()) {
        SCOPED_TRACE(name);
        // This bundle holds templates only, unlike the home and battle bundles, which mix in
        // textures and other kinds.
        EXPECT_EQ(bundle->KindOf(name), LoginTemplates::TEMPLATE_KIND);
        auto* o = bundle->LoadAsset<eng::SceneObject>(name);
        ASSERT_NE(o, nullptr);
        // Were it the catalog's own object, a change to the loaded frame would alter the
        // registered template as well.
        EXPECT_NE(o, eng::TemplateCatalog::Builtin()->Get(name)) << "the bundle owns a copy";
    }

    // Loads from the bundle under test and not from the catalog, so each check below speaks about
    // the packaged copy. It refers to the bundle variable and is used only while that bundle is
    // loaded.
    auto load = [&](const char* name) { return bundle->LoadAsset<eng::SceneObject>(name); };
    eng::SceneObject* tutorial = load("ui_tutorial.prefab");
    // Finding the component, not just the object, shows that the button's type came through the
    // package.
    EXPECT_NE(ui::FindComp<orn::TutorialButton>(tutorial, "ClickArea"), nullptr);
    for (const char* hand :
         {"ClickArea/HandUp", "ClickArea/HandRight", "ClickArea/HandBottom", "ClickArea/HandLeft"})
        EXPECT_NE(ui::FindObj(tutorial, hand), nullptr) << hand;
    eng::SceneObject* tutorialLoading = load("ui_tutorial_match_loading.prefab");
    // An empty path means the root itself, so the canvas group has to sit on the frame's top
    // object.
    EXPECT_NE(ui::FindComp<eng::CanvasGroup>(tutorialLoading, ""), nullptr);
    // The hook must sit on the text's own object, "loading_txt", and not on the frame's root.
    EXPECT_NE(ui::FindComp<TutorialMatchLoadingAnimatorCompHook>(tutorialLoading, "loading_txt"), nullptr);
    eng::SceneObject* reconn = load("ui_reconn_stage.prefab");
    EXPECT_NE(ui::FindComp<eng::CanvasGroup>(reconn, ""), nullptr);

    eng::SceneObject* dialog = load("ui_common_dialog.prefab");
    // One path for each text part of the dialog. "Redeemer (2)" stands for the row of reward
    // cells: when it exists under this exact name, the numbered naming of the cells is intact.
    for (const char* path : {"Title/Text", "Body/Content", "Body/Remark", "Body/Redeemer/Text",
                             "Body/Redeemers/Redeemer (2)/Quantity", "Body/ToggleWrapper/Toggle/Label",
                             "BottomButtons/Cancel/IconText/Text", "BottomButtons/Confirm/IconText/Text"})
        EXPECT_NE(ui::FindComp<eng::Text>(dialog, path), nullptr) << path;
    auto* price = ui::FindComp<PriceButton>(dialog, "BottomButtons/Purchase");
    ASSERT_NE(price, nullptr);
    // Compares pointers within one copy. A reference still aimed at the source template would also
    // be non-null, but it would not equal the button found under this dialog.
    EXPECT_TRUE(price->btnPrice == ui::FindComp<eng::Button>(dialog, "BottomButtons/Purchase"))
        << "the copy's price button clicks through its own button";
    EXPECT_TRUE(price->txtPrice == ui::FindComp<eng::Text>(dialog, "BottomButtons/Purchase/Price"));

    eng::SceneObject* block = load("ui_block_screen.prefab");
    auto* blocker = ui::FindComp<orn::OrnEmptyRaycast>(block, "");
    ASSERT_NE(blocker, nullptr);
    // The blocker must start without catching touches and with its loading mark hidden; otherwise
    // a freshly loaded block screen would swallow input before anything asked it to.
    EXPECT_FALSE(blocker->raycastTarget);
    ASSERT_NE(ui::FindObj(block, "Loading"), nullptr);
    EXPECT_FALSE(ui::FindObj(block, "Loading")->activeSelf());

    EXPECT_NE(load("ui_common_toast.prefab"), nullptr);
    eng::SceneObject* toast = load("CommonToastItem.prefab");
    // The toast item is an asset of its own, apart from the toast frame, with its component on the
    // root.
    EXPECT_NE(ui::FindComp<orn::CommonToastItem>(toast, ""), nullptr);
    EXPECT_NE(ui::FindComp<eng::Text>(toast, "Content"), nullptr);

    EXPECT_NE(load("ui_redeemer_toast.prefab"), nullptr);
    eng::SceneObject* reward = load("RedeemerToastItem.prefab");
    // Like the common toast's item: a separate asset with the component on the root, here with a
    // name, an amount and an icon.
    EXPECT_NE(ui::FindComp<RedeemerToastItem>(reward, ""), nullptr);
    for (const char* path : {"Name", "Amount"})
        EXPECT_NE(ui::FindComp<eng::Text>(reward, path), nullptr) << path;
    EXPECT_NE(ui::FindComp<eng::Image>(reward, "Icon"), nullptr);
    // The reward cell the Redeemers rows clone, with the parts it binds.
    eng::SceneObject* rewardCell = load("RedeemerItem.prefab");
    auto* redeemer = ui::FindComp<RedeemerItem>(rewardCell, "");
    ASSERT_NE(redeemer, nullptr);
    // The same identity check as for the dialog's price button: the component's references must
    // lead into this copy.
    EXPECT_TRUE(redeemer->redeemerBtn == ui::FindComp<eng::Button>(rewardCell, "Button"))
        << "the copy binds its own parts";
    EXPECT_TRUE(redeemer->bottomText == ui::FindComp<eng::Text>(rewardCell, "Bottom/Text"));

    // The lobby frames: the copies keep the seat templates the home room clones.
    eng::SceneObject* homeRoom = load("ui_home_room.prefab");
    // Cloning starts from these two objects, so a missing one would leave that kind of seat
    // without a source.
    for (const char* path : {"seat_template_a", "seat_template_b"})
        EXPECT_NE(ui::FindObj(homeRoom, path), nullptr) << path;
    // For these four, loading is the whole check; their inner paths are not looked at here.
    for (const char* name : {"ui_match_room.prefab", "ui_invite_room_dialogue.prefab",
                             "ui_game_mode_popup.prefab", "ui_rank_battle_info_popup.prefab"})
        EXPECT_NE(load(name), nullptr) << name;

    // The friends frame: the copy keeps its four tab contents and the rows' template.
    eng::SceneObject* friends = load("ui_friends.prefab");
    // Three list tabs with four parts each, twelve paths. The fourth tab has no list and is
    // checked on its own below.
    for (const char* tab : {"FriendList", "FriendRequestList", "BlackList"})
        for (const char* part :
             {"/Top/Right/Text", "/Bottom/ScrollView", "/Bottom/Loading", "/Bottom/Row/Portrait"})
            EXPECT_NE(
                ui::FindObj(friends, std::string("orn_vertical_tab_panel/con/con_tab_content/") + tab + part),
                nullptr)
                << tab << part;
    // The tab for adding friends: a search field and its button, the copy and scan buttons, and
    // the QR image.
    for (const char* part :
         {"orn_input_field", "SearchButton", "copy_button/IconText/Text", "scan_button", "QRImage"})
        EXPECT_NE(
            ui::FindObj(friends,
                        std::string("orn_vertical_tab_panel/con/con_tab_content/AddFriendView/") + part),
            nullptr)
            << part;

    // The leaderboard: the copy keeps each type's region lists, header and own row.
    eng::SceneObject* board = load("ui_leaderboard.prefab");
    // One loading mark directly under the content, beside the boards and not inside any of them.
    EXPECT_NE(ui::FindObj(board, "vertical_tab_panel/con/con_tab_content/Loading"), nullptr);
    // Five boards with five parts each, twenty-five paths. Each board has a small tab panel of its
    // own inside the outer one, which is why "con/con_tab_content" occurs twice in a path.
    for (const char* type : {"rb_individual", "rb_alliance", "mvp_times", "user_likes", "car_ratings"})
        for (const char* part :
             {"/con/con_tab_content/global", "/con/con_tab_content/friends", "/con/con_tab_content/Header",
              "/con/con_tab_content/self_info", "/con/con_tab_buttons/local/con/icon_head"})
            EXPECT_NE(
                ui::FindObj(board, std::string("vertical_tab_panel/con/con_tab_content/") + type + part),
                nullptr)
                << type << part;

    // The achievements: the list, its loading mark and the row's fading container.
    eng::SceneObject* achievements = load("ui_achievement.prefab");
    // The parts are sought inside the row template itself, since the rows made from it can have no
    // more than it has.
    for (const char* part :
         {"achievement", "achievement/Loading", "row_template/Container/BtnClaim",
          "row_template/Container/Progress", "row_template/Container/Redeemers/Redeemer1/Image"})
        EXPECT_NE(
            ui::FindObj(achievements, std::string("orn_vertical_tab_panel_anim/con/con_tab_content/") + part),
            nullptr)
            << part;

    // The chat frame: the copy keeps the paths its logic looks up and the seven message templates.
    eng::SceneObject* chat = load("ui_chat.prefab");
    // The left side is the conversation list, the right side the options and the messages. The
    // message templates lie beside the scroll view and not in its content, so they are not
    // messages themselves.
    for (const char* path :
         {"center/left/orn_dynamic_scroll_view", "center/right/options/System",
          "center/right/options/Player/InputField", "center/right/options/Player/BtnSend",
          "center/right/options/BtnFaq/IconText/Text", "center/right/messages/Scroll View/Viewport/Content",
          "center/right/messages/ui_chat_message_left", "center/right/messages/ui_chat_message_right",
          "center/right/messages/ui_chat_message_sysmail", "center/right/messages/ui_chat_message_gift",
          "center/right/messages/ui_chat_message_faq_group",
          "center/right/messages/ui_chat_message_faq_question",
          "center/right/messages/ui_chat_message_faq_answer"})
        EXPECT_NE(ui::FindObj(chat, path), nullptr) << path;

    // The player detail frame: the tab panel's three contents and the info tab's statistics row template.
    eng::SceneObject* detail = load("ui_player_detail.prefab");
    // The three contents are found by name, so the names are part of what the packaged frame must
    // keep.
    for (const char* path :
         {"tab_panel/con/con_tab_content/info_content", "tab_panel/con/con_tab_content/result_content",
          "tab_panel/con/con_tab_content/avatar_content"})
        EXPECT_NE(ui::FindObj(detail, path), nullptr) << path;
    // Asks for the component because the row template is useless without it, even when the object
    // exists.
    EXPECT_NE(ui::FindComp<PlayerStatisticsItem>(
                  detail, "tab_panel/con/con_tab_content/info_content/right_container/statistics_item"),
              nullptr);

    // The badge popup: the parts its logic finds, the full-screen button on the root.
    eng::SceneObject* badge = load("ui_achievement_badge_popup.prefab");
    // The empty path puts the button on the root, so a tap anywhere on the popup reaches it.
    EXPECT_NE(ui::FindComp<eng::Button>(badge, ""), nullptr);
    EXPECT_NE(ui::FindComp<orn::OrnImage>(badge, "Container/Icon"), nullptr);
    // The name lies one level deeper than the title, inside its background, so the two paths
    // differ in depth.
    for (const char* path : {"Container/title_container/name_bg/name", "Container/title_container/title"})
        EXPECT_NE(ui::FindComp<eng::Text>(badge, path), nullptr) << path;
    EXPECT_NE(load("fx_p_achievement_badge.prefab"), nullptr);
    eng::SceneObject* cell = load("AchievementBadgeItem.prefab");
    EXPECT_NE(ui::FindComp<AchievementBadgeItem>(cell, ""), nullptr);
    // The cell has two press buttons, one for a badge and one for a badge still to come, and both
    // must be there for the component to choose from.
    for (const char* path : {"badgeBtn", "comingSoonBtn"})
        EXPECT_NE(ui::FindComp<orn::OrnPressButton>(cell, path), nullptr) << path;
    eng::SceneObject* car = load(PlayerDetailTemplates::CAR_COLLECTION_ITEM);
    auto* carItem = ui::FindComp<CarCollectionItem>(car, "");
    ASSERT_NE(carItem, nullptr);
    // A material is not a child object but a reference from the component, so it needs a check of
    // its own: finding the parts by path would not notice its loss.
    EXPECT_NE(carItem->greyMaterial, nullptr) << "the copy keeps the grey material";
    EXPECT_NE(ui::FindComp<orn::OrnPressButton>(car, "pressBtn"), nullptr);
    EXPECT_NE(ui::FindComp<eng::Text>(car, "level"), nullptr);

    // The settings frames, with the parts their logics look up.
    eng::SceneObject* settings = load("ui_user_setting.prefab");
    // The prefix is shared, so "System/Music/Image" stands for a path under
    // "vertical_tab_panel/con/con_tab_content/". System and Notification are two tabs of the same
    // panel.
    for (const char* path : {"System/Music/Image", "System/Bottom/Version", "Notification/OpenChest"})
        EXPECT_NE(ui::FindObj(settings, std::string("vertical_tab_panel/con/con_tab_content/") + path),
                  nullptr)
            << path;
    EXPECT_NE(
        ui::FindObj(load("ui_user_setting_graphics.prefab"), "Body/Scroll View/Viewport/Content/Auto/Border"),
        nullptr);
    // The language popup needs at least one button in its list, as the graphics popup needs its
    // "Auto" entry.
    EXPECT_NE(ui::FindObj(load("ui_user_setting_lang.prefab"), "Body/Scroll View/Viewport/Content/Button"),
              nullptr);
    EXPECT_NE(ui::FindComp<eng::Text>(load("ui_user_setting_producers.prefab"), "Names"), nullptr);
    EXPECT_NE(ui::FindComp<eng::Text>(load("ui_user_setting_account.prefab"), "Body/Aid"), nullptr);

    // The profile card: every part its logic finds, the mask behind it and the hidden heart.
    eng::SceneObject* card = load("ui_player_profile.prefab");
    // The portrait is a component with parts of its own, so the type is checked and not only the
    // object.
    EXPECT_NE(ui::FindComp<PlayerPortrait>(card, "Top/Portrait"), nullptr);
    EXPECT_NE(ui::FindComp<orn::OrnPoolImage>(card, "Top/Player/CountryFlag"), nullptr);
    for (const char* path : {"Top/Level", "Top/Player/NickName", "Top/PlayerAID", "Top/Alliance/Text",
                             "Top/Like/Text", "Bottom/AddFriend/IconText/Text"})
        EXPECT_NE(ui::FindComp<eng::Text>(card, path), nullptr) << path;
    // Opposite actions have separate buttons, such as AddFriend and DeleteFriend or BlockUser and
    // UnblockUser. All must be in the copy, whichever of them a given player's card shows.
    for (const char* path :
         {"Mask", "Bottom/PrivateMessage", "Bottom/AddFriend", "Bottom/DeleteFriend", "Top/BlockUser",
          "Top/UnblockUser", "Bottom/CheckWholeProfile", "Bottom/Like", "Bottom/PayLike"})
        EXPECT_NE(ui::FindComp<eng::Button>(card, path), nullptr) << path;
    eng::SceneObject* heart = ui::FindObj(card, "Bottom/heart_anim");
    ASSERT_NE(heart, nullptr);
    // The heart has to start hidden; it carries two tweens, one for its fading and one for its
    // movement.
    EXPECT_FALSE(heart->activeSelf());
    EXPECT_NE(heart->GetComponent<eng::TweenAlpha>(), nullptr);
    EXPECT_NE(heart->GetComponent<eng::TweenPosition>(), nullptr);

    // The rename, country and likes popups: the parts their logics find, the lists' rows.
    eng::SceneObject* rename = load("ui_change_name.prefab");
    auto* field = ui::FindComp<eng::InputField>(rename, "InputField");
    ASSERT_NE(field, nullptr);
    // The field must write into the text below it in this copy, not into the text of the template
    // it was copied from.
    EXPECT_TRUE(field->textComponent() == ui::FindComp<eng::Text>(rename, "InputField/Text"));
    // The error, the description and the confirmation texts lie in one frame, so the steps of a
    // rename need no second popup.
    for (const char* path :
         {"error", "InputField/Placeholder", "desc/desc_text", "confirm_desc", "confirm_name"})
        EXPECT_NE(ui::FindComp<eng::Text>(rename, path), nullptr) << path;
    for (const char* path : {"Title/CloseButton", "button_aligner/edit_btn", "button_aligner/ok_btn",
                             "button_aligner/cancel_btn"})
        EXPECT_NE(ui::FindComp<eng::Button>(rename, path), nullptr) << path;
    // The two popups are built alike but name their lists differently, "scroll_view" and
    // "ScrollView", hence the choice by name below.
    for (const char* name : {"ui_select_country.prefab", "ui_user_likes_detail_popup.prefab"}) {
        SCOPED_TRACE(name);
        eng::SceneObject* popup = load(name);
        EXPECT_NE(ui::FindComp<eng::Button>(popup, "Title/CloseButton"), nullptr);
        auto* list = ui::FindComp<orn::OrnDynamicScrollView>(
            popup, std::string(name) == "ui_select_country.prefab" ? "Body/scroll_view" : "Body/ScrollView");
        ASSERT_NE(list, nullptr);
        ASSERT_NE(list->ItemPrefab.Get(), nullptr) << "the copy keeps its row template";
        // The template must hang directly under this popup's root. That proves two things at once:
        // the reference leads into the copy, and the template is outside the list's content.
        EXPECT_EQ(list->ItemPrefab->sceneObject()->transform()->parent()->sceneObject(), popup);
        // An active template would be drawn as a row of its own behind the list.
        EXPECT_FALSE(list->ItemPrefab->sceneObject()->activeSelf());
    }
    EXPECT_NE(ui::FindComp<CountryItem>(load("ui_select_country.prefab"), "CountryItem"), nullptr);
    EXPECT_NE(
        ui::FindComp<UserLikesDetailItem>(load("ui_user_likes_detail_popup.prefab"), "UserLikesDetailItem"),
        nullptr);

    // The match loading screen: its two card sources stay inactive, with every part a card binds.
    eng::SceneObject* loading = load("ui_match_loading.prefab");
    // The canvas group on the root covers the whole screen, both camps' containers included.
    EXPECT_NE(ui::FindComp<eng::CanvasGroup>(loading, ""), nullptr);
    for (const char* path : {"con_camp1", "con_camp2"})
        EXPECT_NE(ui::FindObj(loading, path), nullptr) << path;
    // The left and the right card have the same parts under different roots, so one loop checks
    // both. The names are strings and not plain literals so that the paths can be joined with +.
    for (const std::string card : {"left_loading_item_prefab", "right_loading_item_prefab"}) {
        SCOPED_TRACE(card);
        ASSERT_NE(ui::FindObj(loading, card), nullptr);
        // The sources are there to be cloned; left active they would show as two extra cards.
        EXPECT_FALSE(ui::FindObj(loading, card)->activeSelf());
        EXPECT_NE(ui::FindComp<eng::Text>(loading, card + "/name"), nullptr);
        EXPECT_NE(ui::FindObj(loading, card + "/player_portrait"), nullptr);
        EXPECT_NE(ui::FindComp<orn::BlueProgressBar>(loading, card + "/progress_bar"), nullptr);
        for (const char* img : {"/country", "/tank_img"})
            EXPECT_NE(ui::FindComp<orn::OrnImage>(loading, card + img), nullptr) << img;
    }

    // Comes last, since the objects checked above were loaded from this bundle.
    bundle->Unload(true);
}

// Here the registrations are chosen one by one for this bundle instead of repeating the client's
// long list, and the frames are checked by the paths their logics use.
TEST_F(PackagedTemplatesTest, TheHomeBundleHoldsTheTopBarTheFlyFrameItsFlierAndTheirImages) {
    const std::string pkg = (fs::path(th().root()) / "skarn.pkg").string();
    std::string err;
    ASSERT_TRUE(BuildPackage(std::string(ORN_SOURCE_DIR) + "/res/package/package.json", pkg, err)) << err;
    // Registers only the template kind and none of the log-in's frames, which this bundle does not
    // need.
    LoginTemplates::RegisterTemplateKind();
    // The fliers' images are textures, a kind that must also be known before the bundle can hand
    // them out.
    orn::RegisterTextureAssetKind();
    HomeTemplates::Register();
    TopBarTemplates::Register();
    // The two chest dialogs below come from the store's templates.
    StoreTemplates::Register();
    const std::string bytes = ReadEntry(pkg, "assets/res/home.bundle");
    std::shared_ptr<eng::AssetBundle> bundle = eng::AssetBundle::LoadFromMemory(bytes, "home.bundle", &err);
    ASSERT_NE(bundle, nullptr) << err;
    const std::string assetMap = ReadEntry(pkg, "assets/res/asset_map.txt");
    // The asset map has one "asset:bundle" entry per line; it is how an asset's name leads to its
    // bundle.
    EXPECT_NE(assetMap.find("ui_top_bar.prefab:home.bundle"), std::string::npos);
    // The store's chest dialogs, with the parts their logics look up.
    for (const char* id : {"ui_honor_chest_dialog.prefab", "ui_chest_confirm_dialog.prefab"}) {
        SCOPED_TRACE(id);
        EXPECT_NE(assetMap.find(std::string(id) + ":home.bundle"), std::string::npos);
        auto* d = bundle->LoadAsset<eng::SceneObject>(id);
        ASSERT_NE(d, nullptr);
        for (const char* path : {"Body/ChestName", "Body/AmountGold", "Body/ContentLabel",
                                 "Body/ContentList/Viewport/Content/ContentItem/Amount"})
            EXPECT_NE(ui::FindComp<eng::Text>(d, path), nullptr) << path;
        // Cancel is a plain button and Purchase one with a price, so the two are looked up by
        // different types.
        EXPECT_NE(ui::FindComp<eng::Button>(d, "BottomButtons/Cancel"), nullptr);
        EXPECT_NE(ui::FindComp<PriceButton>(d, "BottomButtons/Purchase"), nullptr);
    }

    // Registered after the bundle was read but before the home screen is first loaded from it, so
    // the template is known when it is needed.
    HomeScreenTemplates::Register();
    eng::SceneObject* home = bundle->LoadAsset<eng::SceneObject>(HomeScreenTemplates::HOME);
    ASSERT_NE(home, nullptr);
    // Each of these has to be a button on exactly this object; "car_area" takes taps on the car
    // itself.
    const std::vector<std::string> homeButtons = {"right_container/tier_container/infoBtn",
                                                  "left_container/honor_chest",
                                                  "main_btn_group/friend_btn",
                                                  "main_btn_group/achievement_btn",
                                                  "main_btn_group/rank_btn",
                                                  "main_btn_group/alliance_btn",
                                                  "main_btn_group/garage_btn",
                                                  "shop_btn_group/store_btn",
                                                  "car_area"};
    for (const std::string& path : homeButtons)
        EXPECT_NE(ui::FindComp<eng::Button>(home, path), nullptr) << path;
    // Kept apart because the banner serves twice: as an image itself and as the parent of the
    // icon, the picture and the two timers.
    const std::string banner = "right_container/game_mode_container/banner";
    for (const std::string& path :
         {banner, banner + "/icon", banner + "/img", std::string("right_container/tier_container/badge"),
          std::string("left_container/honor_chest/container/chest_icon")})
        EXPECT_NE(ui::FindComp<orn::OrnImage>(home, path), nullptr) << path;
    // Both countdowns exist side by side in the template, one to the end and one to the start of a
    // mode.
    for (const char* timer : {"/endTimer_bg/endTimer", "/startTimer_bg/startTimer"})
        EXPECT_NE(ui::FindObj(home, banner + timer), nullptr) << timer;
    // Four chest slots, numbered from ui_chest_item_0 to ui_chest_item_3.
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(ui::FindObj(home, "left_container/chest_container/ui_chest_item_" + std::to_string(i)),
                  nullptr);

    auto* bar = bundle->LoadAsset<eng::SceneObject>("ui_top_bar.prefab");
    ASSERT_NE(bar, nullptr);
    // Prefix of the player's corner of the bar; it ends in a slash so that the parts can be
    // appended.
    const std::string profile = "container/user_profile_container/";
    const std::vector<std::string> texts = {"container/title",
                                            "container/resources_container/gold/text",
                                            "container/resources_container/hc/text",
                                            profile + "player_portrait/level",
                                            profile + "player_name_bg/player_name",
                                            profile + "alliance_name_bg/alliance_name"};
    for (const std::string& path : texts)
        EXPECT_NE(ui::FindComp<eng::Text>(bar, path), nullptr) << path;
    // The portrait is itself a button, although it also holds the level text and the progress bar.
    const std::vector<std::string> buttons = {"container/back_button",
                                              profile + "player_portrait",
                                              "container/button_container/offer_btn",
                                              "container/button_container/chat_btn",
                                              "container/button_container/option_btn",
                                              "container/resources_container/gold/more",
                                              "container/resources_container/hc/more"};
    for (const std::string& path : buttons)
        EXPECT_NE(ui::FindComp<eng::Button>(bar, path), nullptr) << path;
    // The flag is a raw image, unlike the home screen's pictures, which are OrnImage components.
    EXPECT_NE(ui::FindComp<eng::RawImage>(bar, profile + "country_img"), nullptr);
    EXPECT_NE(ui::FindComp<orn::OrnProgressBar>(bar, profile + "player_portrait/exp_progress_bar"), nullptr);
    EXPECT_NE(ui::FindComp<eng::RectTransform>(bar, "container/resources_container/hc/image"), nullptr);
    EXPECT_NE(ui::FindObj(bar, "background"), nullptr);
    // Pairs of an animator's path and a parameter it must have. The container is listed twice
    // because one animator drives both the way in and the way out.
    const std::pair<const char*, const char*> animators[] = {
        {"container", "TransitionIn"},
        {"container", "TransitionOut"},
        {"container/resources_container/gold", "glow"},
        {"container/resources_container/hc", "glow"},
        {"container/button_container/chat_btn/Image", "Shake"}};
    for (auto [path, param] : animators) {
        // Finding the animator is not enough: triggers are set by name, so the parameter's exact
        // spelling, capitals included, is checked as well.
        auto* a = ui::FindComp<eng::Animator>(bar, path);
        ASSERT_NE(a, nullptr) << path;
        bool has = false;
        for (const auto& p : a->parameters)
            has |= p.name == param;
        EXPECT_TRUE(has) << path << " " << param;
    }

    auto* fly = bundle->LoadAsset<eng::SceneObject>("ui_sequence_image.prefab");
    ASSERT_NE(fly, nullptr);
    // The fly frame needs little more than this container, into which the fliers are put.
    EXPECT_NE(ui::FindComp<eng::RectTransform>(fly, "seq_img_container"), nullptr);
    auto* flier = bundle->LoadAsset<eng::SceneObject>("seq_img_item.prefab");
    ASSERT_NE(flier, nullptr);
    // The flier is an asset of its own with its parts on the root: the item, the picture sequence
    // and the movement.
    EXPECT_NE(flier->GetComponent<SeqImgItem>(), nullptr);
    EXPECT_NE(flier->GetComponent<orn::OrnSequenceImage>(), nullptr);
    EXPECT_NE(flier->GetComponent<eng::TweenPosition>(), nullptr);

    // Frames are numbered from 0, so the coin runs from rotation_coin_0.png to
    // rotation_coin_14.png and the diamond to rotation_diamond_13.png: 15 + 14 = 29 images.
    for (const auto& [prefix, n] : {std::pair{"rotation_coin_", 15}, std::pair{"rotation_diamond_", 14}})
        for (int i = 0; i < n; ++i) {
            const std::string name = prefix + std::to_string(i) + ".png";
            EXPECT_EQ(bundle->KindOf(name), "texture") << name;
            EXPECT_NE(bundle->LoadAsset<eng::Texture2D>(name), nullptr) << name;
        }
    bundle->Unload(true);
}

// Reads the bundle twice, first with the built-in kinds and then with the battle's, because the
// shake presets are a kind that has to be registered first.
TEST_F(PackagedTemplatesTest, TheBattleBundleHoldsTheBattleCurvesAndTheCameraShakePresets) {
    const std::string pkg = (fs::path(th().root()) / "skarn.pkg").string();
    std::string err;
    ASSERT_TRUE(BuildPackage(std::string(ORN_SOURCE_DIR) + "/res/package/package.json", pkg, err)) << err;
    // The file must also be listed in the asset map, or a request by name would not find its
    // bundle.
    EXPECT_NE(ReadEntry(pkg, "assets/res/asset_map.txt").find("battle_curves.asset:battle.bundle"),
              std::string::npos);
    const std::string bytes = ReadEntry(pkg, "assets/res/battle.bundle");
    ASSERT_FALSE(bytes.empty());
    std::shared_ptr<eng::AssetBundle> bundle = eng::AssetBundle::LoadFromMemory(bytes, "battle.bundle", &err);
    ASSERT_NE(bundle, nullptr) << err;
    // The curve kind is read here before any battle registration, so it needs none.
    EXPECT_EQ(bundle->KindOf("battle_curves.asset"), "curve");
    auto* curves = bundle->LoadAsset<eng::CurveAsset>("battle_curves.asset");
    ASSERT_NE(curves, nullptr);
    // One asset holds several curves under names, and a curve is fetched by its name.
    const eng::AnimationCurve* blur = curves->Find("DeadBlur");
    ASSERT_NE(blur, nullptr);
    // The curve starts and ends at zero, so the blur leaves no trace once it has run; in between
    // it must rise above one half.
    EXPECT_FLOAT_EQ(blur->Evaluate(0.0f), 0.0f);
    EXPECT_GT(blur->Evaluate(0.5f), 0.5f) << "the blur peaks mid-way";
    EXPECT_FLOAT_EQ(blur->Evaluate(1.0f), 0.0f);

    // The camera shake presets, a kind of their own that the battle's registration makes known.
    BattleTemplates::Register();
    // The bundle is dropped and read again from the same bytes, so that it is parsed with the new
    // kind registered.
    bundle->Unload(true);
    bundle = eng::AssetBundle::LoadFromMemory(bytes, "battle.bundle", &err);
    ASSERT_NE(bundle, nullptr) << err;
    EXPECT_NE(ReadEntry(pkg, "assets/res/asset_map.txt").find("camera_data_base.asset:battle.bundle"),
              std::string::npos);
    // Name and kind come from the type's own constants, so the packaged entry must agree with what
    // the code asks for.
    EXPECT_EQ(bundle->KindOf(CameraShakeDataBase::ASSET_NAME), CameraShakeDataBase::KIND);
    auto* shakes = bundle->LoadAsset<CameraShakeDataBase>(CameraShakeDataBase::ASSET_NAME);
    ASSERT_NE(shakes, nullptr);
    // An empty list would load without an error and leave the shakes without presets.
    EXPECT_FALSE(shakes->List.empty());
    bundle->Unload(true);
}

// Checks the list in both directions, then walks through the cars, map elements, effects and
// scenes for the parts that the battle code binds.
TEST_F(PackagedTemplatesTest, TheBattleBundleListsEveryShippedBattleTemplateAndTheMapScenes) {
    const std::string pkg = (fs::path(th().root()) / "skarn.pkg").string();
    std::string err;
    ASSERT_TRUE(BuildPackage(std::string(ORN_SOURCE_DIR) + "/res/package/package.json", pkg, err)) << err;
    LoginTemplates::RegisterTemplateKind();
    orn::RegisterTextureAssetKind(); // the reward icons, also when this test runs alone
    // Comes before the bundle is read, because the shake presets in the same bundle need their
    // kind registered.
    BattleTemplates::Register();
    const std::string bytes = ReadEntry(pkg, "assets/res/battle.bundle");
    std::shared_ptr<eng::AssetBundle> bundle = eng::AssetBundle::LoadFromMemory(bytes, "battle.bundle", &err);
    ASSERT_NE(bundle, nullptr) << err;
    const std::string assetMap = ReadEntry(pkg, "assets/res/asset_map.txt");

    // Every shipped template, and nothing else of that kind, each read back as its own copy.
    int templates = 0;
    // Counts the templates among all entries. Together with the loop by name below, equal numbers
    // mean that the bundle holds the registered templates and no further ones.
    for (const std::string& name : bundle->GetAllAssetNames())
        templates += bundle->KindOf(name) == LoginTemplates::TEMPLATE_KIND;
    EXPECT_EQ(templates, static_cast<int>(BattleTemplates::Names().size()));
    for (const std::string& name : BattleTemplates::Names()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(bundle->KindOf(name), LoginTemplates::TEMPLATE_KIND);
        // The line break closes the entry, so the bundle's name has to end there and cannot be the
        // start of a longer one.
        EXPECT_NE(assetMap.find(name + ":battle.bundle\n"), std::string::npos);
        auto* o = bundle->LoadAsset<eng::SceneObject>(name);
        ASSERT_NE(o, nullptr);
        EXPECT_NE(o, eng::TemplateCatalog::Builtin()->Get(name));
    }
    // The result screen's reward icons: the large icons of the match content's redeemer rows.
    for (const char* id :
         {"resource_xp", "resource_rb_point", "resource_gold", "resource_diamond", "box_wood"}) {
        // The icon's name is the row's id with "_large" added and no file ending, for example
        // resource_gold_large.
        const std::string name = std::string(id) + "_large";
        EXPECT_EQ(bundle->KindOf(name), "texture") << name;
        EXPECT_NE(bundle->LoadAsset<eng::Texture2D>(name), nullptr) << name;
        EXPECT_NE(assetMap.find(name + ":battle.bundle\n"), std::string::npos) << name;
    }
    auto load = [&](const std::string& name) { return bundle->LoadAsset<eng::SceneObject>(name); };

    // The cars: the hanging point with every part the tank binds, the animator and the appearance.
    for (const char* car : {"tank_skin_a.prefab", "tank_skin_b.prefab"}) {
        SCOPED_TRACE(car);
        // The two cars are checked alike, so a new skin has to offer the same structure.
        eng::SceneObject* o = load(car);
        EXPECT_NE(o->GetComponent<CarAppearance>(), nullptr);
        // The hanging point sits on "tank_root" below the car's top object, while the appearance
        // is on the top object itself.
        auto* hp = ui::FindComp<TankLogicHangingPoint>(o, "tank_root");
        ASSERT_NE(hp, nullptr);
        // A selection from the body, track and movement parts and the fire points. They are
        // references held by the component and not looked up by path.
        for (auto* t : {hp->TankBody.Get(), hp->Track.Get(), hp->CharacterParent.Get(), hp->MoveUp.Get(),
                        hp->MoveDown.Get(), hp->FirePoints.Main1.Get(), hp->FirePoints.Special2.Get(),
                        hp->FirePoints.Avatar.Get()}) {
            ASSERT_NE(t, nullptr);
            // A reference to the template's part would pass the null check, but it would move the
            // wrong object; being below this car's transform rules that out.
            EXPECT_TRUE(t->IsChildOf(o->transform()))
                << "the copy's parts are its own: " << t->sceneObject()->name();
        }
        auto* anim = ui::FindComp<eng::Animator>(o, "tank_root");
        ASSERT_NE(anim, nullptr);
        // The animator is driven through these names, so each must be declared on it.
        for (const char* p : {"dead", "birth", "moving", "hurt"})
            EXPECT_TRUE(TankAnimatorComp::HasParameter(anim, p)) << p;
    }
    EXPECT_NE(load("avatar_a_battle.prefab")->GetComponent<AvatarLogicHangingPoint>(), nullptr);

    // The map elements, the ball and the effects.
    auto* wall = load("me_wall.prefab")->GetComponent<DestructibleBarrierHangingPoint>();
    ASSERT_NE(wall, nullptr);
    // The wall has two looks, the whole body and the breaking effect, and both must be there for
    // the change from one to the other.
    EXPECT_NE(wall->BreakEft(), nullptr);
    EXPECT_NE(wall->NormalBody(), nullptr);
    // The animator sits on the child "model", so the base's own object can be placed without the
    // animation moving it.
    for (const char* base : {"me_base_blue.prefab", "me_base_red.prefab"})
        EXPECT_NE(ui::FindComp<eng::Animator>(load(base), "model"), nullptr) << base;
    // Both colours carry the same component, each with an effect of its own to play.
    for (const char* goal : {"me_goal_blue.prefab", "me_goal_red.prefab"}) {
        auto* g = load(goal)->GetComponent<GoalHangingLogic>();
        ASSERT_NE(g, nullptr) << goal;
        EXPECT_NE(g->GetEft(), nullptr) << goal;
    }
    eng::SceneObject* ring = load("tank_instructor.prefab");
    // Four rings under one object, found as direct children by name.
    for (const char* r : {"blue", "white", "red", "special"})
        EXPECT_NE(ring->transform()->Find(r), nullptr) << r;
    // One template holds the aiming shapes of the different weapons: straight and bouncing rays,
    // the flame, the sling, the sector and the missile.
    eng::SceneObject* aim = load("skill_instructor.prefab");
    for (const char* part :
         {"instructor/general_ray/fx_msh_arrowcone", "instructor/general_ray/fx_msh_arrow",
          "instructor/general_bounce_ray/fx_msh_arrowcone", "instructor/general_bounce_ray/fx_msh_arrow",
          "instructor/flame_ray/fx_msh_flame_start", "instructor/flame_ray/fx_msh_flame_main",
          "instructor/sling_circle", "instructor/sling_arrow", "instructor/sector",
          "instructor/missile_circle", "instructor/missile_arrow"})
        EXPECT_NE(aim->transform()->Find(part), nullptr) << part;
    auto* sector = ui::FindComp<SectorMesh>(aim, "instructor/sector");
    ASSERT_NE(sector, nullptr);
    // A sector cut into n slices is a fan with one centre and n + 1 points on the rim, so n + 2
    // vertices: four slices would need six.
    EXPECT_EQ(sector->Mesh->sharedMesh()->vertexCount(), BattleTemplates::AIM_SECTOR_SLICES + 2);
    // The data beside the mesh must name the same number of slices, since mesh and data describe
    // one shape.
    EXPECT_EQ(sector->SectorData->sectors, BattleTemplates::AIM_SECTOR_SLICES);
    auto* ball = load("fx_p_Fireball.prefab")->GetComponent<BallHangingPoint>();
    ASSERT_NE(ball, nullptr);
    EXPECT_NE(ball->GetEft(), nullptr);
    // One-shot effects: with looping on they would go on playing after the event they mark.
    for (const std::string& fx : BattleTemplates::EffectNames()) {
        auto* ps = load(fx)->GetComponent<eng::ParticleSystem>();
        ASSERT_NE(ps, nullptr) << fx;
        EXPECT_FALSE(ps->main.loop) << fx << " ends by itself";
    }
    // The buff effects fade through "_alpha" on their renderers; the flame jet grows by its length
    // controller.
    for (const std::string& fx : BattleTemplates::LoopingEffectNames()) {
        // Loaded once and kept, because the checks below look at the effect itself, its children
        // and its renderers.
        eng::SceneObject* go = load(fx);
        ASSERT_NE(go->GetComponent<eng::ParticleSystem>(), nullptr) << fx;
        if (fx == "fx_flame_jet.prefab") {
            // The search includes inactive children, so the controller is found even when its
            // object starts switched off.
            EXPECT_NE(go->GetComponentInChildren<ParticlesLengthController>(true), nullptr);
            // The jet is exempt from the fading checks below, as it is steered by length instead.
            continue;
        }
        // One comparison covers both cases: fx_buff_once.prefab must not loop and the others must.
        EXPECT_EQ(go->GetComponent<eng::ParticleSystem>()->main.loop, fx != "fx_buff_once.prefab") << fx;
        const auto renderers = go->GetComponentsInChildren<eng::Renderer>(true);
        // Without this, an effect with no renderer would pass the loop below without a single
        // check.
        ASSERT_FALSE(renderers.empty()) << fx;
        for (auto* r : renderers)
            EXPECT_TRUE(r->sharedMaterial()->HasProperty("_alpha")) << fx;
    }
    // User interface frames need a RectTransform at the root; a plain transform could not be laid
    // out on a canvas.
    for (const char* frame :
         {"ui_battle_txt.prefab", "ui_arrow.prefab", "ui_battle_countdown.prefab", "ui_match_result.prefab"})
        EXPECT_NE(dynamic_cast<eng::RectTransform*>(load(frame)->transform()), nullptr) << frame;

    // The map scenes build the roots the battle map looks for, with the light under the environment (and the
    // turf paint mesh, in the scene the turf map shares).
    skarn::RegisterBattleRenderComponents();
    // Both scenes go through the same checks; they differ only in the turf mesh, tested at the end
    // of the loop.
    for (const char* scene : {"battle_test", "battle_tutorial"}) {
        SCOPED_TRACE(scene);
        EXPECT_EQ(bundle->KindOf(scene), "scene");
        // The scene is asked for by its name alone while the bundle is loaded, so the bundle is
        // unloaded only after the loop.
        ASSERT_TRUE(eng::SceneManager::LoadScene(scene));
        // One frame passes before the roots are read, so that the change of scene has taken
        // effect.
        th().Step();
        std::vector<std::string> roots;
        eng::SceneObject* env = nullptr;
        for (eng::SceneObject* r : eng::Host::Current().ActiveScene().GetRootObjects()) {
            roots.push_back(r->name());
            if (r->name() == "environment") env = r;
        }
        // The whole list is compared, order included. An object left over from the first scene
        // would therefore fail the second round.
        EXPECT_EQ(roots, (std::vector<std::string>{"root", "environment"}));
        ASSERT_NE(env, nullptr);
        EXPECT_NE(env->GetComponentInChildren<eng::Light>(true), nullptr);
        // Both sides are truth values: the mesh must be present in battle_test and absent in
        // battle_tutorial.
        EXPECT_EQ(env->GetComponentInChildren<skarn::OrnGroundPaintMesh>(true) != nullptr,
                  std::string_view(scene) == "battle_test");
    }
    bundle->Unload(true);
}

// Takes the names from the sound configuration itself, so a cue added there without a clip in the
// package fails here.
TEST_F(PackagedTemplatesTest, TheSoundBundleHoldsAClipForEveryBattleCueOfTheSoundConfig) {
    const std::string pkg = (fs::path(th().root()) / "skarn.pkg").string();
    std::string err;
    ASSERT_TRUE(BuildPackage(std::string(ORN_SOURCE_DIR) + "/res/package/package.json", pkg, err)) << err;
    std::shared_ptr<eng::AssetBundle> bundle =
        eng::AssetBundle::LoadFromMemory(ReadEntry(pkg, "assets/res/sound.bundle"), "sound.bundle", &err);
    ASSERT_NE(bundle, nullptr) << err;
    // Reads the file in the source tree, the side from which a new cue would come.
    std::ifstream config(std::string(ORN_SOURCE_DIR) + "/res/builtin/audio/skarn_sound_config.txt");
    // Guards against an empty run: if the configuration could not be opened, the loop would check
    // nothing, and only this count would tell.
    int cues = 0;
    for (std::string line; std::getline(config, line);) {
        // With a start position of 0, rfind matches only at the beginning of the line, so this
        // tests for a prefix.
        if (line.rfind("afx_battle_", 0) != 0) continue;
        // A line is a key, a bar and a JSON object. From afx_battle_x|{"name":"x.ogg"} it takes
        // x.ogg, the name under which the clip is packed.
        const std::string name = nlohmann::json::parse(line.substr(line.find('|') + 1))["name"];
        EXPECT_EQ(bundle->KindOf(name), "clip") << name;
        ++cues;
    }
    // The match's global cues: drop, both destructions, revival, goal, ball and gem.
    EXPECT_GE(cues, 10);
    bundle->Unload(true);
}

// Compares the bundle with the registered lists, then counts its entries, so that neither a
// missing nor an extra asset goes unnoticed.
TEST_F(PackagedTemplatesTest, TheHomeBundleHoldsTheShowroomSceneAndEveryShippedHomeTemplate) {
    const std::string pkg = (fs::path(th().root()) / "skarn.pkg").string();
    std::string err;
    ASSERT_TRUE(BuildPackage(std::string(ORN_SOURCE_DIR) + "/res/package/package.json", pkg, err)) << err;
    LoginTemplates::RegisterTemplateKind();
    orn::RegisterTextureAssetKind(); // the fliers' images, also when this test runs alone
    // The battle's templates are registered as well, before the home's, although the bundle under
    // test is the home's.
    BattleTemplates::Register();
    HomeTemplates::Register();
    TopBarTemplates::Register();
    HomeScreenTemplates::Register();
    const std::string bytes = ReadEntry(pkg, "assets/res/home.bundle");
    // An empty result means that the package or the entry could not be read, which is told apart
    // here from a bundle that does not parse.
    ASSERT_FALSE(bytes.empty());
    std::shared_ptr<eng::AssetBundle> bundle = eng::AssetBundle::LoadFromMemory(bytes, "home.bundle", &err);
    ASSERT_NE(bundle, nullptr) << err;
    const std::string assetMap = ReadEntry(pkg, "assets/res/asset_map.txt");

    // The scene as the client's scene component reads it: the turntables and the camera rig.
    ASSERT_EQ(bundle->KindOf("sc_exhibition"), "scene");
    EXPECT_NE(assetMap.find("sc_exhibition:home.bundle\n"), std::string::npos);
    auto* scene = bundle->LoadAsset<eng::SceneAsset>("sc_exhibition");
    ASSERT_NE(scene, nullptr);
    // Compares parsed JSON and not text, so spacing and the order of keys may differ while a
    // changed value may not.
    EXPECT_EQ(nlohmann::json::parse(scene->description()),
              nlohmann::json::parse(HomeTemplates::ExhibitionSceneJson()))
        << "the shipped scene is the one the tests load";

    // Kept as a copy because its length is needed again in the count of entries.
    std::vector<std::string> shipped = HomeTemplates::Names();
    for (const std::string& name : shipped) {
        SCOPED_TRACE(name);
        EXPECT_EQ(bundle->KindOf(name), LoginTemplates::TEMPLATE_KIND);
        EXPECT_NE(assetMap.find(name + ":home.bundle\n"), std::string::npos);
        auto* o = bundle->LoadAsset<eng::SceneObject>(name);
        ASSERT_NE(o, nullptr);
        // The same rule as in the other bundles: a loaded template is a copy and not the catalog's
        // object.
        EXPECT_NE(o, eng::TemplateCatalog::Builtin()->Get(name));
    }
    for (const std::string& name : HomeTemplates::MaterialNames()) {
        SCOPED_TRACE(name);
        // Materials have a kind of their own, so they are listed and counted apart from the
        // templates.
        EXPECT_EQ(bundle->KindOf(name), HomeTemplates::MATERIAL_KIND);
        EXPECT_NE(bundle->LoadAsset<eng::Material>(name), nullptr);
    }
    // The effects are driven by setting these properties by name, so the packaged materials must
    // still declare them.
    EXPECT_TRUE(bundle->LoadAsset<eng::Material>("fx_m_TankLock.mat")->HasProperty("_alpha"));
    EXPECT_TRUE(bundle->LoadAsset<eng::Material>("fx_m_SkillUpGrade_outline.mat")->HasProperty("_ramp"));
    // The home screen's icons: the chest slots' price and boxes, the tier badges and the no-tier badge.
    const char* icons[] = {"resource_diamond_small",
                           "box_silver_l",
                           "box_gold_l",
                           "box_silver_s",
                           "box_gold_s",
                           "tier_bronze",
                           "tier_silver",
                           "tier_gold",
                           "temp_icon_credit.png"};
    // Most of these names have no file ending and one has; a name must match the table or template
    // that uses it exactly.
    for (const char* name : icons)
        EXPECT_NE(bundle->LoadAsset<eng::Texture2D>(name), nullptr) << name;
    // The icons the worlds' tables name: the paints' large ones and the redeemers' small and large ones.
    std::vector<std::string> tableIcons = {"paint_a_l",           "paint_b_l",
                                           "resource_xp_small",   "resource_rb_point_small",
                                           "resource_gold_small", "box_wood_small"};
    // Eleven ids in two sizes give 22 names, such as box_rare_s and box_rare_l; with the six
    // above, the tables need 28 icons.
    for (const char* id :
         {"resource_trophy", "tank_a_blueprint", "tank_b_blueprint", "tank_defender_blueprint", "tank_a",
          "tank_b", "tank_defender", "box_common", "box_rare", "box_epic", "box_honor"})
        for (const char* size : {"_s", "_l"})
            tableIcons.push_back(std::string(id) + size);
    for (const std::string& name : tableIcons)
        EXPECT_NE(bundle->LoadAsset<eng::Texture2D>(name), nullptr) << name;
    // Besides: the scene, the top bar, the home screen, the store, offers and mail frames, the store's two
    // chest dialogs, the fliers' 29 images, the system conversation's portrait, the chest show's two
    // frames, card effects and five images, the garage's 5 property icons, the home's icons and the tables'.
    EXPECT_EQ(bundle->GetAllAssetNames().size(),
              shipped.size() + HomeTemplates::MaterialNames().size() + 1 + 1 + 1 + 3 + 2 + 29 + 1 + 2 + 1 +
                  StoreTemplates::RarityEffectNames().size() + 5 + 5 + std::size(icons) + tableIcons.size());
    EXPECT_NE(bundle->LoadAsset<eng::Texture2D>("system_avatar.png"), nullptr);
    EXPECT_NE(assetMap.find("ui_store.prefab:home.bundle\n"), std::string::npos);
    // Registered late, but before the first store frame is loaded from the bundle.
    StoreTemplates::Register();
    eng::SceneObject* storeFrame = bundle->LoadAsset<eng::SceneObject>("ui_store.prefab");
    ASSERT_NE(storeFrame, nullptr);
    // "Item (3)" stands for a later cell of the page, so the path also shows that the numbered
    // cells exist.
    for (const char* path :
         {"Content", "page_regular/Items/Item (3)/Content/Prices2/Count/Text", "BottomBtn"})
        EXPECT_NE(ui::FindObj(storeFrame, path), nullptr) << path;
    eng::SceneObject* offerFrame = bundle->LoadAsset<eng::SceneObject>("ui_offer.prefab");
    ASSERT_NE(offerFrame, nullptr);
    // The left list must reach at least "Item (4)", and the price must have its place for a sale.
    for (const char* path :
         {"Content/Left/Item (4)/Selected", "Content/Body/ButtonBuy/Prices/Sale/Wrapper/Icon"})
        EXPECT_NE(ui::FindObj(offerFrame, path), nullptr) << path;
    // The chest show and popup keep the paths their logics bind; the card template carries its clips.
    eng::SceneObject* show = bundle->LoadAsset<eng::SceneObject>(StoreTemplates::OPEN_CHEST);
    ASSERT_NE(show, nullptr);
    // The card is a child of the frame, kept there as the source for the cards that are shown.
    EXPECT_NE(ui::FindComp<OpenChestRedeemerItem>(show, "redeemer_prefab"), nullptr);
    EXPECT_NE(ui::FindComp<orn::OrnPressButton>(show, "chest_area"), nullptr);
    // The price button and the plain buttons share the bottom row, so they are found under the
    // same parent.
    EXPECT_NE(ui::FindComp<PriceButton>(show, "bottom_btns/price_button"), nullptr);
    for (const char* path : {"bottom_btns/flip_all_cards", "bottom_btns/finish", "bottom_btns/try_car"})
        EXPECT_NE(ui::FindComp<eng::Button>(show, path), nullptr) << path;
    eng::SceneObject* popup = bundle->LoadAsset<eng::SceneObject>(StoreTemplates::OPEN_CHEST_POPUP);
    ASSERT_NE(popup, nullptr);
    // Opening at once costs a price and so needs the price button; the other three ways are plain
    // buttons.
    EXPECT_NE(ui::FindComp<PriceButton>(popup, "Buttons/InstantOpen"), nullptr);
    for (const char* path : {"Buttons/WatchAD", "Buttons/StartOpening", "Buttons/ClaimReward"})
        EXPECT_NE(ui::FindComp<eng::Button>(popup, path), nullptr) << path;
    // Checks the kind alone, which is enough to show that the names are listed as textures.
    for (const char* icon : {"resource_gold_l", "card_icon_bg_blueprint"})
        EXPECT_EQ(bundle->KindOf(icon), "texture") << icon;
    eng::SceneObject* mailFrame = bundle->LoadAsset<eng::SceneObject>("ui_sys_mail_popup.prefab");
    ASSERT_NE(mailFrame, nullptr);
    // The deepest part of the mail popup on this path; finding it proves that each parent above it
    // kept its name.
    EXPECT_NE(ui::FindObj(mailFrame, "Body/Scroll View/Viewport/Content/LinkArea/LinkButton/Text"), nullptr);

    // The frames keep the paths their logics bind.
    eng::SceneObject* reveal = bundle->LoadAsset<eng::SceneObject>("ui_show_tank.prefab");
    // The two ways out of the reveal: sharing the tank or going back.
    for (const char* path : {"btn_container/share", "btn_container/back"})
        EXPECT_NE(ui::FindComp<eng::Button>(reveal, path), nullptr) << path;
    // The animator sits on the title's container, so the title and the name below it move
    // together.
    EXPECT_NE(ui::FindComp<eng::Animator>(reveal, "title_container"), nullptr);
    for (const char* path : {"title_container/title", "title_container/name_bg/tank_name"})
        EXPECT_NE(ui::FindComp<eng::Text>(reveal, path), nullptr) << path;
    eng::SceneObject* dialog = bundle->LoadAsset<eng::SceneObject>("ui_blueprint_confirm_dialog.prefab");
    // The icon lies inside its background while the quantity is the background's neighbour, so the
    // two paths differ in depth.
    EXPECT_NE(ui::FindComp<orn::OrnImage>(dialog, "Body/Redeemer/IconBG/Icon"), nullptr);
    EXPECT_NE(ui::FindComp<eng::Text>(dialog, "Body/Redeemer/Quantity"), nullptr);
    for (const char* path : {"BottomButtons/Cancel", "BottomButtons/Confirm"})
        EXPECT_NE(ui::FindComp<eng::Button>(dialog, path), nullptr) << path;
    eng::SceneObject* garage = bundle->LoadAsset<eng::SceneObject>("ui_garage.prefab");
    // The list of cars is found by its component, since scrolling and filling go through it.
    EXPECT_NE(ui::FindComp<orn::OrnDynamicScrollView>(garage, "con/con_left/con_my_cars/car_scroll_view"),
              nullptr);
    // Redeeming and upgrading share a container, while the button for choosing a car is in the
    // bottom row.
    for (const char* path : {"con/con_bottom/btn_ok", "con/con_right/redeem_tank_container/redeem_btn",
                             "con/con_right/redeem_tank_container/upgrade_btn"})
        EXPECT_NE(ui::FindComp<eng::Button>(garage, path), nullptr) << path;
    // Parts of two item templates that lie directly under the frame's root.
    for (const char* path : {"property_info_item_prefab/progress_front_mask", "skill_info_item_prefab/skill"})
        EXPECT_NE(ui::FindComp<eng::Image>(garage, path), nullptr) << path;
    eng::SceneObject* upgrade = bundle->LoadAsset<eng::SceneObject>("ui_upgrade_tank.prefab");
    // The upgrade has a price, so its button must be of the priced type.
    EXPECT_NE(ui::FindComp<PriceButton>(upgrade, "Body/BottomButtons/Purchase"), nullptr);
    // The value and the text for the highest level are both in the template, whichever of them a
    // tank's state calls for.
    for (const char* path : {"Body/PropertyItem/container/value", "Title/Text", "Body/MaxLevelText"})
        EXPECT_NE(ui::FindComp<eng::Text>(upgrade, path), nullptr) << path;
    // One icon for each of the five properties; unlike most of the other icons, their names
    // include the file ending.
    for (const char* icon : {"property_max_hp.png", "property_damage.png", "property_fire_rate.png",
                             "property_attack_range.png", "property_speed.png"})
        EXPECT_EQ(bundle->KindOf(icon), "texture") << icon;
    // The last step, because scene, frames and textures above were all loaded from this bundle.
    bundle->Unload(true);
}

} // namespace
} // namespace skarn
