#pragma once
// Collider indices by the grid cells their boxes cover (x and z), for the collider world's pair search: a
// pair whose boxes share no cell cannot touch.
// - Place every index (a wide area is met by every query), then Build; Gather lists an area's indices.
// - An index may be placed with its collider's masks; a query with masks then leaves out the indices whose
//   masks rule the pair out both ways (a mask of every bit, the default, rules nothing out).
// - Move re-places one index until the next Clear: a collider that changed between queries is met where it is.
// - Once its vectors have grown, refilling it at the same size allocates nothing.
#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace skarn {

// What a collider is and what it reacts to; two meet when each one's collide has a bit of the other's mask.
struct ColliderMasks {
    int mask = -1;
    int collide = -1;
    bool Meet(const ColliderMasks& o) const { return (collide & o.mask) != 0 && (mask & o.collide) != 0; }
};

class ColliderCellGrid {
public:
    struct Area {
        int x0 = 0, z0 = 0, x1 = 0, z1 = 0;
        bool wide = true; // no place: met by every query
    };
    using Masks = ColliderMasks;
    // How a box's edges take cells. Closed: each edge its own cell, the same for placing and querying. A grid
    // placed with Placed areas and queried with Query ones leaves a box out of the cell beyond an upper edge
    // that lies on a cell line (a tile-sized box takes one cell, not four), and a query reaches back into the
    // cell below a lower edge on a line: a box and a query that touch still share a cell.
    enum class Edges { Closed, Placed, Query };
    // The cells of the box [lo, hi] (x, z) in cells of the given size; wide when not finite or too large.
    static Area AreaOf(double loX, double hiX, double loZ, double hiZ, double cellSize, Edges e = Edges::Closed);

    void Clear();
    void Place(const Area& a, std::uint32_t index, Masks m = {});
    void Build();
    // The indices placed in a's cells and the wide ones whose masks meet m, ascending and each once, into out.
    void Gather(const Area& a, std::vector<std::uint32_t>& out, Masks m = {}) const {
        out.clear();
        GatherMore(a, out, m);
    }
    // The same, appended to out (what it held is left as it is).
    void GatherMore(const Area& a, std::vector<std::uint32_t>& out, Masks m = {}) const;
    // The placed index's entries no longer count; it is met where `a` is, with these masks, instead.
    void Move(std::uint32_t index, const Area& a, Masks m = {});

private:
    void GatherAfterMoves(const Area& a, std::vector<std::uint32_t>& out, Masks m) const;
    static void SortFrom(std::vector<std::uint32_t>& out, std::size_t from);
    bool Meets(std::uint32_t index, const Masks& m) const { return masks_[index].Meet(m); }
    struct Entry {
        std::uint64_t cell;
        std::uint32_t index;
    };
    static std::int64_t CellX(std::uint64_t cell) { return static_cast<std::int32_t>(cell >> 32); }
    static std::int64_t CellZ(std::uint64_t cell) { return static_cast<std::int32_t>(cell & 0xFFFFFFFFu); }
    // The cell's slot of start_ (a dense grid's cell is within its range).
    std::size_t SlotOf(std::uint64_t cell) const {
        if (dense_) {
            return static_cast<std::size_t>((CellX(cell) - minX_) * (maxZ_ - minZ_ + 1) + (CellZ(cell) - minZ_));
        }
        return static_cast<std::size_t>((cell * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    // Calls f with the index of each entry in a's cells, cell by cell.
    template <class F>
    void ForCells(const Area& a, F&& f) const {
        const std::int64_t x0 = dense_ ? std::max<std::int64_t>(a.x0, minX_) : a.x0;
        const std::int64_t x1 = dense_ ? std::min<std::int64_t>(a.x1, maxX_) : a.x1;
        const std::int64_t z0 = dense_ ? std::max<std::int64_t>(a.z0, minZ_) : a.z0;
        const std::int64_t z1 = dense_ ? std::min<std::int64_t>(a.z1, maxZ_) : a.z1;
        for (std::int64_t x = x0; x <= x1; ++x) {
            for (std::int64_t z = z0; z <= z1; ++z) {
                const std::uint64_t key = CellKey(static_cast<int>(x), static_cast<int>(z));
                const std::size_t b = SlotOf(key);
                for (std::uint32_t i = start_[b]; i < start_[b + 1]; ++i) {
                    if (sorted_[i].cell == key) {
                        f(sorted_[i].index);
                    }
                }
            }
        }
    }
    static std::uint64_t CellKey(int x, int z) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(z);
    }
    std::vector<Entry> placed_;
    std::vector<Entry> sorted_;        // by bucket, each bucket's entries in placing order
    std::vector<std::uint32_t> start_; // bucket b holds sorted_[start_[b], start_[b + 1])
    std::vector<std::uint32_t> wide_;
    std::vector<Masks> masks_; // by index
    // Moved indices: their placed entries are skipped, their new areas read one by one (moves are rare).
    std::vector<std::uint8_t> gone_;
    std::vector<std::pair<std::uint32_t, Area>> moved_;
    int shift_ = 63;
    bool dense_ = false;
    std::int64_t minX_ = 0, maxX_ = 0, minZ_ = 0, maxZ_ = 0;
};

// Indices in one cell grid per masks pair (the first kClasses pairs placed; the rest share one more grid,
// each with its own masks), so that a query passes over the grids whose masks rule the pair out without
// reading their cells: a bullet's query reads no bullet. Same calls and answers as ColliderCellGrid.
class ColliderClassGrid {
public:
    using Area = ColliderCellGrid::Area;
    using Masks = ColliderMasks;
    static constexpr std::size_t kClasses = 4;

    void Clear();
    void Place(const Area& a, std::uint32_t index, Masks m = {});
    void Build();
    void Gather(const Area& a, std::vector<std::uint32_t>& out, Masks m = {}) const;
    void Move(std::uint32_t index, const Area& a, Masks m = {});

private:
    struct Class {
        Masks masks;
        bool used = false;
        ColliderCellGrid grid;
    };
    std::uint8_t ClassOf(Masks m); // opens one when none has these masks
    std::array<Class, kClasses + 1> classes_; // the last one: the mixed rest
    std::vector<std::uint8_t> classOf_;       // by index
    bool built_ = false;
};

} // namespace skarn
