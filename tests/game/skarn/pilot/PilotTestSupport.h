#pragma once
// The rooms fixture with the states the pilot and the reporter look for, and a log of the pilot's lines.
#include <string>
#include <vector>

#include "tests/game/rooms/RoomsTestSupport.h"

namespace skarn::test {

// A registered state known by its id only.
class NamedState : public orn::State {
public:
    explicit NamedState(std::string id) : id_(std::move(id)) {}
    std::string ID() const override { return id_; }

private:
    std::string id_;
};

class PilotTest : public RoomsHttpTest {
protected:
    void SetUp() override {
        RoomsHttpTest::SetUp();
        for (const char* id : {"HomeState", "MatchResultState", "OtherState"})
            gm().AddState(std::make_unique<NamedState>(id));
    }
    void Home() { gm().SetActiveState("HomeState"); }

    std::vector<std::string> lines;
};

} // namespace skarn::test
