#pragma once
// The keyboard recogniser: logical keys (caller-chosen integers) mapped to lists of platform key codes;
// reports one key down and one key up per logical key and frame, in the map's insertion order.
// - Main thread only, inside InputMgr::Update.
// - The map is shared with the caller (SetKeyMap): later edits by either side apply to both.
// - Without focus nothing is reported and the key queries answer false.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/containers/OrderedMap.h"
#include "framework/core/input/InputAction.h"

namespace eng {
enum class KeyCode : int;
}

namespace orn {

using KeyCodeList = std::vector<eng::KeyCode>;
using KeyMap = OrderedMap<std::int32_t, KeyCodeList>;

class KeyBoardStrategy : public InputStrategy {
public:
    KeyBoardStrategy() : keyMap_(std::make_shared<KeyMap>()) {}

    void Start() override { kbfocus_ = true; }
    void Update() override;

    bool KeyBoardFocus() const { return kbfocus_; }
    void SetKeyBoardFocus(bool f) { kbfocus_ = f; }
    // The platform's flags, whatever the focus.
    bool AnyKey() const;
    bool AnyKeyDown() const;
    bool GetKey(std::int32_t key) const;
    bool GetKeyDown(std::int32_t key) const;
    bool GetKeyUp(std::int32_t key) const;

    // Null is ignored.
    void SetKeyMap(std::shared_ptr<KeyMap> map);
    const std::shared_ptr<KeyMap>& GetKeyMap() const { return keyMap_; }
    // Duplicates are allowed.
    void AddKeyCode(std::int32_t key, eng::KeyCode keyCode);
    // Removes the first occurrence; a key left without codes is removed.
    void RemoveKeyCode(std::int32_t key, eng::KeyCode kc);
    void RemoveKey(std::int32_t key);
    bool ContainsKey(std::int32_t key) const;

private:
    void ParseKeyBoardInput();
    template <class Pred> bool AnyCode(std::int32_t key, Pred pred) const;

    bool kbfocus_ = true;
    std::shared_ptr<KeyMap> keyMap_;
};

} // namespace orn
