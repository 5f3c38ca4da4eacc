// The wire schema field by field, against the committed listing in protocol_fields.golden: a field whose
// number, type, label or name changes, or a message or field added, removed or moved, fails here until the
// listing is regenerated with the change (so every schema change shows in review).
//   Regenerate: ORN_UPDATE_PROTOCOL_GOLDEN=1 ctest --test-dir build/asan -R ProtocolFieldListing
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

namespace {

using google::protobuf::Descriptor;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

// One message of each file: referencing it links the file's descriptors in.
std::vector<const FileDescriptor*> ProtocolFiles() {
    // A schema file without an entry here stays out of the listing, so a change in it would not
    // fail the golden comparison. A new file needs its include above and one of its messages here.
    std::vector<const FileDescriptor*> files = {
        proto::BattlePaint::descriptor()->file(),        proto::SCBattleUpdate::descriptor()->file(),
        proto::SCBattleFetchMatchInfo::descriptor()->file(), proto::SCChatToUser::descriptor()->file(),
        proto::GdsResp::descriptor()->file(),            proto::Product::descriptor()->file(),
        proto::Vector3::descriptor()->file(),            proto::Redeemer::descriptor()->file(),
        proto::CarInfo::descriptor()->file(),            proto::UserProfile::descriptor()->file(),
        proto::UserAchievement::descriptor()->file(),    proto::MatchInfo::descriptor()->file(),
        proto::DeviceProfile::descriptor()->file(),      proto::AuthUserLoginResult::descriptor()->file(),
    };
    // Sorting by file name makes the listing independent of the order of the entries above, so
    // reordering them leaves the golden text unchanged.
    std::sort(files.begin(), files.end(),
              [](const FileDescriptor* a, const FileDescriptor* b) { return a->name() < b->name(); });
    return files;
}

// Whatever is neither required nor repeated reads "optional", which includes members of a oneof.
const char* Label(const FieldDescriptor* f) {
    return f->is_required() ? "required" : f->is_repeated() ? "repeated" : "optional";
}

// Messages and enums are written with their full name, so pointing a field at another type of the
// same kind shows. Scalars use the schema's type name rather than the C++ type, which would print
// int32 and sint32 alike although their wire encodings differ.
std::string Type(const FieldDescriptor* f) {
    if (f->message_type() != nullptr) return std::string(f->message_type()->full_name());
    if (f->enum_type() != nullptr) return "enum " + std::string(f->enum_type()->full_name());
    return f->type_name();
}

// Each default accessor is valid only for its own C++ type, hence the switch on cpp_type.
// ListMessage calls this only for fields with an explicit default. Floating-point values go
// through std::to_string and so have six decimals: 0.5 is listed as 0.500000.
std::string Default(const FieldDescriptor* f) {
    switch (f->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: return std::to_string(f->default_value_int32());
    case FieldDescriptor::CPPTYPE_INT64: return std::to_string(f->default_value_int64());
    case FieldDescriptor::CPPTYPE_UINT32: return std::to_string(f->default_value_uint32());
    case FieldDescriptor::CPPTYPE_UINT64: return std::to_string(f->default_value_uint64());
    case FieldDescriptor::CPPTYPE_FLOAT: return std::to_string(f->default_value_float());
    case FieldDescriptor::CPPTYPE_DOUBLE: return std::to_string(f->default_value_double());
    case FieldDescriptor::CPPTYPE_BOOL: return f->default_value_bool() ? "true" : "false";
    case FieldDescriptor::CPPTYPE_ENUM: return std::string(f->default_value_enum()->name());
    case FieldDescriptor::CPPTYPE_STRING: return "\"" + std::string(f->default_value_string()) + "\"";
    default: return "?";
    }
}

// Values are walked by index, not by number, so two names sharing one number each keep their own
// line.
void ListEnum(const EnumDescriptor* e, std::ostringstream& out) {
    out << "enum " << e->full_name() << "\n";
    for (int i = 0; i < e->value_count(); ++i)
        out << "  " << e->value(i)->name() << " = " << e->value(i)->number() << "\n";
}

// Declaration order: each message's fields, then its nested enums and messages.
void ListMessage(const Descriptor* d, std::ostringstream& out) {
    out << "message " << d->full_name() << "\n";
    for (int i = 0; i < d->field_count(); ++i) {
        const FieldDescriptor* f = d->field(i);
        // The fixed part of a field line, such as "  X = 1 required float". The suffixes follow in
        // a set order (oneof, packed, default), and a plain field has none, which the exact-line
        // checks of the second test rely on.
        out << "  " << f->name() << " = " << f->number() << " " << Label(f) << " " << Type(f);
        if (f->containing_oneof() != nullptr) out << " oneof " << f->containing_oneof()->name();
        if (f->is_packed()) out << " packed";
        // True only for a default written in the schema; the implicit zero or empty default adds
        // nothing to the line.
        if (f->has_default_value()) out << " default " << Default(f);
        out << "\n";
    }
    for (int i = 0; i < d->enum_type_count(); ++i)
        ListEnum(d->enum_type(i), out);
    // Nested messages recurse without extra indentation, as their full name already carries the
    // enclosing message. The entry types that protobuf generates for map fields are nested types
    // too and get listed here.
    for (int i = 0; i < d->nested_type_count(); ++i)
        ListMessage(d->nested_type(i), out);
}

// Joins all files into one text, with top-level enums before the messages of each file. It depends
// only on the linked descriptors, so repeated calls in one build give the same string.
std::string Listing() {
    std::ostringstream out;
    for (const FileDescriptor* file : ProtocolFiles()) {
        out << "file " << file->name() << "\n";
        for (int i = 0; i < file->enum_type_count(); ++i)
            ListEnum(file->enum_type(i), out);
        for (int i = 0; i < file->message_type_count(); ++i)
            ListMessage(file->message_type(i), out);
    }
    return out.str();
}

// Splits at line feeds and drops them. A line feed at the very end adds no empty last line:
// "a\nb\n" gives two lines, as does "a\nb".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

TEST(ProtocolFieldListing, MatchesTheCommittedGoldenFile) {
    // A string macro set at compile time, so the path does not depend on the working directory
    // chosen at run time unless the macro itself is relative.
    const std::string path = ORN_PROTOCOL_GOLDEN;
    const std::string actual = Listing();
    const char* update = std::getenv("ORN_UPDATE_PROTOCOL_GOLDEN");
    // Only the exact value "1" rewrites the file; unset, empty or anything else compares. The skip
    // below also leaves the test, so a regenerating run is reported as skipped and not as a passed
    // comparison.
    if (update != nullptr && std::string(update) == "1") {
        // The temporary stream closes at the end of this statement, so the file is flushed before
        // the skip. Binary mode here and in the read below keeps line ends untouched, as the
        // comparison is byte for byte.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << actual;
        GTEST_SKIP() << "wrote " << path << ": review and commit it with the schema change";
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << "missing " << path
                           << "; generate it with ORN_UPDATE_PROTOCOL_GOLDEN=1 ctest --test-dir build/asan "
                              "-R ProtocolFieldListing";
    std::ostringstream golden;
    golden << in.rdbuf();
    // The whole texts decide the result; the split lines below serve the failure message only.
    if (golden.str() == actual) return;

    // The first few differing lines, then how to accept an intended change.
    const auto want = Lines(golden.str());
    const auto got = Lines(actual);
    std::ostringstream diff;
    int shown = 0;
    for (std::size_t i = 0; i < std::max(want.size(), got.size()) && shown < 10; ++i) {
        const std::string w = i < want.size() ? want[i] : "<end>";
        const std::string g = i < got.size() ? got[i] : "<end>";
        if (w == g) continue;
        diff << "  line " << i + 1 << ": golden \"" << w << "\", generated \"" << g << "\"\n";
        ++shown;
    }
    ADD_FAILURE() << "the generated protocol pool differs from " << path << ":\n"
                  << diff.str()
                  << "If the wire schema change is intended, regenerate the listing with\n"
                     "  ORN_UPDATE_PROTOCOL_GOLDEN=1 ctest --test-dir build/asan -R ProtocolFieldListing\n"
                     "and commit tests/protocol/protocol_fields.golden with the change.";
}

// The listing itself sees the changes a census of totals would miss.
TEST(ProtocolFieldListing, ShowsNumberTypeAndLabelOfEachField) {
    const auto lines = Lines(Listing());
    // Matches whole lines, including the two leading spaces of a field, so a changed number, label
    // or suffix makes the lookup fail.
    const auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
    EXPECT_TRUE(has("message proto.Vector2"));
    EXPECT_TRUE(has("  X = 1 required float"));
    EXPECT_TRUE(has("message proto.SCBattleUpdate"));
    EXPECT_TRUE(has("file protocol/stage_update.proto"));
    const Descriptor* d = proto::SCBattleUpdate::descriptor();
    const FieldDescriptor* f = d->FindFieldByName("PaintMatch");
    // Must be fatal, since Label and Type below dereference the descriptor.
    ASSERT_NE(f, nullptr);
    // The number 71 is spelled out, while label and type come from the descriptor through the same
    // helpers as the listing. This pins the number and the line's layout but not which label or
    // type the field has.
    EXPECT_TRUE(has("  PaintMatch = 71 " + std::string(Label(f)) + " " + Type(f)));
}

} // namespace
