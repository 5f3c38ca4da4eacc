#pragma once
// The battle stage's per-frame bridge between the player's intentions and the server's results.
// Start once at the stage's start, OnMapUpdated once per frame, Release at the stage's destroy.
namespace skarn {

class IBattleStrategy {
public:
    virtual ~IBattleStrategy() = default;
    virtual void Start() = 0;
    virtual void Release() = 0;
    virtual void OnMapUpdated() = 0;
};

} // namespace skarn
