/*
 * Reads the sound configuration text into a key-to-text table kept in the current host, together
 * with a flag telling that a load was attempted. A lookup triggers the load when the flag is
 * unset, then answers from the table. Parsing works on views into the source text and copies just
 * the cells it stores.
 */
#include "framework/core/sound/GlobalSoundConf.h"

#include <algorithm>
#include <vector>

#include "framework/core/assets/BuiltinText.h"
#include "framework/core/log/Logger.h"
#include "framework/core/log/TextUtil.h"
#include "platform/engine/host/Host.h"

namespace orn {

namespace {

struct SoundConfState : eng::HostExtensionBase {
    GlobalSoundConf::Table dic;
    bool ready = false;
};

SoundConfState& State() {
    return eng::Host::Current().Extension<SoundConfState>();
}

using orn::Split;

std::string_view StripCR(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

} // namespace

GlobalSoundConf::Table GlobalSoundConf::Parse(std::string_view text) {
    Table out;
    std::vector<std::string_view> lines = Split(text, '\n');
    if (lines.empty()) return out;
    std::size_t keyCol = 0;
    std::size_t valueCol = 0;
    const std::vector<std::string_view> header = Split(StripCR(lines[0]), '|');
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (header[i] == "key") keyCol = i;
        if (header[i] == "value") valueCol = i;
    }
    // A row must reach the further of the two columns. The header "id|key|value" gives keyCol 1,
    // valueCol 2 and need 3, so the row "7|click" with its two cells is skipped.
    const std::size_t need = std::max(keyCol, valueCol) + 1;
    for (std::size_t n = 1; n < lines.size(); ++n) {
        std::string_view line = StripCR(lines[n]);
        if (line.empty()) continue;
        const std::vector<std::string_view> cells = Split(line, '|');
        if (cells.size() < need) continue;
        std::string_view key = cells[keyCol];
        std::string_view value = cells[valueCol];
        // The contains test is what keeps the first of two equal keys, since insert_or_assign
        // would overwrite it.
        if (key.empty() || value.empty() || out.contains(key)) continue;
        out.insert_or_assign(std::string(key), std::string(value));
    }
    return out;
}

const GlobalSoundConf::Table& GlobalSoundConf::Dic() {
    return State().dic;
}
bool GlobalSoundConf::IsReady() {
    return State().ready;
}

void GlobalSoundConf::LoadSoundConf() {
    SoundConfState& st = State();
    st.dic.clear();
    if (TextAsset* asset = BuiltinText::Load(PATH)) {
        // The table owns copies of its strings, so releasing the asset right after parsing leaves
        // no dangling views.
        st.dic = Parse(asset->text);
        BuiltinText::Unload(PATH);
    } else {
        Logger::LogWarning("sound conf is missing: {0}", PATH);
    }
    // Set even when the resource is missing; otherwise each later lookup would try the load and
    // log the warning again.
    st.ready = true;
}

const std::string& GlobalSoundConf::GetSoundConf(std::string_view key) {
    // Static, so the reference returned for an unknown key stays valid. A reference to a stored
    // text lasts no longer than the next load, which clears the table.
    static const std::string empty;
    if (!State().ready) LoadSoundConf();
    const std::string* v = State().dic.try_get(key);
    return v != nullptr ? *v : empty;
}

} // namespace orn
