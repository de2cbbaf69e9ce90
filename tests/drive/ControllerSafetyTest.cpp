/*
 * Checks the safe-motion parameters of a ready simulated drive: STO, SMS, SDI, SLS and SLSa, plus
 * external brake presence. Writes succeed in pre-operational and are refused with
 * STATUS_WRONG_NMT_STATE after START_REMOTE_NODE. They survive a node reset only after
 * storeParameters, and restoreDefaultParameters with another reset returns the defaults. The six
 * writes are kept as closures, and the read-back is flattened into one space-separated string, so
 * each check compares the whole configuration at once.
 */
#include "qor/gxlcore/Controller.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "DriveFixture.hpp"
#include "qor/gxlcore/Status.hpp"

namespace qor::gxlcore {
namespace {

// Unary + promotes uint8_t and bool to int, so they print as numbers rather than characters. The
// fold writes an empty separator before the first value and a space before each later one, e.g.
// joined(true, 3) gives "1 3".
template <class... T>
std::string joined(const T&... values) {
    std::ostringstream text;
    const char* separator = "";
    ((text << separator << +values, separator = " "), ...);
    return text.str();
}

// The drive's safety functions with values other than the EDS defaults.
class ControllerSafetyTest : public ::testing::Test {
protected:
    void SetUp() override { drive.startReady(); }

    // Each write uses values other than the defaults: all 18 fields of WRITTEN differ from
    // DEFAULTS, so any lost or refused write shows in the comparison.
    std::function<int()> writes[6] = {
        [this] {
            return c.setSTOParameters(1, {true, 3});
        },
        [this] {
            return c.setSMSParameters(1, {4000000000, 1200, false});
        },
        [this] { return c.setSDIParameters(2, 44); },
        [this] {
            return c.setSLSParameters(8, {11, 12, 13, false});
        },
        [this] {
            return c.setSLSaParameters(8, {21, 22, 23, 24, 25, 26, false});
        },
        [this] { return c.setExternalBrakePresence(true); },
    };

    // What the safety functions written above hold, as one text.
    std::string written() {
        ISafeMotionService::STOParameters sto;
        ISafeMotionService::SMSParameters sms;
        std::uint32_t window = 0;
        ISafeMotionService::SLSParameters sls;
        ISafeMotionService::SLSaParameters slsa;
        bool brake = false;
        std::uint16_t extra = 0;
        // The trailing out-parameter of each getter is filled but never checked.
        EXPECT_EQ(c.getSTOParameters(1, sto, extra), STATUS_OK);
        EXPECT_EQ(c.getSMSParameters(1, sms, extra), STATUS_OK);
        EXPECT_EQ(c.getSDIParameters(2, window, extra), STATUS_OK);
        EXPECT_EQ(c.getSLSParameters(8, sls, extra), STATUS_OK);
        EXPECT_EQ(c.getSLSaParameters(8, slsa, extra), STATUS_OK);
        EXPECT_EQ(c.getExternalBrakePresence(brake), STATUS_OK);
        return joined(sto.restartAcknowledgeBehavior, sto.activateSbc, sms.velocityMaximumPositive,
                      sms.velocityMaximumNegative, sms.stoErrorReaction, window, sls.timeToVelocityMonitoring,
                      sls.velocityLimit, sls.timeForVelocityInLimits, sls.stoErrorReaction,
                      slsa.timeToPositiveVelocityMonitoring, slsa.positiveVelocityLimit,
                      slsa.timeForPositiveVelocityInLimits, slsa.timeToNegativeVelocityMonitoring,
                      slsa.negativeVelocityLimit, slsa.timeForNegativeVelocityInLimits, slsa.stoErrorReaction,
                      brake);
    }

    // The 18 values appear in the order that written() passes them to joined():
    // setSTOParameters(1, {true, 3}) gives the leading "1 3", and the brake flag gives the last
    // value.
    static constexpr const char* DEFAULTS = "0 0 3000 3000 1 10 100 500 50 1 100 500 50 100 500 50 1 0";
    static constexpr const char* WRITTEN = "1 3 4000000000 1200 0 44 11 12 13 0 21 22 23 24 25 26 0 1";

    test::DriveFixture drive;
    Controller& c = drive.controller;
};

// Read-back still equals DEFAULTS after the refused writes, so a refusal in operational changes
// nothing.
TEST_F(ControllerSafetyTest, SafetyFunctionsChangeOnlyInPreOperational) {
    ASSERT_EQ(c.sendNMTCommand(INMTService::START_REMOTE_NODE), STATUS_OK);
    for (const auto& write : writes) {
        EXPECT_EQ(write(), STATUS_WRONG_NMT_STATE);
    }
    EXPECT_EQ(written(), DEFAULTS);

    ASSERT_EQ(c.sendNMTCommand(INMTService::ENTER_PRE_OPERATIONAL), STATUS_OK);
    for (const auto& write : writes) {
        EXPECT_EQ(write(), STATUS_OK);
    }
    EXPECT_EQ(written(), WRITTEN);
}

// These writes are accepted without any NMT command, so the state startReady leaves allows them. A
// reset without a store brings DEFAULTS back; a store before the reset keeps WRITTEN; restore
// followed by a reset gives DEFAULTS again.
TEST_F(ControllerSafetyTest, SafetyFunctionsAreKeptAcrossStoreAndResetUntilRestored) {
    for (const auto& write : writes) {
        ASSERT_EQ(write(), STATUS_OK);
    }
    ASSERT_EQ(c.sendNMTCommand(INMTService::RESET_NODE), STATUS_OK);
    EXPECT_EQ(written(), DEFAULTS) << "not stored";

    for (const auto& write : writes) {
        ASSERT_EQ(write(), STATUS_OK);
    }
    ASSERT_EQ(c.storeParameters(1), STATUS_OK);
    ASSERT_EQ(c.sendNMTCommand(INMTService::RESET_NODE), STATUS_OK);
    EXPECT_EQ(written(), WRITTEN);

    ASSERT_EQ(c.restoreDefaultParameters(1), STATUS_OK);
    ASSERT_EQ(c.sendNMTCommand(INMTService::RESET_NODE), STATUS_OK);
    EXPECT_EQ(written(), DEFAULTS);
}

}  // namespace
}  // namespace qor::gxlcore
