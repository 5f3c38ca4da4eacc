#pragma once
// The match's client collider world: static and dynamic tables in insertion order, pending additions and
// removals applied at the start of each Update, contact tests of each dynamic collider against the static
// ones and then the other dynamic ones (D's notification first), and the colliders' end-of-frame step.
// - Main thread only. Handlers run inside Update and may queue additions and removals (next Update); one
//   that calls OnDestroy ends the update after its notification.
// - Ids are interned to keys when queued; the same id always gets the same key in one world.
// - When a removal takes effect, the removed key is purged from every live collider's contacts, so a collider
//   that returns (or a new one under a reused id) is entered again. The removed collider keeps its own.
// - Static-tile colliders are pre-tested from a flat copy of their masks and tile rectangles, rebuilt when
//   the static table changes; the result is that of ClientPhxColliderUtil::CheckCollide. That pass visits
//   each static-dynamic pair once a frame, so it honours pairs marked as tested but marks none itself.
// - With many dynamic colliders, each one meets only those whose bounding boxes share a grid cell with its
//   own (and those too large or not finite to place), still in table order: the pairs left out are those whose
//   shapes cannot touch, so notifications, their order and partners are those of the full loop. A sphere's
//   cells reach a little past its radius, as the float pair test does.
// - That holds also when handlers change colliders during the pass (their setters tell the world): a changed
//   collider is placed again at once, and the partners still to come are listed again, so each pair is met as
//   it is when the full loop reaches it; a pair that loop already tested apart is not met again that frame.
//   A pass in which nothing changes costs nothing more.
// - Removals are applied in one pass per Update, and each live collider forgets the removed keys before its
//   contacts are next read (a notification, an exit, Remembers), so a frame with many walks no collider for
//   them. The end-of-frame step reaches the colliders that met something or were marked since the last one, and
//   those with exit listeners (also ones subscribed during the pass): Update of any other changes nothing.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/battle/collision/ClientPhxCollider.h"
#include "game/battle/collision/ClientPhxColliderUtil.h"
#include "game/battle/collision/ColliderCellGrid.h"

namespace skarn {

class ClientPhxColliderWorld {
public:
    using Ptr = std::shared_ptr<ClientPhxCollider>;

    ClientPhxColliderWorld() = default;
    ClientPhxColliderWorld(const ClientPhxColliderWorld&) = delete;
    ClientPhxColliderWorld& operator=(const ClientPhxColliderWorld&) = delete;
    ~ClientPhxColliderWorld();

    void OnStart();
    void OnDestroy();

    void AddStaticCollider(const std::string& id, Ptr collider);
    void AddDynamicCollider(const std::string& id, Ptr collider);
    void RemoveStaticCollider(const std::string& id);
    void RemoveDynamicCollider(const std::string& id);
    // The owner's removal of its own collider: when `own` still waits to be added under `id` (its actor ends
    // before the next Update), the addition is taken back, else `id` is removed as above. Removals go before
    // additions, so the waiting collider would otherwise stay for good.
    void RemoveDynamicCollider(const std::string& id, const ClientPhxCollider* own);
    ClientPhxCollider* GetCollider(const std::string& id) const;

    void Update();

    // Live tables, in insertion order.
    const std::vector<std::pair<std::string, Ptr>>& StaticColliders() const { return static_.items; }
    const std::vector<std::pair<std::string, Ptr>>& DynamicColliders() const { return dynamic_.items; }
    int KeyOf(const std::string& id);

private:
    friend class ClientPhxCollider;
    // A collider of this world is about to change its shape, masks or tiles.
    void ColliderChanging(ClientPhxCollider& c);
    // Gives the pairs between their two visits the mark the first visit would have left (see the .cpp).
    void KeepSkippedMarks(std::size_t dynamicIndex);
    // Places the colliders changed since the last call again; true when there were any.
    bool TakeChanges();
    // The turn's dynamic collider as the static pass reads it.
    struct Outer {
        int mask = 0;
        int collide = 0;
        bool sphere = false;
        eng::Vector3 centre; // a sphere's
        float radius = 0;
        ClientPhxColliderUtil::TileReach reach;
        ColliderCellGrid::Area area;       // in the dynamic grid
        ColliderCellGrid::Area staticArea; // its query of the static grid
    };
    // Takes the dynamic collider's cells, masks and turn record.
    void TakeDynamic(const ClientPhxCollider& d, std::size_t dynamicIndex);

    struct Table {
        std::vector<std::pair<std::string, Ptr>> items;
        // Its place in items is the collider's slot: a removal that moves the items writes no hash node.
        std::unordered_map<std::string, ClientPhxCollider*> index;
        std::size_t SlotOf(const std::string& id, const ClientPhxCollider* c) const;
        bool Has(const std::string& id) const { return index.count(id) != 0; }
        // Removes the listed ids (absent ones are skipped) in one pass, keeping the order of the rest; the
        // keys of those removed are appended to purged.
        bool RemoveAll(const std::vector<std::string>& ids, std::vector<int>& purged);
        void Add(const std::string& id, Ptr c);
        void Clear() {
            items.clear();
            index.clear();
        }
    };
    // One cache line per static collider: what the pass reads of it.
    struct alignas(64) StaticRec {
        int mask;
        int collisionMask;
        bool tile;
        bool box;
        bool marked; // tested-pair marks were present when the frame's pass began
        int key;
        TileRect area;
        eng::Vector3 mn, mx; // a box's corners
    };
    // Each static collider's shape as stored, to tell when it changed.
    struct StaticShape {
        eng::Vector3 v[2]{};
    };
    void RunContacts();
    // The colliders' end-of-frame step over one table.
    void EndFrame(const Table& t);
    static bool NeedsUpdate(const ClientPhxCollider& c) {
        return c.touched_ || (c.subscribed_ & ClientPhxCollider::kExit) != 0;
    }
    // A collider's shape as stored (a box's centre and extents, a sphere's centre and radius): what its cells
    // are taken from. True when it differs from `was`, which then holds it.
    static bool Retake(const ClientPhxCollider& c, eng::Vector3 (&was)[2]);
    // Notifies the pair, d first; false when a handler ended the world.
    bool Meet(ClientPhxCollider& d, ClientPhxCollider& other);
    // Tells the collider it is held here, at this place of its table.
    void Hold(ClientPhxCollider& c, std::size_t slot);
    // Lets go of every collider of the table: their changes no longer reach this world.
    void Release(Table& t);
    // Stamps the removed keys; each live collider forgets them before its contacts are next read.
    void Purge(const std::vector<int>& keys);
    // Makes c forget the keys removed since it last caught up.
    void CatchUp(ClientPhxCollider& c);
    // Takes c in at this place of a table.
    void Adopt(ClientPhxCollider& c, std::size_t slot);
    void RebuildStaticRecs();
    bool RefreshStaticRecs(); // true when a box, a tile rectangle or the cell size changed
    bool RefreshStaticRec(std::size_t i);

    Table static_;
    Table dynamic_;
    std::vector<std::pair<std::string, Ptr>> toAddStatic_;
    std::vector<std::pair<std::string, Ptr>> toAddDynamic_;
    std::vector<std::string> toRmStatic_;
    std::vector<std::string> toRmDynamic_;
    std::vector<Ptr> retired_; // waiting additions taken back, freed at the next Update
    std::unordered_map<std::string, int> keys_;
    std::vector<StaticRec> staticRecs_;
    std::vector<StaticShape> staticShapes_;
    // Colliders by the cells of the map's tile size their boxes cover (the static ones by Placed edges, queried
    // by Query ones, so a tile's box takes one cell). The static grid is rebuilt when the
    // static table, a box or a tile area changes; the dynamic one every frame, once there are enough dynamic
    // colliders to pay for it.
    using Area = ColliderCellGrid::Area;
    // A collider's box over x and z as its cells are taken from it.
    struct Extent {
        double lo[2], hi[2];
    };
    static Extent ExtentOf(const ClientPhxCollider& c);
    Area AreaOf(const Extent& x, ColliderCellGrid::Edges e = ColliderCellGrid::Edges::Closed) const;
    void BuildDynamicAreas();
    double cellSize_ = 1.0;
    double staticCellSize_ = 0.0;
    ColliderCellGrid staticGrid_;
    ColliderClassGrid dynGrid_;
    std::vector<std::uint32_t> staticCandidates_;
    bool dynGridBuilt_ = false;
    std::vector<Area> dynAreas_;
    // The dynamic colliders' masks, so that the pairs the masks rule out cost no look at the partner.
    std::vector<ColliderCellGrid::Masks> dynMasks_;
    std::vector<Outer> dynOuters_; // each dynamic collider's turn record
    std::vector<std::uint32_t> dynCandidates_;
    // Changes during the pass: the dynamic pair visits passed so far (the visit of d's partner e counts as
    // d * n + e), the count at each dynamic collider's last change, and the colliders to place again.
    std::uint64_t passed_ = 0;
    std::vector<std::uint64_t> changedAt_;
    bool changeSeen_ = false;
    std::vector<std::uint8_t> dynQueued_;
    std::vector<std::uint32_t> changedDyn_;
    std::vector<std::uint32_t> changedStatic_;
    bool inContacts_ = false;
    std::uint32_t purgeGeneration_ = 0;
    std::vector<std::uint32_t> purgedIn_; // by key: the generation of its last removal
    // The range of keys each of the last generations removed.
    struct PurgeSpan {
        int lo = 0, hi = -1;
    };
    std::array<PurgeSpan, 64> purgeSpans_{};
    std::vector<int> forget_;
    std::vector<int> purged_;
    bool staticDirty_ = true;
    bool started_ = false;
    bool inUpdate_ = false;
    bool destroyPending_ = false; // OnDestroy from a handler: the tables are emptied once Update ends
};

} // namespace skarn
