/*
 * Checks the exact text of a display-oriented serializer that walks the fields listed by macros
 * for each type. The jt types hold default values chosen so that most tests can print a fresh
 * object and compare the whole string. A config passed by pointer changes the layout, the text
 * used for nulls, the key names and which types appear. The final test checks the type traits that
 * sort types into values, strings, arrays, lists and dictionaries.
 */
#include "framework/core/serial/SimpleJsonSerializer.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/math/Int2.h"
#include "framework/core/containers/OrderedMap.h"

namespace jt {

struct AB {
    int a = 1;
    std::vector<int> b{1, 2};
};
ORN_JSON_FIELDS(AB, a, b)

struct Empty {};
ORN_JSON_FIELDS(Empty)

enum class Color { Red = 0, Blue = 7 };

struct Scalars {
    float f = 0.1f;
    double d = 1.0 / 3.0;
    bool t = true;
    bool no = false;
    Color color = Color::Blue;
    // Does not fit in 32 bits, so a narrowing conversion would show in the output.
    std::int64_t big = -9000000000;
    float nan = std::numeric_limits<float>::quiet_NaN();
};
ORN_JSON_FIELDS(Scalars, f, d, t, no, color, big, nan)

struct Texts {
    std::string quoted = "say \"hi\"\\";
    std::optional<std::string> missing;
    const char* none = nullptr;
};
ORN_JSON_FIELDS(Texts, quoted, missing, none)

struct Child {
    int v = 3;
};
ORN_JSON_FIELDS(Child, v)

struct Msg {
    int _id = 5;
    std::string _name = "n";
    // Left null by default, so printing a fresh Msg also covers a null child.
    std::shared_ptr<Child> _child;
    std::vector<Child> _list{Child{}};
};
ORN_JSON_FIELDS(Msg, _id, _name, _child, _list)

class Private {
public:
    // The macro sits inside the class, which gives the serializer access to the private member it
    // lists.
    ORN_JSON_FRIEND_FIELDS(Private, secret)

private:
    int secret = 42;
};

struct Dicts {
    orn::OrderedMap<int, std::string> byInt;
    orn::OrderedMap<std::string, double> byName;
    std::map<std::string, std::optional<std::string>> nullable;
};
ORN_JSON_FIELDS(Dicts, byInt, byName, nullable)

struct Seqs {
    std::array<int, 3> arr{4, 5, 6};
    std::vector<std::shared_ptr<Child>> refs;
    std::vector<std::optional<std::string>> texts;
    std::vector<int> none;
    orn::Int2 tile{2, 3};
};
ORN_JSON_FIELDS(Seqs, arr, refs, texts, none, tile)

} // namespace jt

namespace {

using orn::SimpleJsonConfig;
using orn::SimpleJsonSerializer;

TEST(SimpleJsonSerializerTest, PrettyLayoutIsSixLines) {
    SimpleJsonConfig cfg;
    cfg.SetIsPretty(true);
    // Pretty layout breaks the line after an opening bracket and after each comma, without
    // indentation. The list's closing bracket stays on the line of its last element, while the
    // object's gets its own line followed by a final newline.
    EXPECT_EQ(SimpleJsonSerializer::Stringify(jt::AB{}, &cfg), "{\n\"a\":1,\n\"b\":[\n1,\n2]\n}\n");
    cfg.SetIsPretty(false);
    EXPECT_EQ(SimpleJsonSerializer::Stringify(jt::AB{}, &cfg), "{\"a\":1,\"b\":[1,2]}");
    // Without a config the output is the same as with pretty turned off.
    EXPECT_EQ(SimpleJsonSerializer::Stringify(jt::AB{}), "{\"a\":1,\"b\":[1,2]}");
}

TEST(SimpleJsonSerializerTest, NullObjectsAndEmptyShapes) {
    SimpleJsonConfig custom;
    // The returned text goes into the output as it is, without quotes.
    custom.nullObjectIndicator = [] { return std::string("NIL"); };
    const jt::AB* none = nullptr;
    struct Case {
        const char* name;
        std::string got, want;
    };
    const Case cases[] = {
        {"null literal", SimpleJsonSerializer::Stringify(nullptr), "null"},
        {"null pointer", SimpleJsonSerializer::Stringify(none), "null"},
        {"null with custom text", SimpleJsonSerializer::Stringify(none, &custom), "NIL"},
        {"empty optional", SimpleJsonSerializer::Stringify(std::optional<jt::AB>{}), "null"},
        {"no fields", SimpleJsonSerializer::Stringify(jt::Empty{}), "{}"},
        {"empty list", SimpleJsonSerializer::Stringify(std::vector<int>{}), "[]"},
        {"empty dictionary", SimpleJsonSerializer::Stringify(orn::OrderedMap<int, int>{}), "{}"},
        {"null child and list", SimpleJsonSerializer::Stringify(jt::Msg{}),
         "{\"_id\":5,\"_name\":\"n\",\"_child\":null,\"_list\":[{\"v\":3}]}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(SimpleJsonSerializerTest, ValuesInTheSharedTextForms) {
    // The double is cut to 15 significant digits, booleans are written True and False, and an enum
    // appears as its number, here 7 for Blue.
    EXPECT_EQ(SimpleJsonSerializer::Stringify(jt::Scalars{}),
              "{\"f\":0.1,\"d\":0.333333333333333,\"t\":True,\"no\":False,\"color\":7,\"big\":-9000000000,"
              "\"nan\":NaN}");
}

TEST(SimpleJsonSerializerTest, StringsAreQuotedButNeverEscaped) {
    // Display only: the quote and backslash stay raw, so this is not valid JSON by design.
    EXPECT_EQ(SimpleJsonSerializer::Stringify(jt::Texts{}),
              "{\"quoted\":\"say \"hi\"\\\",\"missing\":\"\",\"none\":\"\"}");
    SimpleJsonConfig cfg;
    // By default a null string field prints as a pair of quotes with nothing between them. The
    // indicator replaces the quotes as well, so the output holds a bare ~.
    cfg.nullStringIndicator = [] { return std::string("~"); };
    EXPECT_EQ(SimpleJsonSerializer::Stringify(jt::Texts{}, &cfg),
              "{\"quoted\":\"say \"hi\"\\\",\"missing\":~,\"none\":~}");
}

TEST(SimpleJsonSerializerTest, DictionaryKeysAreQuotedOnceInInsertionOrder) {
    jt::Dicts d;
    // 3 goes in before 1, so output sorted by key would fail. The integer keys gain quotes, the
    // string keys are not quoted twice, and 2.0 prints as 2.
    d.byInt.insert_or_assign(3, "c");
    d.byInt.insert_or_assign(1, "a");
    d.byName.insert_or_assign("z", 0.5);
    d.byName.insert_or_assign("a", 2.0);
    d.nullable["k"] = std::nullopt;
    EXPECT_EQ(
        SimpleJsonSerializer::Stringify(d),
        "{\"byInt\":{\"3\":\"c\",\"1\":\"a\"},\"byName\":{\"z\":0.5,\"a\":2},\"nullable\":{\"k\":\"\"}}");
}

TEST(SimpleJsonSerializerTest, SequencesAndNullElements) {
    jt::Seqs s;
    s.refs = {std::make_shared<jt::Child>(), nullptr};
    // A null string prints as null inside a list, unlike a null string field or dictionary value,
    // which prints as empty quotes.
    s.texts = {std::string("x"), std::nullopt};
    EXPECT_EQ(
        SimpleJsonSerializer::Stringify(s),
        "{\"arr\":[4,5,6],\"refs\":[{\"v\":3},null],\"texts\":[\"x\",null],\"none\":[],\"tile\":(2, 3)}");
    SimpleJsonConfig cfg;
    // The indicator applies to null list elements as well as to a null top object.
    cfg.nullObjectIndicator = [] { return std::string("NIL"); };
    EXPECT_EQ(SimpleJsonSerializer::Stringify(std::vector<std::shared_ptr<jt::Child>>{nullptr}, &cfg),
              "[NIL]");
}

TEST(SimpleJsonSerializerTest, KeyFilterAndPrivateFields) {
    SimpleJsonConfig cfg;
    // The filter receives each key and returns the one to print. It strips one leading underscore,
    // so _id becomes id, while the nested v passes through unchanged.
    cfg.KeyFilter = [](const std::string& k) { return !k.empty() && k[0] == '_' ? k.substr(1) : k; };
    EXPECT_EQ(SimpleJsonSerializer::Stringify(jt::Msg{}, &cfg),
              "{\"id\":5,\"name\":\"n\",\"child\":null,\"list\":[{\"v\":3}]}");
    EXPECT_EQ(SimpleJsonSerializer::Stringify(jt::Private{}), "{\"secret\":42}");
}

TEST(SimpleJsonSerializerTest, ScreenedFieldsDisappearWithKeyAndSeparator) {
    struct Case {
        const char* name;
        std::vector<std::type_index> excludes;
        std::string want;
    };
    // Excluding int removes _id and the v inside the list's Child, which leaves [{}]. The list
    // itself stays, because it is judged as Child, and for the same reason excluding the vector
    // type has no effect. With the first field gone, no comma may be left in front of _name.
    const Case cases[] = {
        // Fields of nested objects are screened too: the list's Child loses its int field.
        {"first field", {typeid(int)}, "{\"_name\":\"n\",\"_child\":null,\"_list\":[{}]}"},
        {"middle field", {typeid(std::string)}, "{\"_id\":5,\"_child\":null,\"_list\":[{\"v\":3}]}"},
        // A list and a nullable are judged by their element type, so excluding Child drops both.
        {"by element type", {typeid(jt::Child)}, "{\"_id\":5,\"_name\":\"n\"}"},
        {"list type itself",
         {typeid(std::vector<jt::Child>)},
         "{\"_id\":5,\"_name\":\"n\",\"_child\":null,\"_list\":[{\"v\":3}]}"},
        {"all fields", {typeid(int), typeid(std::string), typeid(jt::Child)}, "{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimpleJsonConfig cfg;
        // Each case starts from a new config, so exclusions do not add up from one row to the
        // next.
        cfg.excludes = c.excludes;
        EXPECT_EQ(SimpleJsonSerializer::Stringify(jt::Msg{}, &cfg), c.want);
    }

    // typeFilter decides for types not excluded; the top object is screened too.
    SimpleJsonConfig cfg;
    // Returning true keeps a type and false drops it, the same sense as ScreenType below.
    cfg.typeFilter = [](std::type_index t) { return t != std::type_index(typeid(std::string)); };
    EXPECT_EQ(SimpleJsonSerializer::Stringify(jt::Child{}, &cfg), "{\"v\":3}");
    // A dropped field vanishes with its key, but a dropped top object has to print something and
    // becomes null.
    EXPECT_EQ(SimpleJsonSerializer::Stringify(std::string("x"), &cfg), "null");
    EXPECT_FALSE(cfg.ScreenType(typeid(std::string)));
    EXPECT_TRUE(cfg.ScreenType(typeid(int)));
}

TEST(SimpleJsonSerializerTest, TypeHelperTraits) {
    namespace th = orn::TypeHelper;
    // The static_asserts are checked when the file is compiled, so a broken trait stops the build
    // before any test runs.
    static_assert(th::IsEnum<jt::Color>);
    // Int2 counts as a value although it is a struct, in line with its output (2, 3) in place of
    // an object with fields.
    static_assert(th::IsValue<int> && th::IsValue<jt::Color> && th::IsValue<orn::Int2> &&
                  !th::IsValue<jt::AB>);
    static_assert(th::IsString<std::string> && !th::IsList<std::string>);
    static_assert(th::IsArrayType<std::array<int, 2>> && !th::IsList<std::array<int, 2>>);
    static_assert(th::IsList<std::vector<int>> && th::IsGenericType<std::vector<int>>);
    static_assert(th::IsDictionary<orn::OrderedMap<int, int>> && !th::IsList<orn::OrderedMap<int, int>>);
    static_assert(std::is_same_v<th::GetElementType<std::vector<jt::Child>>, jt::Child>);
    // For a dictionary the element type is that of its values, not its keys.
    static_assert(std::is_same_v<th::GetElementType<orn::OrderedMap<int, float>>, float>);
    // A std::array is not unwrapped and gives itself back, whereas the optional below is opened
    // first and then the vector inside it, down to int.
    static_assert(std::is_same_v<th::GetElementType<std::array<int, 2>>, std::array<int, 2>>);
    static_assert(std::is_same_v<th::GetElementType<std::optional<std::vector<int>>>, int>);
    EXPECT_EQ(th::GetDefaultValue<int>(), 0);
    // A class type that is not a value has a null default, where int has zero.
    EXPECT_EQ(th::GetDefaultValue<jt::AB>(), nullptr);
}

} // namespace
