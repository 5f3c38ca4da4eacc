/*
 * Turns the steps recorded on a Tpl into one function that fills a given root: for each step it
 * finds or creates the object at the path and adds the component copies, then it runs the wiring.
 */
#include "platform/engine/ui/Tpl.h"

namespace eng {

SceneObject* Tpl::Ensure(SceneObject& root, std::string_view path) {
    if (dynamic_cast<RectTransform*>(root.transform()) == nullptr) {
        root.AddComponent<RectTransform>();
    }
    SceneObject* cur = &root;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        // Empty parts are skipped, so "/Body//Title/" reaches the same object as "Body/Title".
        if (part.empty()) {
            continue;
        }
        Transform* next = cur->transform()->Find(part);
        if (next == nullptr) {
            SceneObject* o = SceneObject::Create(part, cur->transform());
            o->AddComponent<RectTransform>();
            cur = o;
        } else {
            cur = next->sceneObject();
        }
    }
    return cur;
}

TemplateBuilder Tpl::Builder() const {
    // Captured as copies, so the returned function does not depend on this Tpl staying alive or
    // unchanged.
    auto steps = steps_;
    auto wiring = wiring_;
    return [steps, wiring](SceneObject& root) {
        for (const Step& s : steps) {
            SceneObject* o = Ensure(root, s.path);
            for (const auto& add : s.adders) {
                add(*o);
            }
        }
        for (const auto& w : wiring) {
            w(root);
        }
    };
}

} // namespace eng
