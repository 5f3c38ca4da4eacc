/*
 * Walks a sample message by reflection and hands a callback one mutated copy at a time.
 * Walker::Visit goes through the descriptor's fields and keeps the path of steps from the root;
 * Values and Repeated supply the changes as setters. Emit decides whether a mutant is kept, copies
 * the whole sample, follows the path inside the copy and applies the setter there. The sample is
 * only read, so each mutant differs from it by one mutation.
 */
#include "tests/support/hostile/MessageMutator.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

#include <limits>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace skarn::test {
namespace {

namespace gp = google::protobuf;
using FD = gp::FieldDescriptor;

// Length to which a repeated field is grown; the mutant's "len" label is built from it too.
constexpr int LONG_REPEATED = 10000;

// One step from a message to the sub-message a mutation applies to.
struct Step {
    const FD* field;
    int index; // -1 for a singular field
};

// Follows the path with the mutable accessors, which create a singular sub-message that is not
// set. An indexed step needs that element to exist; Visit only pushes index 0 of a field that is
// not empty.
gp::Message* Walk(gp::Message* root, const std::vector<Step>& path) {
    gp::Message* m = root;
    for (const Step& s : path) {
        const gp::Reflection* r = m->GetReflection();
        m = s.index < 0 ? r->MutableMessage(m, s.field) : r->MutableRepeatedMessage(m, s.field, s.index);
    }
    return m;
}

// Builds the label from the path, as in "Players[0].Hp". A repeated scalar whose first element is
// changed appears under its bare field name, without an index.
std::string Name(const std::vector<Step>& path, const FD* field) {
    std::string out;
    for (const Step& s : path) {
        out += s.field->name();
        if (s.index >= 0) out += "[" + std::to_string(s.index) + "]";
        out += ".";
    }
    return out + field->name();
}

using Setter = std::function<void(gp::Message*, const FD*)>;

// An int32 gets four values and a float nine. Unsigned types get three, of which "0" and "min" are
// the same number.
template <typename T> void Numbers(std::vector<std::pair<std::string, T>>& out) {
    using L = std::numeric_limits<T>;
    out.push_back({"0", T(0)});
    if constexpr (L::is_signed) out.push_back({"-1", T(-1)});
    // lowest() is needed here because min() of a floating type is its smallest positive normal
    // value, not its most negative one.
    out.push_back({"min", L::lowest()});
    out.push_back({"max", L::max()});
    if constexpr (!L::is_integer) {
        out.push_back({"NaN", L::quiet_NaN()});
        out.push_back({"+inf", L::infinity()});
        out.push_back({"-inf", -L::infinity()});
        out.push_back({"1e30", T(1e30)});
        out.push_back({"-1e30", T(-1e30)});
    }
}

// The hostile values of a singular field's type (or of a repeated field's first element).
std::vector<std::pair<std::string, Setter>> Values(const FD* f, bool element) {
    std::vector<std::pair<std::string, Setter>> out;
    // Wraps a value and the fitting Reflection member pointer in a setter. The value is captured
    // by copy, since the setter runs after this function has returned. The repeated form writes to
    // index 0, so the field must have an element by then.
    auto add = [&](std::string name, auto value, auto set, auto setRep) {
        if (element) {
            out.push_back({std::move(name), [value, setRep](gp::Message* m, const FD* fd) {
                               (m->GetReflection()->*setRep)(m, fd, 0, value);
                           }});
        } else {
            out.push_back({std::move(name), [value, set](gp::Message* m, const FD* fd) {
                               (m->GetReflection()->*set)(m, fd, value);
                           }});
        }
    };
    // The type is given explicitly at each call, because neither argument lets the compiler deduce
    // T.
    auto numbers = [&]<typename T>(auto set, auto setRep) {
        std::vector<std::pair<std::string, T>> vs;
        Numbers<T>(vs);
        for (auto& [n, v] : vs)
            add(n, v, set, setRep);
    };
    using R = gp::Reflection;
    switch (f->cpp_type()) {
    case FD::CPPTYPE_INT32:
        numbers.operator()<std::int32_t>(&R::SetInt32, &R::SetRepeatedInt32);
        break;
    case FD::CPPTYPE_INT64:
        numbers.operator()<std::int64_t>(&R::SetInt64, &R::SetRepeatedInt64);
        break;
    case FD::CPPTYPE_UINT32:
        numbers.operator()<std::uint32_t>(&R::SetUInt32, &R::SetRepeatedUInt32);
        break;
    case FD::CPPTYPE_UINT64:
        numbers.operator()<std::uint64_t>(&R::SetUInt64, &R::SetRepeatedUInt64);
        break;
    case FD::CPPTYPE_FLOAT:
        numbers.operator()<float>(&R::SetFloat, &R::SetRepeatedFloat);
        break;
    case FD::CPPTYPE_DOUBLE:
        numbers.operator()<double>(&R::SetDouble, &R::SetRepeatedDouble);
        break;
    case FD::CPPTYPE_BOOL:
        add("false", false, &R::SetBool, &R::SetRepeatedBool);
        add("true", true, &R::SetBool, &R::SetRepeatedBool);
        break;
    case FD::CPPTYPE_ENUM: {
        const gp::EnumDescriptor* e = f->enum_type();
        // First and last go by declaration order in the enum, which need not be its lowest and
        // highest numbers.
        add("first", e->value(0), &R::SetEnum, &R::SetRepeatedEnum);
        add("last", e->value(e->value_count() - 1), &R::SetEnum, &R::SetRepeatedEnum);
        break;
    }
    case FD::CPPTYPE_STRING:
        add("empty", std::string(), &R::SetString, &R::SetRepeatedString);
        add("64KiB", std::string(64 * 1024, 'a'), &R::SetString, &R::SetRepeatedString);
        // The bytes 0xff and 0xfe never occur in valid UTF-8.
        add("bad UTF-8", std::string("\xff\xfe\xc0\x80"), &R::SetString, &R::SetRepeatedString);
        break;
    // Sub-messages have no values of their own; Visit descends into them instead.
    case FD::CPPTYPE_MESSAGE:
        break;
    }
    return out;
}

class Walker {
public:
    Walker(const gp::Message& sample, const std::function<void(const Mutant&)>& fn, double keep,
           std::uint32_t seed)
        : sample_(sample), fn_(fn), keep_(keep), rng_(seed) {}

    void Visit(const gp::Message& at, std::vector<Step>& path) {
        const gp::Descriptor* d = at.GetDescriptor();
        const gp::Reflection* r = at.GetReflection();
        for (int i = 0; i < d->field_count(); ++i) {
            const FD* f = d->field(i);
            if (f->is_repeated()) {
                // The length mutants come first and are made for an empty field too; the element
                // mutants below need a first element. A repeated int32 with one entry thus gives 2
                // + 4 = 6 mutants.
                Repeated(path, f, r->FieldSize(at, f));
                if (r->FieldSize(at, f) == 0) continue;
                if (f->cpp_type() == FD::CPPTYPE_MESSAGE) {
                    // Only the first element is entered. Push and pop must stay paired, as the
                    // same path vector serves the whole walk.
                    path.push_back({f, 0});
                    Visit(r->GetRepeatedMessage(at, f, 0), path);
                    path.pop_back();
                } else {
                    for (auto& [name, set] : Values(f, true))
                        Emit(path, f, name, set);
                }
                continue;
            }
            if (f->cpp_type() == FD::CPPTYPE_MESSAGE) {
                // An unset sub-message is visited as its empty default, which the mutation sets; one level
                // only, so a recursive type ends.
                const bool set = r->HasField(at, f);
                // Inside an unset sub-message, further unset ones are skipped. For an unset `next`
                // of a node type that refers to itself, the node's scalars are visited but not its
                // own `next`.
                if (!set && unsetDepth_ > 0) continue;
                unsetDepth_ += set ? 0 : 1;
                path.push_back({f, -1});
                Visit(r->GetMessage(at, f), path);
                path.pop_back();
                // Undoes the increment made before the descent, so that sibling fields start from
                // the same depth.
                unsetDepth_ -= set ? 0 : 1;
                continue;
            }
            for (auto& [name, set] : Values(f, false))
                Emit(path, f, name, set);
        }
    }

    MutationStats stats;

private:
    void Repeated(const std::vector<Step>& path, const FD* f, int size) {
        Emit(path, f, "len 0", [](gp::Message* m, const FD* fd) { m->GetReflection()->ClearField(m, fd); });
        Emit(path, f, "len " + std::to_string(LONG_REPEATED), [size](gp::Message* m, const FD* fd) {
            const gp::Reflection* r = m->GetReflection();
            // An empty field first gets one default element, because the loop below copies element
            // 0.
            if (size == 0) AddDefault(m, fd);
            // Counts up from the present length: 3 elements gain 9,997 copies, and a field already
            // at 10,000 or more stays as it is.
            for (int n = r->FieldSize(*m, fd); n < LONG_REPEATED; ++n) {
                if (fd->cpp_type() == FD::CPPTYPE_MESSAGE) {
                    r->AddMessage(m, fd)->CopyFrom(r->GetRepeatedMessage(*m, fd, 0));
                } else {
                    AddCopyOfFirst(m, fd);
                }
            }
        });
    }

    static void AddDefault(gp::Message* m, const FD* fd) {
        const gp::Reflection* r = m->GetReflection();
        switch (fd->cpp_type()) {
        case FD::CPPTYPE_INT32:
            r->AddInt32(m, fd, 0);
            break;
        case FD::CPPTYPE_INT64:
            r->AddInt64(m, fd, 0);
            break;
        case FD::CPPTYPE_UINT32:
            r->AddUInt32(m, fd, 0);
            break;
        case FD::CPPTYPE_UINT64:
            r->AddUInt64(m, fd, 0);
            break;
        case FD::CPPTYPE_FLOAT:
            r->AddFloat(m, fd, 0);
            break;
        case FD::CPPTYPE_DOUBLE:
            r->AddDouble(m, fd, 0);
            break;
        case FD::CPPTYPE_BOOL:
            r->AddBool(m, fd, false);
            break;
        case FD::CPPTYPE_ENUM:
            r->AddEnum(m, fd, fd->enum_type()->value(0));
            break;
        case FD::CPPTYPE_STRING:
            r->AddString(m, fd, "");
            break;
        case FD::CPPTYPE_MESSAGE:
            r->AddMessage(m, fd);
            break;
        }
    }

    // Needs at least one element in the field. Messages do nothing here because the caller copies
    // them itself.
    static void AddCopyOfFirst(gp::Message* m, const FD* fd) {
        const gp::Reflection* r = m->GetReflection();
        switch (fd->cpp_type()) {
        case FD::CPPTYPE_INT32:
            r->AddInt32(m, fd, r->GetRepeatedInt32(*m, fd, 0));
            break;
        case FD::CPPTYPE_INT64:
            r->AddInt64(m, fd, r->GetRepeatedInt64(*m, fd, 0));
            break;
        case FD::CPPTYPE_UINT32:
            r->AddUInt32(m, fd, r->GetRepeatedUInt32(*m, fd, 0));
            break;
        case FD::CPPTYPE_UINT64:
            r->AddUInt64(m, fd, r->GetRepeatedUInt64(*m, fd, 0));
            break;
        case FD::CPPTYPE_FLOAT:
            r->AddFloat(m, fd, r->GetRepeatedFloat(*m, fd, 0));
            break;
        case FD::CPPTYPE_DOUBLE:
            r->AddDouble(m, fd, r->GetRepeatedDouble(*m, fd, 0));
            break;
        case FD::CPPTYPE_BOOL:
            r->AddBool(m, fd, r->GetRepeatedBool(*m, fd, 0));
            break;
        case FD::CPPTYPE_ENUM:
            r->AddEnum(m, fd, r->GetRepeatedEnum(*m, fd, 0));
            break;
        case FD::CPPTYPE_STRING:
            r->AddString(m, fd, r->GetRepeatedString(*m, fd, 0));
            break;
        case FD::CPPTYPE_MESSAGE:
            break;
        }
    }

    // Counts the mutant as visited before the draw, so `visited` is the full number and `kept` the
    // number handed to the callback.
    void Emit(const std::vector<Step>& path, const FD* f, const std::string& value, const Setter& set) {
        ++stats.visited;
        // A draw lies in [0, 1), so a share of 0 drops every mutant. The draw comes before the
        // copy, which spares dropped mutants that cost. At 1 or above the generator is not used.
        if (keep_ < 1.0 && std::uniform_real_distribution<double>(0.0, 1.0)(rng_) >= keep_) return;
        ++stats.kept;
        std::unique_ptr<gp::Message> m(sample_.New());
        m->CopyFrom(sample_);
        set(Walk(m.get(), path), f);
        // The message is freed when the callback returns, so a callback that wants it later must
        // copy it.
        fn_(Mutant{Name(path, f), value, *m});
    }

    const gp::Message& sample_;
    const std::function<void(const Mutant&)>& fn_;
    double keep_;
    std::mt19937 rng_;
    // Number of unset sub-messages the walk is inside at the moment, 0 or 1.
    int unsetDepth_ = 0;
};

} // namespace

MutationStats ForEachMutant(const gp::Message& sample, const std::function<void(const Mutant&)>& fn,
                            double keep, std::uint32_t seed) {
    Walker w(sample, fn, keep, seed);
    std::vector<Step> path;
    w.Visit(sample, path);
    return w.stats;
}

} // namespace skarn::test
