#pragma once
// A weakly bound call of one named operation of a target, for animation events.
// - Main thread only. The target is any eng::Tracked whose class declares its callable operations with
//   ORN_ANIM_EVENT_METHODS(Class, Base, (OnA)(OnB)...) inside its body (Base: the nearest base that may
//   declare some too, or any other base). Static member functions are allowed; overloaded names are not.
// - Lookup searches the target's dynamic class first, then each base up the chain; the first class that
//   declares the name wins.
// - A failed binding writes "target is null", "method name is null" or "method info is null" to the engine
//   log at error kind and leaves the listener unbound (empty ID).
// - Invoke: a dead target is skipped silently. userData, when set, follows the arguments. The arguments
//   are checked against the operation's parameters (count, then each type: an exact std::any_cast, or any
//   value for a std::any parameter); a mismatch is logged as an error and nothing is called. An exception
//   from the operation is logged; Invoke never throws. Nothing is allocated.
#include <any>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/engine/scene/Object.h"

namespace orn {

using AnimEventArgs = std::span<const std::any>;

struct AnimEventMethod {
    const char* name;
    std::size_t arity;
    // Checks and calls with `args` followed by `extra` when it is not null; false when they do not match.
    bool (*call)(eng::Tracked* target, AnimEventArgs args, const std::any* extra);
};

struct AnimEventClass {
    const char* name;
    const AnimEventMethod* methods;
    std::size_t count;
    const AnimEventClass* base;
    const AnimEventMethod* Find(std::string_view method) const;
};

namespace detail {

inline const std::any& AnimArg(AnimEventArgs args, const std::any* extra, std::size_t i) {
    return i < args.size() ? args[i] : *extra;
}

template <typename P> bool AnimArgMatches(const std::any& a) {
    using D = std::remove_cvref_t<P>;
    if constexpr (std::is_same_v<D, std::any>) {
        return true;
    } else {
        return std::any_cast<D>(&a) != nullptr;
    }
}

template <typename P> decltype(auto) AnimArgGet(const std::any& a) {
    using D = std::remove_cvref_t<P>;
    if constexpr (std::is_same_v<D, std::any>) {
        return (a);
    } else {
        return *std::any_cast<D>(&a);
    }
}

template <typename... P, std::size_t... I>
bool AnimArgsMatch(AnimEventArgs args, const std::any* extra, std::index_sequence<I...>) {
    return (AnimArgMatches<P>(AnimArg(args, extra, I)) && ...);
}

template <typename Sig> struct AnimFnTraits;
template <typename R, typename C, typename... P> struct AnimFnTraits<R (C::*)(P...)> {
    using Class = C;
    static constexpr bool isStatic = false;
    using Params = std::tuple<P...>;
};
template <typename R, typename C, typename... P>
struct AnimFnTraits<R (C::*)(P...) const> : AnimFnTraits<R (C::*)(P...)> {};
template <typename R, typename C, typename... P>
struct AnimFnTraits<R (C::*)(P...) noexcept> : AnimFnTraits<R (C::*)(P...)> {};
template <typename R, typename... P> struct AnimFnTraits<R (*)(P...)> {
    using Class = void;
    static constexpr bool isStatic = true;
    using Params = std::tuple<P...>;
};
template <typename R, typename... P> struct AnimFnTraits<R (*)(P...) noexcept> : AnimFnTraits<R (*)(P...)> {};

template <auto Fn, typename Owner, typename... P, std::size_t... I>
bool AnimCallImpl(eng::Tracked* target, AnimEventArgs args, const std::any* extra,
                  std::index_sequence<I...> seq) {
    const std::size_t n = args.size() + (extra != nullptr ? 1 : 0);
    if (n != sizeof...(P) || !AnimArgsMatch<P...>(args, extra, seq)) return false;
    using Tr = AnimFnTraits<decltype(Fn)>;
    if constexpr (Tr::isStatic) {
        (void)target;
        Fn(AnimArgGet<P>(AnimArg(args, extra, I))...);
    } else {
        auto* self = dynamic_cast<typename Tr::Class*>(target);
        if (self == nullptr) return false;
        (self->*Fn)(AnimArgGet<P>(AnimArg(args, extra, I))...);
    }
    return true;
}

template <auto Fn, typename Owner, typename Tuple> struct AnimCaller;
template <auto Fn, typename Owner, typename... P> struct AnimCaller<Fn, Owner, std::tuple<P...>> {
    static bool Call(eng::Tracked* target, AnimEventArgs args, const std::any* extra) {
        return AnimCallImpl<Fn, Owner, P...>(target, args, extra, std::index_sequence_for<P...>{});
    }
    static constexpr std::size_t arity = sizeof...(P);
};

template <auto Fn, typename Owner> constexpr AnimEventMethod MakeAnimEventMethod(const char* name) {
    using C = AnimCaller<Fn, Owner, typename AnimFnTraits<decltype(Fn)>::Params>;
    return AnimEventMethod{name, C::arity, &C::Call};
}

template <typename Base> const AnimEventClass* AnimEventBaseInfo() {
    if constexpr (requires { Base::OrnAnimEventClass(); }) {
        return &Base::OrnAnimEventClass();
    } else {
        return nullptr;
    }
}

template <typename T> const AnimEventClass* AnimEventClassOfTarget(const T& t) {
    if constexpr (requires { t.OrnAnimEventClassOf(); }) {
        return &t.OrnAnimEventClassOf();
    } else {
        return nullptr;
    }
}

void WriteBindError(const char* text);

} // namespace detail

#define ORN_AE_ENTRY(m) ::orn::detail::MakeAnimEventMethod<&OrnAeSelf::m, OrnAeSelf>(#m),
#define ORN_AE_SEQ_A(m) ORN_AE_ENTRY(m) ORN_AE_SEQ_B
#define ORN_AE_SEQ_B(m) ORN_AE_ENTRY(m) ORN_AE_SEQ_A
#define ORN_AE_SEQ_A_END
#define ORN_AE_SEQ_B_END
// Expands the sequence first, then closes the trailing ORN_AE_SEQ_x (entries contain commas).
#define ORN_AE_FOR_EACH(seq) ORN_AE_FOR_EACH_END(ORN_AE_SEQ_A seq)
#define ORN_AE_FOR_EACH_END(...) ORN_AE_FOR_EACH_END_(__VA_ARGS__)
#define ORN_AE_FOR_EACH_END_(...) __VA_ARGS__##_END

#define ORN_ANIM_EVENT_METHODS(Class, Base, seq)                                                             \
public:                                                                                                      \
    static const ::orn::AnimEventClass& OrnAnimEventClass() {                                                \
        using OrnAeSelf = Class;                                                                             \
        static const ::orn::AnimEventMethod methods[] = {ORN_AE_FOR_EACH(seq)};                              \
        static const ::orn::AnimEventClass info{#Class, methods, sizeof(methods) / sizeof(methods[0]),       \
                                                ::orn::detail::AnimEventBaseInfo<Base>()};                   \
        return info;                                                                                         \
    }                                                                                                        \
    _Pragma("clang diagnostic push") _Pragma(                                                                \
        "clang diagnostic ignored \"-Winconsistent-missing-override\"") virtual const ::orn::AnimEventClass& \
    OrnAnimEventClassOf() const {                                                                            \
        return OrnAnimEventClass();                                                                          \
    }                                                                                                        \
    _Pragma("clang diagnostic pop")

class AnimationEventListener {
public:
    AnimationEventListener() = default;
    template <typename T>
    AnimationEventListener(T* target, std::string_view methodName, std::any userData = {}) {
        static_assert(std::is_base_of_v<eng::Tracked, T>, "listener targets carry a liveness token");
        const AnimEventClass* cls = target != nullptr ? detail::AnimEventClassOfTarget(*target) : nullptr;
        Bind(target, cls, methodName, std::move(userData));
    }
    AnimationEventListener(std::nullptr_t, std::string_view methodName, std::any userData = {}) {
        Bind(nullptr, nullptr, methodName, std::move(userData));
    }

    // Calls the operation with `args` (and userData); see the header note.
    void Invoke(AnimEventArgs args) const;

    const AnimEventMethod* Method() const { return method_; }
    const std::string& ID() const { return id_; }
    void SetID(std::string id) { id_ = std::move(id); }
    bool IsBound() const { return method_ != nullptr && !id_.empty(); }
    eng::Tracked* Target() const { return weakRef_.Get(); }
    const std::any& UserData() const { return userData_; }

private:
    void Bind(eng::Tracked* target, const AnimEventClass* cls, std::string_view methodName,
              std::any userData);

    std::string id_;
    eng::Weak<eng::Tracked> weakRef_;
    const AnimEventMethod* method_ = nullptr;
    std::any userData_;
};

} // namespace orn
