/*
 * Tests Config::load, which reads an INI file with a [default] section of drive keys and a
 * hardware section named by HWConfigurationEntry. The result is 1 on success; 5 when the file is
 * missing, unparsable or a default key is bad; 3 when the hardware section or one of its keys is
 * missing; and 4 when a hardware value is bad. Each test writes its file with ConfigText into a
 * TempDir. Log records are taken from RecordCapture and checked as (context, level, text), with
 * each one attributed to Config::load. Fields are read in order, so a failure leaves earlier
 * fields set and later ones untouched, and configFilePath is only set on success.
 */
#include "qor/gxlcore/Config.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <tuple>

#include "qor/log/RecordCapture.hpp"
#include "qorLog.h"
#include "support/ScopedEnv.hpp"
#include "support/TempDir.hpp"

namespace qor::gxlcore {
namespace {

// A record without its source line, which belongs to the loader's source.
using config_server::test::TempDir;
using Record = std::tuple<int, int, std::string>;  // context, level, text

// The hardware section matches the default HWConfigurationEntry, "RVQ-48", and supplies the four
// values the loader reads from it.
const std::string kHardware =
    "[RVQ-48]\nnbStepRevolutionElec=200\nnbPolePair=4\nreduction=12.5\ndiameter=0.125\n";

// drive_config.ini with every key and member present; tests change or drop single keys.
class ConfigText {
public:
    // A missing value drops the key.
    ConfigText& set(const std::string& key, std::optional<std::string> value) {
        // Every entry with a matching key is replaced, and a key not in the list is ignored, so a
        // typo changes nothing.
        for (auto& entry : m_default) {
            if (entry.first == key) {
                entry.second = std::move(value);
            }
        }
        return *this;
    }
    ConfigText& hardware(std::string text) {
        m_hardware = std::move(text);
        return *this;
    }
    std::string text() const {
        // The default section starts with a ';' comment line and uses CRLF endings, while
        // kHardware uses plain LF, so every file mixes both styles.
        std::string text = "; drive link\r\n[default]\r\n";
        for (const auto& [key, value] : m_default) {
            if (value) {
                text += key + " = " + *value + "\r\n";
            }
        }
        return text + m_hardware;
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_default = {
        {"contextId", "12"},
        {"nodeId", "5"},
        {"coreNodeId", "0x7F"},
        {"coreNodeIsMaster", "false"},
        {"canDevice", "vcan0"},
        {"dbusNamespace", "qor.gxl"},
        {"HWConfigurationEntry", "RVQ-48"},
        {"CANOpenEDSFile", "drive.eds"},
    };
    std::string m_hardware = kHardware;
};

// Runs a test inside a directory and goes back to the earlier one.
class ScopedCwd {
public:
    // The old directory is saved before changing, and the destructor returns to it; copying is
    // deleted so the restore happens exactly once.
    explicit ScopedCwd(const std::filesystem::path& path) : m_old(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~ScopedCwd() { std::filesystem::current_path(m_old); }
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    std::filesystem::path m_old;
};

class ConfigTest : public testing::Test {
protected:
    void SetUp() override {
        qor_log_init("ZERU", "test");
        // Print level 0 keeps these records off standard error, while RecordCapture still receives
        // them for the checks below.
        qor_log_set_maximum_print_level(0);
    }
    void TearDown() override { qor_log_set_maximum_print_level(4); }

    std::string write(const ConfigText& text, const std::string& name = "drive_config.ini") const {
        return m_dir.write(name, text.text());
    }

    // The records since the last call; every one must come from Config::load.
    std::vector<Record> records() {
        std::vector<Record> result;
        const auto all = m_capture.records();
        for (std::size_t i = m_seen; i < all.size(); ++i) {
            EXPECT_EQ(all[i].function, "load");
            EXPECT_EQ(all[i].className, "Config");
            EXPECT_GT(all[i].line, 0u);
            result.emplace_back(all[i].context, all[i].level, all[i].text);
        }
        m_seen = all.size();
        return result;
    }

    static void expectInitialValues(const Config& config) {
        EXPECT_EQ(config.configFilePath, "");
        EXPECT_EQ(config.contextId, 0);
        EXPECT_EQ(config.nodeId, 0);
        EXPECT_EQ(config.coreNodeId, 0);
        // A fresh Config has coreNodeIsMaster set to true, unlike every other field, which starts
        // empty or zero.
        EXPECT_TRUE(config.coreNodeIsMaster);
        EXPECT_EQ(config.canDevice, "");
        EXPECT_EQ(config.dbusNamespace, "");
        EXPECT_EQ(config.HWConfigurationEntry, "");
        EXPECT_EQ(config.nbStepRevolutionElec, 0);
        EXPECT_EQ(config.nbPolePair, 0);
        EXPECT_EQ(config.reduction, 0.0);
        EXPECT_EQ(config.diameter, 0.0);
        EXPECT_FALSE(config.edsLoaded);
        EXPECT_EQ(config.CANOpenEDSFile, "");
    }

    TempDir m_dir;
    log::RecordCapture m_capture;
    std::size_t m_seen = 0;
};

TEST_F(ConfigTest, NewObjectHoldsInitialValues) {
    expectInitialValues(Config{});
}

TEST_F(ConfigTest, LoadsEveryFieldWithOneRecord) {
    const std::string path = write(ConfigText{});
    Config config;
    ASSERT_EQ(config.load(path), 1);
    // The parsing record carries context 0 because contextId has not yet been read from the file.
    EXPECT_EQ(records(), (std::vector<Record>{{0, 4, "Parsing config file : " + path}}));
    EXPECT_EQ(config.configFilePath, path);
    EXPECT_EQ(config.contextId, 12);
    EXPECT_EQ(config.nodeId, 5);
    EXPECT_EQ(config.coreNodeId, 127);
    EXPECT_FALSE(config.coreNodeIsMaster);
    EXPECT_EQ(config.canDevice, "vcan0");
    EXPECT_EQ(config.dbusNamespace, "qor.gxl");
    EXPECT_EQ(config.HWConfigurationEntry, "RVQ-48");
    EXPECT_EQ(config.nbStepRevolutionElec, 200);
    EXPECT_EQ(config.nbPolePair, 4);
    EXPECT_DOUBLE_EQ(config.reduction, 12.5);
    EXPECT_DOUBLE_EQ(config.diameter, 0.125);
    EXPECT_FALSE(config.edsLoaded);
    // The relative EDS name is joined to the directory of the configuration file.
    EXPECT_EQ(config.CANOpenEDSFile, m_dir.path().string() + "/drive.eds");
}

TEST_F(ConfigTest, MissingFileIsReportedAlone) {
    const std::string path = (m_dir.path() / "absent.ini").string();
    Config config;
    // A missing file gives one level-2 record and no parsing record, since reading stops before
    // parsing begins.
    EXPECT_EQ(config.load(path), 5);
    EXPECT_EQ(records(), (std::vector<Record>{{0, 2, "Can't open config file : " + path}}));
    expectInitialValues(config);
}

TEST_F(ConfigTest, RejectedTextFollowsTheParsingRecord) {
    // A line without '=' makes the whole file unparsable, so no field is loaded.
    const std::string path = m_dir.write("drive_config.ini", "[default]\ncontextId 12\n");
    Config config;
    EXPECT_EQ(config.load(path), 5);
    EXPECT_EQ(records(), (std::vector<Record>{{0, 4, "Parsing config file : " + path},
                                              {0, 2, "Error during parsing of config file : " + path}}));
    expectInitialValues(config);
}

TEST_F(ConfigTest, KeysThatEndTheLoad) {
    struct Case {
        std::string key;
        std::optional<std::string> value;  // none: the key is missing
        int context;                       // contextId at the time of the record
        int level;
        std::string text;
    };
    // A missing contextId is recorded with context 0, while later keys fail with context 12
    // because contextId was already stored. A missing dbusNamespace is logged at level 3 yet still
    // ends the load. "3000000000" does not fit coreNodeId, so that value is refused.
    const std::vector<Case> cases = {
        {"contextId", std::nullopt, 0, 2, "Invalid type for contextId"},
        {"contextId", "twelve", 0, 2, "Invalid type for contextId"},
        {"nodeId", std::nullopt, 12, 2, "Invalid type for nodeId"},
        {"coreNodeId", "3000000000", 12, 2, "Invalid type for coreNodeId"},
        {"coreNodeIsMaster", "maybe", 12, 2, "Invalid type for coreNodeIsMaster"},
        {"dbusNamespace", std::nullopt, 12, 3, "Invalid type for dbusNamespace"},
        {"HWConfigurationEntry", std::nullopt, 12, 2, "Invalid type for HWConfigurationEntry"},
        {"CANOpenEDSFile", std::nullopt, 12, 2, "Invalid type for CANOpenEDSFile"},
    };
    for (const auto& c : cases) {
        const std::string path = write(ConfigText{}.set(c.key, c.value));
        Config config;
        EXPECT_EQ(config.load(path), 5) << c.key;
        EXPECT_EQ(records(), (std::vector<Record>{{0, 4, "Parsing config file : " + path},
                                                  {c.context, c.level, c.text}}))
            << c.key;
        EXPECT_EQ(config.configFilePath, "") << c.key;
    }
}

TEST_F(ConfigTest, FieldsReadBeforeAFailureStay) {
    Config config;
    // Fields before dbusNamespace keep their loaded values; it and the fields after it stay empty.
    EXPECT_EQ(config.load(write(ConfigText{}.set("dbusNamespace", std::nullopt))), 5);
    EXPECT_EQ(config.contextId, 12);
    EXPECT_EQ(config.nodeId, 5);
    EXPECT_EQ(config.coreNodeId, 127);
    EXPECT_FALSE(config.coreNodeIsMaster);
    EXPECT_EQ(config.canDevice, "vcan0");
    EXPECT_EQ(config.dbusNamespace, "");
    EXPECT_EQ(config.HWConfigurationEntry, "");
    EXPECT_EQ(config.configFilePath, "");
}

TEST_F(ConfigTest, MissingCanDeviceFallsBackToCan0) {
    const std::string path = write(ConfigText{}.set("canDevice", std::nullopt));
    Config config;
    // canDevice is the only key whose absence is tolerated: a level-3 record, the value "can0",
    // and a successful load.
    EXPECT_EQ(config.load(path), 1);
    EXPECT_EQ(records(), (std::vector<Record>{{0, 4, "Parsing config file : " + path},
                                              {12, 3, "Invalid type for canDevice => can0 by default"}}));
    EXPECT_EQ(config.canDevice, "can0");
    EXPECT_EQ(config.configFilePath, path);
}

TEST_F(ConfigTest, EdsNameIsJoinedToTheConfigDirectory) {
    // The working directory becomes the temp directory so that relative arguments resolve inside
    // it; ScopedCwd restores it when the test ends.
    const ScopedCwd cwd(m_dir.path());
    const std::string base = std::filesystem::current_path().string();
    struct Case {
        std::string file;      // where the configuration lies, under the working directory
        std::string argument;  // the path given to load
        std::string eds;
        std::string expected;
    };
    // A relative argument is prefixed with the working directory, while "." and ".." segments are
    // kept as written rather than normalized. An absolute EDS path is kept unchanged, and an empty
    // EDS name stays empty.
    const std::vector<Case> cases = {
        {"etc/drive/drive_config.ini", base + "/etc/drive/drive_config.ini", "drive.eds",
         base + "/etc/drive/drive.eds"},
        {"conf/drive_config.ini", "conf/drive_config.ini", "drive.eds", base + "/conf/drive.eds"},
        {"conf/drive_config.ini", "./conf/../conf/drive_config.ini", "eds/drive.eds",
         base + "/./conf/../conf/eds/drive.eds"},
        {"drive_config.ini", "drive_config.ini", "drive.eds", base + "/drive.eds"},
        {"conf/drive_config.ini", "conf/drive_config.ini", "/usr/share/drive.eds", "/usr/share/drive.eds"},
        {"conf/drive_config.ini", "conf/drive_config.ini", "", ""},
    };
    for (const auto& c : cases) {
        m_dir.write(c.file, ConfigText{}.set("CANOpenEDSFile", c.eds).text());
        Config config;
        ASSERT_EQ(config.load(c.argument), 1) << c.argument;
        EXPECT_EQ(config.CANOpenEDSFile, c.expected) << c.argument;
        // configFilePath keeps the argument exactly as given, even when relative, while the EDS
        // path is made absolute.
        EXPECT_EQ(config.configFilePath, c.argument);
    }
}

TEST_F(ConfigTest, TildePathsAreExpandedEverywhere) {
    // HOME points at the temp directory, so "~/" expands to it in configFilePath, in the log
    // record and, through the configuration directory, in the EDS path.
    const ScopedEnv home("HOME", m_dir.path().c_str());
    const std::string expanded = write(ConfigText{}, "conf/drive_config.ini");
    Config config;
    ASSERT_EQ(config.load("~/conf/drive_config.ini"), 1);
    EXPECT_EQ(records(), (std::vector<Record>{{0, 4, "Parsing config file : " + expanded}}));
    EXPECT_EQ(config.configFilePath, expanded);
    EXPECT_EQ(config.CANOpenEDSFile, m_dir.path().string() + "/conf/drive.eds");

    // The expansion happens before opening, so the failure record shows the expanded path too.
    EXPECT_EQ(Config{}.load("~/absent.ini"), 5);
    EXPECT_EQ(
        records(),
        (std::vector<Record>{{0, 2, "Can't open config file : " + m_dir.path().string() + "/absent.ini"}}));
}

TEST_F(ConfigTest, HardwareFailureGivesItsOwnCodeAndNoRecord) {
    struct Case {
        std::string entry;
        std::string hardware;
        int result;
    };
    // The second case lacks nbPolePair and gets 3; the third writes "0,125", which is not a real
    // number, and gets 4.
    const std::vector<Case> cases = {
        {"RVQ-99", kHardware, 3},  // the named section is missing
        {"RVQ-48", "[RVQ-48]\nnbStepRevolutionElec=200\nreduction=1\ndiameter=1\n", 3},
        {"RVQ-48", "[RVQ-48]\nnbStepRevolutionElec=200\nnbPolePair=4\nreduction=1\ndiameter=0,125\n", 4},
    };
    for (const auto& c : cases) {
        const std::string path =
            write(ConfigText{}.set("HWConfigurationEntry", c.entry).hardware(c.hardware));
        Config config;
        EXPECT_EQ(config.load(path), c.result) << c.hardware;
        // Hardware failures add no record of their own, leaving only the parsing record.
        EXPECT_EQ(records(), (std::vector<Record>{{0, 4, "Parsing config file : " + path}})) << c.hardware;
        EXPECT_EQ(config.configFilePath, "");
        EXPECT_EQ(config.HWConfigurationEntry, c.entry);
        // HWConfigurationEntry and the joined EDS path are already set when the hardware section
        // fails, so both are read before it.
        EXPECT_EQ(config.CANOpenEDSFile, m_dir.path().string() + "/drive.eds");
    }
}

TEST_F(ConfigTest, SecondLoadReplacesAFailedOne) {
    Config config;
    const std::string first = write(ConfigText{}.set("HWConfigurationEntry", std::nullopt), "first.ini");
    ASSERT_EQ(config.load(first), 5);
    // The first load's records are discarded so the next check sees only the second load's.
    records();

    const std::string second = write(ConfigText{}
                                         .set("contextId", "30")
                                         .set("nodeId", "9")
                                         .set("coreNodeIsMaster", "1")
                                         .set("canDevice", "can1")
                                         .set("CANOpenEDSFile", "/usr/share/drive.eds"),
                                     "second.ini");
    ASSERT_EQ(config.load(second), 1);
    // The parsing record shows context 12, the contextId left by the failed load, because it is
    // written before the new value 30 is read.
    EXPECT_EQ(records(), (std::vector<Record>{{12, 4, "Parsing config file : " + second}}));
    EXPECT_EQ(config.configFilePath, second);
    EXPECT_EQ(config.contextId, 30);
    EXPECT_EQ(config.nodeId, 9);
    EXPECT_TRUE(config.coreNodeIsMaster);
    EXPECT_EQ(config.canDevice, "can1");
    EXPECT_EQ(config.HWConfigurationEntry, "RVQ-48");
    EXPECT_EQ(config.CANOpenEDSFile, "/usr/share/drive.eds");
    EXPECT_EQ(config.nbPolePair, 4);

    // A later failure keeps the path of the last good load.
    EXPECT_EQ(config.load((m_dir.path() / "absent.ini").string()), 5);
    EXPECT_EQ(config.configFilePath, second);
}

}  // namespace
}  // namespace qor::gxlcore
