/*
 * Checks the ServiceProcess harness. It runs the service binary with --help, then uses /bin/sh to
 * check the invocation path, working folder, environment, captured streams, exit status, line
 * waits and stop.
 */
#include "support/ServiceProcess.hpp"

#include <signal.h>
#include <stdlib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qor::config_server::test {
namespace {

using namespace std::chrono_literals;
using testing::StartsWith;

TEST(ServiceProcessTest, HelpPrintsTheUsageAndEndsWithStatusZero) {
    ServiceProcess service(RVQ_SERVER_BINARY, RVQ_SOURCE_DIR "/config");
    service.start({"--help"});
    EXPECT_EQ(service.waitForExit(30s), 0);
    EXPECT_THAT(service.standardOutput(), StartsWith("Usage: rvq-config-server"));
}

// A shell behind the link shows what the harness hands to the process it starts.
class ShellProcessTest : public testing::Test {
protected:
    ServiceProcess shell{"/bin/sh", RVQ_SOURCE_DIR "/config"};
};

TEST_F(ShellProcessTest, RunsFromItsFolderWithTheTestsOwnEnvironment) {
    // QOR_LOCAL_MODE is set only in the test's own environment and prints as []. So that variable
    // does not reach the started process, while the passed QOR_LOG_LEVEL does.
    setenv("QOR_LOCAL_MODE", "1", 1);
    shell.start({"-c", "echo \"$0 $(pwd) [$QOR_LOCAL_MODE] [$QOR_LOG_LEVEL]\"; echo warning >&2; exit 3"},
                {{"QOR_LOG_LEVEL", "2"}});
    unsetenv("QOR_LOCAL_MODE");
    EXPECT_EQ(shell.waitForExit(30s), 3);
    const auto folder = std::filesystem::canonical(shell.folder()).string();
    EXPECT_EQ(shell.standardOutput(), shell.invocationPath().string() + " " + folder + " [] [2]\n");
    EXPECT_EQ(shell.standardError(), "warning\n");
    EXPECT_TRUE(shell.waitForLine("warn", 0ms));
    EXPECT_FALSE(shell.waitForLine("never written", 30s)) << "an ended process is not waited for";
}

TEST_F(ShellProcessTest, StopEndsTheProcessWithSigtermElseSigkill) {
    shell.start({"-c", "echo ready; exec sleep 60"});
    ASSERT_TRUE(shell.waitForLine("ready", 30s));
    // exec puts sleep in the shell's place, so SIGTERM ends it directly: 128 + 15 = 143 on Linux.
    EXPECT_EQ(shell.stop(), 128 + SIGTERM);
    EXPECT_EQ(shell.stop(), 128 + SIGTERM) << "an ended process keeps its status";

    ServiceProcess stubborn{"/bin/sh", RVQ_SOURCE_DIR "/config"};
    // An ignored TERM stays ignored across exec, so sleep survives SIGTERM and stop falls back to
    // SIGKILL after the 100 ms wait: 128 + 9 = 137.
    stubborn.start({"-c", "trap '' TERM; echo ready; exec sleep 60"});
    ASSERT_TRUE(stubborn.waitForLine("ready", 30s));
    EXPECT_EQ(stubborn.stop(100ms), 128 + SIGKILL);
}

}  // namespace
}  // namespace qor::config_server::test
