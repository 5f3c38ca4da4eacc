#pragma once
// A failed database operation: SQLite's message and result code (-1 when the database is not open or the
// failure did not come from SQLite). Thrown only inside the database worker; callers receive it as a value.
#include <stdexcept>
#include <string>

namespace orn {

class SqliteException : public std::runtime_error {
public:
    SqliteException(const std::string& message, int errcode)
        : std::runtime_error(message), errcode(errcode) {}
    int errcode;
};

} // namespace orn
