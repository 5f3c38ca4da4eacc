/*
 * Builds the battle HUD's frames in code: object trees, their components and the state scripts of
 * their animators. Frames pairs each asset name with a builder that fills an empty root. Object
 * paths, trigger names and clip-event names are the contract with the frame logics and hooks,
 * which find parts and fire clips by them, so a rename has to be made on both sides. Most trigger
 * scripts share one pattern: a trigger enters the state of the same name, which plays once and
 * moves on to a looping rest state.
 */
#include "game/battle/ui/BattleHudTemplates.h"

#include <initializer_list>

#include "framework/ui/frames/TemplateParts.h"
#include "framework/ui/text/TextHelpers.h"
#include "game/battle/ui/BattleAnimationHooks.h"
#include "game/battle/ui/BattleArrowFrameLogic.h"
#include "game/battle/ui/BattleCornerFrameLogics.h"
#include "game/battle/ui/BattleCountdownFrameLogic.h"
#include "game/battle/ui/BattleInfoLogic.h"
#include "game/battle/ui/BattleScoreBoardLogics.h"
#include "game/battle/ui/BattleTxtFrameLogic.h"
#include "game/battle/ui/BattleView.h"
#include "game/battle/ui/ScoreBoardTimeItem.h"
#include "game/ui/PlayerPortrait.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"

namespace skarn {

namespace {

using P = eng::AnimatorControllerParameterType;
using E = eng::AnimatorScript::Event;
using orn::tmpl::At;
using orn::tmpl::Param;

// Turns a frame's resource ID into its asset name: "ui_dark_corner" becomes
// "ui_dark_corner.prefab".
std::string Asset(const char* id) {
    return std::string(id) + ".prefab";
}

// Makes a count-down group, inactive until ShowOnly activates it. The animator sits on the group
// itself, where the frame logic looks for it, and the hook sits beside it to receive the clip's
// events.
eng::SceneObject& Group(eng::SceneObject& root, const char* name,
                        std::shared_ptr<eng::AnimatorScript> script) {
    eng::SceneObject& g = At(root, name, false);
    g.AddComponent<eng::Animator>()->SetScript(std::move(script));
    g.AddComponent<BattleCountdownAnimationHook>();
    return g;
}

void BuildCountdown(eng::SceneObject& root) {
    orn::tmpl::Root(root);
    // The frame logic reaches its parts only through this component, so each part built below is
    // also stored in it.
    auto* hp = root.AddComponent<BattleCountDownLogicHangingPoint>();
    eng::SceneObject& start = Group(root, "start", BattleHudTemplates::StartScript());
    At(start, "txt_num").AddComponent<eng::Text>();
    hp->StartAnimRoot = start.transform();

    eng::SceneObject& end = Group(root, "end", BattleHudTemplates::EndScript());
    eng::SceneObject& content = At(end, "txt_content");
    content.AddComponent<eng::Text>();
    // OnEndTxtBegin needs both components here: it sets the key on this one and the colour and
    // size on the text.
    content.AddComponent<orn::LocalizationText>();
    hp->EndAnimRoot = end.transform();
    hp->TxtEndContent = content.transform();
    eng::SceneObject& lt = At(end, "con_lt");
    // The image is a child of the stored container; Tint colours all images found below that
    // container.
    At(lt, "img").AddComponent<eng::Image>();
    eng::SceneObject& rt = At(end, "con_rt");
    At(rt, "img").AddComponent<eng::Image>();
    hp->EndConLt = lt.transform();
    hp->EndConRt = rt.transform();

    // One script serves both the respawn and the time-out group, each with its own animator. The
    // trigger name has to be the "blink" set by BattleCountdownFrameLogic::Blink.
    auto blink = BattleHudTemplates::TriggerScript("blink", BattleHudTemplates::BLINK_CLIP_SECONDS);
    eng::SceneObject& respawn = Group(root, "respawn", blink);
    eng::SceneObject& respawnTxt = At(respawn, "txt_time");
    respawnTxt.AddComponent<eng::Text>();
    hp->RespawnAnimRoot = respawn.transform();
    hp->TxtRespawnTime = respawnTxt.transform();
    eng::SceneObject& timeOut = Group(root, "time_out", blink);
    eng::SceneObject& timeOutTxt = At(timeOut, "txt_time");
    timeOutTxt.AddComponent<eng::Text>();
    hp->TimeOutAnimRoot = timeOut.transform();
    hp->TxtTimeOut = timeOutTxt.transform();
}

// A vignette: a full-screen image under a root whose controller answers `triggers` (the last one hides).
void BuildCorner(eng::SceneObject& root, std::initializer_list<const char*> triggers) {
    orn::tmpl::Root(root);
    auto s = std::make_shared<eng::AnimatorScript>();
    s->states.push_back({"hidden", 1.0f, true, "", {}});
    s->states.push_back({"shown", 1.0f, true, "", {}});
    std::vector<const char*> all(triggers);
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Position decides the meaning: for {"show", "hide"}, index 0 leads to "shown", and index
        // 1, where 1 + 1 equals the size 2, leads to "hidden". The hiding trigger therefore has to
        // come last.
        const bool hide = i + 1 == all.size();
        Param(*s, all[i], P::Trigger);
        s->states.push_back(
            {all[i], BattleHudTemplates::CORNER_CLIP_SECONDS, false, hide ? "hidden" : "shown", {}});
        // The empty source state lets the trigger act from any state, so a hide can cut off a show
        // that is still playing.
        s->transitions.push_back({"", all[i], "", true, all[i]});
    }
    s->defaultState = "hidden";
    root.AddComponent<eng::Animator>()->SetScript(std::move(s));
    // Covers the whole screen, so it must not catch touches meant for the controls beneath.
    At(root, "img_corner").AddComponent<eng::Image>()->raycastTarget = false;
}

// The clock shared by all score boards: minutes in "m", seconds in "s", and an animator for the
// blink trigger named by ScoreBoardTimeItem.
void TimeBoard(eng::SceneObject& root) {
    eng::SceneObject& board = At(root, "con/main_board/time_board");
    board.AddComponent<eng::Animator>()->SetScript(
        BattleHudTemplates::TriggerScript(ScoreBoardTimeItem::BLINK, BattleHudTemplates::BLINK_CLIP_SECONDS));
    At(board, "m").AddComponent<eng::Text>()->SetText("00");
    At(board, "s").AddComponent<eng::Text>()->SetText("00");
}

void BuildCampBoard(eng::SceneObject& root) {
    orn::tmpl::Root(root);
    TimeBoard(root);
    for (const char* side : {"con/camp_alliance_board/txt_score", "con/camp_enemy_board/txt_score"})
        At(root, side).AddComponent<eng::Text>()->SetText("0");
}

void BuildBallBoard(eng::SceneObject& root) {
    orn::tmpl::Root(root);
    TimeBoard(root);
    // Combines two sides with two digit places into four texts, such as
    // "con/con_camp_alliance/con_tens/txt_num", one digit in each.
    for (const char* side : {"con/con_camp_alliance", "con/con_camp_enemy"})
        for (const char* digit : {"/con_tens/txt_num", "/con_units/txt_num"})
            At(root, std::string(side) + digit).AddComponent<eng::Text>()->SetText("0");
}

void BuildBaseBoard(eng::SceneObject& root) {
    orn::tmpl::Root(root);
    TimeBoard(root);
    for (const char* side : {"con/camp_alliance_board/base_hp_bar", "con/camp_enemy_board/base_hp_bar"}) {
        eng::SceneObject& scale = At(At(root, side), "scale_root");
        for (const char* fill : {"pro_hp/back", "pro_hp/front"}) {
            auto* img = At(scale, fill).AddComponent<eng::Image>();
            // A filled image can be drawn in part, which lets a bar shorten without being resized.
            img->type = eng::Image::Type::Filled;
        }
        // White with alpha 0 and inactive, so the highlight stays invisible until its object is
        // activated and its colour raised.
        At(scale, "highlight", false).AddComponent<eng::Image>()->SetColor(eng::Color(1, 1, 1, 0));
    }
}

// A controller that shows on "show" and hides on "hide" (`hideEnd`, when set, is called as the hide ends).
std::shared_ptr<eng::AnimatorScript> ShowHideScript(float show, float hide, const char* hideEnd) {
    auto s = std::make_shared<eng::AnimatorScript>();
    Param(*s, BattleTxtInfoItem::SHOW, P::Trigger);
    Param(*s, BattleTxtInfoItem::HIDE, P::Trigger);
    s->states.push_back({"hidden", 1.0f, true, "", {}});
    s->states.push_back({"shown", 1.0f, true, "", {}});
    s->states.push_back({BattleTxtInfoItem::SHOW, show, false, "shown", {}});
    std::vector<E> events;
    // Placed at the hide clip's full length, so the member is called when the clip has played out
    // and not while the item is still fading.
    if (hideEnd != nullptr) events.push_back(E{-1, hide, hideEnd, {}});
    s->states.push_back({BattleTxtInfoItem::HIDE, hide, false, "hidden", std::move(events)});
    s->transitions.push_back({"", BattleTxtInfoItem::SHOW, "", true, BattleTxtInfoItem::SHOW});
    s->transitions.push_back({"", BattleTxtInfoItem::HIDE, "", true, BattleTxtInfoItem::HIDE});
    s->defaultState = "hidden";
    return s;
}

eng::SceneObject& Label(eng::SceneObject& parent, const char* path, bool localised) {
    eng::SceneObject& o = At(parent, path);
    // With rich text off, markup characters in a player's name appear as typed instead of changing
    // the label.
    o.AddComponent<eng::Text>()->supportRichText = false;
    if (localised) o.AddComponent<orn::LocalizationText>();
    return o;
}

// An inactive feed template: its show and hide clips, the hook of its hide end, and its texts and portraits.
void FeedItem(eng::SceneObject& con, const char* name, bool kill) {
    eng::SceneObject& item = At(con, name, false);
    item.AddComponent<eng::Animator>()->SetScript(ShowHideScript(
        BattleHudTemplates::FEED_SHOW_SECONDS, BattleHudTemplates::FEED_HIDE_SECONDS, "OnHideEnd"));
    // Has to sit on the animated object: it receives OnHideEnd and reports that same object, by
    // which the feed tells its items apart.
    item.AddComponent<BattleTxtInfoAnimatorCompHook>();
    // A kill item names two players and has a portrait for each. A goal item has one player and
    // one portrait, and its second text is localised.
    if (kill) {
        Label(item, "con/txt_killer", false);
        Label(item, "con/txt_dead", false);
        PlayerPortrait::Attach(At(item, "player_portrait_killer"), false);
        PlayerPortrait::Attach(At(item, "player_portrait_dead"), false);
    } else {
        Label(item, "con/txt_goaler", false);
        Label(item, "con/txt_info", true);
        PlayerPortrait::Attach(At(item, "player_portrait_goaler"), false);
    }
}

void BuildTxt(eng::SceneObject& root) {
    orn::tmpl::Root(root);
    eng::SceneObject& title = At(root, "con_txt_up_title");
    // Passes no hide-end member, since the title carries no hook to receive one.
    title.AddComponent<eng::Animator>()->SetScript(ShowHideScript(
        BattleHudTemplates::FEED_SHOW_SECONDS, BattleHudTemplates::FEED_HIDE_SECONDS, nullptr));
    Label(title, "img/img/txt_up_title", true);
    eng::SceneObject& mode = At(root, "con_game_mode");
    eng::SceneObject& name = At(mode, "con_game_mode_name");
    eng::SceneObject& img = At(name, "img_game_mode");
    img.AddComponent<eng::Image>();
    Label(img, "txt_game_mode_name", true);
    Label(mode, "txt_game_mode_desc", true);
    eng::SceneObject& info = At(root, "con_info");
    FeedItem(info, "camp_alliance_kill_info_pfb", true);
    FeedItem(info, "camp_enemy_kill_info_pfb", true);
    FeedItem(info, "camp_alliance_goal_info_pfb", false);
    FeedItem(info, "camp_enemy_goal_info_pfb", false);
    At(root, "con_drag", false).AddComponent<eng::Text>();
}

void BuildArrow(eng::SceneObject& root) {
    orn::tmpl::Root(root);
    auto s = std::make_shared<eng::AnimatorScript>();
    Param(*s, BattleArrowFrameLogic::FADE_OUT, P::Trigger);
    s->states.push_back({"idle", 1.0f, true, "", {}});
    s->states.push_back(
        {BattleArrowFrameLogic::FADE_OUT, BattleHudTemplates::ARROW_FADE_SECONDS, false, "faded", {}});
    // Rests in "faded" rather than going back to "idle", so the arrow does not reappear between
    // the clip's end and the timed close in BattleArrowFrameLogic.
    s->states.push_back({"faded", 1.0f, true, "", {}});
    s->transitions.push_back(
        {"", BattleArrowFrameLogic::FADE_OUT, "", true, BattleArrowFrameLogic::FADE_OUT});
    s->defaultState = "idle";
    root.AddComponent<eng::Animator>()->SetScript(std::move(s));
    // The arrow is drawn above its siblings, so it must let touches through.
    At(root, "img_arrow").AddComponent<eng::Image>()->raycastTarget = false;
}

// A pop text: a 0.5 s clip from its start that ends in PopInfoAnimatorHook, and its text "txt".
void PopText(eng::SceneObject& parent, const char* name) {
    eng::SceneObject& pop = At(parent, name, false);
    auto s = std::make_shared<eng::AnimatorScript>();
    // As the default state it needs no trigger: the clip starts with the animator. Its event at
    // the full length calls OnAnimEnd, which runs the callback set for this pop.
    s->states.push_back({"pop",
                         BattleHudTemplates::POP_CLIP_SECONDS,
                         false,
                         "idle",
                         {E{-1, BattleHudTemplates::POP_CLIP_SECONDS, "OnAnimEnd", {}}}});
    s->states.push_back({"idle", 1.0f, true, "", {}});
    s->defaultState = "pop";
    pop.AddComponent<eng::Animator>()->SetScript(std::move(s));
    pop.AddComponent<PopInfoAnimatorHook>();
    At(pop, "txt").AddComponent<eng::Text>();
}

// The hit-point bar of an overhead item: "txt_hp", the three inactive category bars with "back" and
// "front", the inactive "highlight" and the "scale" controller on the scale root.
void HpBar(eng::SceneObject& scale) {
    scale.AddComponent<eng::Animator>()->SetScript(
        BattleHudTemplates::TriggerScript("scale", BattleHudTemplates::BLINK_CLIP_SECONDS));
    At(scale, "txt_hp").AddComponent<eng::Text>();
    // One bar for each category; all three start inactive, so the item's logic has to activate the
    // one that applies.
    for (const char* bar : {"local_pro_hp", "alliance_pro_hp", "enemy_pro_hp"}) {
        eng::SceneObject& b = At(scale, bar, false);
        for (const char* fill : {"back", "front"})
            At(b, fill).AddComponent<eng::Image>()->type = eng::Image::Type::Filled;
    }
    At(scale, "highlight", false).AddComponent<eng::Image>()->SetColor(eng::Color(1, 1, 1, 0));
}

// Takes two parents because they can differ: on a player item the containers hang on the item and
// the templates under "other", while base and summon items use one object for both.
void Pops(eng::SceneObject& containers, eng::SceneObject& templates) {
    At(containers, "con_buff_info");
    At(containers, "con_dmg_info");
    PopText(templates, "buff_info_pfb");
    PopText(templates, "damage_info_pfb");
}

void BuildInfo(eng::SceneObject& root) {
    orn::tmpl::Root(root);
    // The lambda is called on the spot and its result becomes the shared script.
    root.AddComponent<eng::Animator>()->SetScript(std::make_shared<eng::AnimatorScript>([] {
        eng::AnimatorScript s;
        Param(s, BattleInfoLogic::SHOW, P::Trigger);
        Param(s, BattleInfoLogic::HIDE, P::Trigger);
        s.states.push_back({"shown", 1.0f, true, "", {}});
        s.states.push_back(
            {BattleInfoLogic::SHOW, BattleHudTemplates::CORNER_CLIP_SECONDS, false, "shown", {}});
        s.states.push_back(
            {BattleInfoLogic::HIDE, BattleHudTemplates::CORNER_CLIP_SECONDS, false, "hidden", {}});
        s.states.push_back({"hidden", 1.0f, true, "", {}});
        s.transitions.push_back({"", BattleInfoLogic::SHOW, "", true, BattleInfoLogic::SHOW});
        s.transitions.push_back({"", BattleInfoLogic::HIDE, "", true, BattleInfoLogic::HIDE});
        // Starts visible, unlike the corners and feed items, which rest in "hidden" until a show
        // trigger.
        s.defaultState = "shown";
        return s;
    }()));
    // The three item templates are inactive, so they are not drawn themselves; the containers made
    // at the end of this function are active and empty.
    eng::SceneObject& player = At(root, "player_info_prefab", false);
    eng::SceneObject& other = At(player, "other");
    At(other, "txt_name").AddComponent<eng::Text>()->supportRichText = false;
    At(At(other, "cd", false), "progress").AddComponent<eng::Image>()->type = eng::Image::Type::Filled;
    At(other, "img_diamond").AddComponent<eng::Image>();
    At(other, "img_diamond/txt_gem_score").AddComponent<eng::Text>();
    At(other, "alliance_ball", false).AddComponent<eng::Image>();
    At(other, "enemy_ball", false).AddComponent<eng::Image>();
    HpBar(At(other, "scale_root"));
    Pops(player, other);
    // Base and summon items have the same structure: a hit-point bar and pop texts, without the
    // player's name, gem and ball parts.
    for (const char* name : {"base_info_prefab", "skill_summon_info_prefab"}) {
        eng::SceneObject& item = At(root, name, false);
        HpBar(At(item, "scale_root"));
        Pops(item, item);
    }
    for (const char* con : {"con_player_info", "con_base_info", "con_skill_summon_info"})
        At(root, con);
}

} // namespace

eng::TemplateBuilder BattleHudTemplates::Info() {
    return BuildInfo;
}

eng::TemplateBuilder BattleHudTemplates::DarkCorner() {
    return [](eng::SceneObject& root) {
        // Hide stands last because BuildCorner gives the last trigger that role; both show
        // variants end in "shown".
        BuildCorner(root, {BattleDarkCornerFrameLogic::SHOW_ANIM, BattleDarkCornerFrameLogic::SHOW_INSTANT,
                           BattleDarkCornerFrameLogic::HIDE});
    };
}

eng::TemplateBuilder BattleHudTemplates::RedCorner() {
    return [](eng::SceneObject& root) {
        BuildCorner(root, {BattleRedCornerFrameLogic::SHOW, BattleRedCornerFrameLogic::HIDE});
    };
}

eng::TemplateBuilder BattleHudTemplates::Txt() {
    return BuildTxt;
}

eng::TemplateBuilder BattleHudTemplates::Arrow() {
    return BuildArrow;
}

eng::TemplateBuilder BattleHudTemplates::TurfBoard() {
    return BuildCampBoard;
}

eng::TemplateBuilder BattleHudTemplates::GemBoard() {
    // The gem board has the same structure as the turf board, so a change to BuildCampBoard
    // affects both.
    return BuildCampBoard;
}

eng::TemplateBuilder BattleHudTemplates::BallBoard() {
    return BuildBallBoard;
}

eng::TemplateBuilder BattleHudTemplates::BaseBoard() {
    return BuildBaseBoard;
}

// Has no trigger: the frame logic starts the clip by name with Play and sets its speed and
// starting point. The idle default keeps the clip from running merely because the group was
// activated.
std::shared_ptr<eng::AnimatorScript> BattleHudTemplates::StartScript() {
    auto s = std::make_shared<eng::AnimatorScript>();
    constexpr float len = BattleCountdownAnimationHook::START_CLIP_SECONDS;
    std::vector<E> events;
    // With a length of 3 this places blink 3 at 0 s, blink 2 at 1 s and blink 1 at 2 s. The events
    // after the loop add blink 0 at 3 - 0.2 = 2.8 s and the end at 3 s.
    for (int shown = 3; shown >= 1; --shown)
        events.push_back(E{-1, len - static_cast<float>(shown), "OnStartCountDownBlink", shown});
    events.push_back(
        E{-1, len - BattleCountdownAnimationHook::START_LAST_BLINK_LEAD, "OnStartCountDownBlink", 0});
    events.push_back(E{-1, len, "OnStartCountdownAnimEnd", {}});
    s->states.push_back({"idle", 1.0f, true, "", {}});
    s->states.push_back({BattleCountdownAnimationHook::START_STATE, len, false, "idle", std::move(events)});
    s->defaultState = "idle";
    return s;
}

std::shared_ptr<eng::AnimatorScript> BattleHudTemplates::EndScript() {
    auto s = std::make_shared<eng::AnimatorScript>();
    Param(*s, "end", P::Trigger);
    s->states.push_back({"idle", 1.0f, true, "", {}});
    // Goes on to "ended" instead of "idle": from "idle" the trigger repeated each frame would
    // start the clip over and raise its end event again.
    s->states.push_back(
        {"end", END_CLIP_SECONDS, false, "ended", {E{-1, END_CLIP_SECONDS, "OnEndCountdownAnimEnd", {}}}});
    s->states.push_back({"ended", 1.0f, true, "", {}});
    // Only from rest: the trigger comes every frame, the clip plays once.
    s->transitions.push_back({"idle", "end", "", true, "end"});
    s->defaultState = "idle";
    return s;
}

// A clip that plays once for each trigger and returns to rest. As the source state is empty, a
// trigger arriving in mid-clip is accepted too.
std::shared_ptr<eng::AnimatorScript> BattleHudTemplates::TriggerScript(const char* trigger, float seconds) {
    auto s = std::make_shared<eng::AnimatorScript>();
    Param(*s, trigger, P::Trigger);
    s->states.push_back({"idle", 1.0f, true, "", {}});
    s->states.push_back({trigger, seconds, false, "idle", {}});
    s->transitions.push_back({"", trigger, "", true, trigger});
    s->defaultState = "idle";
    return s;
}

eng::TemplateBuilder BattleHudTemplates::Countdown() {
    return BuildCountdown;
}

// The names are derived from the same constants the frame logics and the battle view use, so the
// two cannot drift apart. Both arrows share one builder and differ only in their asset name.
std::vector<std::pair<std::string, eng::TemplateBuilder>> BattleHudTemplates::Frames() {
    return {{Asset(BattleInfoLogic::RES_ID), Info()},
            {Asset(BattleCountdownFrameLogic::RES_ID), Countdown()},
            {Asset(BattleDarkCornerFrameLogic::RES_ID), DarkCorner()},
            {Asset(BattleRedCornerFrameLogic::RES_ID), RedCorner()},
            {Asset(BallCompScoreBoardLogic::RES_ID), BallBoard()},
            {Asset(BaseCompScoreBoardLogic::RES_ID), BaseBoard()},
            {Asset(GemCompScoreBoardLogic::RES_ID), GemBoard()},
            {Asset(TurfCompScoreBoardLogic::RES_ID), TurfBoard()},
            {Asset(BattleTxtFrameLogic::RES_ID), Txt()},
            {Asset(BattleView::ARROW), Arrow()},
            {Asset(BattleView::BALL_ARROW), Arrow()}};
}

} // namespace skarn
