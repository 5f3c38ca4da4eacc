/*
 * Records what a frame does to its logic, so that tests can compare the order of calls with an
 * expected list. Lifecycle calls go through one helper that appends to a journal owned by the
 * test, while Update and OnGUI are only counted. Tests steer the logic through its public fields,
 * and state changes can be written into the same journal.
 */
#pragma once
// Recording screen logic and state handler for the frame tests: every call becomes one journal line.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"

namespace orn::testing {

using Journal = std::vector<std::string>;

class RecLogic : public GUIFrameLogic {
public:
    RecLogic(Journal& j, std::string tag = "") : j_(j), tag_(std::move(tag)) {}

    void OnInitialize() override { Add("OnInitialize"); }
    void OnRootLoaded(const std::string& name, std::int32_t err) override {
        Add("OnRootLoaded:" + name + ":" + std::to_string(err));
    }
    void OnPreShow(Callback frameEnterShow) override {
        Add("OnPreShow");
        // While held, the frame's continuation is kept instead of being passed to the base class,
        // so the test decides when to call it.
        if (holdPreShow) {
            held = std::move(frameEnterShow);
            return;
        }
        GUIFrameLogic::OnPreShow(std::move(frameEnterShow));
    }
    void OnTransitionInBegin() override { Add("OnTransitionInBegin"); }
    void OnTransitionInEnd() override { Add("OnTransitionInEnd"); }
    void OnTransitionOutBegin() override { Add("OnTransitionOutBegin"); }
    void OnTransitionOutEnd() override { Add("OnTransitionOutEnd"); }
    void OnDestroy() override { Add("OnDestroy"); }
    void Update() override {
        // Counted before the hook runs, so a hook that reads the counter already sees the current
        // call.
        ++updates;
        if (onUpdate) onUpdate();
    }
    void OnGUI() override { ++guis; }

    bool holdPreShow = false;
    Callback held;
    std::string throwOn; // the call (journal line without tag) that throws after it is recorded
    std::function<void()> onUpdate;
    int updates = 0;
    int guis = 0;

private:
    // The line is stored before the throw, so the journal shows the failing call. The comparison
    // uses the untagged text: with tag "x", throwOn "OnDestroy" matches although the journal reads
    // "x.OnDestroy".
    void Add(const std::string& s) {
        j_.push_back(tag_.empty() ? s : tag_ + "." + s);
        if (!throwOn.empty() && s == throwOn) throw std::runtime_error("boom in " + s);
    }
    Journal& j_;
    std::string tag_;
};

// Attaches a handler that writes "event:<id>:<State>" (or "event:<State>" with brief) lines.
inline GUIFrameMgr::HandlerId RecordStates(GUIFrameMgr& fm, Journal& j, bool brief = false) {
    // The journal is captured by reference and must outlive the handler.
    return fm.AddStateChangedHandler([&j, brief](const GUIFrameInfoPtr& info, GUIFrame::FrameState s) {
        std::string id = info ? info->ID : "null";
        j.push_back(brief ? std::string("event:") + GUIFrame::StateName(s)
                          : "event:" + id + ":" + GUIFrame::StateName(s));
    });
}

} // namespace orn::testing
