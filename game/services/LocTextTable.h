#pragma once
// The text-table format of both text tables: rows split at line feeds, cells at '|'. The header has a key
// column (a cell beginning with "key") and one "<anything>.<language>" column per language; every other
// row holds a text id and its texts. A stored backslash-n becomes a line feed.
// - The tables are outside input: every cell index is bounded. Cells beyond the header's columns are
//   ignored, a row shorter than its key column is skipped with a warning, a final "\r" stays in its cell.
// - A duplicate id logs "duplicate key:" with the id; the first text stays.
// - Main thread or any single thread: no shared state.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/containers/OrderedMap.h"

namespace skarn {

// Text id → text of one language. Ids and texts are views into the table texts it keeps (one buffer per
// parsed table, shared by its languages, stored backslash-n already replaced); a flat map, so a 10,000-row
// table is filled without an allocation per row.
class LocTexts {
public:
    // The text of `id`, or null.
    const std::string_view* Find(std::string_view id) const { return texts_.try_get(id); }
    bool contains(std::string_view id) const { return texts_.contains(id); }
    std::size_t size() const { return texts_.size(); }
    bool empty() const { return texts_.empty(); }

private:
    friend class LocTextTable;
    orn::OrderedMap<std::string_view, std::string_view> texts_;
    std::vector<std::shared_ptr<const std::string>> tables_;
};
// Language code → its texts.
using LocLangDic = std::map<std::string, LocTexts, std::less<>>;

class LocTextTable {
public:
    enum class HeaderRule {
        // The game table: the header's languages, lower-cased, are those of LangDef in its order; any other
        // language cell (or one without '.') refuses the whole table. Language cells beyond LangDef's count
        // are ignored. A language already in the dictionary logs "duplicate key:" with its code.
        LangDefInOrder,
        // The log-in table: columns of a LangDef language (exact case) are read, all others ignored.
        LangDefOnly,
    };

    static constexpr std::size_t MAX_BYTES = 16u << 20;

    // Adds the table's texts to `dic`. False, with `dic` unchanged, when the header is refused or the text is
    // over MAX_BYTES.
    static bool Parse(std::string_view text, HeaderRule rule, LocLangDic& dic);
    // Every backslash followed by 'n' replaced with a line feed.
    static std::string Unescape(std::string_view s);
};

} // namespace skarn
