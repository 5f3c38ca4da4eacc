/*
 * Lets the HTTP tests observe side effects that otherwise leave no trace. The doubles append what
 * they receive to plain public members, which a test reads afterwards. LogCapture and HookDoubles
 * register themselves with global services on construction and unregister on destruction, so their
 * scope decides what is observed. PumpUntil joins the test's thread to a worker by running updates
 * until a condition holds.
 */
#pragma once
// Doubles and helpers shared by the HTTP tests: recording hook slots, a log capture, frame pumping against a
// live worker, and a recording filter.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/log/Logger.h"
#include "framework/net/http/HttpFilter.h"
#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/NetHooks.h"

namespace orn::test {

// Every line any thread logs while it lives.
class LogCapture {
public:
    // The listener runs on whichever thread logs, the HTTP worker included, so the lines are
    // guarded by a mutex. It captures this, so the object must stay where it was built.
    LogCapture() {
        id_ = Logger::AddLogListener([this](Logger::LogLevel, const std::string& text) {
            std::lock_guard<std::mutex> lock(mu_);
            lines_.push_back(text);
        });
    }
    ~LogCapture() { Logger::RemoveLogListener(id_); }
    // Returns a copy, so the searches below walk their own list without holding the lock while
    // other threads go on logging.
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(mu_);
        return lines_;
    }
    bool Has(const std::string& part) const { return Count(part) > 0; }
    // Counts lines, not occurrences: a line that holds the text twice adds one.
    int Count(const std::string& part) const {
        int n = 0;
        for (const auto& l : Lines())
            if (l.find(part) != std::string::npos) ++n;
        return n;
    }
    std::string All() const {
        std::string s;
        for (const auto& l : Lines())
            s += l + "\n";
        return s;
    }

private:
    mutable std::mutex mu_;
    std::vector<std::string> lines_;
    Logger::ListenerId id_ = 0;
};

// Both counters are balances, not totals, and zero means that each block was undone. Blocking with
// the icon and unblocking without it leaves blocks at 0 and icons at 1, which exposes a mismatched
// pair.
struct RecordingBlocker : IScreenBlocker {
    int blocks = 0, icons = 0;
    std::vector<std::string> calls;
    void BlockScreen(bool icon) override {
        ++blocks;
        if (icon) ++icons;
        calls.push_back(icon ? "block+icon" : "block");
    }
    void UnBlockScreen(bool icon) override {
        --blocks;
        if (icon) --icons;
        calls.push_back(icon ? "unblock+icon" : "unblock");
    }
};

struct RecordingToast : IToast {
    std::vector<std::string> shown;
    void ShowToast(const std::string& text) override { shown.push_back(text); }
};

struct RecordingDialog : ICommonDialog {
    std::vector<NetDialogData> opened;
    void Open(const NetDialogData& data) override { opened.push_back(data); }
};

// Texts are "<id>" unless given; formats use the composite formatter.
struct FakeLocaliser : ILocaliser {
    std::string language = "en";
    std::map<std::string, std::string> texts;
    std::string GetCurLanguage() override { return language; }
    std::string GetLocString(std::string_view id) override {
        auto it = texts.find(std::string(id));
        return it != texts.end() ? it->second : "<" + std::string(id) + ">";
    }
};

struct RecordingTutorial : ITutorialHook {
    int ended = 0;
    void EndActiveStateMechine() override { ++ended; }
};

// Installs every hook double for the test's lifetime.
struct HookDoubles {
    RecordingBlocker blocker;
    RecordingToast toast;
    RecordingDialog dialog;
    FakeLocaliser loc;
    RecordingTutorial tutorial;
    int quits = 0;
    // The hooks receive pointers to this object's members, so it must outlive any use of them. The
    // destructor resets the hooks first, while the members still exist.
    HookDoubles() {
        NetHooks::SetScreenBlocker(&blocker);
        NetHooks::SetToast(&toast);
        NetHooks::SetCommonDialog(&dialog);
        NetHooks::SetLocaliser(&loc);
        NetHooks::SetTutorial(&tutorial);
        NetHooks::SetQuitAction([this] { ++quits; });
    }
    ~HookDoubles() { NetHooks::Reset(); }
};

// Records what passes in both directions under a name, into a shared journal.
class RecordingFilter : public HttpFilter {
public:
    // The journal is borrowed and must outlive the filter; several filters may share one, which
    // gives their relative order. With passRequests false the chain ends here for requests, while
    // responses are still passed on.
    RecordingFilter(std::string name, std::vector<std::string>* journal, bool passRequests = true)
        : name_(std::move(name)), journal_(journal), pass_(passRequests) {}
    std::string Name() const override { return name_; }
    void OnRequest(const std::shared_ptr<HttpRequest>& req) override {
        journal_->push_back(name_ + " req " + req->Uri);
        // Keeps the request alive, so a test can inspect it after the call that made it has
        // returned.
        requests.push_back(req);
        if (pass_) NextRequest(req);
    }
    void OnResponse(const std::shared_ptr<HttpRequest>& req,
                    const std::shared_ptr<HttpResponse>& rsp) override {
        journal_->push_back(name_ + " rsp " + req->Uri);
        NextResponse(req, rsp);
    }
    std::vector<std::shared_ptr<HttpRequest>> requests;

private:
    std::string name_;
    std::vector<std::string>* journal_;
    bool pass_;
};

// Calls `update` until `pred` holds; the worker answers in real time meanwhile. Never sleeps.
inline bool PumpUntil(const std::function<bool()>& pred, const std::function<void()>& update,
                      std::chrono::seconds limit = std::chrono::seconds(20)) {
    // A steady clock keeps the limit unaffected by changes to the system time.
    auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before each update, so one that already holds returns true without
    // pumping. The limit is checked between updates and cannot interrupt one that blocks.
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        update();
        std::this_thread::yield();
    }
    return true;
}

// Copies by length, so zero bytes survive: a string of four NULs becomes four bytes, as the
// response prefix tests need.
inline HttpBytes Bytes(const std::string& s) {
    return HttpBytes(s.begin(), s.end());
}
// Absent and empty data both give "", so check has_value where the difference matters.
inline std::string Text(const std::optional<HttpBytes>& b) {
    return b ? std::string(b->begin(), b->end()) : "";
}

} // namespace orn::test
