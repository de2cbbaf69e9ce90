/*
 * Tests how json_dto member descriptions map nested structs, lists and optional members. Reading
 * and writing failures are checked for their error texts, which carry one prefix per enclosing
 * member, outermost first. Further cases keep an absent, an empty and a filled optional list
 * apart, show how duplicate and unknown keys are treated, and show what an object keeps after a
 * failed read into it. Outer holds a scalar, a nested Inner, a list of Inner and an optional list,
 * so each failure can be placed at a different depth.
 */
#include "json/Members.hpp"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/Document.hpp"
#include "support/JsonErrorText.hpp"

namespace {

struct Inner {
    std::uint8_t a = 0;
    std::string b;

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("a", a) & json_dto::mandatory("b", b);
    }
};

// Members are read in the order listed in json_io, which decides the failure reported when several
// are present.
struct Outer {
    std::uint32_t id = 0;
    Inner inner;
    std::vector<Inner> list;
    std::optional<std::vector<Inner>> extra;

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("id", id) & json_dto::mandatory("inner", inner) &
            json_dto::mandatory("list", list) & json_dto::optional("extra", extra);
    }
};

const std::string kInner = R"({"a":1,"b":"x"})";

// outer builds a valid document with id 5, one inner and a one-element list; members is appended
// before the closing brace, so it must be empty or start with a comma.
std::string outer(const std::string& members) {
    return R"({"id":5,"inner":)" + kInner + R"(,"list":[)" + kInner + "]" + members + "}";
}

struct FailureCase {
    std::string json;
    std::string expected;
};

TEST(MembersTest, FailuresNameEveryEnclosingMemberOutermostFirst) {
    // Each nesting level adds an "error reading field" prefix, but a list element adds no index,
    // so a failure in the second element reads like one in the first; "ID" differs from "id" only
    // in case and counts as absent, and null is refused both for a mandatory member and for an
    // optional one present as null.
    const std::vector<FailureCase> cases = {
        {"[]", R"(error reading field "id": unable to extract field "id": parent json type must be object)"},
        {"5", R"(error reading field "id": unable to extract field "id": parent json type must be object)"},
        {"{}", R"(error reading field "id": mandatory field doesn't exist)"},
        {R"({"ID":5})", R"(error reading field "id": mandatory field doesn't exist)"},
        {R"({"id":null})", R"(error reading field "id": non nullable field is null)"},
        {R"({"id":5,"inner":3})",
         R"(error reading field "inner": error reading field "a": unable to extract field "a": parent json type must be object)"},
        {R"({"id":5,"inner":{"a":300}})",
         R"(error reading field "inner": error reading field "a": value is out of uint8: 300)"},
        {R"({"id":5,"inner":{"a":1}})",
         R"(error reading field "inner": error reading field "b": mandatory field doesn't exist)"},
        {R"({"id":5,"inner":)" + kInner + "}",
         R"(error reading field "list": mandatory field doesn't exist)"},
        {R"({"id":5,"inner":)" + kInner + R"(,"list":{}})",
         R"(error reading field "list": value is not an array)"},
        {R"({"id":5,"inner":)" + kInner + R"(,"list":["x"]})",
         R"(error reading field "list": error reading field "a": unable to extract field "a": parent json type must be object)"},
        {R"({"id":5,"inner":)" + kInner + R"(,"list":[)" + kInner + R"(,{"a":1,"b":null}]})",
         R"(error reading field "list": error reading field "b": non nullable field is null)"},
        {outer(R"(,"extra":null)"), R"(error reading field "extra": non nullable field is null)"},
        {outer(R"(,"extra":{})"), R"(error reading field "extra": value is not an array)"},
        {outer(R"(,"extra":[{"a":1,"b":2}])"),
         R"(error reading field "extra": error reading field "b": value is not std::string)"},
        // The first failing member in description order is the one reported, whatever the key order.
        {R"({"list":{},"id":-1})", R"(error reading field "id": value is not std::uint32_t)"},
    };
    for (const FailureCase& c : cases) {
        EXPECT_EQ(errorText([&] { json_dto::from_json<Outer>(c.json); }), c.expected) << c.json;
    }
}

TEST(MembersTest, OptionalListAbsentEmptyAndPresentStayDistinct) {
    // An absent "extra" leaves no value, while [] gives a value holding an empty list.
    EXPECT_FALSE(json_dto::from_json<Outer>(outer("")).extra.has_value());

    const Outer empty = json_dto::from_json<Outer>(outer(R"(,"extra":[])"));
    ASSERT_TRUE(empty.extra.has_value());
    EXPECT_TRUE(empty.extra->empty());

    const Outer present = json_dto::from_json<Outer>(outer(R"(,"extra":[{"a":2,"b":"y"}])"));
    ASSERT_TRUE(present.extra.has_value());
    ASSERT_EQ(present.extra->size(), 1u);
    EXPECT_EQ(present.extra->front().b, "y");
}

TEST(MembersTest, FirstOfDuplicateNamesCountsAndOtherMembersAreIgnored) {
    // The second "id", whose text is no number, is never looked at; "unknown" and "A" are skipped.
    const Outer read = json_dto::from_json<Outer>(
        R"({"unknown":[1],"id":1,"id":"two","inner":{"b":"first","a":3,"b":"second","A":9},"list":[]})");
    EXPECT_EQ(read.id, 1u);
    EXPECT_EQ(read.inner.a, 3);
    EXPECT_EQ(read.inner.b, "first");
}

TEST(MembersTest, ReadingIntoAnObjectKeepsWhatWasReadBeforeTheFailure) {
    Outer into;
    into.extra = std::vector<Inner>{};
    const std::string text =
        R"({"id":9,"inner":{"a":4,"b":"z"},"list":[)" + kInner + R"(,{"a":256,"b":""}]})";
    // The failure in the second list element leaves id, inner and the first element as already
    // read, and "extra" keeps its earlier value because reading stopped before it.
    EXPECT_EQ(errorText([&] { json_dto::from_json(text, into); }),
              R"(error reading field "list": error reading field "a": value is out of uint8: 256)");
    EXPECT_EQ(into.id, 9u);
    EXPECT_EQ(into.inner.b, "z");
    ASSERT_EQ(into.list.size(), 1u);
    EXPECT_EQ(into.list.front().b, "x");
    EXPECT_TRUE(into.extra.has_value());

    // A successful read with "extra" absent empties the optional, so an earlier value does not
    // linger.
    json_dto::from_json(outer(""), into);
    EXPECT_FALSE(into.extra.has_value());
}

TEST(MembersTest, AbsentOptionalIsNotWritten) {
    Outer record;
    // An empty optional is left out entirely, while one holding an empty list is written as [].
    EXPECT_EQ(json_dto::to_json(record), R"({"id":0,"inner":{"a":0,"b":""},"list":[]})");
    record.extra = std::vector<Inner>{};
    EXPECT_EQ(json_dto::to_json(record), R"({"id":0,"inner":{"a":0,"b":""},"list":[],"extra":[]})");
}

// Refusing serves as the member's writer and always throws, so the prefixes added while writing
// can be observed.
struct Refusing {
    void write(const int&, rapidjson::Value&, json_dto::allocator_t&) const {
        throw std::runtime_error("refused");
    }
};

struct Leaf {
    int value = 0;

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory(Refusing{}, "value", value);
    }
};

struct Branch {
    std::vector<Leaf> leaves;

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("leaves", leaves);
    }
};

TEST(MembersTest, WritingFailuresNameEveryEnclosingMemberOutermostFirst) {
    // The failure from the leaf's writer is wrapped with both enclosing member names; an empty
    // list never calls that writer, so writing it succeeds.
    EXPECT_EQ(errorText([] { json_dto::to_json(Branch{{Leaf{}}}); }),
              R"(error writing field "leaves": error writing field "value": refused)");
    EXPECT_EQ(json_dto::to_json(Branch{}), R"({"leaves":[]})");
}

}  // namespace
