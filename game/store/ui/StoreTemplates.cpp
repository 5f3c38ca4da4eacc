/*
 * Builds in code the object trees and animator scripts of the store, the offers, the system mail,
 * the chest dialogs and the chest-opening show, and registers them by asset name in the built-in
 * catalogue. Small helpers create nodes by path and attach components; the larger builders compose
 * them, and Register hands those builders to the catalogue. The path strings are a contract with
 * the frame logics that look the nodes up, so a renamed node must be renamed there too. Animator
 * scripts carry timed events that name handler functions, which is how the show learns that a clip
 * has reached a certain moment.
 */
#include "game/store/ui/StoreTemplates.h"

#include <memory>
#include <string>
#include <string_view>

#include "framework/core/scene/AnimationEvents.h"
#include "framework/ui/frames/TemplateParts.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/screens/CommonAnimatorCompHook.h"
#include "framework/ui/widget/OrnButtons.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/battle/ui/BattleTemplates.h"
#include "game/services/Timer.h"
#include "game/store/ui/ChestAnimatorHook.h"
#include "game/store/ui/ChestDialogs.h"
#include "game/store/ui/OpenChestFrameLogic.h"
#include "game/store/ui/OpenChestPopupLogic.h"
#include "game/store/ui/OpenChestRedeemerItem.h"
#include "game/tutorial/TutorialAnimatorCompHook.h"
#include "game/ui/UiTemplates.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/assets/TemplateCatalog.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/tween/Tweener.h"

namespace skarn {
namespace {

using orn::tmpl::At;
using orn::tmpl::Root;

// Name and hash are filled together, so the two cannot disagree.
eng::AnimatorControllerParameter Trigger(const char* name) {
    eng::AnimatorControllerParameter p;
    p.name = name;
    p.nameHash = eng::Animator::StringToHash(name);
    p.type = eng::AnimatorControllerParameterType::Trigger;
    return p;
}

// A state lists its name, its length in seconds, whether it loops, the state that follows it and
// its events. The trigger "In" plays "in" for 0.25 s and then rests in "shown"; "Out" plays "out"
// for as long and falls back to "hidden".
std::shared_ptr<const eng::AnimatorScript> InOutScript() {
    auto s = std::make_shared<eng::AnimatorScript>();
    s->parameters = {Trigger("In"), Trigger("Out")};
    s->states.push_back({"hidden", 0.0f, false, "", {}});
    s->states.push_back({"in", 0.25f, false, "shown", {}});
    s->states.push_back({"shown", 0.0f, false, "", {}});
    s->states.push_back({"out", 0.25f, false, "hidden", {}});
    s->transitions.push_back({"", "In", "", true, "in"});
    s->transitions.push_back({"", "Out", "", true, "out"});
    return s;
}

// At makes the missing nodes of a path and returns those already there, so "Quantity/Image" and
// "Quantity/Text" end up under one shared parent.
void TextAt(eng::SceneObject& parent, std::string_view path) {
    At(parent, path).AddComponent<eng::Text>();
}

void ButtonOn(eng::SceneObject& o) {
    o.AddComponent<eng::Button>()->SetTargetGraphic(o.AddComponent<eng::Image>());
}

void TimerAt(eng::SceneObject& parent, std::string_view path) {
    eng::SceneObject& o = At(parent, path);
    // The timer writes into a text on its own object, so the two live equally long and the pointer
    // stays valid.
    o.AddComponent<Timer>()->timeText = o.AddComponent<eng::Text>();
}

void PriceNode(eng::SceneObject& parent, std::string_view path) {
    eng::SceneObject& n = At(parent, path);
    TextAt(n, "Wrapper/Text");
    At(n, "Wrapper/Icon").AddComponent<orn::OrnPoolImage>();
}

// Holds the alternative ways to show a price: one plain price, a raw and a sale price, a count
// with a sale price, or free. All of them are left active here, so the code that fills the price
// has to pick one and hide the rest.
void PriceRoot(eng::SceneObject& root) {
    PriceNode(root, "Price");
    PriceNode(root, "Prices/Raw");
    PriceNode(root, "Prices/Sale");
    TextAt(root, "Prices2/Count/Text");
    PriceNode(root, "Prices2/Sale");
    At(root, "Free");
}

// The parts a bundle or single page shares under "Items".
void LargeItem(eng::SceneObject& items) {
    TextAt(items, "Content/Label/Text");
    // The last argument tells whether the node starts active, so this mask begins hidden.
    At(items, "Content/Mask", false);
    eng::SceneObject& buy = At(items, "Content/ButtonBuy");
    ButtonOn(buy);
    // On the large pages the price parts hang under the buy button; in the cells of the regular
    // page they hang under "Content" instead.
    PriceRoot(buy);
    TextAt(items, "TitleBlue/Text");
    TextAt(items, "TitleRed/Text");
    TimerAt(items, "timer");
}

void BundlePage(eng::SceneObject& page) {
    eng::SceneObject& items = At(page, "Items");
    LargeItem(items);
    // The slots are named "Slot0" to "Slot2", so a bundle page has room for three contents.
    for (int i = 0; i < 3; ++i) {
        eng::SceneObject& slot = At(items, "Content/Bg/Slot" + std::to_string(i));
        At(slot, "Icon").AddComponent<orn::OrnImage>();
        At(slot, "Quantity/Image").AddComponent<orn::OrnPoolImage>();
        TextAt(slot, "Quantity/Text");
    }
}

void SinglePage(eng::SceneObject& page) {
    eng::SceneObject& items = At(page, "Items");
    LargeItem(items);
    At(items, "Content/Icon").AddComponent<orn::OrnImage>();
}

void RegularPage(eng::SceneObject& page) {
    eng::SceneObject& items = At(page, "Items");
    for (int i = 0; i < 4; ++i) {
        // The first cell has no number: the names run "Item", "Item (1)", "Item (2)", "Item (3)".
        eng::SceneObject& cell = At(items, i == 0 ? std::string("Item") : "Item (" + std::to_string(i) + ")");
        ButtonOn(cell);
        // Side by side, so a tap lands on one cell.
        if (auto* rt = dynamic_cast<eng::RectTransform*>(cell.transform())) {
            // The centres fall at -630, -210, 210 and 630. With cells 360 wide this leaves gaps of
            // 60, and the row reaches from -810 to 810, which is less than the 1920 of the store's
            // strip.
            rt->SetAnchoredPosition({-630.0f + 420.0f * static_cast<float>(i), 0.0f});
            rt->SetSizeDelta({360.0f, 480.0f});
        }
        TextAt(cell, "TitleBlue/Text");
        TextAt(cell, "TitleRed/Text");
        eng::SceneObject& content = At(cell, "Content");
        TextAt(content, "Label");
        TimerAt(content, "timer");
        At(content, "Icon").AddComponent<orn::OrnImage>();
        At(content, "Icon2", false).AddComponent<orn::OrnImage>();
        At(content, "Quantity/Image").AddComponent<orn::OrnPoolImage>();
        TextAt(content, "Quantity/Text");
        TextAt(content, "Quantity2/Text");
        // Making the text also made this parent, and made it active, so it is switched off
        // afterwards. "Desc" below is handled the same way.
        At(content, "Quantity2").SetActive(false);
        TextAt(content, "Desc");
        At(content, "Desc").SetActive(false);
        At(content, "Mask", false);
        PriceRoot(content);
    }
}

// The tree that the honor and the box dialog share. It is returned as an open template rather than
// a finished builder, so each dialog can still add its own part before Register asks for the
// builder.
eng::Tpl ChestDialog(const char* id) {
    eng::Tpl t(id);
    t.Root()
        .Child("Body/ChestName", eng::Text{})
        .Child("Body/Chest", orn::OrnImage{})
        .Child("Body/AmountGold", eng::Text{})
        .Child("Body/ContentLabel", eng::Text{})
        .Child("Body/ContentList/Viewport/Content")
        .Child("Body/ContentList/Viewport/Content/ContentItem/Icon", orn::OrnImage{})
        .Child("Body/ContentList/Viewport/Content/ContentItem/Amount", eng::Text{})
        .Child("BottomButtons/Cancel", eng::Image{}, eng::Button{});
    UiTemplates::AddPriceButton(t, "BottomButtons/Purchase");
    return t;
}

// Leaves an object alone when its transform is not a RectTransform.
void SizeOf(eng::SceneObject& o, float w, float h) {
    if (auto* rt = dynamic_cast<eng::RectTransform*>(o.transform())) rt->SetSizeDelta({w, h});
}

// Places an event by its time in seconds from the start of the state. Events for the very start
// are written the other way round, with 1 in the first field and -1 as the time. The handler is
// named by a plain string, so the compiler will not notice when a handler is renamed.
eng::AnimatorScript::Event Call(float at, const char* fn, eng::AnimationEventArg arg = {}) {
    return eng::AnimatorScript::Event{-1, at, fn, std::move(arg)};
}

// The card: "appear" lasts its fly-in and then tells the walkthrough (through its hook) that the first card
// can be flipped, "idle" makes it tappable, "flip" turns it over and reports (a blueprint after its bar has
// filled), "out" leaves and reports.
std::shared_ptr<const eng::AnimatorScript> CardScript() {
    auto s = std::make_shared<eng::AnimatorScript>();
    s->parameters = {Trigger("flip"), Trigger("out")};
    // The clip borrows the card's own tween duration, so the event at its end stays in step with
    // the fly-in when that duration is changed.
    const float in = OpenChestRedeemerItem::TWEEN_DURATION;
    s->states.push_back({"appear", in, false, "idle", {Call(in, "EmitEvent", std::string("chest_flip_0_start"))}});
    // Loops with no state to follow it, so the card waits here until "flip" or "out" is triggered.
    s->states.push_back({"idle", 0.5f, true, "", {{1, -1.0f, "OnCardIdleAnimStarted", {}}}});
    // With a flip of 0.4 s, the front view and the bar with its old value both come at 0.2 s, and
    // the bar starts to fill at 0.4 s. The times derive from the constant, so a new flip length
    // keeps these proportions.
    s->states.push_back({"flip",
                         StoreTemplates::CARD_FLIP_SECONDS,
                         false,
                         "front",
                         {Call(StoreTemplates::CARD_FLIP_SECONDS / 2, "ChangeToFrontCardView"),
                          Call(StoreTemplates::CARD_FLIP_SECONDS / 2, "ShowProgressBarWithOldValue"),
                          Call(StoreTemplates::CARD_FLIP_SECONDS, "PlayProgressAnim")}});
    // A resting state without events: the card stays face up until it is sent out.
    s->states.push_back({"front", 1.0f, true, "", {}});
    // The report comes at the full length, 0.3 s, and the card then rests in "gone", which has no
    // events of its own and so reports nothing further.
    s->states.push_back({"out",
                         StoreTemplates::CARD_OUT_SECONDS,
                         false,
                         "gone",
                         {Call(StoreTemplates::CARD_OUT_SECONDS, "OnCardOutAnimFinished")}});
    s->states.push_back({"gone", 1.0f, true, "", {}});
    s->transitions.push_back({"", "flip", "", true, "flip"});
    s->transitions.push_back({"", "out", "", true, "out"});
    s->defaultState = "appear";
    return s;
}

// The bottom buttons: each move ends with its event through the generic hook.
std::shared_ptr<const eng::AnimatorScript> BottomButtonsScript() {
    auto s = std::make_shared<eng::AnimatorScript>();
    s->parameters = {Trigger("in"), Trigger("out")};
    const float t = StoreTemplates::BUTTONS_SECONDS;
    s->states.push_back({"hidden", 1.0f, true, "", {}});
    // The closing event sits at the clip's full length, 0.25 s, so whoever waits for it continues
    // once the buttons have finished moving. "out" below works alike with its own event.
    s->states.push_back(
        {"in",
         t,
         false,
         "shown",
         {Call(t, "EmitEvent", std::string(orn::AnimationEvents::CHEST_BUTTONS_TRANSITION_IN_END))}});
    s->states.push_back({"shown", 1.0f, true, "", {}});
    s->states.push_back(
        {"out",
         t,
         false,
         "hidden",
         {Call(t, "EmitEvent", std::string(orn::AnimationEvents::CHEST_BUTTON_TRANSITION_OUT_FINISHED))}});
    s->transitions.push_back({"", "in", "", true, "in"});
    s->transitions.push_back({"", "out", "", true, "out"});
    // The buttons begin in "hidden", which carries no event, so nothing is announced before "in"
    // is triggered.
    s->defaultState = "hidden";
    return s;
}

// Builds the inactive card that serves as the template for the rewards and wires its parts
// straight into the item's fields, so the item does not have to find them by path. The item, the
// animator, the hook and the tween sit on the card itself; the button and the visible parts sit on
// "container" below it.
void RewardCard(eng::SceneObject& root) {
    eng::SceneObject& card = At(root, "redeemer_prefab", false);
    SizeOf(card, StoreTemplates::CARD_WIDTH, StoreTemplates::CARD_HEIGHT);
    eng::SceneObject& c = At(card, "container");
    auto* item = card.AddComponent<OpenChestRedeemerItem>();
    ButtonOn(c);
    item->cardBtn = c.GetComponent<eng::Button>();
    item->cardBG = At(c, "card_bg").AddComponent<orn::OrnImage>();
    item->iconBG = At(c, "icon_bg").AddComponent<orn::OrnImage>();
    item->redeemerIcon = At(c, "icon").AddComponent<orn::OrnImage>();
    item->iconFrame = At(c, "icon_frame").AddComponent<eng::Image>();
    item->cardBack = At(c, "card_back").AddComponent<eng::Image>();
    eng::SceneObject& count = At(c, "count", false);
    // The field takes the whole node, so the count's text can be shown or hidden together with its
    // parent.
    item->countContainer = &count;
    item->countTxt = At(count, "text").AddComponent<eng::Text>();
    eng::SceneObject& bar = At(c, "progress_bar", false);
    item->blueprintProgressBar = bar.AddComponent<orn::BlueProgressBar>();
    item->lockIcon = At(c, "lock", false).AddComponent<eng::Image>();
    item->upgradeIcon = At(c, "upgrade", false).AddComponent<eng::Image>();
    item->cardFlowEffect = At(c, "flash", false).AddComponent<eng::Image>();
    item->glowEffect = At(c, "glow", false).AddComponent<eng::Image>();
    // The effect's anchor lies beside the container and not in it, so hiding or turning the
    // container leaves the effect alone.
    item->fxRT = dynamic_cast<eng::RectTransform*>(At(card, "fx").transform());
    auto* anim = card.AddComponent<eng::Animator>();
    anim->SetScript(CardScript());
    // Goes on the animator's own object, where it passes on the "EmitEvent" call at the end of
    // "appear".
    card.AddComponent<TutorialAnimatorCompHook>();
    item->itemAnimator = anim;
    auto* tween = card.AddComponent<eng::TweenPosition>();
    // The way in starts one card height down, at y = -280. Only the start is set here.
    tween->from = eng::Vector3{0.0f, -StoreTemplates::CARD_HEIGHT, 0.0f};
    // Off in the template, so a card does not move before something enables its tween.
    tween->SetEnabled(false);
    item->tweenPos = tween;
    // These are only names; no sprite is loaded while the template is built.
    item->goldBGSprite = "card_icon_bg_gold";
    item->diamondBGSprite = "card_icon_bg_diamond";
    item->carBlueprintBGSprite = "card_icon_bg_blueprint";
    item->greyMat = std::make_shared<eng::Material>(eng::Shader::Create("ui_grey", {}));
    // The shader declares the tint under the same constant the item class owns, so the name that
    // is declared and the name that is set cannot drift apart.
    item->glowMatTemplate = std::make_shared<eng::Material>(eng::Shader::Create(
        "ui_card_glow", {{OpenChestRedeemerItem::TINT_COLOR, eng::ShaderPropertyType::Color}}));
}

// Builds the whole show except the price button, which OpenChestFrame adds afterwards. The chest
// area, the reward container and the title start inactive, so a freshly built frame shows none of
// them.
void OpenChestBody(eng::SceneObject& root) {
    Root(root);
    RewardCard(root);
    At(root, "reward_container", false);
    eng::SceneObject& area = At(root, "chest_area", false);
    SizeOf(area, 600.0f, 600.0f);
    // The press area uses an image on the same object as its target graphic, 600 by 600 like the
    // area itself.
    area.AddComponent<orn::OrnPressButton>()->SetTargetGraphic(area.AddComponent<eng::Image>());
    eng::SceneObject& bottom = At(root, "bottom_btns");
    auto* anim = bottom.AddComponent<eng::Animator>();
    anim->SetScript(BottomButtonsScript());
    // The script is set but the animator is off, so the buttons' clips do not run until something
    // enables it.
    anim->SetEnabled(false);
    bottom.AddComponent<orn::CommonAnimatorCompHook>();
    // Each button starts hidden and carries its label under "Text". "price_button" is not in this
    // list because it comes from the shared price-button template.
    for (const char* b : {"share", "flip_all_cards", "continue", "finish", "try_car"}) {
        eng::SceneObject& o = At(bottom, b, false);
        ButtonOn(o);
        TextAt(o, "Text");
    }
    eng::SceneObject& title = At(root, "title_container", false);
    auto s = std::make_shared<eng::AnimatorScript>();
    // A single state without triggers or a follow-up, so there is nothing to fire for the title.
    s->states.push_back({"show", 0.5f, false, "", {}});
    title.AddComponent<eng::Animator>()->SetScript(std::move(s));
    TextAt(title, "name_bg/tank_name");
}

// The shared price button can only be added to a Tpl, while the rest of the frame is built
// directly on scene objects. This small template carries just that button, and OpenChestFrame runs
// its builder on the same root.
eng::Tpl OpenChestPriceButton() {
    eng::Tpl t{std::string(OpenChestFrameLogic::FRAME_ID)};
    UiTemplates::AddPriceButton(t, "bottom_btns/price_button");
    // The button is hidden in a step that works on the built tree, as the other bottom buttons
    // start hidden too.
    t.With([](eng::SceneObject& root) {
        if (eng::SceneObject* b = eng::Tpl::Ensure(root, "bottom_btns/price_button")) b->SetActive(false);
    });
    return t;
}

// The chest model's clips with the moments the show waits for: the entry ("idle", as the model is shown,
// and "drop_down") lands the chest, "press" answers a press, "open" blasts and opens it.
std::shared_ptr<const eng::AnimatorScript> ChestClipScript() {
    // Built on first use and then shared by the chest models. The const pointer keeps one model
    // from changing the script under another.
    static const std::shared_ptr<const eng::AnimatorScript> script = [] {
        // Starts from the plain script, so the states, lengths and triggers stay the same as on
        // the bare models and only events are added.
        std::shared_ptr<eng::AnimatorScript> s = StoreTemplates::ChestScript();
        auto start = [](const char* fn) { return eng::AnimatorScript::Event{1, -1.0f, fn, {}}; };
        for (eng::AnimatorScript::State& st : s->states) {
            const float l = st.length;
            // The times scale with the length of each state: "drop_down" lasts 0.5 s, so the chest
            // is in at 0.2 s and finished at 0.45 s; "idle" lasts 1 s, which gives 0.4 s and 0.9
            // s. "wait" matches no branch and stays without events.
            if (st.name == "idle" || st.name == "drop_down")
                st.events = {start("OnChestInStart"), Call(0.4f * l, "OnChestIn"),
                             Call(0.9f * l, "OnChestDropDownFinished")};
            else if (st.name == "press")
                st.events = {start("OnPressIn")};
            else if (st.name == "open")
                st.events = {start("OnChestBlast"), Call(0.4f * l, "OnBlastIn"),
                             Call(0.9f * l, "OnChestOpened")};
        }
        return s;
    }();
    return script;
}

} // namespace

eng::TemplateBuilder StoreTemplates::OpenChestFrame() {
    // Made once and copied into the returned builder, which therefore depends on no local variable
    // after this call.
    eng::TemplateBuilder price = OpenChestPriceButton().Builder();
    return [price](eng::SceneObject& root) {
        // The body goes first: it creates "bottom_btns" with its animator, and the price button
        // then joins the buttons already there.
        OpenChestBody(root);
        price(root);
    };
}

eng::TemplateBuilder StoreTemplates::OpenChestPopup() {
    eng::Tpl t(OpenChestPopupLogic::ID);
    // Children in drawing order: the background first, the buttons last, so a tap reaches them.
    t.Root()
        .Child("bg/arrow", eng::Image{})
        .Child("Title", eng::Text{})
        .Child("StatusContainer/ShortDesc", eng::Text{})
        .Child("Timer", eng::Text{}, Timer{})
        .Child("DescText", eng::Text{})
        .Child("Contains/Redeemers/Redeemer/Image", orn::OrnImage{})
        .Child("Contains/Redeemers/Redeemer/Text", eng::Text{})
        .Child("Contains/Redeemers/Redeemer (1)/Image", orn::OrnImage{})
        .Child("Contains/Redeemers/Redeemer (1)/Text", eng::Text{})
        .Child("Buttons/WatchAD", eng::Image{}, eng::Button{})
        .Child("Buttons/WatchAD/IconText/Text", eng::Text{})
        .Child("Buttons/StartOpening", eng::Image{}, eng::Button{})
        .Child("Buttons/ClaimReward", eng::Image{}, eng::Button{});
    UiTemplates::AddPriceButton(t, "Buttons/InstantOpen");
    t.With([](eng::SceneObject& root) {
        SizeOf(root, POPUP_WIDTH, POPUP_HEIGHT);
        // The components in the child list above are only prototypes, so the timer can be tied to
        // its text only here, where both exist on the real object.
        if (eng::SceneObject* timer = eng::Tpl::Ensure(root, "Timer"))
            timer->GetComponent<Timer>()->timeText = timer->GetComponent<eng::Text>();
        // The arrow lands at (-200, -40), half the popup's width to the left. "StatusContainer"
        // and "Timer" share one place, and so do "StartOpening" and "InstantOpen", so the two of a
        // pair would cover each other if shown together. The buttons' offsets count from
        // "Buttons": at -100 and 100, with a width of 160, they keep a gap of 40.
        const std::pair<const char*, eng::Vector2> places[] = {
            {"bg/arrow", {-POPUP_WIDTH / 2, POPUP_ARROW_Y}},
            {"Title", {0.0f, 110.0f}},
            {"StatusContainer", {0.0f, 60.0f}},
            {"Timer", {0.0f, 60.0f}},
            {"Buttons", {0.0f, -100.0f}},
            {"Buttons/WatchAD", {-100.0f, 0.0f}},
            {"Buttons/StartOpening", {100.0f, 0.0f}},
            {"Buttons/InstantOpen", {100.0f, 0.0f}},
            {"Buttons/ClaimReward", {0.0f, 0.0f}}};
        for (const auto& [path, at] : places) {
            auto* rt = dynamic_cast<eng::RectTransform*>(eng::Tpl::Ensure(root, path)->transform());
            if (rt == nullptr) continue;
            rt->SetAnchoredPosition(at);
            // Searching backwards from position 0 tests for a prefix. "Buttons/WatchAD" matches
            // and becomes 160 by 60, while "Buttons" itself lacks the slash and keeps its size.
            if (std::string_view(path).rfind("Buttons/", 0) == 0) rt->SetSizeDelta({160.0f, 60.0f});
        }
    });
    return t.Builder();
}

std::vector<std::string> StoreTemplates::RarityEffectNames() {
    return {"fx_p_CardIdle_com.prefab", "fx_p_CardIdle_rare.prefab", "fx_p_CardIdle_epic.prefab"};
}

eng::TemplateBuilder StoreTemplates::Store() {
    return [](eng::SceneObject& root) {
        Root(root);
        eng::SceneObject& strip = At(root, "Content");
        if (auto* rt = dynamic_cast<eng::RectTransform*>(strip.transform()))
            rt->SetSizeDelta({1920.0f, 1080.0f});
        BundlePage(At(root, "page_bundle"));
        RegularPage(At(root, "page_regular"));
        SinglePage(At(root, "page_single"));
        // The pages are built in full and then hidden, since they are templates and not pages to
        // be shown themselves.
        for (const char* p : {"page_bundle", "page_regular", "page_single"})
            At(root, p).SetActive(false);
        // The tab row starts hidden and gets the script with "In" and "Out", so it can slide
        // without a script of its own.
        eng::SceneObject& bottom = At(root, "Bottom", false);
        bottom.AddComponent<eng::Animator>()->SetScript(InOutScript());
        eng::SceneObject& tab = At(root, "BottomBtn");
        ButtonOn(tab);
        TextAt(tab, "IconText/Text");
        At(tab, "ActiveBG");
        At(tab, "DeactiveBG");
        // Hidden last, once its children are in place; the tab is a template like the pages.
        tab.SetActive(false);
        At(root, "Loading", false);
        TextAt(root, "LoadMetadataErrText");
        At(root, "LoadMetadataErrText").SetActive(false);
    };
}

eng::TemplateBuilder StoreTemplates::Offer() {
    return [](eng::SceneObject& root) {
        Root(root);
        eng::SceneObject& content = At(root, "Content");
        // Five tabs, named like the cells of the regular page: "Item" and then "Item (1)" to "Item
        // (4)".
        for (int i = 0; i < 5; ++i) {
            eng::SceneObject& tab =
                At(content, i == 0 ? std::string("Left/Item") : "Left/Item (" + std::to_string(i) + ")");
            ButtonOn(tab);
            At(tab, "Icon").AddComponent<orn::OrnImage>();
            At(tab, "Selected", false);
        }
        TextAt(content, "Title/Text");
        TimerAt(content, "timer");
        TextAt(content, "Body/Label/Text");
        At(content, "Body/Mask", false);
        for (int i = 0; i < 3; ++i) {
            eng::SceneObject& slot = At(content, "Body/Bg/Slot" + std::to_string(i));
            At(slot, "Icon").AddComponent<orn::OrnImage>();
            At(slot, "Quantity/Image").AddComponent<orn::OrnPoolImage>();
            TextAt(slot, "Quantity/Text");
        }
        eng::SceneObject& buy = At(content, "Body/ButtonBuy");
        ButtonOn(buy);
        // The same price parts as on the store's pages, also hung under the buy button.
        PriceRoot(buy);
    };
}

eng::TemplateBuilder StoreTemplates::SysMailPopup() {
    return [](eng::SceneObject& root) {
        Root(root);
        TextAt(root, "Title/Text");
        ButtonOn(At(root, "Title/CloseButton"));
        eng::SceneObject& content = At(root, "Body/Scroll View/Viewport/Content");
        eng::SceneObject& banner = At(content, "Banner");
        banner.AddComponent<orn::OrnImage>();
        // The height of 200 is only a start: once the picture has loaded, the popup's logic sets
        // the height from the picture's proportions and the width given here.
        if (auto* rt = dynamic_cast<eng::RectTransform*>(banner.transform()))
            rt->SetSizeDelta({800.0f, 200.0f});
        TextAt(content, "Text");
        eng::SceneObject& link = At(content, "LinkArea/LinkButton");
        ButtonOn(link);
        TextAt(link, "Text");
        At(root, "Body/Bottom/Redeemers");
        eng::SceneObject& claim = At(root, "Body/Bottom/Button");
        ButtonOn(claim);
        TextAt(claim, "IconText/Text");
        // The close and the claim lie clear of the banner and the body, which would take their touches.
        const std::pair<const char*, eng::Vector2> places[] = {{"Title", {0.0f, 320.0f}},
                                                               {"Title/CloseButton", {430.0f, 0.0f}},
                                                               {"Body/Bottom", {0.0f, -300.0f}},
                                                               {"Body/Bottom/Redeemers", {0.0f, 70.0f}},
                                                               {"Body/Bottom/Button", {0.0f, -30.0f}}};
        // Offsets count from the parent, so the claim button at -30 in a bottom part at -300 sits
        // at -330 overall, 100 below the icons at -230.
        for (const auto& [path, at] : places)
            if (auto* rt = dynamic_cast<eng::RectTransform*>(At(root, path).transform())) {
                rt->SetAnchoredPosition(at);
                // Looks for "Button" anywhere in the path: "Title/CloseButton" and
                // "Body/Bottom/Button" match and become 160 by 60, while "Body/Bottom" does not.
                if (std::string_view(path).find("Button") != std::string_view::npos)
                    rt->SetSizeDelta({160.0f, 60.0f});
            }
    };
}

eng::Tpl StoreTemplates::HonorChestDialog() {
    eng::Tpl t = ChestDialog(HonorChestConfirmDialogLogic::RES_ID);
    t.Child("Body/progress_bar", orn::BlueProgressBar{});
    return t;
}

eng::Tpl StoreTemplates::ChestConfirmDialog() {
    eng::Tpl t = ChestDialog(BoxConfirmDialogLogic::RES_ID);
    t.Child("Body/FreeIcon", eng::Image{});
    return t;
}

void StoreTemplates::Register() {
    // Each check with Has lets a template that is already in the catalogue win, so a second call
    // adds nothing new. The chest models at the end are the exception and are added on each call.
    auto cat = eng::TemplateCatalog::Builtin();
    if (!cat->Has(STORE)) cat->Add(STORE, Store());
    if (!cat->Has(OFFER)) cat->Add(OFFER, Offer());
    if (!cat->Has(SYS_MAIL_POPUP)) cat->Add(SYS_MAIL_POPUP, SysMailPopup());
    // The asset name is read from the template itself, so both dialogs are put together before the
    // check, even when they turn out to be present.
    for (const eng::Tpl& t : {HonorChestDialog(), ChestConfirmDialog()})
        if (!cat->Has(t.assetName())) cat->Add(t.assetName(), t.Builder());
    if (!cat->Has(OPEN_CHEST)) cat->Add(OPEN_CHEST, OpenChestFrame());
    if (!cat->Has(OPEN_CHEST_POPUP)) cat->Add(OPEN_CHEST_POPUP, OpenChestPopup());
    if (!cat->Has(OpenChestRedeemerItem::CARD_OUT_FX_PATH))
        cat->Add(OpenChestRedeemerItem::CARD_OUT_FX_PATH,
                 BattleTemplates::Effect(OpenChestRedeemerItem::CARD_OUT_FX_PATH, CARD_OUT_SECONDS));
    for (const std::string& n : RarityEffectNames())
        if (!cat->Has(n)) cat->Add(n, BattleTemplates::BuffEffect(true, 1.0f, 1));
    // The home registers the bare models for its showroom: they are re-added here with the hook (the
    // catalogue replaces a builder; the home's registration keeps an existing one).
    for (const std::string& n : ChestNames())
        cat->Add(n, [](eng::SceneObject& root) {
            // The order matters: BuildChest adds the animator with the plain script, and only then
            // is there an animator on which to replace it with the script that has events.
            BuildChest(root);
            root.AddComponent<ChestAnimatorHook>();
            if (auto* a = root.GetComponent<eng::Animator>()) a->SetScript(ChestClipScript());
        });
}

std::vector<std::string> StoreTemplates::ChestNames() {
    return {"chest_box_silver.prefab", "chest_box_gold.prefab"};
}

// Returns a new script on each call, so a caller may change its copy, as ChestClipScript does when
// it adds events.
std::shared_ptr<eng::AnimatorScript> StoreTemplates::ChestScript() {
    auto s = std::make_shared<eng::AnimatorScript>();
    for (const char* n : {"drop_down", "press", "open"})
        s->parameters.push_back(Trigger(n));
    // The entry state. No transition or follow-up leads back here: after a drop or a press the
    // chest loops in "wait".
    s->states.push_back({"idle", 1.0f, true, "", {}});
    s->states.push_back({"drop_down", 0.5f, false, "wait", {}});
    s->states.push_back({"wait", 1.0f, true, "", {}});
    s->states.push_back({"press", 0.3f, false, "wait", {}});
    // Has no follow-up, so an opened chest does not return to "wait" by itself.
    s->states.push_back({"open", 0.5f, false, "", {}});
    // Each trigger bears the name of the state it starts, so one list serves for the parameters
    // and the transitions.
    for (const char* n : {"drop_down", "press", "open"})
        s->transitions.push_back({"", n, "", true, n});
    s->defaultState = "idle";
    return s;
}

// The lid is a child with its own renderer, while the animator sits on the root, where Register
// later looks for it.
void StoreTemplates::BuildChest(eng::SceneObject& root) {
    eng::SceneObject* lid = eng::SceneObject::Create("lid", root.transform());
    lid->AddComponent<eng::SkinnedMeshRenderer>();
    auto* a = root.AddComponent<eng::Animator>();
    a->SetScript(ChestScript());
    a->cullingMode = eng::AnimatorCullingMode::CullUpdateTransforms;
}

} // namespace skarn
