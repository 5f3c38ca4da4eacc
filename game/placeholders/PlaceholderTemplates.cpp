/*
 * Adds a builder for each listed screen name to the built-in template catalogue.
 */
#include "game/placeholders/PlaceholderTemplates.h"

#include "platform/engine/assets/TemplateCatalog.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/RectTransform.h"

namespace skarn {

void RegisterPlaceholderTemplates() {
    auto cat = eng::TemplateCatalog::Builtin();
    for (const char* name : PLACEHOLDER_TEMPLATES) {
        if (cat->Has(name)) continue;
        cat->Add(name, [](eng::SceneObject& root) {
            // A root that already carries a RectTransform is left as it is, so the builder never
            // adds a second one.
            if (dynamic_cast<eng::RectTransform*>(root.transform()) == nullptr)
                root.AddComponent<eng::RectTransform>();
        });
    }
}

} // namespace skarn
