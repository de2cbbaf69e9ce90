/*
 * End-to-end tests that run the server binary as a child process through ServiceProcess and the
 * ServiceFixture helpers, then check its exit status, standard output and the log records it
 * writes to standard error. Settings in a "simulation" configuration section make chosen core
 * calls fail with given codes or shape the simulated CAN setup, so each start-up branch can be
 * reached without hardware. FallbackTest installs files into fixed system paths and removes them
 * afterwards. Two tests inspect the binary's dynamic symbol table through nm instead of running
 * it.
 */
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "e2e/Envelope.hpp"
#include "e2e/EventCall.hpp"
#include "e2e/ServiceFixture.hpp"
#include "support/WsClient.hpp"

namespace qor::config_server::test {
namespace {

namespace fs = std::filesystem;

// USAGE must match standard output byte for byte, final newline included, so any change to the
// binary's help text has to be mirrored here.
const std::string USAGE =
    "Usage: rvq-config-server [-h] [--host <ip>] [--port <port>]\n"
    "Options:\n"
    " --host ip used by websocket server (default ip : 127.0.0.1)\n"
    " --port port used by websocket server (default port: 9054)\n"
    " --help display usage\n"
    "\n"
    "Example: rvq-config-server --host 192.168.1.20 --port 8080\n";

using StartupTest = ServiceFixture;

TEST_F(StartupTest, HelpAnywhereAmongTheArgumentsPrintsTheUsageOnly) {
    // The last command line puts help before an invalid port "x", so help is acted on before any
    // argument is validated, and nothing reaches standard error.
    const std::vector<std::vector<std::string>> commandLines = {
        {"-h"}, {"--help"}, {"--port", "8081", "-h"}, {"--host", "10.1.1.1", "--help", "--port", "x"}};
    for (const auto& arguments : commandLines) {
        ServiceProcess help(RVQ_SERVER_BINARY, RVQ_SOURCE_DIR "/config");
        help.start(arguments);
        EXPECT_EQ(help.waitForExit(30s), 0);
        EXPECT_EQ(help.standardOutput(), USAGE);
        EXPECT_EQ(help.standardError(), "");
    }
}

TEST_F(StartupTest, AlmostHelpIsNoHelp) {
    startListening();
    service.stop();
    ServiceProcess other(RVQ_SERVER_BINARY, RVQ_SOURCE_DIR "/config");
    // Neither "--helpme" nor "-help" is taken for help or refused; the process goes on to listen
    // on a fresh free loopback port, shown by its "Server started..." line.
    other.start({"--helpme", "-help", "--port", std::to_string(freeLoopbackPort())});
    EXPECT_TRUE(other.waitForLine("Server started...", 30s)) << other.standardError();
}

TEST_F(StartupTest, NumbersThatDoNotConvertEndStartUpBeforeAnyCoreObject) {
    struct Case {
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        std::string error;
    };
    // Each failure leaves exactly one line on standard error and nothing on standard output, so no
    // log record was written before the check; "65536" is one past the largest 16-bit port, and an
    // empty QOR_LOG_LEVEL is refused like an unknown word.
    const std::vector<Case> cases = {
        {{"--port", "abc"}, {}, "Invalid value for --port : abc\n"},
        {{"--port", "99999999999"}, {}, "Invalid value for --port : 99999999999\n"},
        {{"--port", "65536"}, {}, "Invalid value for --port : 65536\n"},
        {{"--port", "-1"}, {}, "Invalid value for --port : -1\n"},
        {{}, {{"QOR_LOG_LEVEL", "high"}}, "Invalid value for QOR_LOG_LEVEL : high\n"},
        {{}, {{"QOR_LOG_LEVEL", ""}}, "Invalid value for QOR_LOG_LEVEL : \n"},
    };
    for (const auto& c : cases) {
        ServiceProcess bad(RVQ_SERVER_BINARY, RVQ_SOURCE_DIR "/config");
        bad.start(c.arguments, c.environment);
        EXPECT_EQ(bad.waitForExit(30s), 1);
        EXPECT_EQ(bad.standardError(), c.error);
        EXPECT_EQ(bad.standardOutput(), "");
    }
}

TEST_F(StartupTest, PortTextIsReadUpToItsFirstNonDigit) {
    // If port were 9054 the argument would be "9054abc" and the server would report "- port :
    // 9054": text after the leading digits is dropped, unlike "abc" above, which has no leading
    // digit at all.
    service.start({"--port", std::to_string(port) + "abc", "--host", "127.0.0.1"});
    ASSERT_TRUE(service.waitForLine("- port : " + std::to_string(port) + "\n", 30s))
        << service.standardError();
    EXPECT_NE(service.standardOutput().find("- host : 127.0.0.1\n"), std::string::npos);
}

TEST_F(StartupTest, ReadsTheConfigurationBesideTheInvocationPathAndRecordsEachStep) {
    startReady();
    const std::string folder = service.folder().string();
    EXPECT_TRUE(hasRecord("INFO", 0, "main", "qor-log initialized"));
    EXPECT_TRUE(std::regex_search(service.standardError(),
                                  std::regex(" INFO ctx=0 main:[0-9]+ Core Version : .+\n")));
    EXPECT_TRUE(hasRecord("INFO", 0, "load", "Config Parsing config file : " + folder + "/drive_config.ini"));
    EXPECT_TRUE(hasRecord("INFO", 4, "main", "Active CAN interface detected : vcan0"));
    EXPECT_TRUE(hasRecord("INFO", 4, "main", "Load RVQ config file success : RVQProducts.json"));
    EXPECT_TRUE(hasRecord("INFO", 4, "main", "Controller is ready!"));
    EXPECT_TRUE(service.waitForLine("RVQ device detected", 30s));
    EXPECT_TRUE(hasRecord("INFO", 4, "operator()", "RVQ device detected : node_id=5"));
    // The ready record appears exactly once even though the test waited for further output after
    // it.
    EXPECT_EQ(countOf("Controller is ready!", service.standardError()), 1);
    // rfind with position 0 can only match at the start, so standard output must begin with these
    // lines.
    EXPECT_EQ(service.standardOutput().rfind("Server started...\n- host : 127.0.0.1\n- port : ", 0), 0u);
}

TEST_F(StartupTest, TheConnectionTaskConnectsToTheDriveNodeNotTheCoreNode) {
    // The configured node ids differ; detection must still report node_id=5, the node the
    // simulation gives the drive.
    service.setConfigValue("default", "nodeId", "261");
    service.setConfigValue("default", "coreNodeId", "5");
    simulate("driveNodeId", "5");
    startReady();
    EXPECT_TRUE(service.waitForLine("RVQ device detected", 30s));
    EXPECT_TRUE(hasRecord("INFO", 4, "operator()", "RVQ device detected : node_id=5"));
}

TEST_F(StartupTest, AFailedConnectionIsOneWarning) {
    // A failing connect gives one WARN record carrying its error code and no detection record,
    // while start-up still reaches listening.
    simulate("fail.connect", "7");
    startListening();
    ASSERT_TRUE(service.waitForLine("connect()", 30s));
    EXPECT_TRUE(
        hasRecord("WARN", 4, "operator()", "GXLService : Controller::connect() return error code : 7"));
    EXPECT_EQ(countOf("RVQ device detected", service.standardError()), 0);
}

TEST_F(StartupTest, TheCanInterfaceChoice) {
    struct Case {
        std::string interfaces;
        std::string chosen;  // empty: no interface listed
        bool activated;
    };
    // Entries read name, bit rate, active or inactive, physical or virtual: an active interface is
    // chosen over an inactive one without activation, a lone inactive physical one is activated, a
    // virtual one is chosen but not activated, and an empty list names none yet the server still
    // starts.
    const Case cases[] = {
        {"can0:500000:inactive:physical,can1:1000000:active:physical", "can1", false},
        {"can0:500000:inactive:physical", "can0", true},
        {"vcan0:1000000:inactive:virtual", "vcan0", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        // An activation that the core refuses shows whether start-up asked for one.
        ServiceProcess refused(RVQ_SERVER_BINARY, RVQ_SOURCE_DIR "/config");
        refused.setConfigValue("simulation", "canInterfaces", c.interfaces);
        refused.setConfigValue("simulation", "fail.setCanDeviceParameters", "8");
        refused.start({"--port", std::to_string(freeLoopbackPort())});
        // Only an attempted activation meets the refused setCanDeviceParameters, so exit status 1
        // with that ERROR record proves activation was asked for; every other case must reach
        // "Server started...".
        if (c.activated) {
            EXPECT_EQ(refused.waitForExit(30s), 1) << c.interfaces;
            EXPECT_NE(refused.standardError().find(" ERROR ctx=4 main:"), std::string::npos);
            EXPECT_NE(refused.standardError().find(
                          "GXLService : Controller::setCanDeviceParameters() return error code : 8\n"),
                      std::string::npos);
        } else {
            EXPECT_TRUE(refused.waitForLine("Server started...", 30s))
                << c.interfaces << refused.standardError();
        }
        // The chosen name must be followed by a newline so a shorter name is not matched inside a
        // longer one; the second check ensures no interface at all is named when none is expected.
        const bool named = refused.standardError().find("Active CAN interface detected : " + c.chosen +
                                                        "\n") != std::string::npos;
        EXPECT_EQ(named, !c.chosen.empty()) << c.interfaces;
        EXPECT_EQ(refused.standardError().find("Active CAN interface detected") != std::string::npos,
                  !c.chosen.empty());
    }
}

TEST_F(StartupTest, AnInactivePhysicalInterfaceIsActivatedBeforeTheServerStarts) {
    // Without a refusing core the activation succeeds and start-up continues to listening with
    // can0 chosen.
    simulate("canInterfaces", "can0:500000:inactive:physical");
    startListening();
    EXPECT_TRUE(hasRecord("INFO", 4, "main", "Active CAN interface detected : can0"));
}

TEST_F(StartupTest, CoreFailuresEndStartUpWithTheirRecord) {
    struct Case {
        std::string key;
        std::string value;
        std::map<std::string, std::string> environment;
        int context;
        std::string text;
    };
    // The context number and wording differ per failing call; the fail.switchMode case needs
    // QOR_LOCAL_MODE set to "1", since switchMode is asked for in local mode only.
    const Case cases[] = {
        {"fail.getCoreVersion",
         "7",
         {},
         0,
         "GXLService : Controller::getCoreVersion() return error code : 7"},
        {"fail.canopenInit", "-4", {}, 4, "GXLService : COSClient::init() return error code : -4"},
        {"fail.dispatcherInit", "3", {}, 4, "GXLService : CANOpenDispatcher::init() return error code : 3"},
        {"fail.switchMode",
         "-2",
         {{"QOR_LOCAL_MODE", "1"}},
         4,
         "GXLService : CANOpenDispatcher::switchMode() return error code : -2"},
        {"fail.init", "6", {}, 4, "GXLService : Controller::init() return error code : 6"},
        {"fail.getCanDevices", "2", {}, 4, "GXLService : Controller::getCanDevices() return error code : 2"},
        {"fail.setCanDevice", "8", {}, 4, "GXLService : Controller::setCanDevice() return error code : 8"},
        {"fail.process", "3", {}, 10, "<main> Controller.process() return error code : 3"},
        {"fail.getConnectionStatus", "5", {}, 10, "<main> Controller.isReady() return error code : 5"},
    };
    for (const auto& c : cases) {
        ServiceProcess failing(RVQ_SERVER_BINARY, RVQ_SOURCE_DIR "/config");
        failing.setConfigValue("simulation", c.key, c.value);
        expectStartUpFailure(failing, c.context, c.text, c.environment);
    }
}

TEST_F(StartupTest, AMisspelledSimulationSettingEndsStartUpNamingIt) {
    // "fail.getIdentiy" names no operation; the error record names it at context 0, and start-up
    // then ends with dispatcher init error 5.
    simulate("fail.getIdentiy", "7");
    expectStartUpFailure(service, 4, "GXLService : CANOpenDispatcher::init() return error code : 5");
    EXPECT_TRUE(
        hasRecord("ERROR", 0, "load", "Unknown simulation setting : fail.getIdentiy (no such operation)"))
        << service.standardError();
}

TEST_F(StartupTest, SwitchModeIsAskedForInLocalModeOnly) {
    simulate("fail.switchMode", "3");
    // "01" is not taken as local mode: were switchMode asked for, its simulated failure would end
    // start-up before the server listens.
    startListening({{"QOR_LOCAL_MODE", "01"}});
}

TEST_F(StartupTest, AnEdsTheCoreCannotReadEndsStartUp) {
    // The first EDS name has no file behind it; the second is written malformed in each round but
    // only named in the second; both make Controller::init return 5.
    for (const char* eds : {"missing.eds", "broken.eds"}) {
        ServiceProcess failing(RVQ_SERVER_BINARY, RVQ_SOURCE_DIR "/config");
        failing.writeFile("broken.eds", "[1000]\nParameterName=Device type\nthis line is no entry\n");
        failing.setConfigValue("default", "CANOpenEDSFile", eds);
        expectStartUpFailure(failing, 4, "GXLService : Controller::init() return error code : 5");
    }
}

TEST_F(StartupTest, APortInUseEndsStartUpWithTheReason) {
    ServiceProcess first(RVQ_SERVER_BINARY, RVQ_SOURCE_DIR "/config");
    // The first process holds the port, so the fixture's service, started after it, has to fail at
    // bind, exit with 1 and never announce itself on standard output.
    first.start({"--port", std::to_string(port)});
    ASSERT_TRUE(first.waitForLine("- port : ", 30s));
    startService();
    EXPECT_EQ(service.waitForExit(30s), 1);
    EXPECT_NE(service.standardError().find("Server started failed : "), std::string::npos);
    EXPECT_NE(service.standardError().find("bind"), std::string::npos) << service.standardError();
    EXPECT_EQ(service.standardOutput().find("Server started..."), std::string::npos);
}

TEST_F(StartupTest, AHostThatIsNoIpv4AddressCannotBeListenedOn) {
    // "localhost" is a name, not dotted IPv4 text, so the address conversion through inet_pton
    // fails and start-up ends with status 1.
    startService({"--host", "localhost"});
    EXPECT_EQ(service.waitForExit(30s), 1);
    EXPECT_NE(service.standardError().find("Server started failed : "), std::string::npos);
    EXPECT_NE(service.standardError().find("inet_pton"), std::string::npos) << service.standardError();
}

// The dynamic symbols that nm lists for a binary, one "<type> <name>" per line.
std::string dynamicSymbols(const std::string& options, const std::string& binary) {
    // pclose is the deleter, so the pipe is closed and nm reaped on every return path; a failed
    // popen leaves a null pointer, which fails the expectation and yields an empty string because
    // the loop tests it.
    std::unique_ptr<FILE, int (*)(FILE*)> nm(popen(("nm -D " + options + " " + binary).c_str(), "r"), pclose);
    EXPECT_TRUE(nm);
    std::string symbols;
    char buffer[4096];
    // fgets stops after 4095 bytes; a longer line is read in pieces appended in order, so the text
    // is unchanged.
    while (nm && fgets(buffer, sizeof buffer, nm.get()) != nullptr) {
        symbols += buffer;
    }
    return symbols;
}

TEST_F(StartupTest, GetNodeIdIsInTheDynamicSymbolTable) {
    const std::string symbols = dynamicSymbols("--defined-only", RVQ_SERVER_BINARY);
    // " T " marks a symbol defined in the text section, so get_node_id is exported as a function
    // from the binary itself.
    EXPECT_TRUE(std::regex_search(symbols, std::regex(" T get_node_id\n"))) << symbols.substr(0, 500);
}

TEST_F(StartupTest, TheServiceUsesNothingOfTheLogLibraryButItsCFunctions) {
    std::set<std::string> offered;
    std::istringstream library(dynamicSymbols("--defined-only", RVQ_BINARY_DIR "/lib/libqorLog.so"));
    // Defined symbols are listed as address, type and name; the undefined ones read below have no
    // address, hence three tokens here and two there.
    for (std::string address, type, name; library >> address >> type >> name;) {
        offered.insert(name);
    }
    std::istringstream service(dynamicSymbols("--undefined-only", RVQ_SERVER_BINARY));
    int used = 0;
    for (std::string type, name; service >> type >> name;) {
        // Every symbol the service takes from libqorLog.so must be one of its qor_log_ C
        // functions, and at least one must be taken, so the check cannot pass with no link at all.
        if (offered.contains(name)) {
            ++used;
            EXPECT_TRUE(name.starts_with("qor_log_")) << name;
        }
    }
    EXPECT_GT(used, 0);
}

TEST_F(StartupTest, GetNodeIdGivesTheLowByteOfTheCoreNodeId) {
    // The CANopen stack takes the host's node id from get_node_id and records it.
    service.setConfigValue("default", "coreNodeId", "261");
    startListening();
    EXPECT_TRUE(hasRecord("INFO", 0, "init", "CANopen stack on node 5 (master)")) << service.standardError();
}

// The fixed fall-back paths are the machine's own: these cases run one after the other and only where
// no installed configuration lives there.
class FallbackTest : public ServiceFixture {
protected:
    static constexpr const char* CONFIG_FALLBACK = "/opt/qor/usr/etc/qor-gxl-core/drive_config.ini";
    static constexpr const char* CATALOGUE_FALLBACK = "/opt/qor/usr/etc/rvq-config-server/RVQProducts.json";

    // Skipping whenever either fixed file exists keeps the test from overwriting, or in TearDown
    // deleting, an installed configuration.
    void SetUp() override {
        if (fs::exists(CONFIG_FALLBACK) || fs::exists(CATALOGUE_FALLBACK)) {
            GTEST_SKIP() << "an installed configuration is in the fall-back place";
        }
    }
    void TearDown() override {
        // A skipped test installed nothing, so nothing here may be removed.
        if (IsSkipped()) {
            return;
        }
        std::error_code ignored;
        fs::remove(CONFIG_FALLBACK, ignored);
        fs::remove(CATALOGUE_FALLBACK, ignored);
        // Folders left empty go too; remove refuses any that still hold something.
        for (fs::path folder :
             {fs::path(CONFIG_FALLBACK).parent_path(), fs::path(CATALOGUE_FALLBACK).parent_path()}) {
            // The walk stops at /opt itself or at the first folder that is absent or not empty,
            // since fs::remove then returns false.
            for (; folder != "/opt" && fs::remove(folder, ignored); folder = folder.parent_path()) {
            }
        }
    }

    // GTEST_SKIP here only returns from install, so the caller must check IsSkipped afterwards;
    // the parent folders are created first so the copy has a place to go.
    void install(const fs::path& from, const char* to) {
        std::error_code error;
        fs::create_directories(fs::path(to).parent_path(), error);
        if (error || !fs::copy_file(from, to, fs::copy_options::overwrite_existing, error)) {
            GTEST_SKIP() << "cannot write " << to << ": " << error.message();
        }
    }
};

TEST_F(FallbackTest, ConfigurationAndCatalogueFallBackToTheirFixedPaths) {
    const std::string folder = service.folder().string();
    // The fall-back configuration names the EDS by an absolute path, as an installed one would.
    service.setConfigValue("default", "CANOpenEDSFile", folder + "/rvq_drive.eds");
    service.setConfigValue("simulation", "stateDirectory", folder + "/state");
    install(service.folder() / "drive_config.ini", CONFIG_FALLBACK);
    install(service.folder() / "RVQProducts.json", CATALOGUE_FALLBACK);
    // Either install may have skipped, and start-up must not run against a fall-back that was
    // never written.
    if (IsSkipped()) {
        return;
    }
    // Removing the local copies forces the server to the fixed paths: the local configuration
    // cannot be opened and the fall-back is parsed, then the catalogue gives a WARN and the
    // alternate is loaded.
    fs::remove(service.folder() / "drive_config.ini");
    fs::remove(service.folder() / "RVQProducts.json");

    startListening();
    EXPECT_TRUE(
        hasRecord("ERROR", 0, "load", "Config Can't open config file : " + folder + "/drive_config.ini"));
    EXPECT_TRUE(hasRecord("INFO", 0, "load", std::string("Config Parsing config file : ") + CONFIG_FALLBACK));
    EXPECT_TRUE(hasRecord("WARN", 4, "main", "Failed to open JSON file : " + folder + "/RVQProducts.json"));
    EXPECT_TRUE(hasRecord("WARN", 4, "main",
                          std::string("Load alternate RVQ config file success : ") + CATALOGUE_FALLBACK));
    service.stop();

    // With neither catalogue present start-up ends naming the fall-back path; with neither
    // configuration it ends at context 0 with Config.init error 5.
    ServiceProcess noCatalogue(RVQ_SERVER_BINARY, RVQ_SOURCE_DIR "/config");
    fs::remove(noCatalogue.folder() / "RVQProducts.json");
    fs::remove(CATALOGUE_FALLBACK);
    expectStartUpFailure(noCatalogue, 4, std::string("Failed to open JSON file : ") + CATALOGUE_FALLBACK);

    ServiceProcess noConfiguration(RVQ_SERVER_BINARY, RVQ_SOURCE_DIR "/config");
    fs::remove(noConfiguration.folder() / "drive_config.ini");
    fs::remove(CONFIG_FALLBACK);
    expectStartUpFailure(noConfiguration, 0, "GXLService :  Config.init() return error code : 5");
}

TEST_F(StartupTest, LocalModeWritesTheBenchIdentityOnceTheLinkIsReady) {
    startReady({{"QOR_LOCAL_MODE", "1"}});
    WsClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", port));
    // read fetches one value through the canopen.getValue call and returns the "message" member of
    // the answer.
    const auto read = [&](const std::string& address) {
        return call(client, "canopen.getValue", Parameters{{"address", address}})["message"];
    };
    // The writes follow the ready record within the same cycle of the supervision loop.
    for (int attempt = 0; attempt < 100 && read("0x10140020") != "133"; ++attempt) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(read("0x10180420"), "825367030");
    EXPECT_EQ(read("0x66430020"), "1717567744");
    EXPECT_EQ(read("0x13010620"), "288");
    EXPECT_EQ(read("0x12000220"), "1413");
    EXPECT_EQ(read("0x10140020"), "133");
}

TEST_F(StartupTest, LocalModeFailureStopsTheServerAndEndsWithStatusZero) {
    // The simulated setValueUInt32 failure makes local mode end the process; it still exits with 0
    // after printing "Server stopped", with the code in an "Internal error" line.
    simulate("fail.setValueUInt32", "-3@6");
    startService({}, {{"QOR_LOCAL_MODE", "1"}});
    EXPECT_EQ(service.waitForExit(60s), 0) << service.standardError();
    EXPECT_NE(service.standardError().find("Internal error : -3\n"), std::string::npos);
    EXPECT_NE(service.standardOutput().find("Server stopped\n"), std::string::npos);
}

}  // namespace
}  // namespace qor::config_server::test
