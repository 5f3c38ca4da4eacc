/*
 * Gives scripts the "pb" module, which turns Lua tables into protobuf bytes and back without code
 * for single message types. Encoding finds the type by name, fills a new message through
 * FillMessage and SetOne, which call each other for nested messages, and serializes it. Decoding
 * parses the bytes and lets PushTable and PushField build the table in the same recursive way.
 * Conversion faults travel as C++ exceptions up to PbFromTable and reach the script as nil and a
 * text. Everything passes over the Lua stack, so each helper must leave it at the height its
 * caller expects.
 */
#include "game/startup/script/LuaPb.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "framework/core/serial/ProtoBufUtil.h"
#include "game/startup/script/LuaApi.h"
#include "protocol/car_chest.pb.h"
#include "protocol/device_report.pb.h"
#include "protocol/item_store.pb.h"
#include "protocol/login.pb.h"
#include "protocol/match_room.pb.h"
#include "protocol/metadata_features.pb.h"
#include "protocol/metadata_tables.pb.h"
#include "protocol/misc.pb.h"
#include "protocol/social.pb.h"
#include "protocol/stage_setup.pb.h"
#include "protocol/stage_snapshot.pb.h"
#include "protocol/stage_update.pb.h"
#include "protocol/stream_push_chat.pb.h"
#include "protocol/user.pb.h"

namespace skarn {

namespace gp = google::protobuf;

namespace {

constexpr std::int64_t kExactInt = std::int64_t{1} << 53; // integers doubles hold exactly

// One message of each protocol file: referencing them keeps every file's descriptors linked in.
void LinkProtocolFiles() {
    // The initializer runs once per process. Without a reference to a file's code, a linker may
    // drop that object from a static library, and its types would then be missing from the
    // generated pool.
    static const bool linked = [] {
        const gp::Descriptor* all[] = {proto::BattlePaint::descriptor(),
                                       proto::SCBattleUpdate::descriptor(),
                                       proto::SCBattleFetchMatchInfo::descriptor(),
                                       proto::SCChatToUser::descriptor(),
                                       proto::GdsResp::descriptor(),
                                       proto::Product::descriptor(),
                                       proto::Vector3::descriptor(),
                                       proto::Redeemer::descriptor(),
                                       proto::CarInfo::descriptor(),
                                       proto::UserProfile::descriptor(),
                                       proto::UserAchievement::descriptor(),
                                       proto::MatchInfo::descriptor(),
                                       proto::DeviceProfile::descriptor(),
                                       proto::AuthUserLoginResult::descriptor()};
        return all[0] != nullptr;
    }();
    (void)linked;
}

const gp::Descriptor* FindType(const std::string& name) {
    LinkProtocolFiles();
    // Takes the full name with its package, without a leading dot; null when the type is not
    // known.
    return gp::DescriptorPool::generated_pool()->FindMessageTypeByName(name);
}

// Raised by the conversion helpers below and caught in PbFromTable; it must not travel through
// Lua's own frames.
struct PbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::int64_t ToInt64(lua_State* L, int idx, const gp::FieldDescriptor* f) {
    if (lua_type(L, idx) == LUA_TNUMBER) {
        const double d = lua_tonumber(L, idx);
        // The bound keeps the cast inside the range of 64 bits, which ends near 9.22e18. So 3.0
        // becomes 3, while 3.5, infinity and 1e19 are refused.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.2e18)
            throw PbError("bad integer for field " + f->name());
        return static_cast<std::int64_t>(d);
    }
    // Strings are accepted because a double cannot hold every 64-bit integer; PushInt64 delivers
    // large values in this form.
    if (lua_type(L, idx) == LUA_TSTRING) {
        const std::string s = lua_tostring(L, idx);
        std::size_t used = 0;
        long long v = 0;
        try {
            v = std::stoll(s, &used, 10);
        } catch (const std::exception&) {
            throw PbError("bad integer for field " + f->name());
        }
        // std::stoll stops quietly at the first character it cannot use: "12x" gives 12 with used
        // at 2, and the size of 3 exposes the rest.
        if (used != s.size()) throw PbError("bad integer for field " + f->name());
        return v;
    }
    throw PbError("number expected for field " + f->name());
}

// Strings are parsed here to reach the upper half of the range, up to "18446744073709551615".
// Numbers and wrong types go through ToInt64, so a number can be 9.2e18 at most.
std::uint64_t ToUInt64(lua_State* L, int idx, const gp::FieldDescriptor* f) {
    if (lua_type(L, idx) == LUA_TSTRING) {
        const std::string s = lua_tostring(L, idx);
        std::size_t used = 0;
        unsigned long long v = 0;
        try {
            v = std::stoull(s, &used, 10);
        } catch (const std::exception&) {
            throw PbError("bad integer for field " + f->name());
        }
        // std::stoull accepts a minus sign and wraps, so "-1" would turn into 18446744073709551615
        // without this search.
        if (used != s.size() || s.find('-') != std::string::npos)
            throw PbError("bad integer for field " + f->name());
        return v;
    }
    const std::int64_t v = ToInt64(L, idx, f);
    if (v < 0) throw PbError("negative value for field " + f->name());
    return static_cast<std::uint64_t>(v);
}

double ToNumber(lua_State* L, int idx, const gp::FieldDescriptor* f) {
    // Tests the real type, because lua_tonumber would also convert a string such as "1.5".
    if (lua_type(L, idx) != LUA_TNUMBER) throw PbError("number expected for field " + f->name());
    return lua_tonumber(L, idx);
}

std::string ToBytes(lua_State* L, int idx, const gp::FieldDescriptor* f) {
    if (lua_type(L, idx) != LUA_TSTRING) throw PbError("string expected for field " + f->name());
    std::size_t n = 0;
    // The length is taken along, so bytes with zeros inside arrive whole. Numbers were refused
    // before, as this call would change them into strings on the stack.
    const char* s = lua_tolstring(L, idx, &n);
    return std::string(s, n);
}

void FillMessage(lua_State* L, int idx, gp::Message& msg, int depth);

// Stores a single value: for a repeated field it appends one element, otherwise it sets the field.
// FillMessage walks the array and calls this once per element. The Lua value at idx has to match
// the field's type; nothing is converted between strings, booleans and numbers except integers and
// enums given as text.
void SetOne(lua_State* L, int idx, gp::Message& msg, const gp::FieldDescriptor* f, int depth) {
    const gp::Reflection* r = msg.GetReflection();
    const bool rep = f->is_repeated();
    switch (f->cpp_type()) {
    case gp::FieldDescriptor::CPPTYPE_INT32: {
        const std::int64_t v = ToInt64(L, idx, f);
        // Checked before the narrowing cast: 2147483648 would otherwise be stored as -2147483648.
        if (v < INT32_MIN || v > INT32_MAX) throw PbError("value out of range for field " + f->name());
        rep ? r->AddInt32(&msg, f, static_cast<std::int32_t>(v))
            : r->SetInt32(&msg, f, static_cast<std::int32_t>(v));
        break;
    }
    case gp::FieldDescriptor::CPPTYPE_INT64: {
        const std::int64_t v = ToInt64(L, idx, f);
        rep ? r->AddInt64(&msg, f, v) : r->SetInt64(&msg, f, v);
        break;
    }
    case gp::FieldDescriptor::CPPTYPE_UINT32: {
        const std::uint64_t v = ToUInt64(L, idx, f);
        // Without this test 4294967296 would be cut to 0.
        if (v > UINT32_MAX) throw PbError("value out of range for field " + f->name());
        rep ? r->AddUInt32(&msg, f, static_cast<std::uint32_t>(v))
            : r->SetUInt32(&msg, f, static_cast<std::uint32_t>(v));
        break;
    }
    case gp::FieldDescriptor::CPPTYPE_UINT64: {
        const std::uint64_t v = ToUInt64(L, idx, f);
        rep ? r->AddUInt64(&msg, f, v) : r->SetUInt64(&msg, f, v);
        break;
    }
    case gp::FieldDescriptor::CPPTYPE_DOUBLE: {
        const double v = ToNumber(L, idx, f);
        rep ? r->AddDouble(&msg, f, v) : r->SetDouble(&msg, f, v);
        break;
    }
    case gp::FieldDescriptor::CPPTYPE_FLOAT: {
        // Narrowing loses digits without an error: 0.1 is stored as the nearest float and decodes
        // to a slightly different double.
        const float v = static_cast<float>(ToNumber(L, idx, f));
        rep ? r->AddFloat(&msg, f, v) : r->SetFloat(&msg, f, v);
        break;
    }
    case gp::FieldDescriptor::CPPTYPE_BOOL: {
        if (lua_type(L, idx) != LUA_TBOOLEAN) throw PbError("boolean expected for field " + f->name());
        const bool v = lua_toboolean(L, idx) != 0;
        rep ? r->AddBool(&msg, f, v) : r->SetBool(&msg, f, v);
        break;
    }
    case gp::FieldDescriptor::CPPTYPE_ENUM: {
        const gp::EnumValueDescriptor* ev = nullptr;
        // Scripts may give the value's name or its number, and either must be declared in the
        // enum. Decoding pushes the number.
        if (lua_type(L, idx) == LUA_TSTRING)
            ev = f->enum_type()->FindValueByName(lua_tostring(L, idx));
        else
            ev = f->enum_type()->FindValueByNumber(static_cast<int>(ToInt64(L, idx, f)));
        if (ev == nullptr) throw PbError("bad enum value for field " + f->name());
        rep ? r->AddEnum(&msg, f, ev) : r->SetEnum(&msg, f, ev);
        break;
    }
    // Covers both string and bytes fields, which share this C++ type.
    case gp::FieldDescriptor::CPPTYPE_STRING: {
        std::string v = ToBytes(L, idx, f);
        rep ? r->AddString(&msg, f, std::move(v)) : r->SetString(&msg, f, std::move(v));
        break;
    }
    case gp::FieldDescriptor::CPPTYPE_MESSAGE: {
        if (lua_type(L, idx) != LUA_TTABLE) throw PbError("table expected for field " + f->name());
        // The nested message is created before it is filled and is owned by msg, so even an empty
        // table marks the field as present.
        gp::Message* sub = rep ? r->AddMessage(&msg, f) : r->MutableMessage(&msg, f);
        FillMessage(L, idx, *sub, depth + 1);
        break;
    }
    }
}

void FillMessage(lua_State* L, int idx, gp::Message& msg, int depth) {
    // The outermost message has depth 0, so 64 levels below it are allowed. The limit also ends
    // the recursion for a table that contains itself, which is possible where a message type can
    // nest in itself.
    if (depth > 64) throw PbError("message nesting too deep");
    // A negative index counts from the top and would point elsewhere after the next push, so it is
    // made absolute: with 5 values on the stack, -1 becomes 5.
    if (idx < 0) idx = lua_gettop(L) + idx + 1;
    const gp::Descriptor* d = msg.GetDescriptor();
    lua_pushnil(L);
    while (lua_next(L, idx) != 0) {
        // The type is tested before lua_tostring, which would turn a number key into a string in
        // place and so confuse lua_next.
        if (lua_type(L, -2) != LUA_TSTRING) {
            lua_pop(L, 2);
            throw PbError("field names must be strings in " + d->full_name());
        }
        const std::string name = lua_tostring(L, -2);
        const gp::FieldDescriptor* f = d->FindFieldByName(name);
        // A key that the message does not declare is an error rather than ignored, so a misspelt
        // field name shows at once.
        if (f == nullptr) {
            lua_pop(L, 2);
            throw PbError("unknown field " + name + " in " + d->full_name());
        }
        const int v = lua_gettop(L);
        try {
            if (f->is_repeated()) {
                if (lua_type(L, v) != LUA_TTABLE) throw PbError("array expected for field " + f->name());
                // Only the elements from 1 to the table's length are read: {5, 6, x = 1} adds 5
                // and 6 and passes over x. An empty table adds nothing.
                const int n = static_cast<int>(lua_objlen(L, v));
                for (int i = 1; i <= n; ++i) {
                    lua_rawgeti(L, v, i);
                    SetOne(L, lua_gettop(L), msg, f, depth);
                    lua_pop(L, 1);
                }
            } else {
                SetOne(L, v, msg, f, depth);
            }
        } catch (...) {
            lua_settop(L, idx);
            throw;
        }
        lua_settop(L, v - 1); // keep the key for lua_next
    }
}

// Integers up to 2^53 in size become numbers, larger ones decimal strings: 9007199254740992 is a
// number, 9007199254740993 a string. ToInt64 reads both forms, so a decoded value can be encoded
// again without losing digits. Scripts must therefore be ready for either type.
void PushInt64(lua_State* L, std::int64_t v) {
    if (v > kExactInt || v < -kExactInt) { // compared as integers: the double of 2^53 + 1 reads 2^53
        const std::string s = std::to_string(v);
        lua_pushlstring(L, s.data(), s.size());
    } else {
        lua_pushnumber(L, static_cast<lua_Number>(v));
    }
}

void PushUInt64(lua_State* L, std::uint64_t v) {
    if (v > static_cast<std::uint64_t>(kExactInt)) {
        const std::string s = std::to_string(v);
        lua_pushlstring(L, s.data(), s.size());
    } else {
        lua_pushnumber(L, static_cast<lua_Number>(v));
    }
}

void PushTable(lua_State* L, const gp::Message& msg, const gp::Descriptor* d, const gp::Reflection* r);

// Pushes exactly one value. An index of 0 or more picks an element of a repeated field; -1 means a
// single field. The two kinds need different reflection calls, and using the wrong one is a fatal
// protobuf error.
void PushField(lua_State* L, const gp::Message& msg, const gp::Reflection* r, const gp::FieldDescriptor* f,
               int i) {
    const bool rep = i >= 0;
    switch (f->cpp_type()) {
    case gp::FieldDescriptor::CPPTYPE_INT32:
        lua_pushnumber(L, rep ? r->GetRepeatedInt32(msg, f, i) : r->GetInt32(msg, f));
        break;
    case gp::FieldDescriptor::CPPTYPE_INT64:
        PushInt64(L, rep ? r->GetRepeatedInt64(msg, f, i) : r->GetInt64(msg, f));
        break;
    case gp::FieldDescriptor::CPPTYPE_UINT32:
        lua_pushnumber(L, rep ? r->GetRepeatedUInt32(msg, f, i) : r->GetUInt32(msg, f));
        break;
    case gp::FieldDescriptor::CPPTYPE_UINT64:
        PushUInt64(L, rep ? r->GetRepeatedUInt64(msg, f, i) : r->GetUInt64(msg, f));
        break;
    case gp::FieldDescriptor::CPPTYPE_DOUBLE:
        lua_pushnumber(L, rep ? r->GetRepeatedDouble(msg, f, i) : r->GetDouble(msg, f));
        break;
    case gp::FieldDescriptor::CPPTYPE_FLOAT:
        lua_pushnumber(L, rep ? r->GetRepeatedFloat(msg, f, i) : r->GetFloat(msg, f));
        break;
    case gp::FieldDescriptor::CPPTYPE_BOOL:
        lua_pushboolean(L, (rep ? r->GetRepeatedBool(msg, f, i) : r->GetBool(msg, f)) ? 1 : 0);
        break;
    case gp::FieldDescriptor::CPPTYPE_ENUM:
        lua_pushnumber(L, rep ? r->GetRepeatedEnumValue(msg, f, i) : r->GetEnumValue(msg, f));
        break;
    case gp::FieldDescriptor::CPPTYPE_STRING: {
        // The reference may point into the message or into scratch, so scratch has to live until
        // lua_pushlstring has copied the bytes.
        std::string scratch;
        const std::string& s = rep ? r->GetRepeatedStringReference(msg, f, i, &scratch)
                                   : r->GetStringReference(msg, f, &scratch);
        lua_pushlstring(L, s.data(), s.size());
        break;
    }
    case gp::FieldDescriptor::CPPTYPE_MESSAGE: {
        const gp::Message& sub = rep ? r->GetRepeatedMessage(msg, f, i) : r->GetMessage(msg, f);
        PushTable(L, sub, sub.GetDescriptor(), sub.GetReflection());
    } break;
    }
}

// Results are pushed by the caller's Lua-facing wrapper; nothing here raises a Lua error.
int Encode(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING) {
        lua_pushnil(L);
        lua_pushliteral(L, "type name expected");
        return 2;
    }
    // The test above makes sure that this is a string, so lua_tostring cannot return null here.
    const gp::Descriptor* d = FindType(lua_tostring(L, 1));
    if (d == nullptr) {
        lua_pushnil(L);
        lua_pushliteral(L, "unknown message type");
        return 2;
    }
    if (lua_type(L, 2) != LUA_TTABLE) {
        lua_pushnil(L);
        lua_pushliteral(L, "table expected");
        return 2;
    }
    // A plain array outlives the inner block, so the message and the string are already destroyed
    // when the failure is pushed. A Lua error raised by those pushes then has no C++ object to
    // skip.
    char err[256] = {};
    bool failed = false;
    std::size_t errLen = 0;
    {
        // The generated factory belongs to the generated pool that FindType searches, so it can
        // supply the prototype. New hands the message to the caller, hence the unique_ptr.
        std::unique_ptr<gp::Message> msg(gp::MessageFactory::generated_factory()->GetPrototype(d)->New());
        std::string e;
        if (PbFromTable(L, 2, *msg, &e)) {
            const orn::ProtoBufUtil::Bytes bytes = orn::ProtoBufUtil::Serialize(*msg);
            lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), bytes.size());
        } else {
            failed = true;
            // Cuts the text at 255 bytes; a message of 300 loses its last 45. The copy adds no
            // closing zero, so the length is carried along.
            errLen = std::min(e.size(), sizeof err - 1);
            e.copy(err, errLen);
        }
    }
    if (!failed) return 1;
    lua_pushnil(L);
    lua_pushlstring(L, err, errLen);
    return 2;
}

int Decode(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING) {
        lua_pushnil(L);
        lua_pushliteral(L, "type name expected");
        return 2;
    }
    const gp::Descriptor* d = FindType(lua_tostring(L, 1));
    if (d == nullptr) {
        lua_pushnil(L);
        lua_pushliteral(L, "unknown message type");
        return 2;
    }
    if (lua_type(L, 2) != LUA_TSTRING) {
        lua_pushnil(L);
        lua_pushliteral(L, "bytes expected");
        return 2;
    }
    std::size_t n = 0;
    // Points into the Lua string itself, which stays valid as long as argument 2 is on the stack.
    // The length counts, since encoded bytes often contain zeros.
    const char* s = lua_tolstring(L, 2, &n);
    bool ok = false;
    {
        std::unique_ptr<gp::Message> msg(gp::MessageFactory::generated_factory()->GetPrototype(d)->New());
        // The table is built only after the whole parse succeeded, so a script never gets one from
        // a failed parse.
        if (orn::ProtoBufUtil::DeserializeInto(
                *msg, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s), n))) {
            PushPbTable(L, *msg);
            ok = true;
        }
    }
    if (ok) return 1;
    lua_pushnil(L);
    lua_pushliteral(L, "decode failed");
    return 2;
}

int Type(lua_State* L) {
    // Any argument that is not a string gives false instead of an error.
    lua_pushboolean(L, lua_type(L, 1) == LUA_TSTRING && FindType(lua_tostring(L, 1)) != nullptr ? 1 : 0);
    return 1;
}

} // namespace

// Returns false with the reason in error, which may be null. The message may then be partly filled
// and should be thrown away, as Encode does.
bool PbFromTable(lua_State* L, int idx, gp::Message& msg, std::string* error) {
    if (idx < 0) idx = lua_gettop(L) + idx + 1;
    const int top = lua_gettop(L);
    try {
        FillMessage(L, idx, msg, 0);
        return true;
    } catch (const std::exception& e) {
        lua_settop(L, top);
        if (error != nullptr) *error = e.what();
        return false;
    }
}

namespace {

void PushTable(lua_State* L, const gp::Message& msg, const gp::Descriptor* d, const gp::Reflection* r) {
    // The set fields in declaration order (as ListFields gives them, without its list and sort).
    const int fields = d->field_count();
    // Sized for every declared field, so the table need not grow while it is filled.
    lua_createtable(L, 0, fields);
    for (int k = 0; k < fields; ++k) {
        const gp::FieldDescriptor* f = d->field(k);
        if (f->is_repeated()) {
            const int n = r->FieldSize(msg, f);
            // An empty repeated field gets no key at all, so scripts read nil rather than an empty
            // table. Skipping before the key is pushed keeps the stack level.
            if (n == 0) continue;
            lua_pushlstring(L, f->name().data(), f->name().size());
            lua_createtable(L, n, 0);
            if (f->cpp_type() == gp::FieldDescriptor::CPPTYPE_MESSAGE) {
                // One type for every element: its descriptor and reflection are looked up once.
                const gp::Message& first = r->GetRepeatedMessage(msg, f, 0);
                const gp::Descriptor* sd = first.GetDescriptor();
                const gp::Reflection* sr = first.GetReflection();
                for (int i = 0; i < n; ++i) {
                    PushTable(L, r->GetRepeatedMessage(msg, f, i), sd, sr);
                    // The element is on top and its array just below; protobuf counts from 0 and
                    // Lua from 1.
                    lua_rawseti(L, -2, i + 1);
                }
            } else {
                for (int i = 0; i < n; ++i) {
                    PushField(L, msg, r, f, i);
                    lua_rawseti(L, -2, i + 1);
                }
            }
        } else {
            // Unset fields are left out. A field that does not track presence counts as unset at
            // its default, so a count of 0 reads as nil in the script.
            if (!r->HasField(msg, f)) continue;
            lua_pushlstring(L, f->name().data(), f->name().size());
            PushField(L, msg, r, f, -1);
        }
        // Both branches leave the key at -2 and the value at -1 above the table; this call takes
        // both off for the next field.
        lua_rawset(L, -3);
    }
}

} // namespace

// Leaves one new table on top of the stack, holding copies, so the message may be freed
// afterwards.
void PushPbTable(lua_State* L, const gp::Message& msg) {
    PushTable(L, msg, msg.GetDescriptor(), msg.GetReflection());
}

int OpenPbModule(lua_State* L) {
    static const luaL_Reg fns[] = {
        {"encode", &Encode}, {"decode", &Decode}, {"type", &Type}, {nullptr, nullptr}};
    lua_createtable(L, 0, 3);
    // With a null name the functions go into the table on top of the stack and no global is made;
    // the pair of nulls ends the list. The table is the opener's single result.
    luaL_register(L, nullptr, fns);
    return 1;
}

} // namespace skarn
