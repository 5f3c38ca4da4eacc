#pragma once
// The battle kit's scene served from a local bundle for a real battle map: "root", and "environment" with
// the ground (BattleGroundControl, Tilling 2) and, when asked, the turf paint mesh.
#include <string>

#include "tests/framework/res/bundles/BundleEnv.h"
#include "tests/support/battle/BattleTables.h"

namespace skarn::test {

inline std::string GroundSceneJson(bool withPaint) {
    std::string paint = withPaint ? R"(,{"name":"paint","components":[{"type":"OrnGroundPaintMesh"}]})" : "";
    return R"({"roots":[{"name":"root"},{"name":"environment","children":[)"
           R"({"name":"ground","components":[{"type":"BattleGroundControl","Tilling":2}]})" +
           paint + "]}]}";
}

// The bundle's resource manager is ready with the scene; false when it is not.
inline bool ServeGroundScene(orn_test::BundleEnv& e, bool withPaint) {
    eng::BundleWriter w;
    w.Add(BattleTables::SCENE, "scene", GroundSceneJson(withPaint));
    e.Cache("scenes", w.Bytes());
    e.Package("asset_map.txt", std::string(BattleTables::SCENE) + ":scenes\n");
    e.Package("bundle_map.txt", "X:Y\n");
    orn::ResMgrConfig c = e.Config();
    c.asset_map_stream_file = "asset_map.txt";
    c.bundle_map_stream_file = "bundle_map.txt";
    return e.Ready(c);
}

} // namespace skarn::test
