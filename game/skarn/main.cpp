// The headless client: loads the start scene, whose entry starts the application, runs the frame host, and
// says where the start-up ended and what is not installed yet. With --until-state it prints each road step
// as it comes and stops at the next frame on SIGINT or SIGTERM (logged out, status 130).
#include "game/startup/Main.h"
#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/cli/CommandLine.h"
#include "game/battle/flow/StageService.h"
#include "game/chat/ChatService.h"
#include "game/config/AppDef.h"
#include "game/config/StartupFactories.h"
#include "game/services/PushService.h"
#include "game/skarn/app/SkarnAppFactory.h"
#include "game/skarn/pilot/FtePilot.h"
#include "game/skarn/pilot/HomeTourPilot.h"
#include "game/skarn/pilot/MatchPicture.h"
#include "game/skarn/pilot/QuickMatchPilot.h"
#include "game/skarn/pilot/RunReporter.h"
#include "game/startup/login/LoginState.h"
#include "platform/engine/anim/AnimatorCalls.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/log/Log.h"
#include "platform/engine/scene/SceneLoad.h"
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point g_start = Clock::now();
double Elapsed() {
    return std::chrono::duration<double>(Clock::now() - g_start).count();
}

// The stop signals that came (one bit each), 0 while none did.
std::atomic<int> g_stopSignals{0};
static_assert(std::atomic<int>::is_always_lock_free);
constexpr int STOP_INT = 1;
constexpr int STOP_TERM = 2;
extern "C" void OnStopSignal(int sig) {
    g_stopSignals.fetch_or(sig == SIGINT ? STOP_INT : STOP_TERM);
}
// A terminal's Ctrl-C reaches the client and the run script, which forwards it as SIGTERM; the two may be
// handled on different threads in either order, so SIGINT is the one reported whenever it came.
const char* StopSignalName(int signals) {
    return (signals & STOP_INT) != 0 ? "SIGINT" : "SIGTERM";
}

void InstallStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// Standard output, flushed line by line; on a terminal the progress line is rewritten in place.
class LiveOut {
public:
    void Line(const std::string& line) {
        std::printf("%s%s\n", progressShown_ ? "\r\033[K" : "", line.c_str());
        progressShown_ = false;
        std::fflush(stdout);
    }
    void Progress(const std::string& line) {
        if (!tty_) return Line(line);
        std::printf("\r\033[K%s", line.c_str());
        progressShown_ = true;
        std::fflush(stdout);
    }
    // A step as it is reached, with the seconds since the client started.
    void Step(const std::string& step) { Line(Stamped("at", step)); }
    void ProgressAt(const std::string& line) { Progress(Stamped("progress at", line)); }

private:
    static std::string Stamped(const char* prefix, const std::string& text) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%s %.1f s: ", prefix, Elapsed());
        return buf + text;
    }
    bool tty_ = isatty(STDOUT_FILENO) == 1;
    bool progressShown_ = false;
};

LiveOut& Out() {
    static LiveOut out;
    return out;
}

std::string DefaultRoot() {
    if (const char* r = std::getenv("SKARN_ROOT"); r && *r) return r;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/skarn";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/skarn";
    return "skarn-data";
}

// The states and log-in sub-states the run went through, from the game manager's and the log-in state's
// own notifications (the log-in state's sub-states run several in one frame). Each is printed as it comes
// while `live` (until the match's reporter takes over).
struct Road {
    std::vector<std::string> states;
    std::vector<std::vector<std::string>> subStates; // per entry of states
    std::string last;
    bool live = false;

    void State(const std::string& id) {
        states.push_back(id);
        subStates.emplace_back();
        last = id;
        if (live) Out().Step(id);
    }
    void SubState(const std::string& name) {
        if (subStates.empty()) return;
        subStates.back().push_back(name);
        if (live) Out().Step(states.back() + " " + name);
    }
    std::string Text() const {
        std::string out;
        for (std::size_t i = 0; i < states.size(); ++i) {
            if (i > 0) out += " > ";
            out += states[i];
            if (subStates[i].empty()) continue;
            out += " [";
            for (std::size_t j = 0; j < subStates[i].size(); ++j)
                out += (j > 0 ? " > " : "") + subStates[i][j];
            out += "]";
        }
        return out;
    }
};

// Hooks the road into the log-in state as the start-up creates it: the game manager exists from then on,
// and the initial state is the active one.
void WatchRoad(const std::shared_ptr<Road>& road) {
    auto make = skarn::StartupFactories::loginState;
    if (!make) return;
    skarn::StartupFactories::loginState = [road,
                                           make](const skarn::ServerInfo& server,
                                                 const skarn::UserInfo& user) -> std::unique_ptr<orn::State> {
        std::unique_ptr<orn::State> st = make(server, user);
        orn::App* app = orn::App::Instance();
        if (app != nullptr && app->GetGameMgr() != nullptr && road->states.empty()) {
            orn::GameMgr& gm = *app->GetGameMgr();
            road->State(gm.GetActiveState().ID());
            gm.AddActiveStateChanged([road](orn::State& s) { road->State(s.ID()); });
        }
        if (auto* login = dynamic_cast<skarn::LoginState*>(st.get()))
            login->AddSubStateStarted([road](const std::string& name) { road->SubState(name); });
        return st;
    };
}

const char* Status(int code) {
    return code == 1 ? "logged in" : code == 2 ? "logging in" : "logged out";
}

// The first refusal of the log-in's requests, from the log (written on any thread): a run that ends still
// logging in names it.
class LoginFailure {
public:
    void See(const eng::LogLine& line) {
        if (line.kind != eng::LogKind::Error) return;
        // The logger heads its text with the kind ("error:\n").
        std::size_t at = line.text.find("auth init failed: ");
        if (at == std::string::npos) at = line.text.find("account login failed: ");
        if (at == std::string::npos) return;
        std::string text = line.text.substr(at);
        text = text.substr(0, text.find('\n'));
        std::lock_guard lock(mu_);
        if (first_.empty()) first_ = text;
    }
    std::string First() const {
        std::lock_guard lock(mu_);
        return first_;
    }

private:
    mutable std::mutex mu_;
    std::string first_;
};

LoginFailure& LoginFailures() {
    static LoginFailure failures;
    return failures;
}

// The states the client has, which --until-state takes.
const std::vector<std::string>& StateIds() {
    static const std::vector<std::string> ids = {"InitState",  "SetupState",  "LoginState",
                                                 "HomeState",  "BattleState", "MatchResultState"};
    return ids;
}
constexpr const char* HOME_STATE = "HomeState";

// What --match-timeout may be at most: the run's own cap, above the longest match the test server's options
// make (3 x 3600 s of start animation, count-down and regular time, with its waits and result).
constexpr double MATCH_TIMEOUT_CAP = 14400;

} // namespace

// --pilot fte: the first-time experience's pilot; --after-tutorial: on through its match to home.
struct FteOptions {
    bool pilot = false;
    bool afterTutorial = false;
};

struct RunOptions {
    std::string until;
    double timeout = 60.0;
    double fps = 60.0;
    bool afterMatch = false;
    bool pilot = false;
    std::string pilotMatchType = skarn::QuickMatchPilot::MATCH_TYPE;
    double matchTimeout = 180.0;
    bool backgroundAfterResolve = false;
    std::string snapshotPng;
    skarn::MatchPicture::When snapshotAt;
    bool homeTour = false;
    FteOptions fte;
};

void PrintLine(const std::string& line) {
    Out().Line(line);
}


const std::vector<std::string>& PilotNames() {
    static const std::vector<std::string> names = {"home-tour", "rank-match", "quick-match", "fte"};
    return names;
}

// --pilot LIST: "fte" alone, or "home-tour" and at most one match pilot after it, each once. Returns why any
// other list is refused, "" when it is taken; a taken list replaces an earlier one whole.
std::string ParsePilots(std::string_view list, std::string& matchPilot, bool& homeTour, bool& fte) {
    if (list == "fte") {
        fte = true;
        matchPilot.clear();
        homeTour = false;
        return {};
    }
    std::string match;
    bool tour = false;
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        if (name == "home-tour" && !tour && match.empty()) {
            tour = true;
        } else if ((name == "quick-match" || name == "rank-match") && match.empty()) {
            match = name;
        } else if (name == "fte" || name == "home-tour" || name == "quick-match" || name == "rank-match") {
            return "\"" + std::string(name) +
                   "\" is out of place: fte runs alone; else home-tour first, then at most one of "
                   "quick-match "
                   "and rank-match";
        } else {
            return orn::cli::CommandLine::NotOneOf(name, PilotNames());
        }
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    matchPilot = match;
    homeTour = tour;
    fte = false;
    return {};
}

// On a stop signal: the connections close as a user's quit closes them. Says how each stands then.
std::string LogOut() {
    orn::App* app = orn::App::Instance();
    if (app == nullptr || app->GetGameMgr() == nullptr) return "not started";
    orn::GameMgr& gm = *app->GetGameMgr();
    std::string out;
    auto close = [&out](const char* name, auto* service) {
        if (service == nullptr) return;
        service->Disconnect();
        out += std::string(out.empty() ? "" : ", ") + name + " " + Status(service->StatusCode());
    };
    close("stage", gm.GetService<skarn::StageService>());
    close("push", gm.GetService<skarn::PushService>());
    close("chat", gm.GetService<skarn::ChatService>());
    return out.empty() ? "no connection" : out;
}

// The start-up's lines, once the state is reached: its road (up to that state when a match follows) and how.
void PrintReached(const Road& road, const RunOptions& opt, long frames, double secs, bool matchFollows) {
    Road startup = road;
    if (matchFollows) {
        for (std::size_t i = 0; i < road.states.size(); ++i)
            if (road.states[i] == opt.until) {
                startup.states.resize(i + 1);
                startup.subStates.resize(i + 1);
                break;
            }
    }
    PrintLine("road: " + startup.Text());
    orn::GameMgr& gm = *orn::App::Instance()->GetGameMgr();
    auto* push = gm.GetService<skarn::PushService>();
    auto* chat = gm.GetService<skarn::ChatService>();
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s after %ld frames, %.1f s; push %s; chat %s",
                  opt.until == "HomeState" ? "home" : opt.until.c_str(), frames, secs,
                  Status(push ? push->StatusCode() : 0), Status(chat ? chat->StatusCode() : 0));
    PrintLine(buf);
}

int RunUntil(eng::Host& host, Road& road, const RunOptions& opt) {
    const auto start = Clock::now();
    auto deadline = start + std::chrono::duration<double>(opt.timeout);
    long frames = 0;
    auto active = [] {
        const orn::App* app = orn::App::Instance();
        return app != nullptr ? app->GetGameMgr()->GetActiveState().ID() : std::string();
    };
    auto seconds = [start] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    std::unique_ptr<skarn::RunReporter> reporter;
    std::unique_ptr<skarn::QuickMatchPilot> pilot;
    if (opt.afterMatch || opt.fte.afterTutorial)
        reporter = std::make_unique<skarn::RunReporter>(
            skarn::RunReporter::Live{[](const std::string& step) { Out().Step(step); },
                                     [](const std::string& line) { Out().ProgressAt(line); }});
    if (opt.pilot) pilot = std::make_unique<skarn::QuickMatchPilot>(PrintLine, opt.pilotMatchType);
    if (pilot) pilot->SetBackgroundAfterResolve(opt.backgroundAfterResolve);
    // The tour runs first; the match pilot and the match's time-out start once it has ended.
    std::unique_ptr<skarn::HomeTourPilot> tour;
    if (opt.homeTour) tour = std::make_unique<skarn::HomeTourPilot>(PrintLine);
    auto touring = [&] { return tour && !tour->Finished(); };
    std::unique_ptr<skarn::FtePilot> ftePilot;
    if (opt.fte.pilot) ftePilot = std::make_unique<skarn::FtePilot>(PrintLine);
    if (ftePilot) ftePilot->SetAfterTutorial(opt.fte.afterTutorial);
    if (ftePilot && reporter)
        ftePilot->SetRoadStep([&reporter](const std::string& step) {
            if (reporter) reporter->AddStep(step);
        });
    std::unique_ptr<skarn::MatchPicture> picture;
    if (!opt.snapshotPng.empty())
        picture = std::make_unique<skarn::MatchPicture>(opt.snapshotPng, opt.snapshotAt);
    bool reached = false;
    auto done = [&] {
        return (tour && tour->Failed()) ||
               (reached && !touring() && (!reporter || reporter->HomeAfterMatch()) &&
                (!ftePilot || ftePilot->Finished()));
    };
    while (!done() && Clock::now() < deadline && !host.IsQuitRequested() && g_stopSignals.load() == 0) {
        std::this_thread::sleep_until(start +
                                      std::chrono::duration<double>(static_cast<double>(frames) / opt.fps));
        host.Run(1);
        ++frames;
        const double now = seconds();
        if (!reached && active() == opt.until) {
            reached = true;
            PrintReached(road, opt, frames, now, reporter != nullptr);
            if (opt.afterMatch || opt.fte.afterTutorial)
                deadline = Clock::now() + std::chrono::duration<double>(opt.matchTimeout);
            // Each of the tour's steps has its own time-out.
            if (tour) deadline = Clock::time_point::max();
        }
        if (touring()) {
            tour->Tick(now);
            if (reached && !touring() && !tour->Failed() && opt.afterMatch)
                deadline = Clock::now() + std::chrono::duration<double>(opt.matchTimeout);
            if (touring() || tour->Failed()) continue;
        }
        if (reporter) reporter->Tick(now);
        // From the home state on, the reporter shows the road.
        if (reporter && reporter->Attached()) road.live = false;
        if (pilot) pilot->Tick(now);
        if (ftePilot) ftePilot->Tick(now);
        if (picture) picture->Tick(now);
    }
    // The shut-down's own state changes are no road.
    road.live = false;
    const orn::App* app = orn::App::Instance();
    if (const int sig = g_stopSignals.load(); sig != 0) {
        PrintLine(reporter && reporter->Attached() ? reporter->RoadLine() : "road: " + road.Text());
        const std::string last = reporter && reporter->Attached() ? reporter->LastStep() : road.last;
        char buf[96];
        std::snprintf(buf, sizeof buf,
                      "interrupted by %s after %ld frames, %.1f s; last road step: ", StopSignalName(sig),
                      frames, seconds());
        PrintLine(buf + (last.empty() ? std::string("none") : last) + "; " + LogOut());
        picture.reset();
        pilot.reset();
        ftePilot.reset();
        tour.reset();
        reporter.reset();
        host.Quit();
        return 130;
    }
    if (!reached) {
        PrintLine("road: " + road.Text());
        std::string sub;
        if (app != nullptr) {
            if (auto* login = dynamic_cast<skarn::LoginState*>(&app->GetGameMgr()->GetActiveState()))
                sub = login->CurrentSubStateName();
        }
        char buf[64];
        std::snprintf(buf, sizeof buf, " not reached after %ld frames, %.1f s; last state ", frames,
                      seconds());
        const std::string refused = LoginFailures().First();
        PrintLine(opt.until + buf + (app != nullptr ? active() : std::string("none (not started)")) +
                  ", sub-state " + (sub.empty() ? std::string("none") : sub) +
                  (refused.empty() ? std::string() : "; log-in refused: " + refused));
        host.Quit();
        return 1;
    }
    int code = 0;
    if (tour && tour->Failed()) {
        // The tour's own line named the step that failed.
        tour.reset();
        host.Quit();
        return 1;
    }
    if (reporter) {
        PrintLine(reporter->RoadLine());
        if (reporter->HomeAfterMatch()) {
            PrintLine(reporter->HudLine());
            PrintLine(reporter->MatchLine());
            PrintLine(reporter->ScoreLine());
            PrintLine(reporter->ResultLine());
            if (picture && picture->Written()) PrintLine(picture->Line());
            for (const std::string& c : reporter->CheckLines())
                PrintLine(c);
        } else {
            char buf[48];
            std::snprintf(buf, sizeof buf,
                          "match not ended within %.0f s; last road step: ", opt.matchTimeout);
            PrintLine(buf + reporter->LastStep());
            code = 1;
        }
    }
    if (ftePilot && !ftePilot->Finished()) {
        PrintLine(std::string("fte not finished within the timeout; the pilot waits for ") +
                  skarn::FtePilot::StepName(ftePilot->CurrentStep()) + ", tutorial steps " +
                  skarn::FtePilot::StepsText(ftePilot->Steps()));
        code = 1;
    }
    // The pilot, the picture and the reporter let go of the game before it shuts down.
    picture.reset();
    pilot.reset();
    ftePilot.reset();
    tour.reset();
    reporter.reset();
    host.Quit();
    return code;
}

int main(int argc, char** argv) {
    long frames = 600;
    double fps = 60.0;
    bool realtime = false;
    std::string root = DefaultRoot();
    std::string package = SKARN_DEFAULT_PACKAGE;
    std::string untilState;
    double timeout = 60.0;
    bool afterMatch = false;
    double matchTimeout = 180.0;
    std::string pilot;
    bool homeTour = false;
    bool backgroundAfterResolve = false;
    std::string snapshotPng;
    std::optional<skarn::MatchPicture::When> snapshotAt = skarn::MatchPicture::When{};
    double loginTimeout = skarn::StageService::LOGIN_TIMEOUT_MS / 1000.0;
    FteOptions fte;
    orn::cli::CommandLine cl("skarn", "[options]");
    cl.Whole("--frames", "N", "frames to run without --until-state (default 600; 0 runs until quit)", frames,
             0, 1000000000)
        .Number("--fps", "F", "target frame rate, 1 to 10000 (default 60)", fps, 1, 10000)
        .Flag("--realtime", "pace frames on the system clock instead of fast mode", realtime)
        .Text("--root", "DIR", "data root (default $SKARN_ROOT, else ~/.local/share/skarn)", root)
        .Text("--package", "FILE",
              "the installed package (default: the one built with the client, " SKARN_DEFAULT_PACKAGE ")",
              package)
        .Choice(
            "--until-state", "ID",
            "run until that state is active (instead of --frames) and end the run there, then print the road "
            "of states and log-in sub-states it took; exit 1 when it is not reached (naming a refused log-in). "
            "The pilots and --after-match run from the home state and need HomeState. Each step is printed as "
            "it comes (\"at <t> s: <step>\"); SIGINT or SIGTERM stops the run at the next frame, logged out, "
            "with status 130",
            untilState, StateIds())
        .Number("--timeout", "S", "seconds of real time allowed for --until-state (default 60)", timeout, 0,
                86400, true)
        .Flag(
            "--after-match",
            "with --until-state: go on until that state is active again after one match (at most "
            "--match-timeout S from reaching it), then print the match's road, numbers and score; in regular "
            "time a \"progress at\" line every 5 s",
            afterMatch)
        .Number("--match-timeout", "S",
                "seconds the match may take with --after-match or --after-tutorial (default 180; at most "
                "14400, the run's own cap; the run scripts give the match's own times plus its waits)",
                matchTimeout, 0, MATCH_TIMEOUT_CAP, true)
        .Custom(
            "--pilot", "LIST",
            "scripted users, comma-separated, run in turn from the home state: home-tour, then at most one "
            "of "
            "quick-match and rank-match; or fte alone. home-tour: the home's steps (home, store, chest, "
            "garage), one line each, tapping the real widgets; a step not done within 60 s ends the run with "
            "1 (without --after-match the run ends with the tour). quick-match: one quick match as a "
            "scripted "
            "user; rank-match: the same with a ranked match, through both halves of its result. fte: a new "
            "account's first steps (the avatar, the first chest, \"try_car\"); the run goes on past "
            "--until-state until the tutorial match is asked for",
            [&](std::string_view v) { return ParsePilots(v, pilot, homeTour, fte.pilot); })
        .Flag("--after-tutorial",
              "with --pilot fte: play the tutorial match, leave its result and walk home's walkthrough to "
              "its end (capped by --match-timeout)",
              fte.afterTutorial)
        .Flag("--background-after-resolve",
              "with --pilot: go to the background and back once the match is resolved, before the battle is "
              "left",
              backgroundAfterResolve)
        .Text("--snapshot-png", "FILE",
              "with --until-state: write a top-down picture of the match to FILE (PNG) and print \"picture: "
              "FILE "
              "(<w>x<h>)\" after the score line",
              snapshotPng)
        .Custom("--snapshot-at", "WHEN",
                "exit (the frame the battle is left, the default) or regular+S (S seconds into regular play)",
                [&](std::string_view v) {
                    snapshotAt = skarn::MatchPicture::When::Parse(std::string(v));
                    return snapshotAt
                               ? std::string()
                               : "\"" + std::string(v) + "\" is not one of exit, regular+S (S in seconds)";
                })
        .Number(
            "--login-timeout", "S",
            "seconds a stage may take to answer the stage log-in and the match log-in (default 10), then the "
            "stage is lost",
            loginTimeout, 0.001, 600);
    const orn::cli::CommandLine::Result parsed = cl.Parse(argc, argv);
    if (parsed.kind == orn::cli::CommandLine::Result::Kind::Help) {
        std::fputs(cl.Help().c_str(), stdout);
        return 0;
    }
    auto usageError = [](const std::string& line) {
        std::fprintf(stderr, "%s\n", line.c_str());
        return 2;
    };
    if (!parsed.Ok()) return usageError(parsed.error);
    if (fte.afterTutorial && !fte.pilot) return usageError(cl.Error("--after-tutorial", "needs --pilot fte"));
    const bool pilots = fte.pilot || homeTour || !pilot.empty();
    if (pilots && untilState.empty()) return usageError(cl.Error("--pilot", "needs --until-state"));
    if (afterMatch && untilState.empty()) return usageError(cl.Error("--after-match", "needs --until-state"));
    // They start from the home state and end there: another state would never end the run.
    if (pilots && untilState != HOME_STATE)
        return usageError(cl.Error("--pilot", "runs from the home state and needs --until-state HomeState"));
    if (afterMatch && untilState != HOME_STATE)
        return usageError(cl.Error("--after-match", "needs --until-state HomeState"));
    if (!snapshotPng.empty() && untilState.empty())
        return usageError(cl.Error("--snapshot-png", "needs --until-state"));

    skarn::StageService::SetProcessLoginTimeoutMs(static_cast<int>(std::lround(loginTimeout * 1000)));
    // Before the host starts its threads, which inherit the handlers.
    if (!untilState.empty()) InstallStopSignals();
    try {
        eng::HostConfig cfg;
        cfg.rootDir = root;
        cfg.packageArchive = package;
        cfg.fps = fps;
        cfg.fastClock = !realtime;
        cfg.realtime = realtime;
        cfg.echoLog = true;
        cfg.logSubscriber = [](const eng::LogLine& line) { LoginFailures().See(line); };
        eng::Host host(cfg);
        // A test's probe: over a match the animators' call lists would grow by megabytes a minute.
        eng::SetAnimatorCallRecording(false);
        skarn::InstallStartupFactories();
        auto road = std::make_shared<Road>();
        road->live = !untilState.empty();
        if (!untilState.empty()) WatchRoad(road);
        skarn::Main::RegisterStartScene();
        eng::SceneManager::LoadScene(skarn::Main::START_SCENE);
        if (!untilState.empty())
            return RunUntil(host, *road,
                            RunOptions{untilState, timeout, fps, afterMatch, !pilot.empty(),
                                       pilot == "rank-match" ? skarn::QuickMatchPilot::RANK_TYPE
                                                             : skarn::QuickMatchPilot::MATCH_TYPE,
                                       matchTimeout, backgroundAfterResolve, snapshotPng, *snapshotAt,
                                       homeTour, fte});
        const int ran = host.Run(static_cast<int>(frames));
        std::printf("host: %d frames, %.3f s game time, %lld fixed steps\n", ran,
                    static_cast<double>(host.GameTimeNs()) / 1e9,
                    static_cast<long long>(host.FixedStepCount()));
        const orn::App* app = orn::App::Instance();
        std::printf("active state: %s\n",
                    app != nullptr ? app->GetGameMgr()->GetActiveState().ID().c_str() : "none (not started)");
        std::string missing;
        for (const auto& name : skarn::StartupFactories::Missing())
            missing += (missing.empty() ? "" : ", ") + name;
        std::printf("start-up factories not installed: %s\n", missing.empty() ? "none" : missing.c_str());
        std::printf("server: %s\n", skarn::AppDef::ServerUrl.c_str());
        const bool loggingIn = app != nullptr && app->GetGameMgr()->GetActiveState().ID() == "LoginState";
        host.Quit(); // the entry shuts the application down
        std::printf("application: %s\n", orn::App::Instance() == nullptr ? "shut down" : "still running");
        // A run that ended still logging in after a refusal failed, whatever frames it ran.
        if (const std::string refused = LoginFailures().First(); loggingIn && !refused.empty()) {
            std::fflush(stdout);
            std::fprintf(stderr, "skarn: log-in refused: %s\n", refused.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "skarn: %s\n", e.what());
        return 1;
    }
    return 0;
}
