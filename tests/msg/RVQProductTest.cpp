/*
 * Checks reading RVQProduct records through a Catalogue wrapper whose json_io declares one
 * mandatory products array. Keys may come in any order and unknown keys are skipped. A failing
 * read reports products, then the faulty key, and the test records which products remain in the
 * target afterwards. Products read before the failing one stay and the earlier contents are gone.
 * A failure before or at the products member itself leaves the old list untouched, and a
 * successful read replaces the whole list.
 */
#include "msg/RVQProduct.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/Document.hpp"
#include "json/Members.hpp"
#include "support/JsonErrorText.hpp"

namespace {

using qor::msg::config_server::RVQProduct;

// The catalogue file's shape: the catalogue itself reads its products the same way.
struct Catalogue {
    std::vector<RVQProduct> products;

    // The same json_io is used for the read through the io object passed in. mandatory makes a
    // missing or null products member a failure.
    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("products", products);
    }
};

// Only qorRef and ratio vary. ratio is pasted in raw, so callers pass 5.0, -5 or a quoted 5 to get
// the wrong JSON type.
std::string product(const std::string& qorRef, const std::string& ratio) {
    return R"({"vank_ref":"V-)" + qorRef + R"(","qor_ref":")" + qorRef + R"(","ratio":)" + ratio +
           R"(,"ratio_motor":2,"ratio_shaft":3,"wheel_diameter":125,"thumbnail":"rvq.png"})";
}

std::string catalogue(const std::vector<std::string>& products) {
    std::string text = R"({"products":[)";
    for (const std::string& p : products) {
        // A comma goes before every product except the first, which is detected by the text still
        // ending in [.
        text += (text.back() == '[' ? "" : ",") + p;
    }
    return text + "]}";
}

TEST(RVQProductTest, ReadsEveryKeyInAnyOrderIgnoringOthers) {
    const Catalogue read = json_dto::from_json<Catalogue>(
        R"({"note":1,"products":[{"thumbnail":"a.png","wheel_diameter":4294967295,"ratio_shaft":3,)"
        R"("ratio_motor":2,"ratio":5,"qor_ref":"Q1","vank_ref":"V1","extra":null}]})");
    ASSERT_EQ(read.products.size(), 1u);
    const RVQProduct& p = read.products.front();
    EXPECT_EQ(p.vank_ref, "V1");
    EXPECT_EQ(p.qor_ref, "Q1");
    EXPECT_EQ(p.ratio, 5u);
    EXPECT_EQ(p.ratio_motor, 2u);
    EXPECT_EQ(p.ratio_shaft, 3u);
    EXPECT_EQ(p.wheel_diameter, 4294967295u);
    EXPECT_EQ(p.thumbnail, "a.png");
}

struct FailureCase {
    std::string text;
    std::string expected;
    std::vector<std::string> kept;  // the qor_ref of each product left in the catalogue
};

TEST(RVQProductTest, AFailingFileNamesProductsThenTheKeyAndKeepsTheProductsReadBefore) {
    // Each case starts from the one-product list OLD. Parse errors and faults at products keep
    // OLD. A fault inside the array leaves only the products read before it: a bad ratio in B
    // keeps A, and a missing ratio in the third product keeps A and B.
    const std::vector<FailureCase> cases = {
        {"", "JSON parse error: 'The document is empty.' (offset: 0)", {"OLD"}},
        {"{}", R"(error reading field "products": mandatory field doesn't exist)", {"OLD"}},
        {R"({"products":null})", R"(error reading field "products": non nullable field is null)", {"OLD"}},
        {R"({"products":{}})", R"(error reading field "products": value is not an array)", {"OLD"}},
        {catalogue({product("A", "5.0")}),
         R"(error reading field "products": error reading field "ratio": value is not std::uint32_t)",
         {}},
        {catalogue({product("A", "1"), product("B", "\"5\"")}),
         R"(error reading field "products": error reading field "ratio": value is not std::uint32_t)",
         {"A"}},
        {catalogue({product("A", "-5")}),
         R"(error reading field "products": error reading field "ratio": value is not std::uint32_t)",
         {}},
        {catalogue({product("A", "1"), product("B", "2"), R"({"vank_ref":"V","qor_ref":"C"})"}),
         R"(error reading field "products": error reading field "ratio": mandatory field doesn't exist)",
         {"A", "B"}},
        {catalogue({R"({"vank_ref":null})"}),
         R"(error reading field "products": error reading field "vank_ref": non nullable field is null)",
         {}},
        {catalogue({R"({"vank_ref":"V","qor_ref":7})"}),
         R"(error reading field "products": error reading field "qor_ref": value is not std::string)",
         {}},
    };
    for (const FailureCase& c : cases) {
        // A fresh target for each case, so kept reflects only that case's read.
        Catalogue into{{RVQProduct{"V-OLD", "OLD", 1, 1, 1, 1, "old.png"}}};
        EXPECT_EQ(errorText([&] { json_dto::from_json(c.text, into); }), c.expected) << c.text;
        std::vector<std::string> kept;
        for (const RVQProduct& p : into.products) {
            kept.push_back(p.qor_ref);
        }
        EXPECT_EQ(kept, c.kept) << c.text;
    }
}

TEST(RVQProductTest, ASuccessfulReadReplacesTheWholeList) {
    Catalogue into{{RVQProduct{"V-OLD", "OLD", 1, 1, 1, 1, "old.png"}, RVQProduct{}}};
    json_dto::from_json(catalogue({product("A", "7")}), into);
    ASSERT_EQ(into.products.size(), 1u);
    EXPECT_EQ(into.products.front().qor_ref, "A");
    EXPECT_EQ(into.products.front().ratio, 7u);

    json_dto::from_json(R"({"products":[]})", into);
    EXPECT_TRUE(into.products.empty());
}

}  // namespace
