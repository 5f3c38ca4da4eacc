#pragma once
// The "pb" module: protocol messages by full type name ("proto.BattlePaint") over the generated descriptors.
// - pb.encode(type, table) -> bytes, or nil and an error. Encodes through ProtoBufUtil::Serialize (defaults
//   stripped). Fields are named as in the .proto; repeated fields are arrays, messages tables; an unknown
//   field name is an error; 64-bit integers take a number or a decimal string.
// - pb.decode(type, bytes) -> a table of the set fields (repeated as arrays), or nil and an error; a 64-bit
//   value beyond 2^53 comes back as a decimal string.
// - pb.type(name) -> whether the type exists.
#include <string>

struct lua_State;

namespace google::protobuf {
class Message;
}

namespace skarn {

int OpenPbModule(lua_State* L);
// Pushes the table form of a message.
void PushPbTable(lua_State* L, const google::protobuf::Message& msg);
// Fills `msg` from the table at `idx`; false with `error` set.
bool PbFromTable(lua_State* L, int idx, google::protobuf::Message& msg, std::string* error);

} // namespace skarn
