// Hostile table blobs: the first byte picks one of the data tables, the rest is its blob. A blob is either
// read (0) or refused (-1, table empty); every row kept has a non-empty id equal to its key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "framework/core/log/Logger.h"
#include "game/data/Tables.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

template <typename T> void Run(std::span<const std::uint8_t> blob) {
    const int r = T::Reset(blob);
    Check(r == 0 || r == -1);
    if (r == -1) Check(T::dic().empty());
    for (const auto& [id, row] : T::dic())
        Check(!id.empty() && row && row->id == id);
    T::ResetForTest();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        orn::Logger::SetLevel(orn::Logger::LogLevel::None);
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    const std::span<const std::uint8_t> blob(data + 1, size - 1);
    int pick = data[0] % static_cast<int>(skarn::AllTableDefs().size());
#define SKARN_TABLE_BEGIN(table, group)                                                                      \
    if (pick-- == 0) Run<skarn::table>(blob);
#define SKARN_COLUMN(table, column, ftype)
#define SKARN_TABLE_END(table)
#include "game/data/table_schemas.def"
#undef SKARN_TABLE_BEGIN
#undef SKARN_COLUMN
#undef SKARN_TABLE_END
    return 0;
}
