/*
 * Finds the numbers in a JSON document and hands a callback one altered text per number and
 * hostile literal. A recursive walk collects a pointer to each number; the visitor then swaps one
 * at a time for a marker string, dumps the document and writes the literal over the marker. The
 * literal thus never passes through the JSON library's number types.
 */
#include "tests/support/hostile/JsonMutator.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace skarn::test {

namespace {

using Json = nlohmann::json;

const char* const NUMBERS[] = {"0",     "-1",   "-2147483648", "2147483647", "-9223372036854775808",
                               "18446744073709551615", "0.5", "1e30", "-1e30", "1e39", "-1e39"};

void Leaves(const Json& j, const Json::json_pointer& at, std::vector<Json::json_pointer>& out) {
    if (j.is_number()) out.push_back(at);
    if (j.is_object())
        for (const auto& [k, v] : j.items())
            Leaves(v, at / k, out);
    if (j.is_array())
        for (std::size_t i = 0; i < j.size(); ++i)
            Leaves(j[i], at / i, out);
}

std::vector<Json::json_pointer> LeavesOf(const Json& doc) {
    std::vector<Json::json_pointer> out;
    // Text that does not parse arrives here as a discarded value, not an exception, and gives an
    // empty list.
    if (!doc.is_discarded()) Leaves(doc, Json::json_pointer(), out);
    return out;
}

} // namespace

bool HasJsonNumbers(std::string_view json) {
    return !LeavesOf(Json::parse(json, nullptr, false)).empty();
}

int ForEachJsonNumberMutant(std::string_view json, const std::function<void(const JsonMutant&)>& fn) {
    // The quotes belong to the marker, so the literal ends up bare: {"a":5} becomes
    // {"a":"@hostile@"}, then {"a":-1}.
    static const std::string MARK = "\"@hostile@\"";
    const Json doc = Json::parse(json, nullptr, false);
    int visited = 0;
    for (const auto& leaf : LeavesOf(doc)) {
        Json copy = doc;
        copy[leaf] = "@hostile@";
        const std::string marked = copy.dump();
        const std::size_t at = marked.find(MARK);
        for (const char* number : NUMBERS) {
            std::string text = marked;
            text.replace(at, MARK.size(), number);
            ++visited;
            fn(JsonMutant{leaf.to_string(), number, text});
        }
    }
    return visited;
}

} // namespace skarn::test
