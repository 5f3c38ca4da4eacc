#pragma once
// Filling helpers the store pages and the offers frame share. Null objects are skipped. Main thread only.
#include <string>

#include "game/data/RedeemerData.h"

namespace eng {
class SceneObject;
} // namespace eng

namespace skarn::cells {

void Show(eng::SceneObject* o, bool on);
// The text of `o` itself, else of its child "Text".
void SetText(eng::SceneObject* o, const std::string& text);
// The asset of `o`'s image widget (which checks the name or address).
void SetImage(eng::SceneObject* o, const std::string& name);
// "Wrapper/Text" shows the text; "Wrapper/Icon" hides for an empty icon, else shows it.
void SetPriceTextIcon(eng::SceneObject* node, const std::string& text, const std::string& icon);
// Slots `prefix`0 to 2 under `root`: an entry's large icon, small icon and quantity (the "Quantity" group
// unless hidden); a slot without an entry hides its "Icon" and "Quantity".
// What a pack shows: exactly three entries themselves, else the contents the first entry's `redeemers` row
// lists in its `effect` (none without a row).
RedeemerDataList PackContents(const ProtoRedeemerList& list);
void FillSlots(eng::SceneObject* root, const std::string& prefix, const RedeemerDataList& contents,
               bool hideQuantity);

} // namespace skarn::cells
