#pragma once
// Code-built UI templates for shipped screens and tests: a root and children by path, each a RectTransform
// object with copies of the given prototype components.
//
//   Tpl("ui_sample").Root(Canvas{}).Child("Body/Title", Text{}).Child("Body/Close", Image{}, Button{})
//
// - Prototypes are copied when the template is built (their copy constructors run), in the order given.
// - A path creates the missing objects on the way; repeating a path adds to the same object.
// - With(fn) runs after every child exists, for wiring references (targets, listeners) inside the template.
#include "platform/engine/assets/TemplateCatalog.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/RectTransform.h"
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

class Tpl {
public:
    explicit Tpl(std::string name) : name_(std::move(name)) {}

    template <class... C> Tpl& Root(const C&... protos) { return Child("", protos...); }
    template <class... C> Tpl& Child(std::string path, const C&... protos) {
        Step s;
        s.path = std::move(path);
        (s.adders.push_back([protos](SceneObject& o) { o.AddComponent<C>(protos); }), ...);
        steps_.push_back(std::move(s));
        return *this;
    }
    Tpl& With(std::function<void(SceneObject& root)> fn) {
        wiring_.push_back(std::move(fn));
        return *this;
    }

    const std::string& name() const { return name_; }
    // "<name>.prefab", the asset name of a screen template.
    std::string assetName() const { return name_ + ".prefab"; }
    TemplateBuilder Builder() const;

    // The object at `path` below `root` ("" is root), created with RectTransforms when missing.
    static SceneObject* Ensure(SceneObject& root, std::string_view path);

private:
    struct Step {
        std::string path;
        std::vector<std::function<void(SceneObject&)>> adders;
    };
    std::string name_;
    std::vector<Step> steps_;
    std::vector<std::function<void(SceneObject&)>> wiring_;
};

} // namespace eng
