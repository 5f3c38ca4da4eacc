#pragma once
// The error the physics binding raises: the library aborted ("phx3d crashed") or an entry point is missing.
#include <stdexcept>
#include <string>

namespace skarn {

class phx3dException : public std::runtime_error {
public:
    explicit phx3dException(const std::string& message) : std::runtime_error(message) {}
};

} // namespace skarn
