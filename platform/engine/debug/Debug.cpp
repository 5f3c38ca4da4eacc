/*
 * Forwards log text to the current host's log, and records debug lines, editor breaks and
 * immediate GUI calls in host state without drawing them. GUI calls pass through Record, which
 * appends one GuiCall; Button, Toggle and TextField first use up scripted input queued by
 * ClickNext and SetNextText. Logging works without a host, but the recorders go through
 * Host::Current, which aborts when there is none.
 */
#include "platform/engine/debug/Debug.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

#include "platform/engine/debug/ImmediateGui.h"
#include "platform/engine/host/HostImpl.h"

namespace eng {

namespace {
void Write(LogKind k, std::string_view text)
{
    if (Host* h = Host::CurrentOrNull())
        h->log().Write(k, text);
}
} // namespace

void Debug::Log(std::string_view text) { Write(LogKind::Info, text); }
void Debug::LogWarning(std::string_view text) { Write(LogKind::Warning, text); }
void Debug::LogError(std::string_view text) { Write(LogKind::Error, text); }
void Debug::LogAssertion(std::string_view text) { Write(LogKind::Assert, text); }

void Debug::LogException(const std::exception& e)
{
    // The dynamic type's name; rethrowing a copy would slice it.
    std::string name = typeid(e).name();
    int status = 0;
    // The demangler allocates its result with malloc, hence the free below. If it fails, the
    // mangled name is logged instead.
    if (char* d = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status)) {
        if (status == 0)
            name = d;
        std::free(d);
    }
    Write(LogKind::Exception, name + ": " + e.what());
}

void Debug::Assert(bool condition, std::string_view text)
{
    if (!condition)
        Write(LogKind::Assert, text);
}

void Debug::DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest)
{
    HostImpl& I = CurrentImpl();
    // At the cap the oldest half goes in one erase, so the cost of shifting the rest is not paid
    // on each call. With 65536 lines held, 32768 stay and the new one makes 32769.
    if (I.debugLines.size() >= DEBUG_MAX_LINES)
        I.debugLines.erase(I.debugLines.begin(), I.debugLines.begin() + DEBUG_MAX_LINES / 2);
    I.debugLines.push_back({start, end, color, duration, depthTest, I.frameCount});
}

void Debug::DrawRay(Vector3 start, Vector3 dir, Color color, float duration, bool depthTest)
{
    DrawLine(start, start + dir, color, duration, depthTest);
}

void Debug::Break() { ++CurrentImpl().breaks; }
const std::vector<DebugLine>& Debug::Lines() { return CurrentImpl().debugLines; }
int Debug::BreakCount() { return CurrentImpl().breaks; }
void Debug::ClearRecords()
{
    CurrentImpl().debugLines.clear();
    CurrentImpl().breaks = 0;
}

// ---------------------------------------------------------------- immediate GUI record

namespace {
struct GuiStateExt : HostExtensionBase {
    GuiSkin skin;
    Color color{1, 1, 1, 1};
};

GuiStateExt& GuiState() { return Host::Current().Extension<GuiStateExt>(); }

void Record(GuiCallKind k, Rect r, std::string_view text, bool value, const GuiStyle* style = nullptr,
            float space = 0)
{
    HostImpl& I = CurrentImpl();
    GuiCall call;
    call.kind = k;
    call.rect = r;
    call.text = std::string(text);
    call.value = value;
    // Judged by the host's phase at the call. RunFrame empties guiCalls when OnGUI begins, so a
    // call recorded earlier in the frame is gone by then.
    call.insideOnGUI = I.phase == Phase::OnGUI;
    if (style != nullptr) {
        call.style = style->name;
        call.fontSize = style->fontSize;
    }
    // The colour is copied into the record, so a later SetColor does not change earlier calls.
    call.color = GuiState().color;
    call.space = space;
    I.guiCalls.push_back(std::move(call));
}

bool TakeClick(std::string_view text)
{
    auto& v = CurrentImpl().guiClicks;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (*it == text) {
            // One match uses up one click, oldest first: two ClickNext calls with the same text
            // answer two widgets. A click that matches nothing stays queued.
            v.erase(it);
            return true;
        }
    return false;
}
} // namespace

void ImmediateGui::Label(Rect r, std::string_view text, const GuiStyle* style)
{
    Record(GuiCallKind::Label, r, text, false, style);
}
void ImmediateGui::Box(Rect r, std::string_view text, const GuiStyle* style)
{
    Record(GuiCallKind::Box, r, text, false, style);
}

bool ImmediateGui::Button(Rect r, std::string_view text, const GuiStyle* style)
{
    const bool clicked = TakeClick(text);
    Record(GuiCallKind::Button, r, text, clicked, style);
    return clicked;
}

bool ImmediateGui::Toggle(Rect r, bool value, std::string_view text, const GuiStyle* style)
{
    // The flip comes before Record, so the recorded value is the new state that the caller also
    // gets back.
    if (TakeClick(text))
        value = !value;
    Record(GuiCallKind::Toggle, r, text, value, style);
    return value;
}

std::string ImmediateGui::TextField(Rect r, std::string_view text, const GuiStyle* style)
{
    auto& v = CurrentImpl().guiTexts;
    std::string out(text);
    // The oldest replacement queued for exactly this text is used once, and the record then holds
    // the replacement. Without a match the text is recorded and returned unchanged.
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->first == text) {
            out = it->second;
            v.erase(it);
            break;
        }
    Record(GuiCallKind::TextField, r, out, false, style);
    return out;
}

void ImmediateGui::BeginArea(Rect r, const GuiStyle* style)
{
    Record(GuiCallKind::BeginArea, r, {}, false, style);
}
void ImmediateGui::EndArea() { Record(GuiCallKind::EndArea, {}, {}, false); }
void ImmediateGui::BeginHorizontal() { Record(GuiCallKind::BeginHorizontal, {}, {}, false); }
void ImmediateGui::EndHorizontal() { Record(GuiCallKind::EndHorizontal, {}, {}, false); }
void ImmediateGui::BeginVertical() { Record(GuiCallKind::BeginVertical, {}, {}, false); }
void ImmediateGui::EndVertical() { Record(GuiCallKind::EndVertical, {}, {}, false); }
void ImmediateGui::Space(float pixels) { Record(GuiCallKind::Space, {}, {}, false, nullptr, pixels); }
void ImmediateGui::FlexibleSpace() { Record(GuiCallKind::FlexibleSpace, {}, {}, false); }
// The reference points into host state: edits through it last for later callers, and it must not
// be kept beyond the host's life.
GuiSkin& ImmediateGui::skin() { return GuiState().skin; }
Color ImmediateGui::color() { return GuiState().color; }
void ImmediateGui::SetColor(Color c) { GuiState().color = c; }
const std::vector<GuiCall>& ImmediateGui::Calls() { return CurrentImpl().guiCalls; }
void ImmediateGui::ClickNext(std::string_view text) { CurrentImpl().guiClicks.emplace_back(text); }
void ImmediateGui::SetNextText(std::string_view current, std::string_view replacement)
{
    CurrentImpl().guiTexts.emplace_back(std::string(current), std::string(replacement));
}

} // namespace eng
