#pragma once
// CPU paint on control textures: the controller creates one control texture ("_mask") per group of
// paintable renderers and, except for the floor group "ground", a normal texture ("_maskNormal"); Paint on a
// renderer marks texels with a target colour and a frame count, and the controller's update moves each
// marked texel there over that many frames, uploading a texture at most once a frame and only while some
// texel of it runs. Main thread only.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/math/Color.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Component.h"

namespace eng {
class Texture2D;
}

namespace skarn {

// One texel's pending change. controlInfo: bit 0 running, bits 1..7 frames done, bits 8..15 frame count.
struct PaintAnim {
    eng::Color start;
    eng::Color end;
    std::uint16_t controlInfo = 0;

    static std::uint16_t Pack(int frames, int done, bool running) {
        return static_cast<std::uint16_t>(((frames & 0xFF) << 8) | ((done & 0x7F) << 1) | (running ? 1 : 0));
    }
    int Frames() const { return controlInfo >> 8; }
    int Done() const { return (controlInfo >> 1) & 0x7F; }
    bool Running() const { return (controlInfo & 1) != 0; }
};
using PaintAnims = std::shared_ptr<std::vector<PaintAnim>>;

class BattleSplatable;

struct ControllTextureInfo {
    std::string name;
    float uv2PerMeter = 0.01f;
    float paintTime = 2.0f;
    std::int32_t texXLength = 100;
    std::int32_t texYLength = 100;
    std::vector<BattleSplatable*> controlTargets;
};

class BattleSplatable : public eng::Behaviour {
public:
    enum class PaintChannel : int { R = 0, G = 1 };
    static constexpr int MAX_FRAMES = 127; // what the done counter can hold

    std::shared_ptr<eng::Texture2D> controlTex;
    std::shared_ptr<eng::Texture2D> controlNormalTex;
    float uv2PerMeter = 0.01f;
    float paintTime = 2.0f;
    PaintAnims paintAnims;
    PaintAnims paintNormalAnims;

    void SetDatas(std::shared_ptr<eng::Texture2D> tex, float uv2PerMeter, float paintTime, PaintAnims anims,
                  std::shared_ptr<eng::Texture2D> normalTex, PaintAnims normalAnims);
    const std::shared_ptr<eng::Texture2D>& GetControlTex() const { return controlTex; }
    const std::shared_ptr<eng::Texture2D>& GetControlNormalTex() const { return controlNormalTex; }
    // `radius` is not read; a shape whose sizes are not positive or whose array is short paints nothing.
    void Paint(PaintChannel c, std::int32_t radius, std::span<const eng::Vector2> uvs, float perUVPointPaintR,
               std::span<const eng::Color> shapeColors, std::int32_t shapeWidth, std::int32_t shapeHeight,
               bool useAnim, eng::Vector3 paintNormal);
};

class BattleSplatControllTextures : public eng::Behaviour {
public:
    struct Dirty {
        bool dirty = true;
        bool useAnim = false;
    };
    struct Entry {
        std::shared_ptr<eng::Texture2D> tex;
        Dirty dirty;
        PaintAnims anims;
    };

    std::vector<ControllTextureInfo> controllTexInfos;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Lets the update run again for `tex` (it stops at the first update in which no texel runs).
    void SetDirty(const eng::Texture2D* tex);
    const std::shared_ptr<eng::Texture2D>& GroundPaintTexture() const { return groundPaintTexture_; }
    void SetGroundPaintTexture(std::shared_ptr<eng::Texture2D> t) { groundPaintTexture_ = std::move(t); }
    // One entry per texture: each group's control texture, then its normal texture when it has one.
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
    std::shared_ptr<eng::Texture2D> groundPaintTexture_;
};

} // namespace skarn
