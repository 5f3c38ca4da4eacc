#pragma once
// Graphics: what a canvas shows and what pointer hits land on. Nothing is drawn; meshes are built for tests.
// - Main thread only. A graphic belongs to the nearest enabled canvas above it.
// - Cross-fades tint the graphic over time (game or unscaled) toward a target; the tint is read through
//   canvasRendererColor(). A fade reaches its target exactly at its duration.
// - OnPopulateMesh(vh) is the mesh hook: SetVerticesDirty() asks for a rebuild in the render phase (or call
//   Rebuild()); vh arrives cleared. mesh() and rebuildCount() show what the last render left: a colour
//   change reaches the mesh in the render after it.
// - raycastTarget off takes the graphic out of hit tests; a transparent one still catches.
#include "platform/engine/math/Color.h"
#include "platform/engine/scene/Component.h"
#include "platform/engine/ui/Layout.h"
#include "platform/engine/ui/RectTransform.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Canvas;
class Camera;
class Font;
class Sprite;
class Texture2D;
struct UIRegistry;
class GraphicQueue;

struct UIVertex {
    Vector3 position;
    Color32 color;
    Vector2 uv0;
};

// Vertex builder handed to OnPopulateMesh.
class VertexHelper {
public:
    void Clear() {
        verts_.clear();
        indices_.clear();
    }
    int currentVertCount() const { return static_cast<int>(verts_.size()); }
    int currentIndexCount() const { return static_cast<int>(indices_.size()); }
    void AddVert(Vector3 pos, Color32 color, Vector2 uv) { verts_.push_back(UIVertex{pos, color, uv}); }
    void AddVert(const UIVertex& v) { verts_.push_back(v); }
    void AddTriangle(int a, int b, int c) {
        indices_.push_back(a);
        indices_.push_back(b);
        indices_.push_back(c);
    }
    // Two triangles over four new vertices (bl, tl, tr, br).
    void AddQuad(const UIVertex (&v)[4]);
    const std::vector<UIVertex>& vertices() const { return verts_; }
    const std::vector<int>& indices() const { return indices_; }

private:
    friend class Graphic;
    std::vector<UIVertex> verts_;
    std::vector<int> indices_;
};

class Graphic : public Behaviour {
public:
    bool raycastTarget = true;

    Graphic();
    Graphic(const Graphic& o);
    ~Graphic() override;

    Color color() const { return color_; }
    void SetColor(Color c);
    // color() times the current cross-fade tint.
    Color canvasRendererColor() const;
    Color tint() const { return tint_; }

    // Fades the tint's rgb (and alpha when useAlpha) to targetColor over duration seconds.
    void CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha);
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
    bool isFading() const { return fading_; }

    RectTransform* rectTransform() const;
    Canvas* canvas() const;
    // Extra hit rule of a graphic type; the rectangle test is done by the caller.
    virtual bool Raycast(Vector2 screenPoint, const Camera* eventCamera) const;

    void SetVerticesDirty();
    bool verticesDirty() const {
        Settle();
        return dirty_ || colorDirty_;
    }
    // Rebuilds the mesh now.
    void Rebuild();
    const VertexHelper& mesh() const;
    int rebuildCount() const {
        Settle();
        return rebuildCount_;
    }

    void OnEnable() override;
    void OnDisable() override;

protected:
    virtual void OnPopulateMesh(VertexHelper& vh);

private:
    friend struct UIRegistry;
    friend class TweenAlpha;
    // SetColor of the colour with alpha `a`, inline for the per-frame alpha writer (defined in UIRegistry.h).
    void WriteAlpha(float a);
    // One step of a running cross-fade (the registry ticks fading graphics in the update phase).
    void TickFade();
    void StartFade();
    void QueueDirty() {
        if (!queuedDirty_ && registered_) {
            Enqueue();
        }
    }
    [[gnu::noinline]] void Enqueue();
    // The render-phase update of a queued graphic: a colour-only change of a mesh the toolkit's own
    // rectangle builder made, over an unchanged rectangle, recolours the vertices in place.
    void UpdateMesh();
    // The render-phase update of every queued graphic, in queue order (the registry's rebuild).
    static void UpdateQueued(GraphicQueue& queue);
    void Recolor();
    bool CanRecolor();
    [[gnu::noinline]] bool SameMeshRect(); // the rectangle recomputed through the parent chain
    // A colour-only change of a mesh that a recolour would update (an own type's rectangle over unmoved
    // shapes) joins no render walk: it is stamped with the registry's render count, and the render that
    // moves the count on commits it. The update count and the vertex colours catch up when next read or
    // changed, so what a caller sees is what a recolour in the render phase would have left.
    bool CanStampColor() const;
    void Settle() const;      // counts a stamped change that a render has committed since
    void Materialize() const; // the vertex colours of a committed change
    void DropStamp();         // a pending stamped change goes back to waiting as an ordinary colour change
    [[gnu::noinline]] void ChangeColor(Color c); // SetColor past a write already waiting for its render
    // Settle and stamp again for the render count `now`, for a graphic whose committed stamp still holds.
    void Restamp(UIRegistry& r, std::uint64_t now);
    // What a colour write reads and writes, together.
    Color color_ = Color::white();
    // The render count a stamped colour change waits for (0: none) and the colour the mesh shows meanwhile.
    mutable std::uint64_t colorStamp_ = 0;
    UIRegistry* registry_ = nullptr;
    std::uint64_t meshShape_ = 0; // Transform::ShapeVersion() at which meshRect_ was last known current
    mutable Color shown_ = Color::white();
    mutable int rebuildCount_ = 0;
    bool dirty_ = true;
    mutable bool colorDirty_ = false;
    mutable bool stale_ = false; // the vertices do not show shown_ yet
    bool rectMesh_ = false; // the mesh came from the base builder over meshRect_
    // 1: a toolkit type that builds with the base builder, 0: another type, -1: not known yet.
    mutable signed char ownType_ = -1;
    bool registered_ = false; // in registry_'s lists (a registry that goes first clears this)
    bool queuedDirty_ = false;
    bool queuedFade_ = false;
    Color tint_ = Color::white();
    Color fadeFrom_ = Color::white();
    Color fadeTo_ = Color::white();
    float fadeDuration_ = 0.0f;
    float fadeElapsed_ = 0.0f;
    bool fadeUnscaled_ = false;
    bool fadeAlpha_ = false;
    bool fadeRgb_ = false;
    bool fading_ = false;
    mutable VertexHelper mesh_;
    Rect meshRect_;
    mutable const Transform* rtKey_ = nullptr;
    mutable RectTransform* rt_ = nullptr;
};

class Image : public Graphic {
public:
    enum class Type : int { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };

    std::shared_ptr<Sprite> sprite;
    Type type = Type::Simple;
    float fillAmount = 1.0f;
    bool preserveAspect = false;

    void SetSprite(std::shared_ptr<Sprite> s);
    // Size delta becomes the sprite's pixel size (no sprite: unchanged).
    void SetNativeSize();
};

class RawImage : public Graphic {
public:
    std::shared_ptr<Texture2D> texture;
    Rect uvRect{0, 0, 1, 1};
    void SetNativeSize();
};

class Text : public Graphic, public ILayoutElement {
public:
    enum class Wrap : int { Wrap = 0, Overflow = 1 };

    int fontSize = 14;
    bool supportRichText = true;
    Wrap horizontalOverflow = Wrap::Wrap;

    const std::string& text() const { return text_; }
    void SetText(std::string_view t);
    // The font the text is drawn with; null is the engine's default. The metric does not depend on it.
    const std::shared_ptr<Font>& font() const { return font_; }
    void SetFont(std::shared_ptr<Font> f) { font_ = std::move(f); }

    // Unwrapped width; height for the current width when wrapping.
    float preferredWidth() const override;
    float preferredHeight() const override;
    float minWidth() const override { return 0.0f; }
    float minHeight() const override { return 0.0f; }
    float flexibleWidth() const override { return -1.0f; }
    float flexibleHeight() const override { return -1.0f; }
    int layoutPriority() const override { return 0; }
    // Lines at the current width (wrapping on) or unwrapped.
    int lineCount() const;

private:
    std::string text_;
    std::shared_ptr<Font> font_;
};

} // namespace eng
