/*
 * Turns the recorded steps of a template into a builder that creates the object tree under a given
 * root. Ensure finds or creates the object at each path, the step's adders put components on it,
 * and the wiring runs last.
 */
#include "tests/support/uikit/Tpl.h"

namespace uikit {

eng::SceneObject* Tpl::Ensure(eng::SceneObject& root, std::string_view path) {
    if (dynamic_cast<eng::RectTransform*>(root.transform()) == nullptr) {
        root.AddComponent<eng::RectTransform>();
    }
    eng::SceneObject* cur = &root;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty()) {
            // Skips empty parts, so "Body//Title" and "Body/Title" reach the same object; an empty
            // path gives the root.
            continue;
        }
        eng::Transform* next = cur->transform()->Find(part);
        if (next == nullptr) {
            eng::SceneObject* o = eng::SceneObject::Create(part, cur->transform());
            o->AddComponent<eng::RectTransform>();
            cur = o;
        } else {
            cur = next->sceneObject();
        }
    }
    return cur;
}

eng::TemplateBuilder Tpl::Builder() const {
    // Copies let the builder outlive the template and ignore later changes to it.
    auto steps = steps_;
    auto wiring = wiring_;
    return [steps, wiring](eng::SceneObject& root) {
        for (const Step& s : steps) {
            eng::SceneObject* o = Ensure(root, s.path);
            for (const auto& add : s.adders) {
                add(*o);
            }
        }
        // Wiring waits for all steps, so it can look up any object they made.
        for (const auto& w : wiring) {
            w(root);
        }
    };
}

} // namespace uikit
