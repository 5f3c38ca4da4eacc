#pragma once
// The player components of one camp, kept by the actor manager. Main thread only.
#include <cstddef>
#include <vector>

namespace skarn {

class PlayerComp;

class BattleTeam {
public:
    std::vector<PlayerComp*> players;

    PlayerComp*& operator[](std::size_t i) { return players.at(i); }
    PlayerComp* operator[](std::size_t i) const { return players.at(i); }
    // True when every player is ready (an empty team is). Defined with PlayerComp.
    bool IsReady() const;
    void AddPlayer(PlayerComp* p) { players.push_back(p); }
    void RemovePlayer(PlayerComp* p);
};

} // namespace skarn
