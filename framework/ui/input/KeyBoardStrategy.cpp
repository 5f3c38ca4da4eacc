/*
 * Translates platform key codes into down and up records for logical keys. Update walks the map
 * and asks the same GetKeyDown and GetKeyUp that callers can use; these go through AnyCode, which
 * holds the focus check and the lookup. The editing methods work on the shared map in place, so
 * the next walk sees their changes.
 */
#include "framework/ui/input/KeyBoardStrategy.h"

#include <algorithm>

#include "platform/engine/ui/input/InputSnapshot.h"

namespace orn {

void KeyBoardStrategy::Update() {
    if (kbfocus_) ParseKeyBoardInput();
}

void KeyBoardStrategy::ParseKeyBoardInput() {
    for (const auto& entry : *keyMap_) {
        const std::int32_t key = entry.first;
        // The two tests are independent: a key with two codes reports down and then up in one
        // frame when one code is pressed while the other is released.
        if (GetKeyDown(key)) EmitAction(MakeInputAction<IA_KeyDown>(key));
        if (GetKeyUp(key)) EmitAction(MakeInputAction<IA_KeyUp>(key));
    }
}

bool KeyBoardStrategy::AnyKey() const {
    const eng::InputFrame& f = eng::Input::Frame();
    // The first three mouse buttons count as keys here.
    return !f.keys.empty() || f.mouseButtons[0] || f.mouseButtons[1] || f.mouseButtons[2];
}

bool KeyBoardStrategy::AnyKeyDown() const {
    const eng::InputFrame& f = eng::Input::Frame();
    for (eng::KeyCode k : f.keys) {
        if (eng::Input::GetKeyDown(k)) return true;
    }
    for (int b = 0; b < 3; ++b) {
        if (eng::Input::GetMouseButtonDown(b)) return true;
    }
    return false;
}

// The codes of a key are alternatives, so one match is enough, and an unmapped key answers false.
template <class Pred> bool KeyBoardStrategy::AnyCode(std::int32_t key, Pred pred) const {
    if (!kbfocus_) return false;
    const KeyCodeList* codes = keyMap_->try_get(key);
    if (codes == nullptr) return false;
    return std::any_of(codes->begin(), codes->end(), pred);
}

bool KeyBoardStrategy::GetKey(std::int32_t key) const {
    return AnyCode(key, [](eng::KeyCode c) { return eng::Input::GetKey(c); });
}

bool KeyBoardStrategy::GetKeyDown(std::int32_t key) const {
    return AnyCode(key, [](eng::KeyCode c) { return eng::Input::GetKeyDown(c); });
}

bool KeyBoardStrategy::GetKeyUp(std::int32_t key) const {
    return AnyCode(key, [](eng::KeyCode c) { return eng::Input::GetKeyUp(c); });
}

void KeyBoardStrategy::SetKeyMap(std::shared_ptr<KeyMap> map) {
    // Keeping the old map on null means keyMap_ is never null, which the other methods rely on
    // when they dereference it.
    if (map) keyMap_ = std::move(map);
}

void KeyBoardStrategy::AddKeyCode(std::int32_t key, eng::KeyCode keyCode) {
    (*keyMap_)[key].push_back(keyCode);
}

void KeyBoardStrategy::RemoveKeyCode(std::int32_t key, eng::KeyCode kc) {
    KeyCodeList* codes = keyMap_->try_get(key);
    if (codes == nullptr) return;
    auto it = std::find(codes->begin(), codes->end(), kc);
    if (it != codes->end()) codes->erase(it);
    // codes points into the entry erased here and must not be used afterwards.
    if (codes->empty()) keyMap_->erase(key);
}

void KeyBoardStrategy::RemoveKey(std::int32_t key) {
    keyMap_->erase(key);
}

bool KeyBoardStrategy::ContainsKey(std::int32_t key) const {
    return keyMap_->contains(key);
}

} // namespace orn
