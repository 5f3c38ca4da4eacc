#include "game/services/LocTextTable.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "framework/core/log/Logger.h"
#include "game/services/LangDef.h"

namespace skarn {

namespace {

using orn::Logger;

bool EqualsLower(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The next row of `text` from `pos` (without its line feed); `pos` moves past it.
std::string_view NextRow(std::string_view text, std::size_t& pos) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view row = text.substr(pos, end - pos);
    pos = end + 1;
    return row;
}

void SplitCells(std::string_view row, std::vector<std::string_view>& cells) {
    cells.clear();
    std::size_t start = 0;
    while (true) {
        std::size_t bar = row.find('|', start);
        if (bar == std::string_view::npos) {
            cells.push_back(row.substr(start));
            return;
        }
        cells.push_back(row.substr(start, bar - start));
        start = bar + 1;
    }
}

struct LangColumn {
    std::size_t cell;
    std::string_view lang; // LangDef's spelling
};

} // namespace

std::string LocTextTable::Unescape(std::string_view s) {
    std::size_t p = s.find("\\n");
    if (p == std::string_view::npos) return std::string(s);
    std::string out;
    out.reserve(s.size());
    std::size_t start = 0;
    for (; p != std::string_view::npos; p = s.find("\\n", start)) {
        out.append(s.substr(start, p - start));
        out.push_back('\n');
        start = p + 2;
    }
    out.append(s.substr(start));
    return out;
}

bool LocTextTable::Parse(std::string_view text, HeaderRule rule, LocLangDic& dic) {
    if (text.size() > MAX_BYTES) {
        Logger::LogError("text table refused, {0} bytes", text.size());
        return false;
    }
    std::size_t pos = 0;
    std::vector<std::string_view> cells;
    SplitCells(NextRow(text, pos), cells);

    // The header is checked whole before the dictionary changes.
    std::size_t keyCol = 0;
    std::vector<LangColumn> langCols;
    std::size_t counter = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        std::string_view cell = cells[i];
        if (cell.starts_with("key")) {
            keyCol = i;
            continue;
        }
        std::size_t dot = cell.find('.');
        std::string_view code = dot == std::string_view::npos ? std::string_view() : cell.substr(dot + 1);
        if (rule == HeaderRule::LangDefInOrder) {
            if (counter >= LangDef::All.size()) continue;
            if (dot == std::string_view::npos || !EqualsLower(code, LangDef::All[counter])) return false;
            langCols.push_back({i, LangDef::All[counter]});
            ++counter;
        } else if (dot != std::string_view::npos) {
            for (std::string_view lang : LangDef::All) {
                if (code == lang) langCols.push_back({i, lang});
            }
        }
    }

    std::size_t rows = static_cast<std::size_t>(std::count(text.begin() + pos - 1, text.end(), '\n'));
    std::vector<std::pair<std::size_t, LocTexts*>> targets;
    for (const LangColumn& c : langCols) {
        auto it = dic.find(c.lang);
        if (it != dic.end()) {
            if (rule == HeaderRule::LangDefInOrder) Logger::LogError("duplicate key:{0}", c.lang);
        } else {
            it = dic.emplace(std::string(c.lang), LocTexts()).first;
        }
        it->second.reserve(it->second.size() + rows + 1);
        targets.emplace_back(c.cell, &it->second);
    }

    for (std::size_t line = 1; pos <= text.size(); ++line) {
        std::string_view row = NextRow(text, pos);
        if (row.empty()) continue;
        SplitCells(row, cells);
        if (cells.size() <= keyCol) {
            Logger::LogWarning("text row without its key cell skipped, row {0}", line);
            continue;
        }
        std::string_view key = cells[keyCol];
        if (key.empty()) continue;
        for (const auto& [cell, texts] : targets) {
            if (cell >= cells.size()) continue;
            auto [it, added] = texts->try_emplace(std::string(key));
            if (!added) {
                Logger::LogError("duplicate key:{0}", key);
                continue;
            }
            it->second = Unescape(cells[cell]);
        }
    }
    return true;
}

} // namespace skarn
