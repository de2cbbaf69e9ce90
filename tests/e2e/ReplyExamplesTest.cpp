#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/MarkdownFile.hpp"
#include "e2e/ServiceFixture.hpp"
#include "support/Timestamps.hpp"
#include "support/WsClient.hpp"

namespace qor::config_server::test {
namespace {

using nlohmann::ordered_json;

// The reads of the "devices" events, each documented in a section of its own: a table of its members,
// then a request and the reply of the freshly started drive.
const std::vector<std::string> READS = {
    "devices",
    "devices.getConfiguration",
    "devices.getVelocityMode",
    "devices.getPIDProfile",
    "devices.getCANConfiguration",
    "devices.getConnectConfiguration",
    "devices.getSDOsConfiguration",
    "devices.getPDOsConfiguration",
    "devices.getSRDOsConfiguration",
    "devices.getSafetyWordsConfiguration",
    "devices.getSafetyConfiguration",
};

const MarkdownFile& repliesDocument() {
    static const MarkdownFile document("docs/replies.md");
    return document;
}

std::string headingOf(const std::string& read) {
    return "## `" + read + "`";
}

// The JSON blocks of a read's section: its example's request and reply.
std::vector<std::string> exampleOf(const std::string& read) {
    return repliesDocument().blocks(headingOf(read), "json");
}

bool isExample(const std::vector<std::string>& blocks) {
    if (blocks.size() != 2) {
        ADD_FAILURE() << "the section holds " << blocks.size() << " JSON blocks, not a request and its reply";
        return false;
    }
    return true;
}

// A JSON type as the tables name it; an array without elements fits every kind of array.
std::string typeName(const ordered_json& value) {
    if (value.is_array()) {
        return value.empty() ? "array" : "array of " + typeName(value.front()) + "s";
    }
    if (value.is_number()) {
        return "number";
    }
    return value.type_name();
}

// The members of a reply's payload, in the tables' notation ("a.b", "a[].b"), in their first order of
// appearance, with every JSON type each one has in the reply.
struct Members {
    std::vector<std::string> paths;
    std::map<std::string, std::set<std::string>> types;

    void collect(const ordered_json& object, const std::string& prefix) {
        for (const auto& [key, value] : object.items()) {
            const std::string path = prefix + key;
            if (types.count(path) == 0) {
                paths.push_back(path);
            }
            types[path].insert(typeName(value));
            if (value.is_object()) {
                collect(value, path + ".");
            }
            for (const auto& element : value.is_array() ? value : ordered_json::array()) {
                if (element.is_object()) {
                    collect(element, path + "[].");
                }
            }
        }
    }
};

Members payloadMembers(ordered_json reply) {
    for (const char* key : {"headerId", "timestamp", "version", "eventType", "eventId"}) {
        reply.erase(key);
    }
    Members members;
    members.collect(reply, "");
    return members;
}

using ReplyExamplesTest = ServiceFixture;

TEST_F(ReplyExamplesTest, TheFreshDriveAnswersEveryReadAsItsExampleShows) {
    startReady();
    WsClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", port));
    for (const auto& read : READS) {
        SCOPED_TRACE(read);
        const auto example = exampleOf(read);
        if (!isExample(example)) {
            continue;
        }
        auto request = ordered_json::parse(example[0]);
        EXPECT_EQ(request["events"][0]["eventType"], read);
        client.sendText(example[0]);
        const auto answer = client.receive();
        ASSERT_TRUE(answer) << example[0];
        const auto written = ordered_json::parse(example[1]);
        // The written timestamp and header number stand in for the reply's, which differ from one run to
        // the next; the timestamp must still be a well-formed UTC time.
        auto reply = ordered_json::parse(maskedTimestamps(answer->data, written.value("timestamp", "")));
        EXPECT_TRUE(reply["headerId"].is_number_unsigned()) << answer->data;
        reply["headerId"] = written.value("headerId", ordered_json());
        EXPECT_EQ(reply.dump(), written.dump())
            << "from the example to the reply: " << ordered_json::diff(written, reply).dump();
    }
}

TEST(ReplyTablesTest, EveryMemberOfAnExampleReplyHasItsRowInOrderWithItsJsonType) {
    for (const auto& read : READS) {
        SCOPED_TRACE(read);
        const auto example = exampleOf(read);
        if (!isExample(example)) {
            continue;
        }
        const Members members = payloadMembers(ordered_json::parse(example[1]));
        std::vector<std::string> rowPaths;
        std::map<std::string, std::string> rowTypes;
        for (const auto& row : repliesDocument().tableRows(headingOf(read))) {
            const std::string& member = row.front();
            if (member.size() < 2 || member.front() != '`' || member.back() != '`') {
                continue;
            }
            ASSERT_GE(row.size(), 2u) << member;
            rowPaths.push_back(member.substr(1, member.size() - 2));
            rowTypes[rowPaths.back()] = row[1];
        }
        EXPECT_EQ(rowPaths, members.paths);
        for (const auto& [path, kinds] : members.types) {
            const auto row = rowTypes.find(path);
            if (row == rowTypes.end()) {
                continue;
            }
            for (const auto& kind : kinds) {
                EXPECT_EQ(row->second.rfind(kind, 0), 0u)
                    << path << " is " << kind << " in the example, its row says " << row->second;
            }
        }
    }
}

}  // namespace
}  // namespace qor::config_server::test
