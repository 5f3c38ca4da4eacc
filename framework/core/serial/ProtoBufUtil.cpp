/*
 * Encodes protobuf messages without their zero-valued fields, decodes them, and writes them as
 * JSON-style text or URL parameters. Encoding has two steps: a strip pass edits the message in
 * place, guided by a plan of its type, and Encode then writes the bytes. Plans are built once
 * under the registry lock, live until the process ends and are remembered per thread. Overloads
 * that take a const message strip a copy. Decoding accepts messages that lack required fields;
 * failures are logged and returned as false or null.
 */
#include "framework/core/serial/ProtoBufUtil.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <climits>
#include <exception>
#include <mutex>
#include <unordered_map>

#include "framework/core/log/Logger.h"
#include "framework/core/log/ToText.h"

namespace orn {

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// Tests for the zero of the field's type (0, false, empty text) and does not look at a default
// declared in the schema. For singular fields only.
bool IsDefaultScalar(const Message& msg, const Reflection* r, const FieldDescriptor* f) {
    switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
        return r->GetInt32(msg, f) == 0;
    case FieldDescriptor::CPPTYPE_INT64:
        return r->GetInt64(msg, f) == 0;
    case FieldDescriptor::CPPTYPE_UINT32:
        return r->GetUInt32(msg, f) == 0;
    case FieldDescriptor::CPPTYPE_UINT64:
        return r->GetUInt64(msg, f) == 0;
    // == 0 also holds for -0.0, which is stripped; NaN compares unequal and is kept.
    case FieldDescriptor::CPPTYPE_FLOAT:
        return r->GetFloat(msg, f) == 0.0f;
    case FieldDescriptor::CPPTYPE_DOUBLE:
        return r->GetDouble(msg, f) == 0.0;
    case FieldDescriptor::CPPTYPE_BOOL:
        return !r->GetBool(msg, f);
    case FieldDescriptor::CPPTYPE_ENUM:
        return r->GetEnumValue(msg, f) == 0;
    case FieldDescriptor::CPPTYPE_STRING: {
        // The reference returned may point into scratch, so scratch has to live until the test is
        // done.
        std::string scratch;
        return r->GetStringReference(msg, f, &scratch).empty();
    }
    case FieldDescriptor::CPPTYPE_MESSAGE:
        return false;
    }
    return false;
}

// Writing the zero explicitly marks the field as present, which is what puts it in the encoded
// bytes.
void SetZero(Message& msg, const Reflection* r, const FieldDescriptor* f) {
    switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
        r->SetInt32(&msg, f, 0);
        break;
    case FieldDescriptor::CPPTYPE_INT64:
        r->SetInt64(&msg, f, 0);
        break;
    case FieldDescriptor::CPPTYPE_UINT32:
        r->SetUInt32(&msg, f, 0);
        break;
    case FieldDescriptor::CPPTYPE_UINT64:
        r->SetUInt64(&msg, f, 0);
        break;
    case FieldDescriptor::CPPTYPE_FLOAT:
        r->SetFloat(&msg, f, 0.0f);
        break;
    case FieldDescriptor::CPPTYPE_DOUBLE:
        r->SetDouble(&msg, f, 0.0);
        break;
    case FieldDescriptor::CPPTYPE_BOOL:
        r->SetBool(&msg, f, false);
        break;
    case FieldDescriptor::CPPTYPE_ENUM:
        r->SetEnumValue(&msg, f, 0);
        break;
    case FieldDescriptor::CPPTYPE_STRING:
        r->SetString(&msg, f, std::string());
        break;
    case FieldDescriptor::CPPTYPE_MESSAGE:
        r->MutableMessage(&msg, f);
        break;
    }
}

// Chooses the action of StripWith for a field. A required submessage counts as Message; Required
// is for scalar and text fields.
enum class StripKind : std::uint8_t { RepeatedMessage, Message, Required, Scalar };

} // namespace

// What the strip pass looks at in one message type: the fields that can hold something to strip or to fill,
// with the plan of each nested type. Built once per type and never changed, so any thread may read it.
struct ProtoBufUtil::StripPlan {
    // The child is the plan of the field's message type, owned by the registry, and null for
    // Required and Scalar entries.
    struct Entry {
        const FieldDescriptor* field;
        StripKind kind;
        const StripPlan* child;
    };
    // Null only in the empty plan that PlanFor gives for types that are not generated; with no
    // entries it is not used there.
    const Reflection* reflection = nullptr;
    std::vector<Entry> entries;
    // Every entry fills a required value: a message of this type that is initialized has nothing to strip,
    // which the generated check answers from its presence bits without reflection.
    bool requiredOnly = false;
};

namespace {

// Plans are held by pointer so that they stay put when the map grows: other plans and the
// per-thread caches keep raw pointers to them. Nothing is erased.
struct PlanRegistry {
    std::mutex mutex;
    std::unordered_map<const Descriptor*, std::unique_ptr<ProtoBufUtil::StripPlan>> plans;
};

PlanRegistry& Registry() {
    static PlanRegistry registry;
    return registry;
}

// Caller holds the registry lock. The plan is registered before its children are built, so a type that
// contains itself refers to its own plan.
const ProtoBufUtil::StripPlan* BuildPlan(PlanRegistry& reg, const Descriptor* d) {
    // May find a plan that is still being built further up the recursion. That is enough, as the
    // caller only stores its address.
    auto it = reg.plans.find(d);
    if (it != reg.plans.end()) return it->second.get();
    auto owned = std::make_unique<ProtoBufUtil::StripPlan>();
    // The raw pointer is used from here on because the recursive calls add to the map and can
    // invalidate its iterators.
    ProtoBufUtil::StripPlan* plan = owned.get();
    reg.plans.emplace(d, std::move(owned));
    // PlanFor lets only types of the generated pool through, so the generated factory has a
    // prototype for them.
    const Message* prototype = google::protobuf::MessageFactory::generated_factory()->GetPrototype(d);
    plan->reflection = prototype->GetReflection();
    for (int i = 0; i < d->field_count(); ++i) {
        const FieldDescriptor* f = d->field(i);
        const bool isMessage = f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE;
        // Messages are tested first so that repeated messages get an entry too; the next branch
        // skips only repeated scalars and text.
        if (isMessage) {
            const auto kind = f->is_repeated() ? StripKind::RepeatedMessage : StripKind::Message;
            plan->entries.push_back({f, kind, BuildPlan(reg, f->message_type())});
        } else if (f->is_repeated() || f->type() == FieldDescriptor::TYPE_BYTES) {
            // Repeated elements are never dropped and set bytes are kept even when empty.
        } else {
            plan->entries.push_back({f, f->is_required() ? StripKind::Required : StripKind::Scalar, nullptr});
        }
    }
    // Also true for a type with no entries, such as one with only bytes fields, so its messages
    // are skipped as well. The flag is set last, and StripWith reads it only once the whole build
    // is over.
    plan->requiredOnly = std::all_of(plan->entries.begin(), plan->entries.end(),
                                     [](const auto& e) { return e.kind == StripKind::Required; });
    return plan;
}

// Edits msg in place; the plan must be that of the message's own type, because its reflection is
// used on msg. Plans can form a cycle, but the recursion follows only submessages that are
// present, so it ends with the data.
void StripWith(const ProtoBufUtil::StripPlan& plan, Message& msg) {
    const Reflection* r = plan.reflection;
    for (const auto& e : plan.entries) {
        switch (e.kind) {
        case StripKind::RepeatedMessage: {
            // Elements are stripped one by one but never removed, so the count stays valid.
            const int n = r->FieldSize(msg, e.field);
            for (int k = 0; k < n; ++k)
                StripWith(*e.child, *r->MutableRepeatedMessage(&msg, e.field, k));
            break;
        }
        case StripKind::Message:
            // An absent submessage must stay absent; MutableMessage would create it and so add it
            // to the encoded bytes.
            if (!r->HasField(msg, e.field)) break;
            // The shortcut for nested types without optional scalars: if their required values are
            // all set, there is nothing to clear or fill, and the message is not touched.
            if (e.child->requiredOnly && r->GetMessage(msg, e.field).IsInitialized()) break;
            StripWith(*e.child, *r->MutableMessage(&msg, e.field));
            break;
        case StripKind::Required:
            // Required values always travel, 0 included.
            if (!r->HasField(msg, e.field)) SetZero(msg, r, e.field);
            break;
        case StripKind::Scalar:
            // A field explicitly set to 0 or to empty text is cleared and takes no bytes. The
            // presence test comes first, so absent fields cost no value lookup.
            if (r->HasField(msg, e.field) && IsDefaultScalar(msg, r, e.field)) r->ClearField(&msg, e.field);
            break;
        }
    }
}

void LogInvalidInput() {
    Logger::LogError("Invalid input data!");
}

bool Encode(const Message& msg, ProtoBufUtil::Bytes& out) {
    // ByteSizeLong also stores the sizes of nested messages, which the serialize call below relies
    // on. The message must not change between the two.
    const std::size_t size = msg.ByteSizeLong();
    // Protobuf cannot handle messages above this size; out is emptied so that no older content
    // looks like a result.
    if (size > static_cast<std::size_t>(INT_MAX)) {
        Logger::LogError("encode failed: {0}", msg.GetTypeName());
        out.clear();
        return false;
    }
    // Resizing a buffer that the caller reuses keeps its capacity, so repeated encodes of similar
    // size need no new allocation.
    out.resize(size);
    if (size > 0) msg.SerializeWithCachedSizesToArray(out.data());
    return true;
}

// An index of 0 or more reads that element of a repeated field; -1 reads a singular field. Enums
// are written as their number. Text and message fields write nothing here, as both callers deal
// with them before.
void AppendScalar(std::string& out, const Message& msg, const Reflection* r, const FieldDescriptor* f,
                  int index) {
    const bool rep = index >= 0;
    switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
        AppendText(out, rep ? r->GetRepeatedInt32(msg, f, index) : r->GetInt32(msg, f));
        break;
    case FieldDescriptor::CPPTYPE_INT64:
        AppendText(out, rep ? r->GetRepeatedInt64(msg, f, index) : r->GetInt64(msg, f));
        break;
    case FieldDescriptor::CPPTYPE_UINT32:
        AppendText(out, rep ? r->GetRepeatedUInt32(msg, f, index) : r->GetUInt32(msg, f));
        break;
    case FieldDescriptor::CPPTYPE_UINT64:
        AppendText(out, rep ? r->GetRepeatedUInt64(msg, f, index) : r->GetUInt64(msg, f));
        break;
    case FieldDescriptor::CPPTYPE_FLOAT:
        AppendText(out, rep ? r->GetRepeatedFloat(msg, f, index) : r->GetFloat(msg, f));
        break;
    case FieldDescriptor::CPPTYPE_DOUBLE:
        AppendText(out, rep ? r->GetRepeatedDouble(msg, f, index) : r->GetDouble(msg, f));
        break;
    case FieldDescriptor::CPPTYPE_BOOL:
        AppendText(out, rep ? r->GetRepeatedBool(msg, f, index) : r->GetBool(msg, f));
        break;
    case FieldDescriptor::CPPTYPE_ENUM:
        AppendText(out, rep ? r->GetRepeatedEnumValue(msg, f, index) : r->GetEnumValue(msg, f));
        break;
    case FieldDescriptor::CPPTYPE_STRING:
    case FieldDescriptor::CPPTYPE_MESSAGE:
        break;
    }
}

// Declared ahead because nested messages make AppendJsonValue and AppendJson call each other.
void AppendJson(std::string& out, const Message& msg);

void AppendJsonValue(std::string& out, const Message& msg, const Reflection* r, const FieldDescriptor* f,
                     int index) {
    const bool rep = index >= 0;
    if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
        AppendJson(out, rep ? r->GetRepeatedMessage(msg, f, index) : r->GetMessage(msg, f));
    } else if (f->cpp_type() == FieldDescriptor::CPPTYPE_STRING) {
        std::string scratch;
        const std::string& s = rep ? r->GetRepeatedStringReference(msg, f, index, &scratch)
                                   : r->GetStringReference(msg, f, &scratch);
        if (f->type() == FieldDescriptor::TYPE_BYTES) {
            // A byte array is written as the list of its numbers.
            out.push_back('[');
            for (std::size_t k = 0; k < s.size(); ++k) {
                if (k > 0) out.push_back(',');
                // The step through unsigned char keeps bytes above 127 positive where char is
                // signed: 0xFF is written as 255, not -1.
                AppendText(out, static_cast<int>(static_cast<unsigned char>(s[k])));
            }
            out.push_back(']');
        } else {
            out.push_back('"');
            out.append(s);
            out.push_back('"');
        }
    } else {
        AppendScalar(out, msg, r, f, index);
    }
}

// Writes every field in descriptor order, whether set or not: an unset number shows its default,
// an empty repeated field "[]", and an absent message or bytes field "null".
void AppendJson(std::string& out, const Message& msg) {
    const Descriptor* d = msg.GetDescriptor();
    const Reflection* r = msg.GetReflection();
    out.push_back('{');
    for (int i = 0; i < d->field_count(); ++i) {
        const FieldDescriptor* f = d->field(i);
        if (i > 0) out.push_back(',');
        out.push_back('"');
        out.append(ProtoBufUtil::FieldNameFilter(f->name()));
        out.append("\":");
        // Repeated fields have to be sorted out first, because HasField may not be called on them.
        if (f->is_repeated()) {
            out.push_back('[');
            const int n = r->FieldSize(msg, f);
            for (int k = 0; k < n; ++k) {
                if (k > 0) out.push_back(',');
                AppendJsonValue(out, msg, r, f, k);
            }
            out.push_back(']');
        } else if ((f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE ||
                    f->type() == FieldDescriptor::TYPE_BYTES) &&
                   !r->HasField(msg, f)) {
            out.append("null");
        } else {
            AppendJsonValue(out, msg, r, f, -1);
        }
    }
    out.push_back('}');
}

} // namespace

const ProtoBufUtil::StripPlan* ProtoBufUtil::PlanFor(const google::protobuf::Descriptor* type) {
    // A small per-thread cache keeps the lock off the per-frame path.
    struct Slot {
        const Descriptor* type;
        const StripPlan* plan;
    };
    // Only generated types have plans; any other type is encoded as it is. Their descriptors may die, so
    // they never enter a cache keyed by address.
    static const StripPlan kNoPlan;
    // Must come before the cache lookup, so that the address of a type that can die is never
    // compared or stored.
    if (type->file()->pool() != google::protobuf::DescriptorPool::generated_pool()) return &kNoPlan;
    // Each thread starts with null types, which match no real type, so the first lookup in a slot
    // goes to the registry.
    thread_local Slot cache[64] = {};
    // The low bits of an address vary little because of alignment, so they are shifted out: 0x1230
    // becomes 0x123, and & 63 picks slot 35. Types that share a slot replace each other, which
    // costs a locked lookup but not a wrong plan, since the type is compared next.
    Slot& slot = cache[(reinterpret_cast<std::uintptr_t>(type) >> 4) & 63];
    if (slot.type == type) return slot.plan;
    PlanRegistry& reg = Registry();
    // Held for the whole recursive build, so another thread cannot pick up a half-built plan from
    // the map.
    std::lock_guard<std::mutex> lock(reg.mutex);
    slot = {type, BuildPlan(reg, type)};
    return slot.plan;
}

void ProtoBufUtil::StripWithPlan(const StripPlan* plan, Message& msg) {
    StripWith(*plan, msg);
}

// Does no stripping of its own: the caller runs the strip pass first. Otherwise set zeros are
// encoded and absent required values stay absent.
bool ProtoBufUtil::EncodeStripped(const Message& msg, Bytes& out) {
    return Encode(msg, out);
}

void ProtoBufUtil::StripDefaults(Message& msg) {
    StripWith(*PlanFor(msg.GetDescriptor()), msg);
}

// Changes the caller's message: zero fields are cleared and absent required values filled in. A
// message too large to encode gives empty bytes, as does one with nothing set; SerializeTo tells
// the two apart by its result.
ProtoBufUtil::Bytes ProtoBufUtil::Serialize(Message& msg) {
    Bytes out;
    StripDefaults(msg);
    Encode(msg, out);
    return out;
}

ProtoBufUtil::Bytes ProtoBufUtil::Serialize(const Message& msg) {
    std::unique_ptr<Message> copy(msg.New());
    copy->CopyFrom(msg);
    // The copy is not const, so this picks the overload that strips in place and does not call
    // itself.
    return Serialize(*copy);
}

std::optional<ProtoBufUtil::Bytes> ProtoBufUtil::Serialize(Message* msg) {
    if (msg == nullptr) {
        LogInvalidInput();
        return std::nullopt;
    }
    // Strips the caller's own message, while the overload for a const pointer works on a copy.
    return Serialize(*msg);
}

std::optional<ProtoBufUtil::Bytes> ProtoBufUtil::Serialize(const Message* msg) {
    if (msg == nullptr) {
        LogInvalidInput();
        return std::nullopt;
    }
    return Serialize(*msg);
}

// For callers that keep a buffer between calls. After a false result, out is empty, for a null
// message as well as for one that is too large.
bool ProtoBufUtil::SerializeTo(Message* msg, Bytes& out) {
    if (msg == nullptr) {
        LogInvalidInput();
        out.clear();
        return false;
    }
    StripDefaults(*msg);
    return Encode(*msg, out);
}

bool ProtoBufUtil::ParseInto(Message& msg, std::span<const std::uint8_t> bytes) {
    // Stands in for the data pointer of an empty span, which may be null. Empty input is valid and
    // gives a message with no fields set.
    static const std::uint8_t kNoBytes = 0;
    bool ok = false;
    // The parser takes its length as an int, so larger input skips the parse and is reported as a
    // failed decode.
    if (bytes.size() <= static_cast<std::size_t>(INT_MAX)) {
        try {
            // The partial form does not fail when required fields are absent. After a failure the
            // message may hold the fields read so far.
            ok = msg.ParsePartialFromArray(bytes.empty() ? &kNoBytes : bytes.data(),
                                           static_cast<int>(bytes.size()));
        } catch (const std::exception& ex) {
            Logger::LogExceptionAsError(ex);
            ok = false;
        }
    }
    if (!ok) Logger::LogError("decode failed: {0}", msg.GetTypeName());
    return ok;
}

void ProtoBufUtil::LogNullInput() {
    Logger::LogError("input bytes is null!");
}

std::unique_ptr<Message> ProtoBufUtil::Deserialize(std::span<const std::uint8_t> bytes,
                                                   const google::protobuf::Descriptor* type) {
    // The factory gives null for a type that is not generated, so such a type ends in the same
    // error as a null one. The prototype belongs to the factory; only the new message passes to
    // the caller.
    const Message* prototype =
        type == nullptr ? nullptr : google::protobuf::MessageFactory::generated_factory()->GetPrototype(type);
    if (prototype == nullptr) {
        Logger::LogError("Invalid arg!");
        return nullptr;
    }
    std::unique_ptr<Message> msg(prototype->New());
    // A partly read message is destroyed here, not handed out.
    if (!ParseInto(*msg, bytes)) return nullptr;
    return msg;
}

bool ProtoBufUtil::DeserializeInto(Message& msg, std::span<const std::uint8_t> bytes) {
    // Clearing first means old values are gone even when ParseInto turns the input down before
    // parsing.
    msg.Clear();
    return ParseInto(msg, bytes);
}

std::string ProtoBufUtil::ToJson(const Message& msg) {
    std::string out;
    AppendJson(out, msg);
    return out;
}

std::string ProtoBufUtil::ToJson(const Message* msg) {
    return msg == nullptr ? std::string("null") : ToJson(*msg);
}

// Each pair is led by "&", the first included, as in &id=5&count=0; a type without fields gives
// "". Unset fields are written with their default value.
std::optional<std::string> ProtoBufUtil::ToUrlParams(const Message& msg) {
    const Descriptor* d = msg.GetDescriptor();
    const Reflection* r = msg.GetReflection();
    std::string out;
    for (int i = 0; i < d->field_count(); ++i) {
        const FieldDescriptor* f = d->field(i);
        // The test is on the type, not the content: one such field fails the whole call even when
        // it is unset, and the text built so far is dropped.
        if (f->is_repeated() || f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE ||
            f->type() == FieldDescriptor::TYPE_BYTES) {
            Logger::LogError("Not supported! {0}", d->full_name());
            return std::nullopt;
        }
        out.push_back('&');
        out.append(FieldNameFilter(f->name()));
        out.push_back('=');
        if (f->cpp_type() == FieldDescriptor::CPPTYPE_STRING) {
            std::string scratch;
            out.push_back('"');
            out.append(r->GetStringReference(msg, f, &scratch));
            out.push_back('"');
        } else {
            AppendScalar(out, msg, r, f, -1);
        }
    }
    return out;
}

std::optional<std::string> ProtoBufUtil::ToUrlParams(const Message* msg) {
    if (msg == nullptr) {
        Logger::LogError("Invalid arg!");
        return std::nullopt;
    }
    return ToUrlParams(*msg);
}

std::string ProtoBufUtil::FieldNameFilter(std::string_view name) {
    // Takes off one underscore only: "_id" becomes "id" and "__id" becomes "_id".
    if (!name.empty() && name.front() == '_') name.remove_prefix(1);
    return std::string(name);
}

} // namespace orn
