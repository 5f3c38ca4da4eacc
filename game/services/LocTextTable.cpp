#include "game/services/LocTextTable.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    const char* p = row.data();
    const char* const end = p + row.size();
    while (true) {
        const auto* bar = static_cast<const char*>(std::memchr(p, '|', static_cast<std::size_t>(end - p)));
        if (bar == nullptr) {
            cells.emplace_back(p, static_cast<std::size_t>(end - p));
            return;
        }
        cells.emplace_back(p, static_cast<std::size_t>(bar - p));
        p = bar + 1;
    }
}

// Counted in blocks a byte-wide counter holds, so the compiler counts many bytes per step (a memchr per row
// costs a call per row, a plain count widens every byte).
std::size_t CountLineFeeds(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t block = std::min<std::size_t>(text.size() - i, 255);
        unsigned char c = 0;
        for (std::size_t j = i; j < i + block; ++j)
            c = static_cast<unsigned char>(c + (text[j] == '\n'));
        n += c;
        i += block;
    }
    return n;
}

// The first line feed, bar or backslash in [p, end), or end.
const char* NextSpecial(const char* p, const char* const end) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n'), bar = _mm_set1_epi8('|'), bs = _mm_set1_epi8('\\');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, bar)), _mm_cmpeq_epi8(v, bs));
        if (const int bits = _mm_movemask_epi8(hit)) return p + __builtin_ctz(static_cast<unsigned>(bits));
    }
#endif
    for (; p < end; ++p)
        if (*p == '\n' || *p == '|' || *p == '\\') return p;
    return end;
}

struct Cell {
    std::string_view text;
    bool escaped; // holds a backslash
};

// The cells of the row starting at `p` (one empty cell for an empty row); returns the start of the next row.
const char* ScanRow(const char* p, const char* const end, std::vector<Cell>& cells) {
    cells.clear();
    const char* cell = p;
    bool escaped = false;
    for (;;) {
        const char* q = NextSpecial(p, end);
        if (q != end && *q == '\\') {
            escaped = true;
            p = q + 1;
            continue;
        }
        cells.push_back({{cell, static_cast<std::size_t>(q - cell)}, escaped});
        if (q == end) return end;
        if (*q == '\n') return q + 1;
        cell = p = q + 1;
        escaped = false;
    }
}

struct LangColumn {
    std::size_t cell;
    std::string_view lang; // LangDef's spelling
};

// `cell` (a view into `base`) with every backslash-n replaced by a line feed, written over itself.
std::string_view UnescapeInPlace(char* base, std::string_view cell) {
    std::size_t p = cell.find("\\n");
    if (p == std::string_view::npos) return cell;
    char* const out = base + (cell.data() - base);
    std::size_t n = 0;
    std::size_t start = 0;
    for (; p != std::string_view::npos; p = cell.find("\\n", start)) {
        std::memmove(out + n, cell.data() + start, p - start);
        n += p - start;
        out[n++] = '\n';
        start = p + 2;
    }
    std::memmove(out + n, cell.data() + start, cell.size() - start);
    n += cell.size() - start;
    return {out, n};
}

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
        // The language is the piece between the first '.' and the next one (or the end).
        std::string_view code = dot == std::string_view::npos ? std::string_view() : cell.substr(dot + 1);
        code = code.substr(0, code.find('.'));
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

    // Room for one text per line feed left.
    const std::size_t rows = CountLineFeeds(text.substr(pos - 1));
    struct Target {
        std::size_t cell;
        LocTexts* texts;
        bool used = false;
    };
    std::vector<Target> targets;
    for (const LangColumn& c : langCols) {
        auto it = dic.find(c.lang);
        if (it != dic.end()) {
            if (rule == HeaderRule::LangDefInOrder) Logger::LogError("duplicate key:{0}", c.lang);
        } else {
            it = dic.emplace(std::string(c.lang), LocTexts()).first;
        }
        it->second.texts_.reserve(it->second.size() + rows + 1);
        targets.push_back({c.cell, &it->second});
    }
    if (targets.empty()) return true;

    // The rows are read from the dictionary's own copy, whose texts are unescaped in place (never longer)
    // so that ids and texts are views into it.
    auto table = std::make_shared<std::string>(text.substr(pos < text.size() ? pos : text.size()));
    char* const base = table->data();
    const std::string_view body(*table);
    // One scan per row finds its line feed, its bars and its backslashes: only cells holding a backslash are
    // searched again, for their backslash-n.
    std::vector<Cell> row;
    const char* p = body.data();
    const char* const end = p + body.size();
    for (std::size_t line = 1; p < end; ++line) {
        p = ScanRow(p, end, row);
        if (row.size() == 1 && row[0].text.empty()) continue;
        if (row.size() <= keyCol) {
            Logger::LogWarning("text row without its key cell skipped, row {0}", line);
            continue;
        }
        std::string_view key = row[keyCol].text;
        if (key.empty()) continue;
        for (Target& t : targets) {
            if (t.cell >= row.size()) continue;
            auto [it, added] = t.texts->texts_.try_emplace(key);
            if (!added) {
                Logger::LogError("duplicate key:{0}", key);
                continue;
            }
            const Cell& c = row[t.cell];
            it->second = c.escaped ? UnescapeInPlace(base, c.text) : c.text;
            t.used = true;
        }
    }
    for (const Target& t : targets)
        if (t.used) t.texts->tables_.push_back(table);
    return true;
}

} // namespace skarn
