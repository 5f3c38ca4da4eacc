#pragma once
// Client-side colliders: boxes and spheres in the scene frame (y up) with masks, a tile, and enter, stay and
// exit notifications per partner. Made with std::make_shared; the collider world holds them while they are
// live and tests and notifies them (ClientPhxColliderWorld).
// - Main thread only.
// - Contacts are kept by the partner's key: its id interned by the world when it was queued (-1 before).
// - A notification handler is called contained (an exception is logged and the others still run); it may
//   subscribe or unsubscribe during the call (a new one runs from the next notification).
// - Remembered partners are held weakly: a partner that is gone is never reached. A partner removed from the
//   world that holds the collider is forgotten before its contacts are next read (Remembers included).
// - Shape, masks and tiles read as fields and change only through the setters, so the world that holds the
//   collider hears of a change made during its pass (ClientPhxColliderWorld).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/math/Int2.h"
#include "game/battle/collision/ColliderKeySet.h"
#include "game/battle/map/TileRect.h"
#include "platform/engine/math/Bounds.h"
#include "platform/engine/math/Vector.h"

namespace skarn {

class ClientPhxColliderWorld;

// A sphere by its centre and radius.
struct ColliderSphereShape {
    eng::Vector3 center;
    float radius = 0;
};

// The collider's first four cache lines hold what the world reads of it every frame (masks, key, kind, the
// shape, tiles, its place in the world and its three key sets); the rest follows.
class alignas(64) ClientPhxCollider : public std::enable_shared_from_this<ClientPhxCollider> {
public:
    enum class Shape : int { AABB = 0, Sphere = 1 };
    using Handler = std::function<void(ClientPhxCollider& other)>;

    // A notification with several subscribers; whether it has any is also kept in its collider's first line.
    class Notice {
    public:
        Notice(const Notice&) = delete;
        Notice& operator=(const Notice&) = delete;
        int Subscribe(Handler h);
        void Unsubscribe(int id);
        bool HasSubscribers() const { return live_ > 0; }
        void Raise(ClientPhxCollider& other);

    private:
        friend class ClientPhxCollider;
        Notice(std::uint8_t& bits, std::uint8_t bit) : bits_(bits), bit_(bit) {}
        std::vector<std::pair<int, Handler>> handlers_;
        std::uint8_t& bits_;
        int nextId_ = 1;
        int live_ = 0;
        int depth_ = 0;
        std::uint8_t bit_;
        bool tombstones_ = false;
    };

private:
    // The hot lines (64-byte aligned, the first 256 bytes). Kept in this order: the first line is all the
    // end-of-frame step reads of a collider that met nothing and has no exit listener.
    int mask_ = 0;
    int collisionMask_ = 0;
    int key_ = -1;
    Shape shape_;
    bool isStaticTile_ = false;
    // A contact or a tested-pair mark since the last Update: its sets need clearing.
    bool touched_ = false;
    std::uint8_t subscribed_ = 0; // kEnter, kStay, kExit: the notices with subscribers
    static constexpr std::uint8_t kEnter = 1, kStay = 2, kExit = 4;
    // The world's removal generation this collider's contacts have forgotten up to (ClientPhxColliderWorld).
    std::uint32_t purgeSeen_ = 0;
    // The world whose table held the collider at its last pass, and the collider's place there.
    ClientPhxColliderWorld* world_ = nullptr;
    std::uint32_t slot_ = 0;
    // No key of flags_ is above it (it may be above them all): forgetting removed keys below it looks at none.
    int flagsTop_ = -1;

protected:
    // A box's or a sphere's, as its kind says; the derived classes' Bounds and Sphere read it.
    union Geometry {
        eng::Bounds box;
        ColliderSphereShape sphere;
        Geometry() : box() {}
    } geom_;

private:
    orn::Int2 tile_{};
    TileRect tileArea_{};
    ColliderKeySet tempFlags_;
    ColliderKeySet checkedFlags_;
    ColliderKeySet flags_; // remembered partners; those removed since are forgotten before the next read

public:
    Notice OnCollideEnterEvent{subscribed_, kEnter};
    Notice OnCollideStayEvent{subscribed_, kStay};
    Notice OnCollideExitEvent{subscribed_, kExit};

    ClientPhxCollider(const ClientPhxCollider&) = delete;
    ClientPhxCollider& operator=(const ClientPhxCollider&) = delete;
    virtual ~ClientPhxCollider() = default;

    const std::string& ID() const { return id_; }
    int Key() const { return key_; }
    Shape ColliderShape() const { return shape_; }

    const bool& IsStaticTile = isStaticTile_;
    const orn::Int2& Tile = tile_;
    const int& Mask = mask_;
    const int& CollisionMask = collisionMask_;
    // The element's tiles; the tile pre-test measures from this rectangle. SetTile sets a one-tile rectangle.
    const TileRect& TileArea = tileArea_;
    void SetStaticTile(bool on) {
        Changing();
        isStaticTile_ = on;
    }
    void SetMask(int mask) {
        Changing();
        mask_ = mask;
    }
    void SetCollisionMask(int mask) {
        Changing();
        collisionMask_ = mask;
    }
    void SetTile(orn::Int2 t) { SetTileRect(TileRect(t, t)); }
    void SetTileRect(const TileRect& r) {
        Changing();
        tile_ = r.LB;
        tileArea_ = r;
    }
    // A box's or a sphere's centre; the size stays.
    void SetCenter(eng::Vector3 c);

    eng::Vector3 GetSize() const;
    eng::Vector3 GetCenter() const;

    // The world's contact bookkeeping.
    void OnCollide(ClientPhxCollider& other);
    void Update();
    void AddChecked(int key) {
        touched_ = true;
        checkedFlags_.Insert(key);
    }
    bool ContainsChecked(int key) const { return checkedFlags_.Contains(key); }
    bool CheckCollide(const std::vector<std::shared_ptr<ClientPhxCollider>>& others);

    bool Remembers(int key) const {
        CatchUp();
        return flags_.Contains(key);
    }
    std::size_t RememberedCount() const {
        CatchUp();
        return flags_.Size();
    }
    // Forgets a partner that left the world.
    void Forget(int key);

protected:
    ClientPhxCollider(std::string id, Shape shape);
    // Called before any change of shape, masks or tiles.
    void Changing();

private:
    friend class ClientPhxColliderWorld;
    friend class ClientPhxColliderUtil;
    const eng::Bounds& Box() const { return geom_.box; }
    const ColliderSphereShape& Ball() const { return geom_.sphere; }
    // Forgets the partners removed from the holding world since the last call; before every read of flags_.
    void CatchUp() const;
    std::string id_;
    std::vector<std::weak_ptr<ClientPhxCollider>> partners_; // of each key of flags_, in its order
    std::vector<int> toRm_;
};

class ClientAABBPhxCollider : public ClientPhxCollider {
public:
    explicit ClientAABBPhxCollider(std::string id) : ClientPhxCollider(std::move(id), Shape::AABB) {}
    const eng::Bounds& Bounds = geom_.box;
    void SetBounds(const eng::Bounds& b) {
        Changing();
        geom_.box = b;
    }
};

class ClientSpherePhxCollider : public ClientPhxCollider {
public:
    using SphereShape = ColliderSphereShape;
    explicit ClientSpherePhxCollider(std::string id) : ClientPhxCollider(std::move(id), Shape::Sphere) {}
    const SphereShape& Sphere = geom_.sphere;
    void SetSphere(const SphereShape& s) {
        Changing();
        geom_.sphere = s;
    }
    void SetRadius(float r) {
        Changing();
        geom_.sphere.radius = r;
    }
};

} // namespace skarn
