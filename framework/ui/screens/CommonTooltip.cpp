/*
 * Shows one reusable tooltip bubble whose arrow points at a given screen point. Open hands the
 * config to the frame's logic, the in-transition writes the text and parks the root away from
 * view, and at the end of that frame Place measures the bubble, asks ComputePlacement for a side
 * and positions, and applies them. Both later steps read curConfig_, so it has to be set before
 * the frame opens. ComputePlacement works only from its input and the class constants and touches
 * no scene object.
 */
#include "framework/ui/screens/CommonTooltip.h"

#include "framework/core/time/CoroutineMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "platform/engine/camera/Screen.h"
#include "platform/engine/math/Bounds.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"

namespace orn {

namespace {

// Gives null for a null transform as well as for one that is not a RectTransform, so callers may
// pass a parent without checking it first.
eng::RectTransform* Rect(eng::Transform* t) {
    return dynamic_cast<eng::RectTransform*>(t);
}

} // namespace

void CommonTooltipLogic::Open(const ConfigPtr& config) {
    GUIMgr* gui = GUIMgr::Instance();
    if (gui == nullptr) return;
    GUIFrameMgr& fm = gui->GUIFrameMgr();
    if (GUIFrame* frame = fm.GetFrame(RES_ID)) {
        // The config goes in before fm.Open because OnTransitionInBegin reads it; in the other
        // order the transition could show the previous message.
        if (auto* logic = dynamic_cast<CommonTooltipLogic*>(frame->Logic())) logic->SetData(config);
        fm.Open(RES_ID);
        return;
    }
    auto info = std::make_shared<GUIFrameInfo>();
    info->ID = RES_ID;
    info->Layer = fm.GetGUIFrameLayer("ui_foreground");
    info->Logic = std::make_shared<CommonTooltipLogic>(config);
    info->ClosedType = GUIFrameClosedType::Deactive;
    fm.Open(info);
}

void CommonTooltipLogic::Close() {
    GUIMgr* gui = GUIMgr::Instance();
    if (gui == nullptr) return;
    GUIFrameMgr& fm = gui->GUIFrameMgr();
    if (fm.GetFrame(RES_ID) != nullptr) fm.Close(RES_ID, nullptr, true);
}

void CommonTooltipLogic::OnRootLoaded(const std::string& name, std::int32_t err) {
    GUIFrameLogic::OnRootLoaded(name, err);
    GUIFrame* frame = Owner();
    eng::SceneObject* root = frame != nullptr ? frame->Root() : nullptr;
    // Without a root the lookups are skipped, and with the image references empty Place stops at
    // its null check.
    if (err != 0 || root == nullptr) return;
    eng::Transform* t = root->transform();
    if (eng::Transform* x = t->Find("background/text"))
        contentTxt_ = x->sceneObject()->GetComponent<eng::Text>();
    if (eng::Transform* x = t->Find("pointer_img")) arrowImg_ = x->sceneObject()->GetComponent<eng::Image>();
    if (eng::Transform* x = t->Find("background"))
        backgroundImg_ = x->sceneObject()->GetComponent<eng::Image>();
}

void CommonTooltipLogic::OnTransitionInBegin() {
    GUIFrameLogic::OnTransitionInBegin();
    if (!curConfig_) return;
    if (eng::Text* txt = contentTxt_.Get()) txt->SetText(curConfig_->message);
    GUIFrame* frame = Owner();
    eng::SceneObject* root = frame != nullptr ? frame->Root() : nullptr;
    if (eng::RectTransform* rt = root != nullptr ? Rect(root->transform()) : nullptr) {
        // Keeps the bubble out of sight until Place runs, so it is not seen at its previous
        // position with the new text.
        rt->SetAnchoredPosition(
            {static_cast<float>(eng::Screen::width() * 2), static_cast<float>(eng::Screen::height() * 2)});
    }
    // Place measures the background, so it waits until the end of the frame, after the new text
    // has been set.
    CoroutineMgr::EndOfFrame(SafeAction::Wrap(this, [this] { Place(); }));
}

// The side names the bubble edge that carries the arrow, so the bubble itself lies on the opposite
// side of the point. A point at 80% of the width resolves Horizontal to Right and the bubble goes
// to its left. Exactly 0.5 counts as Left or Bottom.
CommonTooltipLogic::Alignment CommonTooltipLogic::Resolve(Alignment requested, eng::Vector2 v) {
    if (requested == Alignment::Horizontal) return v.x > 0.5f ? Alignment::Right : Alignment::Left;
    if (requested == Alignment::Vertical) return v.y > 0.5f ? Alignment::Top : Alignment::Bottom;
    return requested;
}

// The test of lo comes first and decides when lo exceeds hi, a case std::clamp leaves undefined.
// With a canvas 300 wide and a bubble 400 wide, lo is 60 and hi is -60, so x = 0 gives 60.
float CommonTooltipLogic::ClampEdge(float x, float lo, float hi) {
    if (x < lo) return lo;
    if (x > hi) return hi;
    return x;
}

CommonTooltipLogic::Placement CommonTooltipLogic::ComputePlacement(const PlacementInput& in) const {
    Placement out{};
    const eng::Vector2 v{in.screenPoint.x / in.screenSize.x, in.screenPoint.y / in.screenSize.y};
    out.side = Resolve(in.alignment, v);
    eng::Quaternion rot = eng::Quaternion::AngleAxis(ARROW_INIT_ROTATE.x, eng::Vector3::right());
    rot = rot * eng::Quaternion::AngleAxis(ARROW_INIT_ROTATE.y, eng::Vector3::up());
    rot = rot * eng::Quaternion::AngleAxis(ARROW_INIT_ROTATE.z, eng::Vector3::forward());

    const float wb = in.backgroundWidth;
    const float hb = in.backgroundHeight;
    const float wa = in.arrowWidth;
    const float edge = static_cast<float>(MIN_DISTANCE_FROM_SCREEN_EDGE);
    const float hw = in.canvasSize.x * 0.5f;
    const float hh = in.canvasSize.y * 0.5f;
    // Limits the bubble's centre so that its measured bounds stay inside the canvas margin. d
    // receives the shift made, which the cases below negate along the arrow's edge to keep the
    // arrow level with the point.
    auto clamp = [&](eng::Vector2 p, eng::Vector2& d) {
        eng::Vector2 c{ClampEdge(p.x, in.bounds.x * 0.5f - hw + edge, hw - in.bounds.x * 0.5f - edge),
                       ClampEdge(p.y, in.bounds.y * 0.5f - hh + edge, hh - in.bounds.y * 0.5f - edge)};
        d = {c.x - p.x, c.y - p.y};
        return c;
    };
    eng::Vector2 p = in.localPoint;
    eng::Vector2 d{0.0f, 0.0f};
    float extra = 0.0f;
    out.arrowShown = true;
    switch (out.side) {
    case Alignment::Right:
        p = clamp({p.x - (wb / 2 + wa + in.offset.x), p.y}, d);
        out.arrow = {wb / 2 + wa / 2 - ARROW_CONTENT_OFFSET, -d.y};
        break;
    case Alignment::Left:
        p = clamp({p.x + (wb / 2 + wa + in.offset.x), p.y}, d);
        out.arrow = {ARROW_CONTENT_OFFSET - wb / 2 - wa / 2, -d.y};
        extra = 180.0f;
        break;
    case Alignment::Top:
        p = clamp({p.x, p.y - (hb / 2 + wa + in.offset.y)}, d);
        out.arrow = {-d.x, hb / 2 + wa / 2 - ARROW_CONTENT_OFFSET};
        extra = -90.0f;
        break;
    case Alignment::Bottom:
        p = clamp({p.x, p.y + (hb / 2 + wa + in.offset.y)}, d);
        out.arrow = {-d.x, ARROW_CONTENT_OFFSET - hb / 2 - wa / 2};
        extra = 90.0f;
        break;
    default: // Center (and any unresolved request): no arrow, no clamp
        p = {p.x - (wb / 2 + wa + in.offset.x), p.y};
        out.arrow = in.screenPoint;
        out.arrowShown = false;
        break;
    }
    // The extra turn is multiplied on the right, so it adds to the initial 90 degrees about the
    // same local axis: Right 90, Left 270, Top 0, Bottom 180.
    if (extra != 0.0f) rot = rot * eng::Quaternion::AngleAxis(extra, eng::Vector3::forward());
    out.bubble = p;
    out.arrowRotation = rot;
    return out;
}

void CommonTooltipLogic::Place() {
    const ConfigPtr c = curConfig_;
    GUIFrame* frame = Owner();
    eng::SceneObject* root = frame != nullptr ? frame->Root() : nullptr;
    eng::RectTransform* rootRt = root != nullptr ? Rect(root->transform()) : nullptr;
    eng::Image* bg = backgroundImg_.Get();
    eng::Image* arrow = arrowImg_.Get();
    if (!c || rootRt == nullptr || bg == nullptr || arrow == nullptr) return;
    eng::RectTransform* bgRt = Rect(bg->sceneObject()->transform());
    eng::RectTransform* arrowRt = Rect(arrow->sceneObject()->transform());
    if (bgRt == nullptr || arrowRt == nullptr) return;

    PlacementInput in{};
    in.screenSize = {static_cast<float>(eng::Screen::width()), static_cast<float>(eng::Screen::height())};
    in.screenPoint = c->screenPoint;
    in.offset = c->offset;
    in.alignment = c->alignment;
    // Measured in the background's own space and including its children, so this can be larger
    // than the rect used below for the distance to the point.
    const eng::Vector3 size =
        eng::RectTransformUtility::CalculateRelativeRectTransformBounds(*bgRt, *bgRt).size();
    in.bounds = {size.x, size.y};
    in.localPoint = {0.0f, 0.0f};
    if (eng::RectTransform* parent = Rect(rootRt->parent())) {
        eng::Vector2 local;
        if (eng::RectTransformUtility::ScreenPointToLocalPointInRectangle(*parent, c->screenPoint, nullptr,
                                                                          local))
            in.localPoint = local;
    }
    in.backgroundWidth = bgRt->rect().width;
    in.backgroundHeight = bgRt->rect().height;
    in.arrowWidth = arrowRt->rect().width;
    eng::Transform* above = rootRt->parent();
    eng::Canvas* canvas = above != nullptr ? eng::Canvas::Of(above->sceneObject()) : nullptr;
    if (canvas != nullptr && canvas->rectTransform() != nullptr) {
        in.canvasSize = {canvas->rectTransform()->rect().width, canvas->rectTransform()->rect().height};
    }
    const Placement out = ComputePlacement(in);
    // Written back after the input was filled, so this run still used the requested side.
    c->alignment = out.side;
    arrowRt->SetRotation(out.arrowRotation);
    arrow->sceneObject()->SetActive(out.arrowShown);
    arrowRt->SetAnchoredPosition(out.arrow);
    rootRt->SetAnchoredPosition(out.bubble);
}

} // namespace orn
