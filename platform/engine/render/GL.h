#pragma once
// Immediate-mode drawing, recorded: GL::Begin(GL::LINES), colours and vertices, End. Each pair of vertices
// makes one line with the colour set before its second vertex and the material whose pass was set last
// (Material::SetPass). Lines are kept for the current frame: the record is emptied when a frame starts.
// - Main thread only. Other modes are accepted and record nothing.
#include <string>
#include <vector>

#include "platform/engine/math/Color.h"
#include "platform/engine/math/Vector.h"

namespace eng {

class Material;

class GL {
public:
    static constexpr int LINES = 1;
    static constexpr int TRIANGLES = 4;
    static constexpr int QUADS = 7;

    struct Line {
        Vector3 from;
        Vector3 to;
        eng::Color color;
        std::string material; // name of the material whose pass was set, "" for none
    };

    static void Begin(int mode);
    static void Color(eng::Color c);
    static void Vertex3(float x, float y, float z);
    static void Vertex(Vector3 v) { Vertex3(v.x, v.y, v.z); }
    static void End();
    static void PushMatrix();
    static void PopMatrix();
    static void LoadOrtho();
    // Clears the active render target (RenderTexture::active(); the screen when null) and records it.
    static void Clear(bool clearDepth, bool clearColor, eng::Color backgroundColor, float depth = 1.0f);

    static const std::vector<Line>& lines();
    static void SetPassMaterial(const Material* m);
    static void BeginFrame(); // empties the line record
};

} // namespace eng
