// The headless client: loads the start scene, whose entry starts the application, runs the frame host, and
// says where the start-up ended and what is not installed yet.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "game/skarn/SkarnAppFactory.h"
#include "game/startup/Main.h"
#include "game/startup/StartupFactories.h"
#include "game/startup/config/AppDef.h"
#include "platform/engine/scene/SceneLoad.h"
#include "platform/engine/host/Host.h"

namespace {

void Usage()
{
    std::fputs("usage: skarn [--frames N] [--fps F] [--realtime] [--root DIR] [--package FILE]\n"
               "  --frames N   frames to run (default 600; 0 runs until quit)\n"
               "  --fps F      target frame rate (default 60)\n"
               "  --realtime   pace frames on the system clock instead of fast mode\n"
               "  --root DIR   data root (default $SKARN_ROOT, else ~/.local/share/skarn)\n"
               "  --package FILE  the installed package (default: the one built with the client, "
               SKARN_DEFAULT_PACKAGE ")\n",
               stderr);
}

bool ParseInt(const char* s, long& out)
{
    char* end = nullptr;
    out = std::strtol(s, &end, 10);
    return end && *end == '\0' && end != s;
}

bool ParseDouble(const char* s, double& out)
{
    char* end = nullptr;
    out = std::strtod(s, &end);
    return end && *end == '\0' && end != s;
}

std::string DefaultRoot()
{
    if (const char* r = std::getenv("SKARN_ROOT"); r && *r)
        return r;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
        return std::string(x) + "/skarn";
    if (const char* h = std::getenv("HOME"); h && *h)
        return std::string(h) + "/.local/share/skarn";
    return "skarn-data";
}

} // namespace

int main(int argc, char** argv)
{
    long frames = 600;
    double fps = 60.0;
    bool realtime = false;
    std::string root = DefaultRoot();
    std::string package = SKARN_DEFAULT_PACKAGE;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--frames" && hasValue && ParseInt(argv[i + 1], frames) && frames >= 0) {
            ++i;
        } else if (a == "--fps" && hasValue && ParseDouble(argv[i + 1], fps) && fps > 0 && fps <= 10000) {
            ++i;
        } else if (a == "--realtime") {
            realtime = true;
        } else if (a == "--root" && hasValue) {
            root = argv[++i];
        } else if (a == "--package" && hasValue) {
            package = argv[++i];
        } else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else {
            std::fprintf(stderr, "skarn: bad argument: %s\n", argv[i]);
            Usage();
            return 2;
        }
    }

    try {
        eng::HostConfig cfg;
        cfg.rootDir = root;
        cfg.packageArchive = package;
        cfg.fps = fps;
        cfg.fastClock = !realtime;
        cfg.realtime = realtime;
        cfg.echoLog = true;
        eng::Host host(cfg);
        skarn::InstallStartupFactories();
        skarn::Main::RegisterStartScene();
        eng::SceneManager::LoadScene(skarn::Main::START_SCENE);
        const int ran = host.Run(static_cast<int>(frames));
        std::printf("host: %d frames, %.3f s game time, %lld fixed steps\n", ran,
                    static_cast<double>(host.GameTimeNs()) / 1e9, static_cast<long long>(host.FixedStepCount()));
        const orn::App* app = orn::App::Instance();
        std::printf("active state: %s\n",
                    app != nullptr ? app->GetGameMgr()->GetActiveState().ID().c_str() : "none (not started)");
        std::string missing;
        for (const auto& name : skarn::StartupFactories::Missing()) missing += (missing.empty() ? "" : ", ") + name;
        std::printf("start-up factories not installed: %s\n", missing.empty() ? "none" : missing.c_str());
        std::printf("server: %s\n", skarn::AppDef::ServerUrl.c_str());
        host.Quit(); // the entry shuts the application down
        std::printf("application: %s\n", orn::App::Instance() == nullptr ? "shut down" : "still running");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "skarn: %s\n", e.what());
        return 1;
    }
    return 0;
}
