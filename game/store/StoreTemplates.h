#pragma once
// The store screen that ships with the client, as "ui_store.prefab" (listed in the package's "home.bundle"):
// the strip "Content" (centre anchors), the three inactive page templates "page_bundle", "page_regular" and
// "page_single" with every child their builders look up, the tab row "Bottom" (an animator taking "In" and
// "Out"), the inactive tab template "BottomBtn", the waiting indicator "Loading" and the error text
// "LoadMetadataErrText". Main thread only; Register is idempotent per host and keeps a template already
// registered by that name.
#include "platform/engine/assets/TemplateCatalog.h"

namespace skarn {

class StoreTemplates {
public:
    static constexpr const char* STORE = "ui_store.prefab";

    static eng::TemplateBuilder Store();
    static void Register();
};

} // namespace skarn
