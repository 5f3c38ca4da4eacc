#include "framework/core/scene/SceneMgr.h"

#include <algorithm>
#include <charconv>

#include "framework/core/events/EventMgr.h"

namespace orn {

SceneMgr::SceneMgr()
    : opMgr_(std::make_unique<NullOperationMgr>()), eventMgr_(std::make_unique<orn::EventMgr>()),
      renderMgr_(std::make_unique<NullRenderMgr>()), map_(std::make_unique<NullMap>()),
      stage_(std::make_unique<NullStage>()), cam_(std::make_unique<GameCamera>()) {}

SceneMgr::~SceneMgr() = default;

template <typename Part, typename Null>
void SceneMgr::Replace(std::unique_ptr<Part>& slot, HandoverQueue<Part>& queue, std::unique_ptr<Part> next) {
    if (queue.Exiting()) {
        queue.Push(std::move(next)); // asked from the leaving part's OnDestroy
        return;
    }
    DeferredFree::Handover handover;
    Part* old = slot.get();
    queue.RunExit([old] { old->OnDestroy(); });
    if (next.get() == old) {
        (void)next.release(); // already ours
        old->OnStart();
    } else {
        std::unique_ptr<Part> prev = std::move(slot);
        slot = next ? std::move(next) : std::unique_ptr<Part>(std::make_unique<Null>());
        // The old part may be the caller (a stage installing its successor): freed only once it is done.
        dead_.Retire(std::move(prev), handover);
        slot->OnStart();
    }
    std::unique_ptr<Part> waiting;
    while (queue.Pop(waiting)) Replace<Part, Null>(slot, queue, std::move(waiting));
}

void SceneMgr::SetOperationMgr(std::unique_ptr<orn::OperationMgr> m) {
    Replace<orn::OperationMgr, NullOperationMgr>(opMgr_, opMgrHandovers_, std::move(m));
}
void SceneMgr::SetMap(std::unique_ptr<orn::Map> m) {
    Replace<orn::Map, NullMap>(map_, mapHandovers_, std::move(m));
}
void SceneMgr::SetStage(std::unique_ptr<orn::Stage> s) {
    Replace<orn::Stage, NullStage>(stage_, stageHandovers_, std::move(s));
}
void SceneMgr::SetRenderMgr(std::unique_ptr<orn::RenderMgr> r) {
    Replace<orn::RenderMgr, NullRenderMgr>(renderMgr_, renderHandovers_, std::move(r));
}

void SceneMgr::Start() {
    eventMgr_->Start();
    cam_->OnStart();
}

void SceneMgr::Shutdown() {
    eventMgr_->Shutdown();
    ClearActors();
    stage_->OnDestroy();
    map_->OnDestroy();
    opMgr_->OnDestroy();
    cam_->OnDestroy();
    renderMgr_->OnDestroy();
    dead_.Flush();
}

const std::vector<Actor*>& SceneMgr::PassSnapshot(std::vector<Actor*>& scratch) {
    if (!dirty_) return actorIteratorList_;
    auto fill = [this](std::vector<Actor*>& out) {
        out.clear();
        for (const auto& a : actors_)
            out.push_back(a.get());
    };
    if (dead_.InPassNested()) {
        // An outer pass is walking the shared snapshot.
        fill(scratch);
        return scratch;
    }
    fill(actorIteratorList_);
    dirty_ = false;
    return actorIteratorList_;
}

template <typename Fn> void SceneMgr::WalkActors(Fn fn) {
    std::vector<Actor*> scratch;
    for (Actor* a : PassSnapshot(scratch))
        fn(*a);
}

void SceneMgr::Update() {
    PassScope pass(dead_);
    opMgr_->Update();
    stage_->Update();
    map_->Update();
    UpdateActors();
    cam_->Update();
    renderMgr_->Update();
}

// Apart and on a cache line of its own: on the CPUs this runs on, a loop branch across a 32-byte boundary
// makes the walk about a quarter slower, and where the loop falls then moves only with this code.
[[gnu::noinline, gnu::aligned(64)]] void SceneMgr::UpdateActors() {
    WalkActors([](Actor& a) { a.UpdateInCall(); });
}

void SceneMgr::LateUpdate() {
    PassScope pass(dead_);
    stage_->LateUpdate();
    map_->LateUpdate();
    WalkActors([](Actor& a) { a.LateUpdate(); });
    cam_->LateUpdate();
    renderMgr_->LateUpdate();
}

void SceneMgr::FixedUpdate() {
    PassScope pass(dead_);
    stage_->FixedUpdate();
    map_->FixedUpdate();
    WalkActors([](Actor& a) { a.FixedUpdate(); });
    cam_->FixedUpdate();
    renderMgr_->FixedUpdate();
}

void SceneMgr::OnGUI() {
    PassScope pass(dead_);
    stage_->OnGUI();
    map_->OnGUI();
    WalkActors([](Actor& a) { a.OnGUI(); });
    cam_->OnGUI();
    renderMgr_->OnGUI();
}

// ---- actors

std::vector<Actor*> SceneMgr::ActorsToArray() const {
    std::vector<Actor*> out;
    out.reserve(actors_.size());
    for (const auto& a : actors_)
        out.push_back(a.get());
    return out;
}

bool SceneMgr::AdmitActor(Actor& actor) {
    if (index_.find(std::string_view(actor.ID())) != index_.end()) return false;
    actor.OnStart();
    // OnStart may have registered another actor under this ID.
    return index_.find(std::string_view(actor.ID())) == index_.end();
}

void SceneMgr::Register(std::unique_ptr<Actor> actor) {
    Actor* raw = actor.get();
    index_.emplace(raw->ID(), raw);
    actors_.push_back(std::move(actor));
    dirty_ = true;
}

Actor* SceneMgr::GetActor(std::string_view id) const {
    auto it = index_.find(id);
    return it != index_.end() ? it->second : nullptr;
}

namespace {

// Decimal text of an actor id on the stack: look-ups by number run per event and must not allocate.
struct IdText {
    explicit IdText(std::int64_t id)
        : len(static_cast<std::size_t>(std::to_chars(buf, buf + sizeof(buf), id).ptr - buf)) {}
    std::string_view View() const { return {buf, len}; }
    char buf[24] = {};
    std::size_t len;
};

} // namespace

Actor* SceneMgr::GetActor(std::int64_t id) const {
    return GetActor(IdText(id).View());
}

void SceneMgr::RemoveActor(std::int64_t id) {
    RemoveActor(IdText(id).View());
}

void SceneMgr::RemoveActor(std::string_view id) {
    Actor* a = GetActor(id);
    if (a == nullptr) return;
    PassScope scope(dead_); // freed when the outermost caller returns
    const std::string key(id);
    a->OnDestroy();
    // OnDestroy may already have removed it.
    auto it = index_.find(std::string_view(key));
    if (it == index_.end() || it->second != a) return;
    index_.erase(it);
    auto pos = std::find_if(actors_.begin(), actors_.end(), [a](const auto& p) { return p.get() == a; });
    if (pos == actors_.end()) return;
    std::unique_ptr<Actor> gone = std::move(*pos);
    actors_.erase(pos);
    dirty_ = true;
    dead_.Drop(std::move(gone));
}

std::vector<Actor*> SceneMgr::GetActorsByType(std::string_view type) const {
    std::vector<Actor*> out;
    if (type.empty()) return out;
    for (const auto& a : actors_) {
        if (a->Type().has_value() && *a->Type() == type) out.push_back(a.get());
    }
    return out;
}

void SceneMgr::RemoveActorsByType(std::string_view type) {
    // IDs first: removing one actor may free another of the list.
    std::vector<std::string> ids;
    for (Actor* a : GetActorsByType(type))
        ids.push_back(a->ID());
    for (const auto& id : ids)
        RemoveActor(id);
}

void SceneMgr::ClearActors() {
    PassScope scope(dead_); // an OnDestroy that removes another actor must not free it under us
    const std::vector<Actor*> order = ActorsToArray();
    for (Actor* a : order) {
        if (GetActor(a->ID()) == a) a->OnDestroy();
    }
    std::vector<std::unique_ptr<Actor>> gone;
    gone.swap(actors_);
    index_.clear();
    dirty_ = true;
    for (auto& a : gone)
        dead_.Drop(std::move(a));
}

} // namespace orn
