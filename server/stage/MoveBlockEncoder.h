#pragma once
// Encodes the compact move block of a server update: the exact inverse of the client's decoder, for tests
// and the stage peer.
// - Tanks are ids 1 to 6, written in ascending id whatever the order given; one block uses either absolute
//   2D cells (3 bytes) or DAdd offsets (2 bytes), never both.
// - Projectiles are given by their one-byte number; codes are 3D cell codes.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace skarn::test {

class MoveBlockEncoder {
public:
    // Absolute cells for the tanks.
    MoveBlockEncoder& TankCell(std::int32_t actorId, std::uint32_t cell);
    // An offset from the tank's last cell.
    MoveBlockEncoder& TankOffset(std::int32_t actorId, std::uint32_t offset);
    MoveBlockEncoder& Single(std::uint8_t number, std::int32_t code);
    MoveBlockEncoder& Twice(std::uint8_t number, std::int32_t first, std::int32_t second);

    std::vector<std::uint8_t> Bytes() const;
    std::string Text() const;

    // The DAdd offset of a step (dx, dy) in a square of radius `scope`.
    static std::uint32_t Offset(std::int32_t dx, std::int32_t dy, std::int32_t scope);
    // The 2D cell of (column, row) on a grid `dWidth` wide.
    static std::uint32_t Cell2D(std::int32_t col, std::int32_t row, std::int32_t dWidth) {
        return static_cast<std::uint32_t>(col + row * dWidth);
    }

private:
    bool absolute_ = false;
    std::vector<std::pair<std::int32_t, std::uint32_t>> tanks_;
    std::vector<std::pair<std::uint8_t, std::int32_t>> single_;
    std::vector<std::pair<std::uint8_t, std::pair<std::int32_t, std::int32_t>>> twice_;
};

} // namespace skarn::test
