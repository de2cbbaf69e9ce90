#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/ServiceFixture.hpp"
#include "support/Timestamps.hpp"
#include "support/WsClient.hpp"

namespace qor::config_server::test {
namespace {

const std::string EXAMPLE_SECTION = "## A first exchange\n";

// The json blocks of the README's example exchange, in their order: an envelope, then its reply.
std::vector<std::string> exampleBlocks() {
    std::ifstream file(RVQ_SOURCE_DIR "/README.md");
    std::stringstream content;
    content << file.rdbuf();
    const std::string readme = content.str();
    const auto begin = readme.find(EXAMPLE_SECTION);
    if (begin == std::string::npos) {
        return {};
    }
    const std::string section = readme.substr(begin, readme.find("\n## ", begin + 1) - begin);
    std::vector<std::string> blocks;
    const std::regex block("```json\n([^`]*)```");
    for (std::sregex_iterator at(section.begin(), section.end(), block), end; at != end; ++at) {
        blocks.push_back((*at)[1]);
    }
    return blocks;
}

using ReadmeExampleTest = ServiceFixture;

TEST_F(ReadmeExampleTest, TheServiceAnswersTheExampleExchangeAsWritten) {
    const std::vector<std::string> blocks = exampleBlocks();
    ASSERT_GE(blocks.size(), 4u) << "no example exchange in the README";
    ASSERT_EQ(blocks.size() % 2, 0u) << "every envelope of the README is followed by its reply";
    startReady();
    WsClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", port));
    for (std::size_t i = 0; i < blocks.size(); i += 2) {
        const auto written = nlohmann::ordered_json::parse(blocks[i + 1]);
        client.sendText(blocks[i]);
        const auto reply = client.receive();
        ASSERT_TRUE(reply) << blocks[i];
        // The written timestamp stands in for the reply's, which must be a well-formed UTC time.
        EXPECT_EQ(maskedTimestamps(reply->data, written["timestamp"]), written.dump()) << blocks[i];
    }
}

}  // namespace
}  // namespace qor::config_server::test
