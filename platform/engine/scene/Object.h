#pragma once
// Liveness tokens, weak handles and the engine object base.
// - A token outlives its object; its count is atomic, so handles may be copied and dropped on any thread.
// - Weak<T>::Get() reads null once the object is freed (engine objects: in the destroy phase of the frame
//   of their Destroy). Dereference only on the main thread.
// - Engine objects (Object) are created, used and destroyed on the main thread only.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace eng {

// Shared liveness flag of one object: alive until the object dies, freed when the last holder lets go.
class LivenessToken {
public:
    static LivenessToken* Create() { return new LivenessToken(); }
    void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    bool Alive() const { return alive_.load(std::memory_order_acquire); }
    void Kill() { alive_.store(false, std::memory_order_release); }

private:
    LivenessToken() = default;
    std::atomic<std::uint32_t> refs_{1};
    std::atomic<bool> alive_{true};
};

// A token alone: gives any object a liveness token so Weak<T> works on it after `delete`.
// Copies get a fresh token: identity is not copied.
class Tracked {
public:
    Tracked() : token_(LivenessToken::Create()) {}
    Tracked(const Tracked&) : token_(LivenessToken::Create()) {}
    Tracked& operator=(const Tracked&) { return *this; }
    virtual ~Tracked()
    {
        token_->Kill();
        token_->Release();
    }
    LivenessToken* Token() const { return token_; }

protected:
    // Lets an owner end liveness before the memory goes (the destroy phase does this).
    void KillToken() { token_->Kill(); }

private:
    LivenessToken* token_;
};

// Weak handle: a pointer plus the target's token.
template <class T>
class Weak {
public:
    Weak() = default;
    Weak(std::nullptr_t) {}
    Weak(T* p) { Reset(p); }
    Weak(const Weak& o) : ptr_(o.ptr_), token_(o.token_)
    {
        if (token_)
            token_->AddRef();
    }
    Weak(Weak&& o) noexcept : ptr_(o.ptr_), token_(o.token_)
    {
        o.ptr_ = nullptr;
        o.token_ = nullptr;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Weak(const Weak<U>& o) : Weak(static_cast<T*>(o.Get()))
    {
    }
    Weak& operator=(const Weak& o)
    {
        if (this != &o) {
            Weak tmp(o);
            Swap(tmp);
        }
        return *this;
    }
    Weak& operator=(Weak&& o) noexcept
    {
        Weak tmp(std::move(o));
        Swap(tmp);
        return *this;
    }
    Weak& operator=(T* p)
    {
        Reset(p);
        return *this;
    }
    ~Weak()
    {
        if (token_)
            token_->Release();
    }

    void Reset(T* p = nullptr)
    {
        if (token_)
            token_->Release();
        ptr_ = p;
        token_ = nullptr;
        if (p) {
            token_ = static_cast<const Tracked*>(p)->Token();
            token_->AddRef();
        }
    }
    T* Get() const { return token_ && token_->Alive() ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Weak& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    // The pointer as set, alive or not (for identity only, never dereference).
    T* Raw() const { return ptr_; }

private:
    void Swap(Weak& o)
    {
        std::swap(ptr_, o.ptr_);
        std::swap(token_, o.token_);
    }
    T* ptr_ = nullptr;
    LivenessToken* token_ = nullptr;
};

class Host;

// Base of engine objects: instance id (unique per host), name, liveness token.
// - Copying gives a new id and token (used by Instantiate).
class Object : public Tracked {
public:
    Object();
    Object(const Object& o);
    Object& operator=(const Object&) = delete;
    ~Object() override;

    int GetInstanceID() const { return instanceId_; }
    const std::string& name() const { return name_; }
    virtual void SetName(std::string_view n) { name_ = n; }
    // True between Destroy and the destroy phase that frees it.
    bool IsDestroyPending() const { return destroyPending_; }
    // Destroy of an object that is neither a scene object nor a component (assets and the like): their
    // owner decides; the default ends liveness so handles read null.
    virtual void OnDestroyRequested() { KillToken(); }

private:
    friend class Host;
    friend struct HostImpl;
    friend struct Cloner;
    int instanceId_;
    bool destroyPending_ = false;
    std::string name_;
};

// Deferred to the destroy phase of this frame (or the first frame at or after `delaySeconds` of game time).
// A scene object takes its subtree; a component only itself. Harmless twice; null is ignored.
void Destroy(Object* obj, float delaySeconds = 0.0f);
// Acts at once: hooks run and handles read null on return; the memory is freed in the next destroy phase,
// so an object may destroy itself from its own hook.
void DestroyImmediate(Object* obj);

// Strong-looking reference field that Instantiate remaps: a reference into the cloned subtree is pointed at
// the clone, one outside is kept. Reads null once the target is freed.
class RefBase {
public:
    virtual ~RefBase() = default;
    virtual Object* GetObject() const = 0;
    virtual void SetObject(Object* o) = 0; // o is of the same dynamic type as the old target
};

template <class T>
class Ref final : public RefBase {
public:
    Ref() = default;
    Ref(T* p) : w_(p) {}
    Ref& operator=(T* p)
    {
        w_ = p;
        return *this;
    }
    T* Get() const { return w_.Get(); }
    T* operator->() const { return w_.Get(); }
    T& operator*() const { return *w_.Get(); }
    explicit operator bool() const { return w_.Get() != nullptr; }
    bool operator==(const T* p) const { return w_.Get() == p; }
    Object* GetObject() const override { return w_.Get(); }
    void SetObject(Object* o) override { w_ = static_cast<T*>(o); }

private:
    Weak<T> w_;
};

// Visits the Ref<T> fields of a component during Instantiate.
class RefVisitor {
public:
    virtual ~RefVisitor() = default;
    virtual void Visit(RefBase& ref) = 0;
    template <class... R>
    void operator()(R&... refs)
    {
        (Visit(refs), ...);
    }
};

} // namespace eng
