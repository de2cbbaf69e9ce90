#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/DriveSession.hpp"
#include "e2e/FailureTextCases.hpp"
#include "e2e/MarkdownFile.hpp"

namespace qor::config_server::test {
namespace {

// How every failure text of the service begins, and the names of the number conversions, each a failure
// text of its own.
const std::vector<std::string> FAILURE_OPENINGS = {
    "Unknown event type", "Invalid ",       "bad optional access", "Value out of range",
    "Parsing error",      "Internal error", "Communication error", "Object type not implemented",
    "CAN device ",        "Please ensure",  "Connection failed",   "RVQ Product",
};
const std::set<std::string> CONVERSIONS = {"stoi", "stoul", "stol", "stof", "stod"};

// The texts in double quotes that are no failure texts, besides names: the service's other texts, those
// of the drive's EDS, the openings of the wrapped texts and a type of the reply tables.
const std::set<std::string> OTHER_TEXTS = {
    "Server started...",
    "Controller is ready!",
    "GXLService : CANOpenDispatcher::init() return error code : 5",
    "Message too big",
    "Parsing error: ",
    "Internal error: ",
    "Communication error: ",
    "RT activated",
    "Activate SBC",
    "0 to 2 in the EDS",
    "array of objects",
};

bool isName(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0 || c == '_' || c == '.'; });
}

bool beginsAsAFailureText(const std::string& text) {
    return CONVERSIONS.count(text) != 0 ||
           std::any_of(FAILURE_OPENINGS.begin(), FAILURE_OPENINGS.end(),
                       [&](const auto& opening) { return text.rfind(opening, 0) == 0; });
}

// The texts of the README's failure table and of the list after it, each item of which opens with one.
std::vector<std::string> failureSectionTexts() {
    const MarkdownFile readme("README.md");
    std::vector<std::string> texts;
    for (const auto& row : readme.tableRows("## Failure texts")) {
        for (const auto& text : quotedIn(row.at(1), '`')) {
            texts.push_back(text);
        }
    }
    std::istringstream section(readme.section("## Failure texts"));
    for (std::string line; std::getline(section, line);) {
        if (line.rfind("- `", 0) == 0) {
            texts.push_back(quotedIn(line, '`').front());
        }
    }
    return texts;
}

// Every failure text that the documents quote: in double quotes every text but names and the others, in
// code spans those of the failure section and those that begin as failure texts do.
std::set<std::string> quotedFailureTexts() {
    const std::vector<std::string> section = failureSectionTexts();
    std::set<std::string> texts(section.begin(), section.end());
    for (const char* document : {"README.md", "docs/replies.md"}) {
        const MarkdownFile file(document);
        for (const auto& text : file.quotedTexts('"')) {
            if (!isName(text) && OTHER_TEXTS.count(text) == 0) {
                texts.insert(text);
            }
        }
        for (const auto& text : file.quotedTexts('`')) {
            if (beginsAsAFailureText(text)) {
                texts.insert(text);
            }
        }
    }
    return texts;
}

// Whether the message is the quoted text with each <...> in it standing for some text.
bool fits(std::string_view message, std::string_view quoted) {
    const auto open = quoted.find('<');
    const auto close = quoted.find('>', open);
    if (open == std::string_view::npos || close == std::string_view::npos) {
        return message == quoted;
    }
    if (message.substr(0, open) != quoted.substr(0, open)) {
        return false;
    }
    for (std::size_t end = open + 1; end <= message.size(); ++end) {
        if (fits(message.substr(end), quoted.substr(close + 1))) {
            return true;
        }
    }
    return false;
}

TEST(FailureTextsDocumentTest, EveryQuotedFailureTextHasCasesThatFitIt) {
    const std::set<std::string> quoted = quotedFailureTexts();
    std::set<std::string> withCases;
    for (const auto& session : failureTextSessions()) {
        for (const auto& example : session.cases) {
            withCases.insert(example.quoted);
            EXPECT_EQ(quoted.count(example.quoted), 1u) << "no document quotes " << example.quoted;
            EXPECT_TRUE(fits(example.message, example.quoted))
                << example.message << " is not " << example.quoted;
        }
    }
    for (const auto& text : quoted) {
        EXPECT_EQ(withCases.count(text), 1u) << "no case answered with " << text;
    }
}

class FailureTextsTest : public DriveSession, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(FailureTextsTest, EachCaseIsAnsweredWithItsMessage) {
    const FailureTextSession& session = failureTextSessions()[GetParam()];
    open(session.simulation);
    for (const auto& example : session.cases) {
        SCOPED_TRACE(example.type + ": " + example.quoted);
        const auto feedback = call(example.type, example.parameters);
        EXPECT_EQ(feedback["progress"], 0.0) << feedback.dump();
        EXPECT_EQ(feedback["error"], 1) << feedback.dump();
        EXPECT_EQ(feedback["message"], example.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, FailureTextsTest,
                         ::testing::Range<std::size_t>(0, failureTextSessions().size()),
                         [](const auto& session) { return failureTextSessions()[session.param].name; });

}  // namespace
}  // namespace qor::config_server::test
