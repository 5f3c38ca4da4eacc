#include "game/battle/collision/ColliderCellGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace skarn {

namespace {
// An area spanning more cells than this along an axis is not placed: it is met by every query.
constexpr double kWideCells = 16;
// std::floor without the library call on the frame's path: every double from 2^52 up is whole already, and
// NaN passes through.
double Floor(double v) {
    if (!(std::fabs(v) < 4503599627370496.0)) {
        return v;
    }
    const double t = static_cast<double>(static_cast<std::int64_t>(v));
    return t > v ? t - 1 : t;
}

// The first and last cells of [lo, hi] in cell units. Placed: the last is the cell below hi when hi lies on a
// line (never before the first). Query: the first is the cell below lo when lo lies on a line. A placed
// [a, b] and a queried [c, d] with a <= d and c <= b then share a cell: floor(a) <= floor(d) and
// ceil(c) - 1 <= ceil(b) - 1, and the division keeps the order of the bounds.
void CellsOf(double lo, double hi, ColliderCellGrid::Edges e, double& first, double& last) {
    using E = ColliderCellGrid::Edges;
    first = e == E::Query ? -Floor(-lo) - 1 : Floor(lo);
    last = e == E::Placed ? -Floor(-hi) - 1 : Floor(hi);
    if (e == E::Placed && last < first) {
        first = last; // a box of no width on a line: the cell below it
    }
}
} // namespace

ColliderCellGrid::Area ColliderCellGrid::AreaOf(double loX, double hiX, double loZ, double hiZ, double cellSize,
                                                Edges e) {
    Area a;
    double x0, x1, z0, z1;
    CellsOf(loX / cellSize, hiX / cellSize, e, x0, x1);
    CellsOf(loZ / cellSize, hiZ / cellSize, e, z0, z1);
    a.wide = !(x1 - x0 <= kWideCells) || !(z1 - z0 <= kWideCells) || !(std::fabs(x0) < 1e9) ||
             !(std::fabs(x1) < 1e9) || !(std::fabs(z0) < 1e9) || !(std::fabs(z1) < 1e9);
    if (!a.wide) {
        a.x0 = static_cast<int>(x0), a.x1 = static_cast<int>(x1);
        a.z0 = static_cast<int>(z0), a.z1 = static_cast<int>(z1);
    }
    return a;
}

void ColliderCellGrid::Clear() {
    placed_.clear();
    wide_.clear();
    if (!moved_.empty()) {
        moved_.clear();
        std::fill(gone_.begin(), gone_.end(), 0);
    }
}

void ColliderCellGrid::Move(std::uint32_t index, const Area& a, Masks m) {
    if (gone_.size() <= index) {
        gone_.resize(static_cast<std::size_t>(index) + 1, 0);
    }
    gone_[index] = 1;
    if (masks_.size() <= index) {
        masks_.resize(static_cast<std::size_t>(index) + 1);
    }
    masks_[index] = m;
    for (auto& m : moved_) {
        if (m.first == index) {
            m.second = a;
            return;
        }
    }
    moved_.emplace_back(index, a);
}

void ColliderCellGrid::Place(const Area& a, std::uint32_t index, Masks m) {
    if (masks_.size() <= index) {
        masks_.resize(static_cast<std::size_t>(index) + 1);
    }
    masks_[index] = m;
    if (a.wide) {
        wide_.push_back(index);
        return;
    }
    for (int x = a.x0; x <= a.x1; ++x) {
        for (int z = a.z0; z <= a.z1; ++z) {
            placed_.push_back({CellKey(x, z), index});
        }
    }
}

void ColliderCellGrid::Build() {
    // Entries by cell, each cell's in placing order, so a query of one cell reads its indices ascending when
    // they were placed so. Cells over a range not much larger than the entries get a slot each (no hashing, no
    // foreign entries to pass over); otherwise twice as many buckets as entries (a power of two).
    dense_ = false;
    std::size_t slots = 16;
    if (!placed_.empty()) {
        std::int64_t x0 = CellX(placed_[0].cell), x1 = x0, z0 = CellZ(placed_[0].cell), z1 = z0;
        for (const Entry& e : placed_) {
            x0 = std::min(x0, CellX(e.cell)), x1 = std::max(x1, CellX(e.cell));
            z0 = std::min(z0, CellZ(e.cell)), z1 = std::max(z1, CellZ(e.cell));
        }
        const std::int64_t cells = (x1 - x0 + 1) * (z1 - z0 + 1);
        if (cells <= static_cast<std::int64_t>(std::max<std::size_t>(placed_.size() * 4, 64))) {
            dense_ = true;
            minX_ = x0, maxX_ = x1, minZ_ = z0, maxZ_ = z1;
            slots = static_cast<std::size_t>(cells);
        } else {
            slots = std::bit_ceil(std::max<std::size_t>(placed_.size() * 2, 16));
        }
    }
    if (!dense_) {
        shift_ = 64 - std::countr_zero(slots);
    }
    start_.assign(slots + 1, 0);
    for (const Entry& e : placed_) {
        ++start_[SlotOf(e.cell) + 1];
    }
    for (std::size_t b = 0; b < slots; ++b) {
        start_[b + 1] += start_[b];
    }
    sorted_.resize(placed_.size());
    for (const Entry& e : placed_) {
        sorted_[start_[SlotOf(e.cell)]++] = e;
    }
    // The fill moved each start to its slot's end: shift them back.
    for (std::size_t b = slots; b > 0; --b) {
        start_[b] = start_[b - 1];
    }
    start_[0] = 0;
}

void ColliderCellGrid::SortFrom(std::vector<std::uint32_t>& out, std::size_t from) {
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(from), out.end());
    out.erase(std::unique(out.begin() + static_cast<std::ptrdiff_t>(from), out.end()), out.end());
}

void ColliderCellGrid::GatherMore(const Area& a, std::vector<std::uint32_t>& out, Masks m) const {
    if (!moved_.empty()) {
        GatherAfterMoves(a, out, m);
        return;
    }
    const std::size_t from = out.size();
    for (std::uint32_t i : wide_) {
        if (Meets(i, m)) {
            out.push_back(i);
        }
    }
    const bool wides = out.size() > from;
    if (start_.empty()) {
        return;
    }
    ForCells(a, [&](std::uint32_t i) {
        if (Meets(i, m)) {
            out.push_back(i);
        }
    });
    if (out.size() > from + 1 && (wides || a.x0 != a.x1 || a.z0 != a.z1)) {
        SortFrom(out, from);
    }
}

void ColliderCellGrid::GatherAfterMoves(const Area& a, std::vector<std::uint32_t>& out, Masks m) const {
    auto live = [&](std::uint32_t i) { return (i >= gone_.size() || gone_[i] == 0) && Meets(i, m); };
    const std::size_t from = out.size();
    for (std::uint32_t i : wide_) {
        if (live(i)) {
            out.push_back(i);
        }
    }
    if (!start_.empty()) {
        ForCells(a, [&](std::uint32_t i) {
            if (live(i)) {
                out.push_back(i);
            }
        });
    }
    for (const auto& [i, area] : moved_) {
        if ((area.wide || (area.x0 <= a.x1 && a.x0 <= area.x1 && area.z0 <= a.z1 && a.z0 <= area.z1)) &&
            Meets(i, m)) {
            out.push_back(i);
        }
    }
    SortFrom(out, from);
}

void ColliderClassGrid::Clear() {
    for (Class& c : classes_) {
        if (c.used) {
            c.grid.Clear();
            c.used = false;
        }
    }
    built_ = false;
}

std::uint8_t ColliderClassGrid::ClassOf(Masks m) {
    std::uint8_t k = 0;
    for (; k < kClasses && classes_[k].used; ++k) {
        if (classes_[k].masks.mask == m.mask && classes_[k].masks.collide == m.collide) {
            return k;
        }
    }
    Class& c = classes_[k]; // a free class, or the mixed one
    if (!c.used) {
        c.used = true;
        c.masks = m;
        c.grid.Clear();
        if (built_) {
            c.grid.Build(); // opened by a move: no entries of an earlier fill are read
        }
    }
    return k;
}

void ColliderClassGrid::Place(const Area& a, std::uint32_t index, Masks m) {
    if (classOf_.size() <= index) {
        classOf_.resize(static_cast<std::size_t>(index) + 1);
    }
    const std::uint8_t k = ClassOf(m);
    classOf_[index] = k;
    classes_[k].grid.Place(a, index, m);
}

void ColliderClassGrid::Build() {
    for (Class& c : classes_) {
        if (c.used) {
            c.grid.Build();
        }
    }
    built_ = true;
}

void ColliderClassGrid::Gather(const Area& a, std::vector<std::uint32_t>& out, Masks m) const {
    out.clear();
    int filled = 0;
    for (std::size_t k = 0; k <= kClasses; ++k) {
        const Class& c = classes_[k];
        if (!c.used || (k < kClasses && !c.masks.Meet(m))) {
            continue;
        }
        const std::size_t before = out.size();
        c.grid.GatherMore(a, out, m);
        filled += out.size() > before ? 1 : 0;
    }
    if (filled > 1) {
        std::sort(out.begin(), out.end());
    }
}

void ColliderClassGrid::Move(std::uint32_t index, const Area& a, Masks m) {
    const std::uint8_t k = ClassOf(m);
    if (index < classOf_.size() && classOf_[index] != k) {
        // Left behind where it was: masks that meet nothing keep it out of that grid's answers.
        classes_[classOf_[index]].grid.Move(index, a, Masks{0, 0});
    }
    if (classOf_.size() <= index) {
        classOf_.resize(static_cast<std::size_t>(index) + 1);
    }
    classOf_[index] = k;
    classes_[k].grid.Move(index, a, m);
}

} // namespace skarn
