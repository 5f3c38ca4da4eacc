// Hostile move blocks on hostile grids: the first 18 bytes are the grid (DWidth, DHeight and Scope as the
// wire's signed 32-bit, Dxy as a 32-bit float, Dz as a signed byte in quarters) and a record seed, the rest
// is the block. Every block gives
// exactly one status event; nothing reads past it, divides by zero or overflows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "framework/core/log/Logger.h"
#include "game/battle/flow/BattleContext.h"
#include "game/battle/flow/BattleMessageController.h"
#include "game/battle/map/NetOptimizeHelper.h"

namespace {
constexpr std::size_t HEADER = 18;

std::uint32_t U32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
std::int32_t I32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(U32(p));
}
float F32(const std::uint8_t* p) {
    const std::uint32_t u = U32(p);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        orn::Logger::SetLevel(orn::Logger::LogLevel::None);
        return true;
    }();
    (void)quiet;
    if (size < HEADER) return 0;
    skarn::GridInfo g;
    g.DWidth = I32(data);
    g.DHeight = I32(data + 4);
    g.Scope = I32(data + 8);
    g.Dxy = F32(data + 12);
    g.Dz = static_cast<float>(static_cast<std::int8_t>(data[16])) / 4.0f;
    skarn::NetOptimizeHelper::SetGridInfo(g);

    skarn::BattleContext ctx;
    skarn::BattleMessageController mc(ctx);
    // Records for some tanks, so offsets are followed as well as refused.
    for (int id = 1; id <= 6; ++id)
        if (data[17] & (1u << (id - 1))) mc.SetServerPosRecrod(id, {static_cast<float>(id), -2.0f * id, 0});
    const std::span<const std::uint8_t> block(data + HEADER, size - HEADER);
    mc.HandleMoveStatusBytes(block, 1.0f);
    mc.HandleMoveStatusBytes(block, 2.0f); // again, now with the first pass's records
    if (ctx.mapStatusEventQueue.size() != 2) std::abort();
    for (const auto& e : ctx.mapStatusEventQueue) {
        // Tanks, one-position and two-position projectiles: at most 6 + 255 + 255 entries.
        if (e->ActorEntityStatus.size() > 6 + 255 || e->PartActorEntityStatus.size() > 255) std::abort();
        for (const auto& [id, list] : e->PartActorEntityStatus)
            if (list.size() != 2) std::abort();
    }
    (void)skarn::NetOptimizeHelper::Translate2D(F32(data + 12), F32(data + 4));
    return 0;
}
