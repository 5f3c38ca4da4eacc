#pragma once
// Engine quality settings and system information of the current host. Settings are recorded and read back
// as set; nothing renders differently.
// - Main thread only. Values are stored as given: callers map outside input to the enumerations.
#include <string>

namespace eng {

enum class ShadowQuality : int { Disable = 0, HardOnly = 1, All = 2 };
enum class ShadowResolution : int { Low = 0, Medium = 1, High = 2, VeryHigh = 3 };
enum class BlendWeights : int { OneBone = 1, TwoBones = 2, FourBones = 4 };

class QualitySettings {
public:
    static int pixelLightCount();
    static void SetPixelLightCount(int n);
    static int antiAliasing(); // samples: 0, 2, 4 or 8
    static void SetAntiAliasing(int samples);
    static ShadowQuality shadows();
    static void SetShadows(ShadowQuality q);
    static ShadowResolution shadowResolution();
    static void SetShadowResolution(ShadowResolution r);
    static int shadowCascades();
    static void SetShadowCascades(int n);
    static float shadowDistance();
    static void SetShadowDistance(float d);
    static int masterTextureLimit();
    static void SetMasterTextureLimit(int n);
    static BlendWeights blendWeights();
    static void SetBlendWeights(BlendWeights w);
};

// The device's facts as the engine reports them (eng::Device).
class SystemInfo {
public:
    static const std::string& deviceModel();
    static const std::string& processorType();
    static int processorCount();
    static int systemMemorySize();
    static const std::string& graphicsDeviceName();
    static int graphicsMemorySize();
    static int graphicsShaderLevel();
};

} // namespace eng
