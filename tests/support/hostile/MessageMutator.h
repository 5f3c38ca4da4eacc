#pragma once
// Hostile variants of a valid message, one field at a time, through protobuf reflection: every field of the
// sample and of its set sub-messages (the first element of a repeated one) takes each value of its type's
// hostile set (integers 0, -1, min, max; floats also NaN, +-inf, +-1e30; strings empty, 64 KiB, invalid
// UTF-8; repeated fields empty and 10,000 long). A field the sample leaves unset is set too.
// - Visit order is fixed; `keep` (0 to 1) keeps that share of the mutants, drawn with a fixed seed, so a
//   bounded run is the same on every machine. 1 keeps all.
#include <cstdint>
#include <functional>
#include <string>

namespace google::protobuf {
class Message;
}

namespace skarn::test {

struct Mutant {
    std::string field; // "Players[0].Hp"
    std::string value; // "NaN", "max", "64KiB", "len 10000"
    const google::protobuf::Message& msg;
};

struct MutationStats {
    int visited = 0;
    int kept = 0;
};

MutationStats ForEachMutant(const google::protobuf::Message& sample,
                            const std::function<void(const Mutant&)>& fn, double keep = 1.0,
                            std::uint32_t seed = 57);

} // namespace skarn::test
