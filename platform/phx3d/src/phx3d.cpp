// The store behind the phx3d C interface: one slot table for worlds, bodies and colliders. A slot's generation
// rises each time it is freed, so an old handle never reaches the object that reuses the slot.
// Variants for the binding's tests: PHX3D_OMIT_FORWARD_GET leaves phxBodyGetForward3D out of the export table;
// PHX3D_ABORTS makes phxWorldNew call the abort hook.
#include "platform/phx3d/include/phx3d.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Free is the zero value, so a default Slot counts as unused and Find, which is asked for one of
// the other kinds, rejects it.
enum class Kind : std::uint8_t { Free, World, Body, Collider };

struct WorldData {
    phxWorldParam param{};
    phxVect3 extent{};
    void* userData = nullptr;
    phxCollisionFn handler = nullptr;
    // Starts at 1 because phxBodyGetId returns 0 for a stale handle.
    std::uint32_t nextBodyId = 1;
    std::vector<phxHandle> added; // bodies handed to phxWorldAddBody, in order
};

struct BodyData {
    std::int32_t type = PHX_BODY_TYPE_DYNAMIC;
    phxBool sleeping = 0;
    std::uint32_t id = 0;
    phxVect3 position{};
    phxVect3 forward{};
    phxVect3 velocity{};
    // A handle and not a pointer, so a collider freed in the meantime is detected by its
    // generation.
    phxHandle collider = 0;
};

struct ColliderData {
    std::int32_t type = PHX_COLLIDER_SPHERE;
    float radius = 0.0f;
    float height = 0.0f;
    phxVect3 size{};   // AABB only
    phxVect3 offset{}; // centre relative to the body
    phxBool continuous = 0;
    std::uint32_t flag = 0;
    std::uint32_t mask = 0;
    phxHandle body = 0; // the last body made over this collider
};

// One entry of the shared table. The three data parts lie side by side, and only the one that
// matches kind has meaning.
struct Slot {
    // Survives every reset of the slot; Allocate and Release both carry it over by hand.
    std::uint32_t generation = 1;
    Kind kind = Kind::Free;
    std::uint32_t world = 0; // slot index of the owning world (bodies, colliders)
    WorldData w;
    BodyData b;
    ColliderData c;
};

// slots grows and does not shrink, so an index stays in range once given out. freeList holds the
// indices of released slots.
struct Store {
    std::vector<Slot> slots;
    std::vector<std::uint32_t> freeList;
    phxLogFn log = nullptr;
    phxAbortFn abortFn = nullptr;
};

// Built on first use, so the interface works without any set-up call.
Store& S() {
    static Store store;
    return store;
}

void Report(const char* fn, phxHandle h) {
    if (S().log == nullptr) {
        return;
    }
    char buf[128];
    // snprintf cuts an overlong text to the buffer. The buffer is on the stack, so a logger that
    // wants to keep the message has to copy it.
    std::snprintf(buf, sizeof buf, "stale phx handle: %s 0x%" PRIxPTR, fn, h);
    S().log(buf);
}

phxHandle MakeHandle(std::uint32_t index) {
    // The + 1 keeps the low half nonzero, which leaves 0 free to mean no handle: index 2 at
    // generation 1 gives 0x100000003.
    return (static_cast<phxHandle>(S().slots[index].generation) << 32) | (static_cast<phxHandle>(index) + 1);
}

// The slot of a live handle of the given kind, or null (reported).
Slot* Find(phxHandle h, Kind kind, const char* fn) {
    const std::uint64_t raw = h;
    const std::uint32_t low = static_cast<std::uint32_t>(raw & 0xffffffffu);
    const std::uint32_t gen = static_cast<std::uint32_t>(raw >> 32);
    // low is the index plus one, so its valid range is 1 to slots.size() inclusive.
    if (low == 0 || low > S().slots.size()) {
        Report(fn, h);
        return nullptr;
    }
    Slot& s = S().slots[low - 1];
    // The kind test stops a body handle from being used as a collider; the generation test stops
    // an old handle whose slot was reused for the same kind.
    if (s.kind != kind || s.generation != gen) {
        Report(fn, h);
        return nullptr;
    }
    // The pointer holds only until the next Allocate, which may move the table.
    return &s;
}

// Does no checking, so the handle should have passed Find first; 0 would give 0xffffffff.
std::uint32_t IndexOf(phxHandle h) { return static_cast<std::uint32_t>(h & 0xffffffffu) - 1; }

// Takes the most recently freed slot before growing the table, so indices are reused quickly and
// the generation is what tells old and new objects apart.
std::uint32_t Allocate(Kind kind, std::uint32_t world) {
    std::uint32_t index;
    if (!S().freeList.empty()) {
        index = S().freeList.back();
        S().freeList.pop_back();
    } else {
        index = static_cast<std::uint32_t>(S().slots.size());
        S().slots.emplace_back();
    }
    Slot& s = S().slots[index];
    const std::uint32_t gen = s.generation;
    // Clears all data of the previous object; the generation is saved around the reset because new
    // handles are built from it.
    s = Slot{};
    s.generation = gen;
    s.kind = kind;
    s.world = world;
    return index;
}

// Raising the generation makes all handles to the object stale at once. The index must be live:
// releasing it twice would put it on the free list twice and give two objects one slot.
void Release(std::uint32_t index) {
    Slot& s = S().slots[index];
    const std::uint32_t gen = s.generation + 1;
    s = Slot{};
    // Generation 0 would let a handle value repeat after wrapping; skip it.
    s.generation = gen == 0 ? 1 : gen;
    S().freeList.push_back(index);
}

void FreeWorld(std::uint32_t wi) {
    // Visits the whole table, since a world keeps no list of its colliders or of bodies that were
    // not added. Release does not resize the table, so the loop stays valid.
    for (std::uint32_t i = 0; i < S().slots.size(); ++i) {
        Slot& s = S().slots[i];
        if ((s.kind == Kind::Body || s.kind == Kind::Collider) && s.world == wi) {
            Release(i);
        }
    }
    // The world goes last and only here; its slot also carries its own index as world, but the
    // kind test above passes it over.
    Release(wi);
}

// The collider's centre: its body's position plus its own offset.
phxVect3 CenterOf(const Slot& c) {
    phxVect3 p{0.0f, 0.0f, 0.0f};
    if (c.c.body != 0) {
        const std::uint32_t bi = IndexOf(c.c.body);
        // The same checks as in Find, written out so that nothing is reported: a collider
        // outliving its body is normal, and its centre is then the offset alone.
        if (bi < S().slots.size() && S().slots[bi].kind == Kind::Body &&
            S().slots[bi].generation == static_cast<std::uint32_t>(c.c.body >> 32)) {
            p = S().slots[bi].b.position;
        }
    }
    return phxVect3{p.x + c.c.offset.x, p.y + c.c.offset.y, p.z + c.c.offset.z};
}

// Shared by both body constructors; fn is the public name that appears in reports.
phxHandle NewBody(phxHandle world, phxHandle collider, std::int32_t type, const char* fn) {
    Slot* w = Find(world, Kind::World, fn);
    if (w == nullptr) {
        return 0;
    }
    const std::uint32_t wi = IndexOf(world);
    Slot* c = Find(collider, Kind::Collider, fn);
    if (c == nullptr || c->world != wi) {
        // Find has already reported a null result, so only a live collider from another world is
        // reported here.
        if (c != nullptr) {
            Report(fn, collider);
        }
        return 0;
    }
    // Taken only after both handles passed, so failed calls use up no ids. Ids are not handed back
    // when a body is freed.
    const std::uint32_t id = S().slots[wi].w.nextBodyId++;
    const std::uint32_t bi = Allocate(Kind::Body, wi); // may move the table: no slot pointer survives this
    Slot& b = S().slots[bi];
    b.b.type = type;
    b.b.id = id;
    b.b.collider = collider;
    const phxHandle h = MakeHandle(bi);
    // Looked up again by index, as c may point into the old table. A collider used for several
    // bodies follows the newest one.
    S().slots[IndexOf(collider)].c.body = h;
    return h;
}

phxHandle NewCollider(phxHandle world, std::int32_t type, const char* fn) {
    if (Find(world, Kind::World, fn) == nullptr) {
        return 0;
    }
    // Only the index is kept across Allocate. The caller fills in the shape's dimensions
    // afterwards.
    const std::uint32_t ci = Allocate(Kind::Collider, IndexOf(world));
    S().slots[ci].c.type = type;
    return MakeHandle(ci);
}

} // namespace

extern "C" {

// Nothing to do, because S() builds the store on demand.
void phx3d_init(void) {}

// Each body and collider belongs to a world, so freeing the worlds empties the store. Table,
// generations and hooks stay, which keeps handles from before this call stale afterwards.
void phx3d_deinit(void) {
    for (std::uint32_t i = 0; i < S().slots.size(); ++i) {
        if (S().slots[i].kind == Kind::World) {
            FreeWorld(i);
        }
    }
}

void phx_set_custom_logger(phxLogFn fn) { S().log = fn; }
void phx_set_custom_abort_fn(phxAbortFn fn) { S().abortFn = fn; }

phxHandle phxWorldNew(phxWorldParam param, phxVect3 extent, void* userData) {
#ifdef PHX3D_ABORTS
    // If the hook returns, the call goes on and still creates the world.
    if (S().abortFn != nullptr) {
        S().abortFn();
    } else {
        std::abort();
    }
#endif
    // The index is unknown until Allocate returns, so 0 is passed and the world is made its own
    // owner two lines below.
    const std::uint32_t wi = Allocate(Kind::World, 0);
    Slot& w = S().slots[wi];
    w.world = wi;
    w.w.param = param;
    w.w.extent = extent;
    w.w.userData = userData;
    return MakeHandle(wi);
}

int32_t phxWorldSetCollisionHandler(phxHandle world, phxCollisionFn fn) {
    Slot* w = Find(world, Kind::World, "phxWorldSetCollisionHandler");
    if (w == nullptr) {
        return -1;
    }
    w->w.handler = fn; // kept, never called: nothing collides in a store
    return 0;
}

void phxWorldFree(phxHandle world) {
    if (Find(world, Kind::World, "phxWorldFree") != nullptr) {
        FreeWorld(IndexOf(world));
    }
}

int32_t phxWorldAddBody(phxHandle world, phxHandle body) {
    Slot* w = Find(world, Kind::World, "phxWorldAddBody");
    // Both lookups run before the test, so two bad handles give two reports.
    Slot* b = Find(body, Kind::Body, "phxWorldAddBody");
    if (w == nullptr || b == nullptr || b->world != IndexOf(world)) {
        return -1;
    }
    // A body is listed once at most, which lets phxWorldRemoveBody stop at its first match.
    for (phxHandle h : w->w.added) {
        if (h == body) {
            return 0;
        }
    }
    w->w.added.push_back(body);
    return 0;
}

// The body handle is only compared, not looked up, so a body that is not in the list is ignored
// without a report.
void phxWorldRemoveBody(phxHandle world, phxHandle body) {
    Slot* w = Find(world, Kind::World, "phxWorldRemoveBody");
    if (w == nullptr) {
        return;
    }
    auto& list = w->w.added;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == body) {
            list.erase(it);
            return;
        }
    }
}

phxHandle phxWorldGetBody(phxHandle world, uint32_t id) {
    if (Find(world, Kind::World, "phxWorldGetBody") == nullptr) {
        return 0;
    }
    const std::uint32_t wi = IndexOf(world);
    for (std::uint32_t i = 0; i < S().slots.size(); ++i) {
        const Slot& s = S().slots[i];
        // Finds any body made in the world, added or not. Comparing slot indices is enough,
        // because FreeWorld releases the bodies before the world's slot can be reused.
        if (s.kind == Kind::Body && s.world == wi && s.b.id == id) {
            return MakeHandle(i);
        }
    }
    return 0;
}

// The tick calls look the world up only to have a stale handle reported.
void phxWorldBeginTick(phxHandle world) { (void)Find(world, Kind::World, "phxWorldBeginTick"); }
void phxWorldEndTick(phxHandle world) { (void)Find(world, Kind::World, "phxWorldEndTick"); }
void phxWorldTick(phxHandle world, float) { (void)Find(world, Kind::World, "phxWorldTick"); }

phxHandle phxBodyNewDynamic(phxHandle world, phxHandle collider) {
    return NewBody(world, collider, PHX_BODY_TYPE_DYNAMIC, "phxBodyNewDynamic");
}
phxHandle phxBodyNewStatic(phxHandle world, phxHandle collider) {
    return NewBody(world, collider, PHX_BODY_TYPE_STATIC, "phxBodyNewStatic");
}

void phxBodyFree(phxHandle body) {
    Slot* b = Find(body, Kind::Body, "phxBodyFree");
    if (b == nullptr) {
        return;
    }
    // Done before Release, while the handle still names this body, so the world's list keeps no
    // dead entry. The world handle can be rebuilt from the index because a body does not outlive
    // its world.
    phxWorldRemoveBody(MakeHandle(b->world), body);
    // The collider still holds this handle; CenterOf sees the raised generation and falls back to
    // the offset.
    Release(IndexOf(body));
}

// Defines an exported getter. #name puts the function's own name into the report, expr is
// evaluated with s as the found slot, and a stale handle yields a zeroed T.
#define PHX_BODY_GET(name, T, expr)                                                                            \
    T name(phxHandle body) {                                                                                   \
        Slot* s = Find(body, Kind::Body, #name);                                                               \
        return s == nullptr ? T{} : (expr);                                                                    \
    }
// Defines the matching setter; with a stale handle nothing is written.
#define PHX_BODY_SET(name, T, field)                                                                           \
    void name(phxHandle body, T v) {                                                                           \
        if (Slot* s = Find(body, Kind::Body, #name)) {                                                         \
            s->b.field = v;                                                                                    \
        }                                                                                                      \
    }

// These expand inside the extern "C" block, so the exported names stay unmangled.
PHX_BODY_GET(phxBodyGetType, int32_t, s->b.type)
PHX_BODY_GET(phxBodyIsSleeping, phxBool, s->b.sleeping != 0 ? 1 : 0)
PHX_BODY_SET(phxBodySetSleeping, phxBool, sleeping)
PHX_BODY_GET(phxBodyGetId, uint32_t, s->b.id)
PHX_BODY_GET(phxBodyGetPosition, phxVect3, s->b.position)
PHX_BODY_SET(phxBodySetPosition, phxVect3, position)
#ifndef PHX3D_OMIT_FORWARD_GET
PHX_BODY_GET(phxBodyGetForward3D, phxVect3, s->b.forward)
#endif
PHX_BODY_SET(phxBodySetForward3D, phxVect3, forward)
PHX_BODY_GET(phxBodyGetVelocity3D, phxVect3, s->b.velocity)
PHX_BODY_SET(phxBodySetVelocity3D, phxVect3, velocity)
PHX_BODY_GET(phxBodyGetCollider, phxHandle, s->b.collider)

phxBool phxBodyCanCollide(phxHandle a, phxHandle b) {
    Slot* sa = Find(a, Kind::Body, "phxBodyCanCollide");
    Slot* sb = Find(b, Kind::Body, "phxBodyCanCollide");
    if (sa == nullptr || sb == nullptr) {
        return 0;
    }
    // Both body handles are good here; if a collider has been freed, the report comes from
    // phxColliderCanCollide and the answer is 0.
    return phxColliderCanCollide(sa->b.collider, sb->b.collider);
}

phxBool phxBodyBoxCollision(phxHandle a, phxHandle b) {
    Slot* sa = Find(a, Kind::Body, "phxBodyBoxCollision");
    Slot* sb = Find(b, Kind::Body, "phxBodyBoxCollision");
    if (sa == nullptr || sb == nullptr) {
        return 0;
    }
    const phxBox x = phxColliderGetBox(sa->b.collider);
    const phxBox y = phxColliderGetBox(sb->b.collider);
    // Boxes overlap when their ranges overlap on all three axes. Touching counts because of <=: x
    // ranges 0 to 2 and 2 to 4 pass, as 0 <= 4 and 2 <= 2.
    return (x.min.x <= y.max.x && y.min.x <= x.max.x && x.min.y <= y.max.y && y.min.y <= x.max.y &&
            x.min.z <= y.max.z && y.min.z <= x.max.z)
               ? 1
               : 0;
}

void phxBodyStopMotion(phxHandle body) { (void)Find(body, Kind::Body, "phxBodyStopMotion"); }

phxHandle phxColliderNewSphere(phxHandle world, float radius) {
    const phxHandle h = NewCollider(world, PHX_COLLIDER_SPHERE, "phxColliderNewSphere");
    // 0 means NewCollider refused the world and reported it; IndexOf must not see that value.
    if (h != 0) {
        S().slots[IndexOf(h)].c.radius = radius;
    }
    return h;
}

phxHandle phxColliderNewAABB(phxHandle world, phxVect3 size) {
    const phxHandle h = NewCollider(world, PHX_COLLIDER_AABB, "phxColliderNewAABB");
    if (h != 0) {
        // Full edge lengths; phxColliderGetBox halves them.
        S().slots[IndexOf(h)].c.size = size;
    }
    return h;
}

phxHandle phxColliderNewCylinder(phxHandle world, float radius, float height) {
    const phxHandle h = NewCollider(world, PHX_COLLIDER_CYLINDER, "phxColliderNewCylinder");
    if (h != 0) {
        S().slots[IndexOf(h)].c.radius = radius;
        S().slots[IndexOf(h)].c.height = height;
    }
    return h;
}

int32_t phxColliderFree(phxHandle collider) {
    if (Find(collider, Kind::Collider, "phxColliderFree") == nullptr) {
        return -1;
    }
    // Bodies over this collider keep its handle, which is stale from here on.
    Release(IndexOf(collider));
    return 0;
}

phxVect3 phxColliderGetCenter(phxHandle collider) {
    Slot* s = Find(collider, Kind::Collider, "phxColliderGetCenter");
    return s == nullptr ? phxVect3{} : CenterOf(*s);
}

// The collider's version of the body getter. The shape is not checked: the sphere radius of an
// AABB collider reads 0 unless it was set.
#define PHX_COLLIDER_GET(name, T, expr)                                                                        \
    T name(phxHandle collider) {                                                                               \
        Slot* s = Find(collider, Kind::Collider, #name);                                                       \
        return s == nullptr ? T{} : (expr);                                                                    \
    }
#define PHX_COLLIDER_SET(name, T, field)                                                                       \
    void name(phxHandle collider, T v) {                                                                       \
        if (Slot* s = Find(collider, Kind::Collider, #name)) {                                                 \
            s->c.field = v;                                                                                    \
        }                                                                                                      \
    }

// Writes the offset, not a world position; CenterOf adds the body's position on reading.
PHX_COLLIDER_SET(phxColliderSetCenter, phxVect3, offset)
PHX_COLLIDER_GET(phxColliderGetAABBSize, phxVect3, s->c.size)
PHX_COLLIDER_SET(phxColliderSetAABBSize, phxVect3, size)
PHX_COLLIDER_GET(phxColliderGetSphereRadius, float, s->c.radius)
PHX_COLLIDER_SET(phxColliderSetSphereRadius, float, radius)
PHX_COLLIDER_GET(phxColliderIsContinuous, phxBool, s->c.continuous != 0 ? 1 : 0)
PHX_COLLIDER_GET(phxColliderGetCollisionFlag, uint32_t, s->c.flag)
PHX_COLLIDER_SET(phxColliderSetCollisionFlag, uint32_t, flag)
PHX_COLLIDER_GET(phxColliderGetCollisionMask, uint32_t, s->c.mask)
PHX_COLLIDER_SET(phxColliderSetCollisionMask, uint32_t, mask)

int32_t phxColliderSetIsContinuous(phxHandle collider, phxBool on) {
    Slot* s = Find(collider, Kind::Collider, "phxColliderSetIsContinuous");
    if (s == nullptr) {
        return -1;
    }
    // Stored as given; the getter turns any nonzero value into 1.
    s->c.continuous = on;
    return 0;
}

phxBox phxColliderGetBox(phxHandle collider) {
    Slot* s = Find(collider, Kind::Collider, "phxColliderGetBox");
    if (s == nullptr) {
        return phxBox{};
    }
    // The box is derived on each call from the current body position, so it needs no update when
    // the body moves.
    const phxVect3 c = CenterOf(*s);
    phxVect3 half{};
    switch (s->c.type) {
    case PHX_COLLIDER_SPHERE:
        half = phxVect3{s->c.radius, s->c.radius, s->c.radius};
        break;
    case PHX_COLLIDER_CYLINDER: // upright along z, the physics frame's up
        // Radius 1 and height 4 centred at (0, 0, 5) give half sizes (1, 1, 2), so the box runs
        // from (-1, -1, 3) to (1, 1, 7).
        half = phxVect3{s->c.radius, s->c.radius, s->c.height * 0.5f};
        break;
    // Reached by PHX_COLLIDER_AABB: size (2, 4, 6) gives half sizes (1, 2, 3).
    default:
        half = phxVect3{s->c.size.x * 0.5f, s->c.size.y * 0.5f, s->c.size.z * 0.5f};
        break;
    }
    return phxBox{phxVect3{c.x - half.x, c.y - half.y, c.z - half.z}, phxVect3{c.x + half.x, c.y + half.y, c.z + half.z}};
}

phxBool phxColliderCanCollide(phxHandle a, phxHandle b) {
    Slot* sa = Find(a, Kind::Collider, "phxColliderCanCollide");
    Slot* sb = Find(b, Kind::Collider, "phxColliderCanCollide");
    if (sa == nullptr || sb == nullptr) {
        return 0;
    }
    // Both sides must accept each other: flag 1 with mask 2 against flag 2 with mask 1 gives 1,
    // but if either mask is 0 the result is 0. A new collider has flag and mask 0, so it matches
    // nothing until both are set.
    return ((sa->c.mask & sb->c.flag) != 0 && (sb->c.mask & sa->c.flag) != 0) ? 1 : 0;
}

} // extern "C"
