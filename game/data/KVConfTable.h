#pragma once
// The key-value configuration document (six sections of tuning values) and the group of the "kvconf" blob.
// - Conf() is never null: a document with every key at zero until the first good delivery; each delivery that
//   reads replaces the whole document (nothing merged). Users read Conf() at the moment they need a value.
// - Reading: members by exact name, unknown members ignored, absent keys zero. A key of the wrong JSON type
// or
//   a section that is not an object stays zero with the warning "kvconf type mismatch:"; a non-integral
//   number for an int key is truncated toward zero with the same warning.
// - A text that is JSON null, not an object, or not JSON logs "deserialize kvconf failed": Conf() is kept and
//   no event is raised. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/res/metadata/Metadata.h"
#include "game/data/RebuildEvent.h"

namespace orn {
class MetadataService;
}

namespace skarn {

namespace detail {
enum class KvType { Bool, Int, Float, String };
template <KvType> struct KvOf;
template <> struct KvOf<KvType::Bool> { using type = bool; };
template <> struct KvOf<KvType::Int> { using type = std::int32_t; };
template <> struct KvOf<KvType::Float> { using type = float; };
template <> struct KvOf<KvType::String> { using type = std::string; };
} // namespace detail

#define SKARN_KV_SECTION_BEGIN(Class, member) struct Class {
#define SKARN_KV_KEY(Class, key, ktype) detail::KvOf<detail::KvType::ktype>::type key{};
#define SKARN_KV_SECTION_END(Class, member)                                                                  \
    }                                                                                                        \
    ;
#include "game/data/kvconf_keys.def"
#undef SKARN_KV_SECTION_BEGIN
#undef SKARN_KV_KEY
#undef SKARN_KV_SECTION_END

class KVConfTable {
public:
#define SKARN_KV_SECTION_BEGIN(Class, member) Class member;
#define SKARN_KV_KEY(Class, key, type)
#define SKARN_KV_SECTION_END(Class, member)
#include "game/data/kvconf_keys.def"
#undef SKARN_KV_SECTION_BEGIN
#undef SKARN_KV_KEY
#undef SKARN_KV_SECTION_END

    using RebuildCb = std::function<void(const KVConfTable&)>;
    static const char* const BLOB_NAME;

    // A document read from the text; null (with the error line) when the text does not read.
    static std::shared_ptr<KVConfTable> FromJsonText(std::string_view text);

    // By reference: a read of one value takes no count; a caller that keeps the document copies it.
    static const std::shared_ptr<const KVConfTable>& Conf();
    static orn::MetadataService* MetadataService();
    static void Init(int period);
    static void Refresh(bool block, orn::Metadata::RefreshCb callback);
    static void Rebuild(orn::Metadata& metadata);
    static RebuildEvent<KVConfTable>& OnRebuild();
    // Back to the zero document, no subscribers.
    static void ResetForTest();
    // Makes `conf` the current document without raising the rebuild.
    static void SetForTest(std::shared_ptr<const KVConfTable> conf);
};

} // namespace skarn
