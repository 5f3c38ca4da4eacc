/*
 * Lays out the log-in screens in code and registers them as named templates, together with an
 * asset kind that turns a template name into a scene object. Small helpers add texts, buttons,
 * panels and the progress bar; the Build functions combine them into whole screens. Register only
 * stores the builders in the catalogue, and a bundle asset of the template kind later fetches one
 * by name and gets its own copy. The paths used here are the contract with the code that binds
 * these screens, so renaming a node breaks that binding.
 */
#include "game/startup/login/LoginTemplates.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include "framework/ui/frames/TemplateParts.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/startup/login/LoginAnim.h"
#include "platform/engine/assets/TemplateCatalog.h"
#include "platform/engine/assets/bundle/BundleAssets.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

using orn::tmpl::Child;
using orn::tmpl::Path;

eng::Text& TextAt(eng::SceneObject& parent, std::string_view path, std::string_view text) {
    eng::SceneObject& o = Path(parent, path);
    auto* t = o.AddComponent<eng::Text>();
    t->SetText(text);
    return *t;
}

eng::Button& ButtonAt(eng::SceneObject& parent, std::string_view path) {
    eng::SceneObject& o = Path(parent, path);
    auto* img = o.AddComponent<eng::Image>();
    auto* b = o.AddComponent<eng::Button>();
    // The image is added first because the button needs it as its target graphic.
    b->SetTargetGraphic(img);
    return *b;
}

using orn::tmpl::Root;

void ScreenCanvas(eng::SceneObject& root) {
    Root(root);
    auto* c = root.AddComponent<eng::Canvas>();
    c->SetRenderMode(eng::RenderMode::ScreenSpaceCamera);
    root.AddComponent<eng::Raycaster>();
}

// "Progress/orn_progress_bar" with its mask, strip and end marker.
void ProgressBar(eng::SceneObject& bottom) {
    eng::SceneObject& bar = Path(bottom, "Progress/orn_progress_bar");
    auto* pb = bar.AddComponent<orn::OrnProgressBar>();
    eng::SceneObject& front = Path(bar, "front_mask");
    pb->m_Front = front.AddComponent<eng::Image>();
    Path(front, "Image").AddComponent<eng::Image>();
    // The marker is moved to x = 600 only when its transform is a RectTransform; otherwise it
    // stays where it was created.
    auto* end = dynamic_cast<eng::RectTransform*>(Path(front, "End").transform());
    if (end != nullptr) end->SetAnchoredPosition({600.0f, 0.0f});
}

void Panel(eng::SceneObject& root, std::string_view name, std::initializer_list<std::string_view> texts,
           std::initializer_list<std::string_view> buttons) {
    eng::SceneObject& p = Child(root, name, false);
    // The label joins the panel name and the last path segment: "Update" with "Body/Remark" gives
    // "Update Remark". For a path without a slash, rfind returns npos, adding 1 wraps to 0, and
    // the whole path is used.
    for (std::string_view t : texts) TextAt(p, t, std::string(name) + " " + std::string(t.substr(t.rfind('/') + 1)));
    for (std::string_view b : buttons) ButtonAt(p, b);
}

void BuildInit(eng::SceneObject& root) {
    ScreenCanvas(root);
    eng::SceneObject& bottom = Child(root, "bottom", false);
    ProgressBar(bottom);
    // Hides the group above the bar, so the bar, mask and marker appear together once Progress is
    // activated.
    Path(bottom, "Progress").SetActive(false);
    TextAt(bottom, "Status/Text", "");
    Path(bottom, "Status").SetActive(false);
    Panel(root, "Maintenance", {"Body/Content"}, {"BottomButtons/Confirm"});
    Panel(root, "Update", {"Body/Remark"}, {"BottomButtons/Cancel", "BottomButtons/Confirm"});
    Panel(root, "Region", {}, {"BottomButtons/Confirm"});
    Panel(root, "Error", {}, {"BottomButtons/Confirm"});
    Panel(root, "ClientError", {"Body/Remark"}, {"BottomButtons/Confirm"});
    Panel(root, "Fatal", {"Body/Remark"}, {"BottomButtons/Confirm"});
    Child(root, "Icon").AddComponent<LoginAnim>();
}

void BuildBg(eng::SceneObject& root) {
    ScreenCanvas(root);
    Child(root, "Image").AddComponent<eng::Image>();
}

void BuildLogin(eng::SceneObject& root) {
    Root(root);
    eng::SceneObject& top = Child(root, "top");
    TextAt(top, "Info/Version", "");
    // Hides the Aid text object itself rather than Info, which would take the version text with
    // it.
    TextAt(top, "Info/Aid", "").sceneObject()->SetActive(false);
    eng::SceneObject& bottom = Child(root, "bottom");
    ProgressBar(bottom);
    Path(bottom, "Progress").SetActive(false);
    TextAt(bottom, "Status/Text", "");
    Path(bottom, "Status").SetActive(false);
    Path(bottom, "Buttons").SetActive(false);
}

// One layout serves the error, fatal and maintenance dialogs; the name only changes the
// placeholder texts, such as "Error title" and "Error text".
void BuildDialog(eng::SceneObject& root, std::string_view name) {
    Root(root);
    TextAt(root, "Title/Text", std::string(name) + " title");
    TextAt(root, "Body/Content", std::string(name) + " text");
    TextAt(root, "Body/Remark", "");
    ButtonAt(root, "BottomButtons/Confirm");
}

void BuildMsg(eng::SceneObject& root) {
    Root(root);
    ButtonAt(root, "Title/CloseButton");
    eng::SceneObject& msg = Path(root, "Body/Scroll View/Viewport/Content/Msg");
    TextAt(msg, "TitleWrapper/Title", "");
    Path(msg, "Banner").AddComponent<orn::OrnImage>();
    TextAt(msg, "TextWrapper/Text", "");
    Child(msg, "Line");
    // Hiding the entry hides its title, banner, text and line too, so a screen has to activate it,
    // or a copy, to display a message.
    msg.SetActive(false);
}

void BuildRealms(eng::SceneObject& root) {
    Root(root);
    eng::Button& b = ButtonAt(root, "Button");
    // The three texts hang below the button object, so the whole realm entry is hidden or shown
    // through that one object.
    eng::SceneObject& o = *b.sceneObject();
    TextAt(o, "RealmName", "");
    TextAt(o, "RealmStatus", "");
    TextAt(o, "UserName", "UserName");
    o.SetActive(false);
}

} // namespace

void LoginTemplates::RegisterTemplateKind() {
    // The check makes repeated calls harmless, as the kind is registered once.
    if (eng::HasAssetKind(TEMPLATE_KIND)) return;
    eng::RegisterAssetKind(TEMPLATE_KIND, [](std::string_view, std::string_view payload) {
        eng::AssetKindResult r;
        // The name is looked up when an asset loads, not at registration, so the kind can be
        // registered before the templates are added.
        eng::SceneObject* t = eng::TemplateCatalog::Builtin()->Get(payload);
        if (t == nullptr) {
            // An unknown name comes back as an error text with no scene object set.
            r.error = "unknown template: " + std::string(payload);
            return r;
        }
        // The bundle owns what it loads and destroys it at unload: a copy, kept with the templates.
        r.sceneObject = eng::InstantiateObject(*t, eng::TemplateCatalog::Holder()->transform());
        return r;
    });
}

void LoginTemplates::Register() {
    RegisterTemplateKind();
    auto cat = eng::TemplateCatalog::Builtin();
    auto add = [&](std::string_view name, eng::TemplateBuilder b) {
        // The first entry under a name wins: a template already in the catalogue is kept and the
        // new builder is dropped.
        if (!cat->Has(name)) cat->Add(name, std::move(b));
    };
    add("ui/ui_login_init", BuildInit);
    add("ui/ui_login_bg", BuildBg);
    add("ui_login.prefab", BuildLogin);
    add("ui_login_error.prefab", [](eng::SceneObject& r) { BuildDialog(r, "Error"); });
    add("ui_login_fatal.prefab", [](eng::SceneObject& r) { BuildDialog(r, "Fatal"); });
    add("ui_login_maintenance.prefab", [](eng::SceneObject& r) { BuildDialog(r, "Maintenance"); });
    add("ui_login_msg.prefab", BuildMsg);
    add("ui_login_select_realm.prefab", BuildRealms);
}

} // namespace skarn
