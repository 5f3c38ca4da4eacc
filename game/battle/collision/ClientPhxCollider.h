#pragma once
// Client-side colliders: boxes and spheres in the scene frame (y up) with masks, a tile, and enter, stay and
// exit notifications per partner. Made with std::make_shared; the collider world holds them while they are
// live and tests and notifies them (ClientPhxColliderWorld).
// - Main thread only.
// - Contacts are kept by the partner's key: its id interned by the world when it was queued (-1 before).
// - A notification handler is called contained (an exception is logged and the others still run); it may
//   subscribe or unsubscribe during the call (a new one runs from the next notification).
// - Remembered partners are held weakly: a partner that is gone is never reached.
// - Shape, masks and tiles read as fields and change only through the setters, so the world that holds the
//   collider hears of a change made during its pass (ClientPhxColliderWorld).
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

class ClientPhxCollider : public std::enable_shared_from_this<ClientPhxCollider> {
public:
    enum class Shape : int { AABB = 0, Sphere = 1 };
    using Handler = std::function<void(ClientPhxCollider& other)>;

    // A notification with several subscribers.
    class Notice {
    public:
        int Subscribe(Handler h);
        void Unsubscribe(int id);
        bool HasSubscribers() const { return live_ > 0; }
        void Raise(ClientPhxCollider& other);

    private:
        std::vector<std::pair<int, Handler>> handlers_;
        int nextId_ = 1;
        int live_ = 0;
        int depth_ = 0;
        bool tombstones_ = false;
    };

private:
    // What the world reads of every collider each frame comes first, on as few cache lines as it takes.
    int mask_ = 0;
    int collisionMask_ = 0;
    int key_ = -1;
    Shape shape_;
    bool isStaticTile_ = false;
    // The world whose table held the collider at its last pass, and the collider's place there.
    ClientPhxColliderWorld* world_ = nullptr;
    std::size_t slot_ = 0;
    ColliderKeySet flags_; // beside the above: the walk that places a collider also purges its contacts
    ColliderKeySet checkedFlags_;
    ColliderKeySet tempFlags_;

public:
    Notice OnCollideEnterEvent;
    Notice OnCollideStayEvent;
    Notice OnCollideExitEvent;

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
    void AddChecked(int key) { checkedFlags_.Insert(key); }
    bool ContainsChecked(int key) const { return checkedFlags_.Contains(key); }
    bool CheckCollide(const std::vector<std::shared_ptr<ClientPhxCollider>>& others);

    bool Remembers(int key) const { return flags_.Contains(key); }
    std::size_t RememberedCount() const { return flags_.Size(); }
    // Forgets a partner that left the world.
    void Forget(int key);

protected:
    ClientPhxCollider(std::string id, Shape shape) : shape_(shape), id_(std::move(id)) {}
    // Called before any change of shape, masks or tiles.
    void Changing();

private:
    friend class ClientPhxColliderWorld;
    orn::Int2 tile_{};
    TileRect tileArea_{};
    std::string id_;
    std::vector<std::weak_ptr<ClientPhxCollider>> partners_; // of each key of flags_, in its order
    std::vector<int> toRm_;
};

class ClientAABBPhxCollider : public ClientPhxCollider {
public:
    explicit ClientAABBPhxCollider(std::string id) : ClientPhxCollider(std::move(id), Shape::AABB) {}
    const eng::Bounds& Bounds = bounds_;
    void SetBounds(const eng::Bounds& b) {
        Changing();
        bounds_ = b;
    }

private:
    friend class ClientPhxCollider;
    eng::Bounds bounds_;
};

class ClientSpherePhxCollider : public ClientPhxCollider {
public:
    struct SphereShape {
        eng::Vector3 center;
        float radius = 0;
    };
    explicit ClientSpherePhxCollider(std::string id) : ClientPhxCollider(std::move(id), Shape::Sphere) {}
    const SphereShape& Sphere = sphere_;
    void SetSphere(const SphereShape& s) {
        Changing();
        sphere_ = s;
    }
    void SetRadius(float r) {
        Changing();
        sphere_.radius = r;
    }

private:
    friend class ClientPhxCollider;
    SphereShape sphere_;
};

} // namespace skarn
