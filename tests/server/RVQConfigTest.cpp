/*
 * Checks the RVQConfig product catalogue, a single shared instance loaded from a JSON file with a
 * "products" array. The fixture writes each text to its own numbered file in a temporary
 * directory. loadFailure returns the runtime_error text of a load, or "no failure". Because the
 * instance is shared, each test loads the data it looks up. Lookups by qor_ref, by vank_ref, or by
 * either take the first exact match.
 */
#include "server/RVQConfig.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "support/TempDir.hpp"

namespace qor::config_server {
namespace {

// The ratio is inserted without quotes, so callers can pass values such as 5.0, a quoted "5" or
// null.
std::string product(const std::string& vankRef, const std::string& qorRef, const std::string& ratio = "5") {
    return R"({"vank_ref":")" + vankRef + R"(","qor_ref":")" + qorRef + R"(","ratio":)" + ratio +
           R"(,"ratio_motor":7,"ratio_shaft":1,"wheel_diameter":150,"thumbnail":")" + qorRef + R"(.png"})";
}

class RVQConfigTest : public ::testing::Test {
protected:
    std::string write(const std::string& text) {
        // The counter gives every written text its own file name, so no load reads an earlier
        // file.
        const auto path = (dir.path() / ("products" + std::to_string(files++) + ".json")).string();
        std::ofstream(path) << text;
        return path;
    }

    std::string loadFailure(const std::string& path) {
        try {
            catalogue.load(path);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "no failure";
    }

    test::TempDir dir;
    int files = 0;
    RVQConfig& catalogue = RVQConfig::instance();
};

TEST_F(RVQConfigTest, InstanceIsOneObject) {
    EXPECT_EQ(&RVQConfig::instance(), &catalogue);
}

TEST_F(RVQConfigTest, LoadFailuresNameTheirCause) {
    const auto missing = (dir.path() / "none.json").string();
    EXPECT_EQ(loadFailure(missing), "Failed to open JSON file : " + missing);
    // An empty text, a missing "products" field and a bad ratio each give a distinct message after
    // the common prefix.
    EXPECT_EQ(loadFailure(write("")),
              "Failed to parse JSON file : JSON parse error: 'The document is empty.' (offset: 0)");
    EXPECT_EQ(loadFailure(write(R"({"items":[]})")),
              "Failed to parse JSON file : error reading field \"products\": mandatory field doesn't exist");
    // A fraction, a quoted number and a negative number are all refused as not std::uint32_t.
    for (const char* ratio : {"5.0", "\"5\"", "-1"}) {
        EXPECT_EQ(
            loadFailure(write(R"({"products":[)" + product("V1", "Q1", ratio) + "]}")),
            "Failed to parse JSON file : error reading field \"products\": error reading field \"ratio\": "
            "value is not std::uint32_t")
            << ratio;
    }
}

TEST_F(RVQConfigTest, LookupsTakeTheFirstExactMatchAndPreferTheQorRef) {
    // The products are (SHARED, Q1), (V2, Q1) and (V3, SHARED); the extra "other" key is ignored.
    catalogue.load(write(R"({"other":1,"products":[)" + product("SHARED", "Q1") + "," + product("V2", "Q1") +
                         "," + product("V3", "SHARED") + "]}"));
    // Both Q1 entries match, and the first one wins, with vank_ref SHARED.
    EXPECT_EQ(catalogue.getProductByQorRef("Q1").vank_ref, "SHARED");
    EXPECT_EQ(catalogue.getProductByVankRef("SHARED").qor_ref, "Q1");
    // "SHARED" is the first product's vank_ref but the third product's qor_ref; getProductByRef
    // prefers the qor_ref match, giving V3.
    EXPECT_EQ(catalogue.getProductByRef("SHARED").vank_ref, "V3");
    // No qor_ref is "V2", so the lookup falls back to vank_ref and finds (V2, Q1).
    EXPECT_EQ(catalogue.getProductByRef("V2").qor_ref, "Q1");
    EXPECT_EQ(catalogue.getProductByQorRef("Q1").thumbnail, "Q1.png");
    EXPECT_EQ(catalogue.getProductByQorRef("Q1").ratio_motor, 7u);

    // Matching is exact: the wrong case, a prefix and the empty text all fail with "Product <ref>
    // not found".
    for (const char* ref : {"q1", "Q", ""}) {
        try {
            catalogue.getProductByRef(ref);
            ADD_FAILURE() << ref;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), std::string("Product ") + ref + " not found");
        }
    }
}

TEST_F(RVQConfigTest, ASuccessfulLoadReplacesTheList) {
    catalogue.load(write(R"({"products":[)" + product("V1", "Q1") + "," + product("V2", "Q2") + "]}"));
    catalogue.load(write(R"({"products":[)" + product("V3", "Q3") + "]}"));
    EXPECT_THROW(catalogue.getProductByRef("Q1"), std::runtime_error);
    EXPECT_EQ(catalogue.getProductByRef("Q3").vank_ref, "V3");

    // An empty products array empties the catalogue.
    catalogue.load(write(R"({"products":[]})"));
    EXPECT_THROW(catalogue.getProductByRef("Q3"), std::runtime_error);
}

TEST_F(RVQConfigTest, AFailedProductKeepsTheProductsBeforeIt) {
    catalogue.load(write(R"({"products":[)" + product("V1", "Q1") + "]}"));
    // V2 is read, then V3 fails on its null ratio. The list was already replaced by then, so Q2
    // remains and Q1 is gone.
    EXPECT_NE(loadFailure(
                  write(R"({"products":[)" + product("V2", "Q2") + "," + product("V3", "Q3", "null") + "]}")),
              "no failure");
    EXPECT_EQ(catalogue.getProductByRef("Q2").vank_ref, "V2");
    EXPECT_THROW(catalogue.getProductByRef("Q1"), std::runtime_error);

    // Text that is not JSON fails before the list is touched, so Q2 is still there.
    EXPECT_NE(loadFailure(write("not json")), "no failure");
    EXPECT_EQ(catalogue.getProductByRef("Q2").vank_ref, "V2");
}

}  // namespace
}  // namespace qor::config_server
