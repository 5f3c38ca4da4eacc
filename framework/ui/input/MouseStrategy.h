#pragma once
// The mouse recogniser: the left button is one point, the right button two points at the mouse position.
// Reports press (left only), click, double click, drag and drag exit, and the scroll wheel as zoom.
// - Main thread only, inside InputMgr::Update. Reads the engine's latched mouse, its frame time as "now" and
//   its game delta for the click window.
// - Without focus nothing is reported, the state freezes and the queries answer false or 0.
#include <cstdint>

#include "framework/core/input/InputAction.h"

namespace orn {

class MouseStrategy : public InputStrategy {
public:
    static constexpr float DCLICK_TIME = 0.03f;
    static constexpr float DTAP_TIME = 0.03f;
    static constexpr int BUTTON_LEFT = 0;
    static constexpr int BUTTON_RIGHT = 1;
    static constexpr int BUTTON_MIDDLE = 2;

    void Start() override { msfocus_ = true; }
    void Update() override;
    void Close() override {}

    bool MouseFocus() const { return msfocus_; }
    void SetMouseFocus(bool f) { msfocus_ = f; }
    eng::Vector3 MousePosition() const;
    float GetMouseAxis() const;
    bool MouseButton(int type) const;
    bool MouseButtonDown(int type) const;
    bool MouseButtonUp(int type) const;

    // State, for callers that watch it.
    std::int32_t mouseType() const { return mouseType_; }
    bool isDragging() const { return isDragging_; }
    bool waitDClick() const { return waitDClick_; }

private:
    void ParseMouseInput();
    void ParseDrag();
    void ParseClick();
    void ParseAxis();

    std::int32_t mouseType_ = 0; // 0 none, 1 left (one point), 2 right (two points)
    bool isDragging_ = false;
    float lastDragTime_ = 0;
    eng::Vector2 lastMousePos_;
    bool waitDClick_ = false;
    float clickTime_ = 0;
    bool msfocus_ = true;
};

} // namespace orn
