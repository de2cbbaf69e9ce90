/*
 * End-to-end tests that hold the service to the exchanges the README documents. Each test pulls
 * JSON or text blocks out of a README section with MarkdownFile, starts the service through the
 * fixture, connects a WebSocket client and sends the blocks as written. It then compares what
 * comes back with the reply, standard-error line or failure message the README shows. The
 * failure-text test also checks that the families named in the README's table and in its example
 * block form the same set.
 */
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/Envelope.hpp"
#include "e2e/MarkdownFile.hpp"
#include "e2e/ServiceFixture.hpp"
#include "support/Timestamps.hpp"
#include "support/WsClient.hpp"

namespace qor::config_server::test {
namespace {

using ReadmeExampleTest = ServiceFixture;

TEST_F(ReadmeExampleTest, TheServiceAnswersTheExampleExchangeAsWritten) {
    // An envelope, then its reply.
    const std::vector<std::string> blocks = MarkdownFile("README.md").blocks("## A first exchange", "json");
    // The blocks alternate envelope and reply, so at least two pairs are required and an odd count
    // means a reply is missing.
    ASSERT_GE(blocks.size(), 4u) << "no example exchange in the README";
    ASSERT_EQ(blocks.size() % 2, 0u) << "every envelope of the README is followed by its reply";
    startReady();
    WsClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", port));
    for (std::size_t i = 0; i < blocks.size(); i += 2) {
        // Parsed as ordered_json so that its dump keeps the README's member order for the text
        // comparison below.
        const auto written = nlohmann::ordered_json::parse(blocks[i + 1]);
        client.sendText(blocks[i]);
        const auto reply = client.receive();
        // A missing reply stops the test, since the later envelopes would otherwise be matched
        // with the wrong answers.
        ASSERT_TRUE(reply) << blocks[i];
        // The written timestamp stands in for the reply's, which must be a well-formed UTC time.
        EXPECT_EQ(maskedTimestamps(reply->data, written["timestamp"]), written.dump()) << blocks[i];
    }
}

TEST_F(ReadmeExampleTest, TheUnreadableEnvelopeGetsNoAnswerAndItsLineOnStandardError) {
    const MarkdownFile readme("README.md");
    const std::vector<std::string> envelopes = readme.blocks("### The envelope", "json");
    const std::vector<std::string> lines = readme.blocks("### The envelope", "text");
    ASSERT_EQ(envelopes.size(), 1u);
    ASSERT_EQ(lines.size(), 1u);
    startReady();
    WsClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", port));
    // No answer is expected for this envelope, and an absence cannot be waited for directly; the
    // probe sent next is what the receive below returns.
    client.sendText(envelopes[0]);
    // The next answer is the probe's: the envelope before it had none.
    client.sendText(envelope({eventJson("probe", "p")}));
    const auto answer = client.receive();
    ASSERT_TRUE(answer);
    EXPECT_EQ(nlohmann::json::parse(answer->data)["eventId"], "p");
    // The section's text block is the line the service must write to standard error for that
    // envelope; only its presence anywhere in the captured output is checked.
    EXPECT_NE(service.standardError().find(lines[0]), std::string::npos) << service.standardError();
}

TEST_F(ReadmeExampleTest, EachFamilyOfFailureTextsIsAnsweredAsItsExampleShows) {
    const MarkdownFile readme("README.md");
    const std::vector<std::string> blocks = readme.blocks("## Failure texts", "json");
    ASSERT_EQ(blocks.size(), 1u) << "the failure examples are one JSON block";
    const auto examples = nlohmann::json::parse(blocks[0]);

    // Every family of the table has an example, and every example a family of the table; the
    // unreadable envelope has its own example beside the envelope.
    std::set<std::string> tableFamilies{"unreadable envelope"};
    // Only rows of three cells with a non-empty first cell name a family, and the header row whose
    // first cell is 'family' is skipped.
    for (const auto& row : readme.tableRows("## Failure texts")) {
        if (row.size() == 3 && !row.front().empty() && row.front() != "family") {
            tableFamilies.insert(row.front());
        }
    }
    // Seeding both sets with the unreadable envelope keeps it from showing up as a difference.
    std::set<std::string> exampleFamilies{"unreadable envelope"};
    for (const auto& example : examples) {
        exampleFamilies.insert(example["family"].get<std::string>());
    }
    EXPECT_EQ(exampleFamilies, tableFamilies);

    startReady();
    WsClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", port));
    for (const auto& example : examples) {
        const auto& event = example["event"];
        // Each example event goes in an envelope of its own, so every answer belongs to the one
        // event just sent.
        client.sendText(envelope({event.dump()}));
        const auto answer = client.receive();
        ASSERT_TRUE(answer) << event.dump();
        const auto feedback = nlohmann::json::parse(answer->data);
        EXPECT_EQ(feedback["eventId"], event["eventId"]);
        // A refused event is answered with progress 0, error 1 and exactly the message the README
        // gives for it.
        EXPECT_EQ(feedback["progress"], 0.0) << answer->data;
        EXPECT_EQ(feedback["error"], 1) << answer->data;
        EXPECT_EQ(feedback["message"], example["message"]) << event.dump();
    }
}

}  // namespace
}  // namespace qor::config_server::test
