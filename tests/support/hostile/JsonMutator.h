#pragma once
// Hostile variants of a JSON document, one number at a time: each number (in objects and arrays, nested
// included) is written as each of the hostile JSON numbers in turn: 0, -1, the 32-bit and 64-bit bounds,
// a non-integral value and values past a float's range. The text is built around the literal, so numbers no
// double holds reach the reader as sent. Visit order is fixed.
#include <functional>
#include <string>
#include <string_view>

namespace skarn::test {

struct JsonMutant {
    std::string where; // "/battle_conf/grass_vision"
    std::string value; // the literal
    const std::string& text;
};

// The number of mutants visited; none for text that is not JSON.
int ForEachJsonNumberMutant(std::string_view json, const std::function<void(const JsonMutant&)>& fn);
// The document holds at least one number.
bool HasJsonNumbers(std::string_view json);

} // namespace skarn::test
