/*
 * Keeps the quality settings as one record in the current host and answers system queries from
 * Device. Each getter and setter reaches the record through Q(), so a value set under one host is
 * read back under that same host. The system queries hold no state here and simply forward.
 */
#include "platform/engine/render/QualitySettings.h"

#include "platform/engine/app/Device.h"
#include "platform/engine/host/Host.h"

namespace eng {

namespace {
// These initial values are what the getters return until a setter replaces them.
struct QualityState : HostExtensionBase {
    int pixelLights = 4;
    int antiAliasing = 0;
    ShadowQuality shadows = ShadowQuality::All;
    ShadowResolution shadowResolution = ShadowResolution::Medium;
    int cascades = 1;
    float shadowDistance = 150.0f;
    int textureLimit = 0;
    BlendWeights blendWeights = BlendWeights::TwoBones;
};
// Gives a reference into the host's record, so assigning through it is the whole of a setter. The
// host is looked up again on each call, which lets the settings follow a change of current host.
QualityState& Q() {
    return Host::Current().Extension<QualityState>();
}
} // namespace

int QualitySettings::pixelLightCount() {
    return Q().pixelLights;
}
void QualitySettings::SetPixelLightCount(int n) {
    Q().pixelLights = n;
}
int QualitySettings::antiAliasing() {
    return Q().antiAliasing;
}
// No check against the listed sample counts: 3 would be kept and read back as 3.
void QualitySettings::SetAntiAliasing(int samples) {
    Q().antiAliasing = samples;
}
ShadowQuality QualitySettings::shadows() {
    return Q().shadows;
}
void QualitySettings::SetShadows(ShadowQuality q) {
    Q().shadows = q;
}
ShadowResolution QualitySettings::shadowResolution() {
    return Q().shadowResolution;
}
void QualitySettings::SetShadowResolution(ShadowResolution r) {
    Q().shadowResolution = r;
}
int QualitySettings::shadowCascades() {
    return Q().cascades;
}
void QualitySettings::SetShadowCascades(int n) {
    Q().cascades = n;
}
float QualitySettings::shadowDistance() {
    return Q().shadowDistance;
}
void QualitySettings::SetShadowDistance(float d) {
    Q().shadowDistance = d;
}
int QualitySettings::masterTextureLimit() {
    return Q().textureLimit;
}
void QualitySettings::SetMasterTextureLimit(int n) {
    Q().textureLimit = n;
}
BlendWeights QualitySettings::blendWeights() {
    return Q().blendWeights;
}
void QualitySettings::SetBlendWeights(BlendWeights w) {
    Q().blendWeights = w;
}

const std::string& SystemInfo::deviceModel() {
    return Device::deviceModel();
}
// Read from the Facts() record, as is the shader level below; the other queries have an accessor
// of their own on Device.
const std::string& SystemInfo::processorType() {
    return Device::Facts().processorType;
}
int SystemInfo::processorCount() {
    return Device::processorCount();
}
int SystemInfo::systemMemorySize() {
    return Device::systemMemorySize();
}
const std::string& SystemInfo::graphicsDeviceName() {
    return Device::graphicsDeviceName();
}
int SystemInfo::graphicsMemorySize() {
    return Device::graphicsMemorySize();
}
int SystemInfo::graphicsShaderLevel() {
    return Device::Facts().graphicsShaderLevel;
}

} // namespace eng
