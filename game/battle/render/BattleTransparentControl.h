#pragma once
// Fades an actor's renderers between opaque (1) and invisible (0) through a float material property over
// gradientLevels frames, switching the materials' render state and (with setShadow) shadow casting, and
// deactivating the target at the end of a hide.
// - Main thread only. Fades step in the routine phase of the shared routine host, once per frame and in the
//   order they started, as one routine per fade would (the first step at once); one routine of the host steps
//   them all, holding the controls weakly: a fade ends when its control or target is gone, and Destroy stops
//   it.
// - Show / SemiTransparentShow / Hide: a request repeated while its flag is set is ignored; a different one
//   cancels the running fade and starts its own from the current value. A hide acts one frame after it is
//   asked for, and only if checkHide still allows it then.
// - Strategies: None works on the renderers' own copies; General puts private copies in while see-through
//   and the shared materials back when opaque; MaterialMgr shares one variant per (source, fade level) from
//   the battle's collection, keeping the source where it lacks the property.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/host/Routine.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Material;
class Renderer;
class SceneObject;
} // namespace eng

namespace skarn {

class BattleMaterialCollectionMgr;
class DynamicBatchMaterialControl;
class TransparentFadeDriver;

enum class BatchingStrategy : std::uint8_t { None = 0, General = 1, MaterialMgr = 2 };

struct TransparentControlConfig {
    using CheckHandler = std::function<bool()>;
    eng::Weak<eng::SceneObject> target;
    std::int32_t gradientLevels = 30;
    float delayHideDuration = 0;
    float delaySemishowDuration = 0;
    float semiTransparentValue = 0.5f;
    std::string transparentField;
    bool tween = true; // not consulted
    std::vector<eng::Weak<eng::Renderer>> renderers;
    CheckHandler checkShow, checkSemiShow, checkHide;
    std::function<void()> ShowCb, SemiShowCb, HideCb;
    bool setShadow = false;
    std::int32_t transparentQueueOffset = 0;
    BattleMaterialCollectionMgr* MaterialMgr = nullptr;
    BatchingStrategy batchingStrt = BatchingStrategy::None;
};

class BattleTransparentControl : public eng::Tracked {
public:
    // The request whose flag is set (a hide from its request on), for callers that decide per frame.
    enum class Request : std::uint8_t { None, Show, SemiShow, Hide };

    explicit BattleTransparentControl(TransparentControlConfig config,
                                      std::shared_ptr<DynamicBatchMaterialControl> dbm = nullptr);
    ~BattleTransparentControl() override;
    BattleTransparentControl(const BattleTransparentControl&) = delete;
    BattleTransparentControl& operator=(const BattleTransparentControl&) = delete;

    void Show(bool animated);
    void SemiTransparentShow();
    void Hide();
    void SetTransparent(float value);
    float Transparent() const { return transparent_; }
    void Destroy();

    TransparentControlConfig& Config() { return config_; }
    const TransparentControlConfig& Config() const { return config_; }
    // Whether a fade or hide check is running.
    bool Busy() const { return fade_.set || checkHide_; }
    Request LastRequest() const {
        if (dohide_ || docheckhide_) return Request::Hide;
        if (dosemishow_) return Request::SemiShow;
        return doshow_ ? Request::Show : Request::None;
    }

private:
    struct Slot {
        eng::Weak<eng::Renderer> renderer;
        std::vector<std::shared_ptr<eng::Material>> shared;
        std::vector<std::shared_ptr<eng::Material>> copies;
    };
    std::size_t SlotCount() const;
    eng::Renderer* RendererAt(std::size_t i) const;
    const std::vector<std::shared_ptr<eng::Material>>& SharedAt(std::size_t i) const;
    const std::vector<std::shared_ptr<eng::Material>>& CopiesAt(std::size_t i) const;
    std::size_t MaterialCount(std::size_t slot, eng::Renderer& r) const;
    const std::shared_ptr<eng::Material>& GetMatInstance(std::size_t slot, eng::Renderer& r,
                                                         std::size_t index);
    // The collection's variant for `src` at `value` (render state made sure of), or `src` when it has none.
    const std::shared_ptr<eng::Material>& VariantFor(const std::shared_ptr<eng::Material>& src, float value);
    void WriteOwn();
    void WriteVariants();
    void SetTransparentTag(bool on);
    void SetShadow(bool on);
    void ActivateTarget();
    bool TargetGone() const;
    static void Stop(eng::RoutineHandle& h);

    friend class TransparentFadeDriver;
    enum class FadeKind : std::uint8_t { Show, SemiShow, Hide };
    // The one fade a control runs at a time, stepped by the driver: what its routine would keep between
    // waits.
    struct Fade {
        FadeKind kind = FadeKind::Show;
        // Started and neither finished nor stopped (one that ended on a gone target stays set, as its
        // routine's handle did).
        bool set = false;
        bool stepping = false; // the driver still steps it
        enum class Stage : std::uint8_t { Begin, Delay, Steps };
        Stage stage = Stage::Begin; // Delay: until deadlineNs
        std::int32_t k = 0, levels = 0;
        float from = 0, target = 0;
        std::int64_t deadlineNs = 0;
        std::int64_t frame = 0;   // the frame of its last step: the next comes in a later one
        std::uint32_t serial = 0; // tells a restarted fade from the driver's entry of an earlier one
    };
    void StartFade(FadeKind kind);
    void StopFade(FadeKind kind);
    // One step of the fade: the delay, the render state, the L + 1 steps, the finish.
    void Advance();
    static eng::Routine HideCheck(eng::Weak<BattleTransparentControl> self);

    float transparent_ = 1.0f;
    TransparentControlConfig config_;
    Fade fade_;
    std::uint32_t fadeSerial_ = 0;
    eng::RoutineHandle checkHide_;
    bool dohide_ = false, doshow_ = false, dosemishow_ = false, docheckhide_ = false;
    std::shared_ptr<DynamicBatchMaterialControl> dbm_;
    std::vector<Slot> slots_; // the own maps (General without a shared control, MaterialMgr)
    // None: per renderer, its own materials and whether each has the field, kept while the renderer (by
    // instance id), its material array (by version), each material's shader and the field are the same.
    struct OwnMaterial {
        eng::Material* material;
        const void* shader;
        bool hasField;
    };
    struct OwnSlot {
        int renderer = 0;
        std::uint64_t version = 0;
        std::vector<OwnMaterial> materials;
    };
    std::vector<OwnSlot> own_;
    std::string ownField_;
    std::vector<std::shared_ptr<eng::Material>> scratch_;
    // The variant found last in the running SetTransparent, by its source (which has the field); it points
    // into the collection, which nothing changes during the call.
    const eng::Material* memoSrc_ = nullptr;
    const std::shared_ptr<eng::Material>* memoVariant_ = nullptr;
    bool hadTarget_ = false;
    bool destroyed_ = false;
};

} // namespace skarn
