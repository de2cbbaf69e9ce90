/*
 * Builds an InputParser from an argument list with a program name in front, and checks its two
 * lookups. getCmdOption returns the token after the first exact match of an option, or an empty
 * string. cmdOptionExists matches only whole tokens and never the program name.
 */
#include "server/InputParser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::config_server {
namespace {

InputParser parse(std::vector<const char*> arguments) {
    // Plays the part of argv[0], which the parser is expected to skip.
    arguments.insert(arguments.begin(), "rvq-config-server");
    return InputParser(static_cast<int>(arguments.size()), arguments.data());
}

TEST(InputParserTest, OptionValueIsTheTokenAfterTheFirstOccurrence) {
    struct Case {
        std::vector<const char*> arguments;
        const char* option;
        std::string expected;
    };
    // A later repeat is ignored. An option at the end, or no arguments at all, gives "". The next
    // token is returned even when it is itself an option. Names match only whole and with the same
    // case.
    const std::vector<Case> cases = {
        {{"--host", "10.0.0.1"}, "--host", "10.0.0.1"},
        {{"--host", "10.0.0.1", "--host", "10.0.0.2"}, "--host", "10.0.0.1"},
        {{"--host"}, "--host", ""},
        {{"--port", ""}, "--port", ""},
        {{"--host", "--port", "8080"}, "--host", "--port"},
        {{"--host", "--port", "8080"}, "--port", "8080"},
        {{"--Host", "10.0.0.1"}, "--host", ""},
        {{"--hostname", "10.0.0.1"}, "--host", ""},
        {{}, "--port", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse(c.arguments).getCmdOption(c.option), c.expected) << c.option;
    }
}

TEST(InputParserTest, OptionExistsOnlyAsAWholeToken) {
    EXPECT_TRUE(parse({"--port", "8081", "-h"}).cmdOptionExists("-h"));
    EXPECT_TRUE(parse({"--help", "--port", "8081"}).cmdOptionExists("--help"));
    EXPECT_FALSE(parse({"--helpme"}).cmdOptionExists("--help"));
    EXPECT_FALSE(parse({"-help"}).cmdOptionExists("-h"));
}

TEST(InputParserTest, ProgramNameIsNoToken) {
    // Here "rvq-config-server" is argv[0], so it is not found as an option.
    EXPECT_FALSE(parse({}).cmdOptionExists("rvq-config-server"));
}

}  // namespace
}  // namespace qor::config_server
