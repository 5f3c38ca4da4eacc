/*
 * Creates, finds, activates, destroys and clones scene objects, and keeps the behaviours' run
 * lists in step with those changes. A SceneObject owns its components, while parent, child and
 * root links are plain Transform pointers that have to be relinked by hand. Activation flows from
 * SetHierarchyActive to RefreshBehaviour, which sends the enable hooks and lets SyncRunLists move
 * a behaviour between lists. Destruction goes in steps: QueueDestroy marks, ProcessDestroys
 * unlinks and runs hooks, FlushGraveyard frees. Hooks can call back into this code, so state is
 * settled before a hook runs and checked again after it.
 */
#include "platform/engine/scene/SceneObject.h"

#include <algorithm>
#include <unordered_map>
#include "platform/engine/host/HostImpl.h"
#include "platform/engine/scene/Layers.h"

namespace eng {

namespace {

// Set by the constructor, because an object's first Transform does not come through AddComponent,
// where other components get their clone function.
std::unique_ptr<Component> CloneTransform(const Component& o)
{
    return std::make_unique<Transform>(static_cast<const Transform&>(o));
}

// Parents come before their children in `out`. DestroyTree relies on this: it runs hooks in this
// order and buries in the reverse one.
void CollectPreOrder(SceneObject* so, std::vector<SceneObject*>& out)
{
    out.push_back(so);
    for (Transform* c : so->transform()->children())
        CollectPreOrder(c->sceneObject(), out);
}

// The setter is passed in because scene_ is private: lambdas written inside SceneObject and Cloner
// members may touch it, this free function may not.
void SetSceneRecursive(SceneObject* so, Scene* s, void (*set)(SceneObject*, Scene*))
{
    set(so, s);
    for (Transform* c : so->transform()->children())
        SetSceneRecursive(c->sceneObject(), s, set);
}

// Splits "a/b/c" into its first segment and the rest.
std::pair<std::string_view, std::string_view> FirstSegment(std::string_view path)
{
    const size_t slash = path.find('/');
    // "b/c" gives "b" and "c"; "c" gives "c" and an empty rest, which ends the descent in
    // FindActivePath.
    if (slash == std::string_view::npos)
        return {path, {}};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

// Active-only descent along a relative path.
SceneObject* FindActivePath(SceneObject* from, std::string_view rest)
{
    SceneObject* cur = from;
    while (!rest.empty()) {
        auto [seg, tail] = FirstSegment(rest);
        SceneObject* next = nullptr;
        // The first active child with the name is taken; a later sibling of the same name is not
        // tried if the path fails further down.
        for (Transform* c : cur->transform()->children())
            if (c->sceneObject()->activeInHierarchy() && c->sceneObject()->name() == seg) {
                next = c->sceneObject();
                break;
            }
        if (!next)
            return nullptr;
        cur = next;
        rest = tail;
    }
    // With an empty rest the loop does not run and the start object itself is the hit, which is
    // how a plain name works in Find.
    return cur;
}

// False stops the whole walk, true carries on. An inactive object gives true, so its subtree is
// skipped but its siblings are still visited. The live child lists are iterated, so `f` must not
// change the hierarchy.
template <class F>
bool VisitActive(Transform* t, F& f)
{
    SceneObject* so = t->sceneObject();
    if (!so->activeInHierarchy())
        return true;
    if (!f(so))
        return false;
    for (Transform* c : t->children())
        if (!VisitActive(c, f))
            return false;
    return true;
}

template <class F>
void VisitAllActive(HostImpl& I, F f)
{
    // The active scene comes first, so when both scenes hold a match, a search for one object
    // gives the active scene's.
    for (Scene* s : {I.activeScene, I.persistentScene})
        for (Transform* r : s->roots())
            if (!VisitActive(r, f))
                return;
}

} // namespace

// ---------------------------------------------------------------- SceneObject

SceneObject::SceneObject(std::string_view name)
{
    SetName(name);
    // The Transform takes components_[0], the slot that ReplaceTransform and CloneTree write by
    // index. It is marked created so that SendCreate passes it by. Linking the object into a scene
    // is left to Create or Cloner::Run.
    auto t = std::make_unique<Transform>();
    t->owner_ = this;
    t->cloneFn_ = &CloneTransform;
    t->created_ = true;
    transform_ = t.get();
    components_.push_back(std::move(t));
    ComponentsChanged();
}

SceneObject::~SceneObject()
{
    ComponentsChanged();
    // Reverse order: later components may refer to earlier ones.
    while (!components_.empty())
        components_.pop_back();
}

SceneObject* SceneObject::Create(std::string_view name, Transform* parent)
{
    ENG_MAIN_THREAD();
    HostImpl& I = CurrentImpl();
    auto* so = new SceneObject(name);
    // A parent already queued for destruction is not used: the new object becomes a root of the
    // active scene.
    if (parent && !parent->sceneObject()->IsDestroyPending()) {
        so->scene_ = parent->sceneObject()->scene_;
        so->transform_->parent_ = parent;
        parent->children_.push_back(so->transform_);
        // A plain copy is enough here: the object holds only its Transform, so there are no hooks
        // to send.
        so->activeInHierarchy_ = parent->sceneObject()->activeInHierarchy_;
    } else {
        so->scene_ = I.activeScene;
        I.activeScene->roots_.push_back(so->transform_);
    }
    return so;
}

SceneObject* SceneObject::ParentObject() const
{
    return transform_->parent_ ? transform_->parent_->sceneObject() : nullptr;
}

SceneObject* SceneObject::Find(std::string_view path)
{
    ENG_MAIN_THREAD();
    HostImpl& I = CurrentImpl();
    if (path.empty())
        return nullptr;
    if (path.front() == '/') {
        auto [rootName, rest] = FirstSegment(path.substr(1));
        // For "/a/b" each active root named a is tried in turn until one has an active child b.
        for (Scene* s : {I.activeScene, I.persistentScene})
            for (Transform* r : s->roots()) {
                SceneObject* so = r->sceneObject();
                if (so->activeInHierarchy() && so->name() == rootName)
                    if (SceneObject* hit = FindActivePath(so, rest))
                        return hit;
            }
        return nullptr;
    }
    const auto split = FirstSegment(path);
    const std::string_view first = split.first, rest = split.second;
    SceneObject* found = nullptr;
    auto visit = [&](SceneObject* so) {
        // For "a/b", an a without an active b leaves `found` null, so the walk goes on to the next
        // a.
        if (so->name() == first)
            found = FindActivePath(so, rest);
        return found == nullptr;
    };
    VisitAllActive(I, visit);
    return found;
}

SceneObject* SceneObject::FindWithTag(std::string_view tag)
{
    ENG_MAIN_THREAD();
    SceneObject* found = nullptr;
    auto visit = [&](SceneObject* so) {
        if (so->tag_ == tag)
            found = so;
        return found == nullptr;
    };
    VisitAllActive(CurrentImpl(), visit);
    return found;
}

std::vector<SceneObject*> SceneObject::FindObjectsWithTag(std::string_view tag)
{
    ENG_MAIN_THREAD();
    std::vector<SceneObject*> out;
    auto visit = [&](SceneObject* so) {
        if (so->tag_ == tag)
            out.push_back(so);
        return true;
    };
    VisitAllActive(CurrentImpl(), visit);
    return out;
}

void SceneObject::SetTag(std::string_view tag)
{
    ENG_MAIN_THREAD();
    if (!Tags::Exists(tag)) {
        CurrentImpl().log.Error("tag is not defined: " + std::string(tag));
        return;
    }
    tag_ = tag;
}

void SceneObject::SetLayer(int layer)
{
    ENG_MAIN_THREAD();
    if (layer < 0 || layer > 31) {
        CurrentImpl().log.Error("layer out of range: " + std::to_string(layer));
        return;
    }
    layer_ = layer;
}

void SceneObject::SetActive(bool active)
{
    ENG_MAIN_THREAD();
    if (activeSelf_ == active)
        return;
    activeSelf_ = active;
    // A dying object keeps the new own flag but sends nothing; DestroyTree handles its disable
    // hooks.
    if (dying_)
        return;
    SceneObject* p = ParentObject();
    // A root counts as having an active parent.
    CurrentImpl().SetHierarchyActive(this, p ? p->activeInHierarchy_ : true);
}

void SceneObject::KeepAcrossSceneLoads()
{
    ENG_MAIN_THREAD();
    HostImpl& I = CurrentImpl();
    SceneObject* root = this;
    // Scenes list only roots, so the whole tree has to move, and scene_ is rewritten on each
    // object in it.
    while (SceneObject* p = root->ParentObject())
        root = p;
    if (root->scene_ == I.persistentScene)
        return;
    std::erase(root->scene_->roots_, root->transform_);
    I.persistentScene->roots_.push_back(root->transform_);
    SetSceneRecursive(root, I.persistentScene, [](SceneObject* so, Scene* s) { so->scene_ = s; });
}

void SceneObject::Attach(std::unique_ptr<Component> c, std::uint32_t hooks, Component::CloneFn clone)
{
    ENG_MAIN_THREAD();
    HostImpl& I = CurrentImpl();
    Component* raw = c.get();
    raw->owner_ = this;
    raw->hooks_ = hooks;
    raw->cloneFn_ = clone;
    components_.push_back(std::move(c));
    ComponentsChanged();
    // Registering before OnCreate gives this behaviour its seq_ first, so behaviours added by that
    // hook come after it in the run lists.
    if (raw->isBehaviour_)
        I.Register(static_cast<Behaviour*>(raw));
    // On an inactive object both hooks wait until SetHierarchyActive turns it on.
    if (activeInHierarchy_) {
        I.SendCreate(raw);
        // A component detached during OnCreate has a null owner_ and must not be enabled. Burying
        // does not free it at once, so `raw` can still be read.
        if (raw->isBehaviour_ && raw->owner_ == this)
            I.RefreshBehaviour(static_cast<Behaviour*>(raw));
    }
}

void SceneObject::ReplaceTransform(std::unique_ptr<Transform> t, Component::CloneFn clone)
{
    ENG_MAIN_THREAD();
    Transform* old = transform_;
    t->owner_ = this;
    t->cloneFn_ = clone;
    t->created_ = true;
    t->CopyLocalFrom(*old);
    t->parent_ = old->parent_;
    t->children_ = std::move(old->children_);
    for (Transform* ch : t->children_)
        ch->parent_ = t.get();
    // The new Transform takes the old one's slot, which keeps the sibling or root order. This has
    // to come before components_[0] is overwritten, because that frees the old Transform.
    auto& siblings = old->parent_ ? old->parent_->children_ : scene_->roots_;
    std::replace(siblings.begin(), siblings.end(), old, t.get());
    transform_ = t.get();
    components_[0] = std::move(t);
    ComponentsChanged();
    transform_->Invalidate();
    Transform::ShapeChanged();
    Transform::ParentChanged();
}

// ---------------------------------------------------------------- host: behaviours and activation

void HostImpl::Register(Behaviour* b)
{
    // Numbers only grow and the run lists are sorted by them, so behaviours stand in order of
    // registration. One that is disabled and enabled again returns to its old place.
    b->seq_ = nextBehaviourSeq++;
    if (b->hooks_ & HOOK_ON_PAUSE) pauseList.Add(b);
    if (b->hooks_ & HOOK_ON_QUIT) quitList.Add(b);
    SyncRunLists(b);
}

void HostImpl::Unregister(Behaviour* b)
{
    b->removed_ = true;
    SyncRunLists(b);
    pauseList.Remove(b);
    quitList.Remove(b);
}

namespace {
enum RunListBit : std::uint8_t { IN_START = 1, IN_FIXED = 2, IN_UPDATE = 4, IN_LATE = 8, IN_GUI = 16 };
} // namespace

// Works out which lists `b` belongs in and applies only the difference, so call it after changing
// the flags it reads. Example: an active, unstarted behaviour with update and late update hooks
// holds IN_START (1). Once started and updating it wants 4 + 8 = 12; 1 ^ 12 = 13, so it leaves
// pendingStart and enters updateList and lateList.
void HostImpl::SyncRunLists(Behaviour* b) {
    std::uint8_t want = 0;
    if (!b->removed_) {
        if (!b->started_ && b->activeAndEnabled_) want |= IN_START;
        if (b->updating_) {
            const std::uint32_t h = b->hooks_;
            want |= (h & HOOK_FIXED_UPDATE ? IN_FIXED : 0) | (h & HOOK_UPDATE ? IN_UPDATE : 0) |
                    (h & HOOK_LATE_UPDATE ? IN_LATE : 0) | (h & HOOK_ON_GUI ? IN_GUI : 0);
        }
    }
    const std::uint8_t change = want ^ b->inRunLists_;
    if (change == 0) return;
    b->inRunLists_ = want;
    const std::pair<std::uint8_t, RunList*> lists[] = {{IN_START, &pendingStart},
                                                       {IN_FIXED, &fixedList},
                                                       {IN_UPDATE, &updateList},
                                                       {IN_LATE, &lateList},
                                                       {IN_GUI, &guiList}};
    for (const auto& [bit, list] : lists)
        if (change & bit) {
            if (want & bit)
                list->Insert(b, b->seq_);
            else
                list->Remove(b, b->seq_);
        }
}

// seqs is sorted and parallel to items, so both must change together. A seq above the last is
// appended; otherwise the lower_bound below is sure to find an entry and can be dereferenced.
void RunList::Insert(Behaviour* b, std::uint64_t seq) {
    if (seqs.empty() || seq > seqs.back()) {
        items.push_back(b);
        seqs.push_back(seq);
        return;
    }
    const auto at = std::lower_bound(seqs.begin(), seqs.end(), seq);
    const auto p = static_cast<std::size_t>(at - seqs.begin());
    if (*at == seq) { // its own slot, left null by a removal in this iteration
        items[p] = b;
        return;
    }
    // In a batching iteration a middle insertion is parked for Compact, so no slot moves under the
    // loop.
    if (iterating && batching) {
        arrivals.emplace_back(seq, b);
        dirty = true;
        return;
    }
    seqs.insert(at, seq);
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(p), b);
    // Keeps the cursor on the same entry. With seqs 2, 5, 9 and the cursor at index 2, inserting 4
    // gives 2, 4, 5, 9 and moves the cursor to 3, still on 9.
    if (iterating && p <= cursor) ++cursor;
}

void RunList::Remove(Behaviour* b, std::uint64_t seq) {
    const auto at = std::lower_bound(seqs.begin(), seqs.end(), seq);
    const auto p = static_cast<std::size_t>(at - seqs.begin());
    if (at != seqs.end() && *at == seq && items[p] == b) {
        // During an iteration the slot is only set to null: indexes stay valid, and the kept seq
        // lets Insert put the behaviour back in the same place.
        if (iterating) {
            items[p] = nullptr;
            dirty = true;
        } else {
            seqs.erase(at);
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(p));
        }
        return;
    }
    // Not in items, so it may still be parked in arrivals.
    std::erase_if(arrivals, [&](const auto& a) { return a.first == seq; });
}

// Waits until the iteration is over, then squeezes out null slots and merges the parked arrivals.
// Items A, null, C with seqs 2, 5, 9 become A, C with 2, 9; an arrival with seq 4 then lands
// between them.
void RunList::Compact() {
    if (!dirty || iterating) return;
    dirty = false;
    std::size_t w = 0;
    for (std::size_t r = 0; r < items.size(); ++r)
        if (items[r]) {
            items[w] = items[r];
            seqs[w] = seqs[r];
            ++w;
        }
    items.resize(w);
    seqs.resize(w);
    std::vector<std::pair<std::uint64_t, Behaviour*>> late;
    late.swap(arrivals);
    for (const auto& [seq, b] : late)
        Insert(b, seq);
}

void HostImpl::SendCreate(Component* c)
{
    if (c->created_)
        return;
    // Set before the hook, so an activation from inside OnCreate cannot send it twice.
    c->created_ = true;
    if (c->isBehaviour_)
        Guard([&] { static_cast<Behaviour*>(c)->OnCreate(); });
}

void HostImpl::RefreshBehaviour(Behaviour* b)
{
    SceneObject* so = b->sceneObject();
    // A component that has not had OnCreate is never enabled, which is why callers run SendCreate
    // first.
    const bool should = b->enabled_ && !b->removed_ && b->created_ && so && so->activeInHierarchy_;
    if (should == b->activeAndEnabled_)
        return;
    // Flags and run lists are settled before the hook, so a hook that toggles the behaviour again
    // starts from the new state. An unstarted behaviour is not `updating_` and waits in
    // pendingStart.
    b->activeAndEnabled_ = should;
    b->updating_ = should && b->started_;
    SyncRunLists(b);
    if (should)
        Guard([&] { b->OnEnable(); });
    else
        Guard([&] { b->OnDisable(); });
}

void HostImpl::SetHierarchyActive(SceneObject* so, bool parentActive)
{
    const bool now = so->activeSelf_ && parentActive && !so->dying_;
    // No change ends the descent. When a parent is activated, a child whose own flag is off stays
    // false, and its subtree is left alone.
    if (now == so->activeInHierarchy_)
        return;
    so->activeInHierarchy_ = now;
    // Walked by index, because a hook may add components and so move the vector's storage.
    for (size_t i = 0; i < so->components_.size(); ++i) {
        Component* c = so->components_[i].get();
        if (now)
            SendCreate(c);
        if (c->isBehaviour_) {
            auto* b = static_cast<Behaviour*>(c);
            if (!now)
                StopRoutinesOf(b);
            if (c->owner_ == so)
                RefreshBehaviour(b);
        }
        if (so->activeInHierarchy_ != now)
            return; // a hook flipped it again; that call finished the job
    }
    for (size_t i = 0; i < so->transform_->children_.size(); ++i)
        SetHierarchyActive(so->transform_->children_[i]->sceneObject(), so->activeInHierarchy_);
}

// ---------------------------------------------------------------- host: destroy

void HostImpl::QueueDestroy(Object* o, float delay)
{
    // Repeated requests are dropped. A delayed one does not set the mark, so an immediate destroy
    // can still overtake it.
    if (o->destroyPending_)
        return;
    if (delay > 0) {
        // A delay of 1.5 adds 1,500,000,000 to timeNs. The handle is weak because the target may
        // die earlier.
        delayed.push_back({Weak<Object>(o), timeNs + static_cast<std::int64_t>(static_cast<double>(delay) * 1e9)});
        return;
    }
    o->destroyPending_ = true;
    destroyQueue.emplace_back(o);
}

void HostImpl::ProcessDestroys()
{
    if (!delayed.empty()) {
        for (auto& d : delayed)
            if (Object* o = d.target.Get(); o && d.dueNs <= timeNs) {
                QueueDestroy(o, 0);
                d.target.Reset();
            }
        std::erase_if(delayed, [](const DelayedDestroy& d) { return !d.target; });
    }
    // Destroys queued by hooks land in the emptied queue and are handled by another round of this
    // same phase.
    while (!destroyQueue.empty()) {
        std::vector<Weak<Object>> batch;
        batch.swap(destroyQueue);
        for (auto& w : batch)
            if (Object* o = w.Get())
                DestroyNow(o);
    }
    FlushGraveyard();
}

void HostImpl::DestroyNow(Object* o)
{
    if (auto* so = dynamic_cast<SceneObject*>(o))
        DestroyTree(so);
    else if (auto* c = dynamic_cast<Component*>(o))
        DestroyComponent(c);
    else
        o->OnDestroyRequested(); // other engine objects belong to their owner (a cache, a registry)
}

// Works in passes over the whole subtree: the OnDisable hooks run before the first OnDestroy, and
// the run lists are cleared after the last. Marking each object as dying before any hook makes
// nested SetActive and DestroyComponent calls return early.
void HostImpl::DestroyTree(SceneObject* so)
{
    if (so->dying_)
        return;
    std::vector<SceneObject*> tree;
    CollectPreOrder(so, tree);
    for (SceneObject* o : tree) {
        o->destroyPending_ = true;
        o->dying_ = true;
    }
    // Unlink first: nothing below may be found or reparented while hooks run.
    Transform* t = so->transform_;
    if (t->parent_)
        std::erase(t->parent_->children_, t);
    else if (so->scene_)
        std::erase(so->scene_->roots_, t);
    t->parent_ = nullptr;
    Transform::ShapeChanged();
    Transform::ParentChanged();

    for (SceneObject* o : tree) {
        o->activeInHierarchy_ = false;
        for (size_t i = 0; i < o->components_.size(); ++i)
            if (o->components_[i]->isBehaviour_) {
                auto* b = static_cast<Behaviour*>(o->components_[i].get());
                StopRoutinesOf(b);
                RefreshBehaviour(b);
            }
    }
    for (SceneObject* o : tree)
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            // A behaviour that never had OnCreate gets no OnDestroy either.
            if (c->isBehaviour_ && c->created_)
                Guard([&] { static_cast<Behaviour*>(c)->OnDestroy(); });
        }
    for (SceneObject* o : tree)
        for (auto& c : o->components_)
            if (c->isBehaviour_) {
                auto* b = static_cast<Behaviour*>(c.get());
                // Done once more, because the OnDisable and OnDestroy hooks may have started
                // routines.
                StopRoutinesOf(b);
                b->removed_ = true;
                SyncRunLists(b);
            }
    for (auto* L : {&pauseList, &quitList})
        L->RemoveIf([](Behaviour* b) { return b->removed_; });
    // Children are buried before their parents and freed in that order. Clearing the child lists
    // leaves no Transform pointing at a freed child.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        (*it)->transform_->children_.clear();
        Bury(*it);
    }
}

void HostImpl::Bury(Object* o)
{
    // Dead at once for every handle, freed in the next destroy phase (or at teardown): a hook of this very
    // object may still be on the stack, inside a frame or not.
    o->KillToken();
    // Components are freed along with their object, so their handles have to die here too.
    if (auto* so = dynamic_cast<SceneObject*>(o))
        for (auto& c : so->components_)
            c->KillToken();
    graveyard.push_back(o);
}

void HostImpl::FlushGraveyard()
{
    while (!graveyard.empty()) {
        std::vector<Object*> dead;
        // Swapped out before deleting, so an object buried by a destructor goes into the fresh
        // list and gets another round.
        dead.swap(graveyard);
        for (Object* o : dead)
            delete o;
    }
}

void HostImpl::DestroyComponent(Component* c)
{
    SceneObject* so = c->owner_;
    if (!so)
        return; // already detached (buried)
    if (so->dying_)
        return;
    if (c == so->transform_) {
        log.Error("cannot destroy a Transform: destroy its scene object instead (" + so->name() + ")");
        // Takes the mark back with the refusal; otherwise QueueDestroy would silently drop a later
        // request and the error line would show only once.
        c->destroyPending_ = false;
        return;
    }
    if (c->isBehaviour_) {
        auto* b = static_cast<Behaviour*>(c);
        if (b->removed_)
            return;
        StopRoutinesOf(b);
        // Set before the hooks: a nested call returns at the check above, and RefreshBehaviour now
        // sends OnDisable if the behaviour was active. OnDestroy follows.
        b->removed_ = true;
        RefreshBehaviour(b);
        if (b->created_)
            Guard([&] { b->OnDestroy(); });
        StopRoutinesOf(b);
        Unregister(b);
    }
    auto& v = so->components_;
    // Looked up only now, since the hooks may have changed the component list.
    auto it = std::find_if(v.begin(), v.end(), [&](const std::unique_ptr<Component>& p) { return p.get() == c; });
    if (it != v.end()) {
        // release() keeps erase from deleting the component, which the graveyard will free. The
        // null owner_ marks it as detached for later calls.
        Component* dead = it->release();
        v.erase(it);
        SceneObject::ComponentsChanged();
        dead->owner_ = nullptr;
        Bury(dead);
    }
}

// ---------------------------------------------------------------- Instantiate

namespace {

// Maps each copied object, Transform and component to its copy. A reference whose target has no
// entry is left as it is.
struct CloneMap final : RefVisitor {
    std::unordered_map<const Object*, Object*> map;
    void Visit(RefBase& ref) override
    {
        if (Object* o = ref.GetObject()) {
            auto it = map.find(o);
            if (it != map.end())
                ref.SetObject(it->second);
        }
    }
};

} // namespace

// State of one clone run. `made` holds the copied components, without Transforms, in pre-order;
// Run registers behaviours in that order, which fixes their place in the run lists.
struct Cloner {
    HostImpl& I;
    CloneMap refs;
    std::vector<Component*> made;

    SceneObject* CloneTree(const SceneObject& src)
    {
        auto* so = new SceneObject(src.name());
        so->tag_ = src.tag_;
        so->layer_ = src.layer_;
        so->activeSelf_ = src.activeSelf_;
        // Kept inactive during the copy, so that SetHierarchyActive at the end of Run sees a
        // change and sends the hooks.
        so->activeInHierarchy_ = false;
        if (auto t = src.transform_->Clone()) {
            auto* nt = static_cast<Transform*>(t.release());
            nt->owner_ = so;
            nt->created_ = true;
            // Frees the Transform made by the constructor and puts the copy in its slot, which
            // keeps a derived Transform type.
            so->components_[0].reset(nt);
            SceneObject::ComponentsChanged();
            so->transform_ = nt;
        }
        so->transform_->CopyLocalFrom(*src.transform_);
        refs.map[&src] = so;
        refs.map[src.transform_] = so->transform_;
        for (size_t i = 1; i < src.components_.size(); ++i) {
            const Component* c = src.components_[i].get();
            std::unique_ptr<Component> copy = c->Clone();
            // A component that is left out gets no map entry, which is how InstantiateComponent
            // comes to return null for it.
            if (!copy) {
                I.log.Warning("component not cloned (no copy): " + src.name());
                continue;
            }
            copy->owner_ = so;
            copy->created_ = false;
            refs.map[c] = copy.get();
            made.push_back(copy.get());
            so->components_.push_back(std::move(copy));
            SceneObject::ComponentsChanged();
        }
        for (Transform* ch : src.transform_->children_) {
            SceneObject* k = CloneTree(*ch->sceneObject());
            k->transform_->parent_ = so->transform_;
            so->transform_->children_.push_back(k->transform_);
        }
        return so;
    }

    static SceneObject* Run(const SceneObject& original, Transform* parent, bool worldStays, const Component* want,
                            Component** got);
};

SceneObject* Cloner::Run(const SceneObject& original, Transform* parent, bool worldStays, const Component* want,
                         Component** got)
{
    ENG_MAIN_THREAD();
    HostImpl& I = CurrentImpl();
    Cloner cl{I, {}, {}};
    SceneObject* root = cl.CloneTree(original);
    // Needs the finished map: a component may refer to an object that is copied later in the tree.
    for (Component* c : cl.made)
        c->VisitRefs(cl.refs);
    if (want && got) {
        auto it = cl.refs.map.find(want);
        *got = it != cl.refs.map.end() ? static_cast<Component*>(it->second) : nullptr;
    }
    for (Component* c : cl.made)
        if (c->isBehaviour_)
            I.Register(static_cast<Behaviour*>(c));
    if (parent && parent->sceneObject()->IsDying())
        parent = nullptr;
    // With worldStays the clone is first a root, takes the original's world pose, and is then
    // reparented keeping it. Without a parent it also gets the world pose: an original at local x
    // 2 under an unrotated, unscaled parent at x 10 gives a root at x 12.
    if (!parent || worldStays) {
        I.activeScene->roots_.push_back(root->transform_);
        SetSceneRecursive(root, I.activeScene, [](SceneObject* so, Scene* s) { so->scene_ = s; });
        root->transform_->SetPositionAndRotation(original.transform_->position(), original.transform_->rotation());
        if (parent)
            root->transform_->SetParent(parent, true);
    } else {
        root->transform_->parent_ = parent;
        parent->children_.push_back(root->transform_);
        SetSceneRecursive(root, parent->sceneObject()->scene_, [](SceneObject* so, Scene* s) { so->scene_ = s; });
        root->transform_->Invalidate();
    }
    SceneObject* p = root->ParentObject();
    // Comes last, so OnCreate and OnEnable find the tree linked and its references remapped. If
    // the original's own flag is off, no hook is sent yet.
    I.SetHierarchyActive(root, p ? p->activeInHierarchy_ : true);
    return root;
}

SceneObject* InstantiateObject(const SceneObject& original, Transform* parent, bool worldStays)
{
    return Cloner::Run(original, parent, worldStays, nullptr, nullptr);
}

SceneObject* InstantiateObject(const SceneObject& original, Vector3 position, Quaternion rotation, Transform* parent)
{
    SceneObject* so = InstantiateObject(original, parent, true);
    // The given pose is in world space, also under a parent, and replaces the one copied from the
    // original.
    so->transform()->SetPositionAndRotation(position, rotation);
    return so;
}

Component* InstantiateComponent(const Component& original, Transform* parent, bool worldStays)
{
    const SceneObject* src = original.sceneObject();
    // A detached component has no object to clone.
    if (!src)
        return nullptr;
    Component* got = nullptr;
    Cloner::Run(*src, parent, worldStays, &original, &got);
    return got;
}

} // namespace eng
