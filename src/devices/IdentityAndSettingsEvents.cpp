/*
 * Answers the device events that read the drive's identity, gear ratio, supplies and polarity,
 * velocity mode and PID profile, and the events that write the last three groups back. Each read
 * gathers values from the core service, passing each status to checkStatus except for the optional
 * reads in devices, and sends one reply. Each apply switches the drive to pre-operational,
 * requires the event's keys, reads the values by position and writes them inside runWrapped, then
 * stores and resets the drive before sending feedback. getVelocityMode and applyVelocityMode share
 * the static m_velocity_params, so an apply writes the factors of the last read, or 1 when no read
 * has run.
 */
#include <fmt/format.h>

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "devices/DevicesHandler.hpp"
#include "devices/WriteEvent.hpp"
#include "server/BooleanValue.hpp"
#include "server/CoreCall.hpp"
#include "server/EventParameters.hpp"
#include "server/RVQConfig.hpp"
#include "server/Tools.hpp"

// The identity of the drive, its device settings, velocity mode and PID profile.
namespace qor::config_server {

using msg::config_server::Event;
using msg::config_server::RVQProduct;
using NMTCommand = qor::gxlcore::INMTService::NMTCommand;

namespace {

// Object addresses of the two gear-ratio values, read and written as 32-bit unsigned numbers by
// deviceConfiguration and applyConfiguration.
constexpr qor::gxlcore::ObjectAddress GEAR_RATIO_MOTOR_REVOLUTIONS = 0x60910120;
constexpr qor::gxlcore::ObjectAddress GEAR_RATIO_SHAFT_REVOLUTIONS = 0x60910220;
// Supply indexes for getSupplyState and setSupplyState: can_alim goes with index 0 and can_io_alim
// with index 1.
constexpr std::uint32_t CAN_SUPPLY = 0;
constexpr std::uint32_t CAN_IO_SUPPLY = 1;

// A drive whose reference the catalogue lacks is described by the product "none".
RVQProduct findProduct(const std::string& reference) {
    const RVQConfig& catalogue = RVQConfig::instance();
    try {
        // Any std::exception from this lookup, an unknown reference among them, falls back to the
        // "none" entry. An exception from that second lookup is not caught and passes to the
        // caller.
        return catalogue.getProductByRef(reference);
    } catch (const std::exception&) {
        return catalogue.getProductByRef("none");
    }
}

// The hardware number, then the revision as one character: 1 is A, 26 is Z; a revision beyond a byte is
// '-'. A code past ASCII is that Latin-1 character, as every record's text takes such a byte.
std::string hardwareId(std::uint32_t number, std::uint32_t revision) {
    // Example: number 42 with revision 2 gives "42B", revision 0 gives "42@" because 0 + 64 is
    // '@', and revision 256 gives "42-".
    if (revision > 0xFF) {
        return fmt::format("{}-", number);
    }
    return fmt::format("{}{}", number, static_cast<char>(revision + 64));
}

}  // namespace

void DevicesHandler::devices(ws::WebSocket& socket, const Event& event) {
    // This is the one read whose status devices checks.
    qor::gxlcore::ICommunicationService::IdentityInfo identity{};
    checkStatus(m_service.getIdentity(identity));
    msg::config_server::Device device;
    device.vendor_id = identity.vendorId;
    device.product_code = identity.productCode;
    device.revision_number = identity.revisionNumber;
    device.raw_serial_number = identity.serialNumber;
    // The reply holds both the raw number and its text from Tools::rawValueToSerialNumber.
    device.serial_number = Tools::rawValueToSerialNumber(identity.serialNumber);

    // The drive is identified even when it cannot tell its product, software or hardware: these
    // statuses are not checked, and what a failed read leaves is the preset empty text or zero.
    std::string reference;
    m_service.getProductReference(reference);
    const RVQProduct product = findProduct(reference);
    // The product id, the reference and the thumbnail below all come from the one catalogue entry.
    device.product_id = product.qor_ref;
    device.product_ref = product.vank_ref;
    m_service.getSoftwareVersion(device.sw_version);
    std::uint32_t hardwareNumber = 0;
    std::uint32_t hardwareRevision = 0;
    m_service.getHardwareNumber(hardwareNumber);
    m_service.getHardwareRevision(hardwareRevision);
    device.thumbnail_name = product.thumbnail;
    device.hw_id = hardwareId(hardwareNumber, hardwareRevision);

    // The reply always lists exactly one device, the connected drive.
    msg::config_server::Devices reply;
    reply.devices.push_back(device);
    sendReply(socket, event, reply);
}

void DevicesHandler::deviceConfiguration(ws::WebSocket& socket, const Event& event) {
    std::string reference;
    // Unlike in devices, this reference read is checked, and so are all five drive reads below,
    // before the catalogue is consulted.
    checkStatus(m_service.getProductReference(reference));
    msg::config_server::DeviceConfiguration reply;
    checkStatus(m_service.getValueUInt32(GEAR_RATIO_MOTOR_REVOLUTIONS, reply.gear_ratio_motor_revolutions));
    checkStatus(m_service.getValueUInt32(GEAR_RATIO_SHAFT_REVOLUTIONS, reply.gear_ratio_shaft_revolutions));
    checkStatus(m_service.getPolarity(reply.polarity));
    checkStatus(m_service.getSupplyState(CAN_SUPPLY, reply.can_alim));
    checkStatus(m_service.getSupplyState(CAN_IO_SUPPLY, reply.can_io_alim));

    const RVQProduct product = findProduct(reference);
    reply.ratio = product.ratio;
    reply.wheel_diameter = product.wheel_diameter;
    // A drive left at 0/0, or at one shaft revolution, has no gear ratio of its own: the product's is shown.
    const bool unset = reply.gear_ratio_motor_revolutions == 0 && reply.gear_ratio_shaft_revolutions == 0;
    // Examples: 0/0 and 30/1 are replaced by the product's ratio_motor/ratio_shaft, while 30/2 and
    // 0/3 are shown as read. ratio and wheel_diameter always come from the product.
    if (unset || reply.gear_ratio_shaft_revolutions == 1) {
        reply.gear_ratio_motor_revolutions = product.ratio_motor;
        reply.gear_ratio_shaft_revolutions = product.ratio_shaft;
    }
    sendReply(socket, event, reply);
}

void DevicesHandler::getPIDProfile(ws::WebSocket& socket, const Event& event) {
    qor::gxlcore::IManufacturerService::PIDProfile profile{};
    // The five PID terms are copied one to one into the reply.
    checkStatus(m_service.getPIDProfile(profile));
    msg::config_server::DevicePIDProfile reply;
    reply.proportional = profile.proportional;
    reply.integral = profile.integral;
    reply.derivative = profile.derivative;
    reply.integral_anti_windup_time_constant = profile.integralAntiWindupTimeConstant;
    reply.derivative_filter_time_constant = profile.derivativeFilterTimeConstant;
    sendReply(socket, event, reply);
}

void DevicesHandler::getVelocityMode(ws::WebSocket& socket, const Event& event) {
    qor::gxlcore::IVelocityModeService::VelocityModeParameters parameters{};
    // Only the eight amounts, speeds and times go to the client. The four factors stay on the
    // server.
    checkStatus(m_service.getVelocityModeParameters(parameters));
    msg::config_server::VelocityMode reply;
    reply.velocity_max_amount = parameters.maxAmount;
    reply.velocity_min_amount = parameters.minAmount;
    reply.velocity_acceleration_delta_speed = parameters.accelerationDeltaSpeed;
    reply.velocity_acceleration_delta_time = parameters.accelerationDeltaTime;
    reply.velocity_deceleration_delta_speed = parameters.decelerationDeltaSpeed;
    reply.velocity_deceleration_delta_time = parameters.decelerationDeltaTime;
    reply.velocity_quick_stop_delta_time = parameters.quickStopDeltaTime;
    reply.velocity_quick_stop_delta_speed = parameters.quickStopDeltaSpeed;
    // The factors are kept bit for bit, to be written back unchanged by the next apply.
    m_velocity_params.setPointFactorNumerator =
        static_cast<std::uint16_t>(parameters.setPointFactorNumerator);
    m_velocity_params.setPointFactorDenominator =
        static_cast<std::uint16_t>(parameters.setPointFactorDenominator);
    m_velocity_params.dimensionFactorNumerator =
        static_cast<std::uint32_t>(parameters.dimensionFactorNumerator);
    m_velocity_params.dimensionFactorDenominator =
        static_cast<std::uint32_t>(parameters.dimensionFactorDenominator);
    sendReply(socket, event, reply);
}

void DevicesHandler::applyConfiguration(ws::WebSocket& socket, const Event& event) {
    // The drive is switched to pre-operational first, ahead of the key check and every write.
    selectNMTState(NMTCommand::ENTER_PRE_OPERATIONAL);
    runWrapped([&] {
        // The wheel diameter belongs to the product: its key is required, its value is not used.
        requireParameterKeys(event, {"gear_ratio_motor_revolutions", "gear_ratio_shaft_revolutions",
                                     "can_alim", "can_io_alim", "polarity", "wheel_diameter"});
        const auto& parameters = *event.eventParameters;
        // Values are taken by position, in the order of the required keys: index 0 is the motor
        // revolutions and 4 the polarity. wheel_diameter, at index 5, is never read.
        const std::uint32_t motorRevolutions = toUInt32(parameters[0].value);
        const std::uint32_t shaftRevolutions = toUInt32(parameters[1].value);
        const bool canSupply = booleanValue(parameters[2].value);
        const bool canIoSupply = booleanValue(parameters[3].value);
        const bool polarity = booleanValue(parameters[4].value);
        // The ratio is written as sent, so 0/0 reaches the drive, and deviceConfiguration then
        // shows the product's ratio in its place.
        checkStatus(m_service.setValueUInt32(GEAR_RATIO_MOTOR_REVOLUTIONS, motorRevolutions));
        checkStatus(m_service.setValueUInt32(GEAR_RATIO_SHAFT_REVOLUTIONS, shaftRevolutions));
        checkStatus(m_service.setSupplyState(CAN_SUPPLY, canSupply));
        checkStatus(m_service.setSupplyState(CAN_IO_SUPPLY, canIoSupply));
        checkStatus(m_service.setPolarity(polarity));
    });
    // Storing and resetting come after the writes, so the new values hold through the reset.
    // Feedback follows only once storeAndReset has returned.
    storeAndReset();
    sendFeedbackMsg(socket, event, 1.0, 0, "");
}

void DevicesHandler::applyVelocityMode(ws::WebSocket& socket, const Event& event) {
    selectNMTState(NMTCommand::ENTER_PRE_OPERATIONAL);
    runWrapped([&] {
        // The key order differs from the reply: the minimum comes before the maximum, and each
        // speed comes before its time.
        requireParameterKeys(event, {"velocity_min_amount", "velocity_max_amount",
                                     "velocity_acceleration_delta_speed", "velocity_acceleration_delta_time",
                                     "velocity_deceleration_delta_speed", "velocity_deceleration_delta_time",
                                     "velocity_quick_stop_delta_speed", "velocity_quick_stop_delta_time"});
        const auto& values = *event.eventParameters;
        qor::gxlcore::IVelocityModeService::VelocityModeParameters parameters{};
        parameters.minAmount = toUInt32(values[0].value);
        parameters.maxAmount = toUInt32(values[1].value);
        parameters.accelerationDeltaSpeed = toUInt32(values[2].value);
        // The three times are converted as 16-bit values and every other field as 32-bit.
        parameters.accelerationDeltaTime = toUInt16(values[3].value);
        parameters.decelerationDeltaSpeed = toUInt32(values[4].value);
        parameters.decelerationDeltaTime = toUInt16(values[5].value);
        parameters.quickStopDeltaSpeed = toUInt32(values[6].value);
        parameters.quickStopDeltaTime = toUInt16(values[7].value);
        // The factors no client sees go back as the last read found them.
        parameters.setPointFactorNumerator =
            static_cast<std::int16_t>(m_velocity_params.setPointFactorNumerator);
        parameters.setPointFactorDenominator =
            static_cast<std::int16_t>(m_velocity_params.setPointFactorDenominator);
        parameters.dimensionFactorNumerator =
            static_cast<std::int32_t>(m_velocity_params.dimensionFactorNumerator);
        parameters.dimensionFactorDenominator =
            static_cast<std::int32_t>(m_velocity_params.dimensionFactorDenominator);
        // All twelve fields go in one call, which is why the factors must be filled in: otherwise
        // parameters{} would write them as zero.
        checkStatus(m_service.setVelocityModeParameters(parameters));
    });
    storeAndReset();
    sendFeedbackMsg(socket, event, 1.0, 0, "");
}

void DevicesHandler::applyPIDProfile(ws::WebSocket& socket, const Event& event) {
    selectNMTState(NMTCommand::ENTER_PRE_OPERATIONAL);
    runWrapped([&] {
        requireParameterKeys(event,
                             {"proportional", "integral", "derivative", "integral_anti_windup_time_constant",
                              "derivative_filter_time_constant"});
        const auto& values = *event.eventParameters;
        qor::gxlcore::IManufacturerService::PIDProfile profile{};
        // Positions 0 to 4 follow the key list, which matches the field order of the getPIDProfile
        // reply.
        profile.proportional = toUInt32(values[0].value);
        profile.integral = toUInt32(values[1].value);
        profile.derivative = toUInt32(values[2].value);
        profile.integralAntiWindupTimeConstant = toUInt32(values[3].value);
        profile.derivativeFilterTimeConstant = toUInt32(values[4].value);
        checkStatus(m_service.setPIDProfile(profile));
    });
    storeAndReset();
    sendFeedbackMsg(socket, event, 1.0, 0, "");
}

}  // namespace qor::config_server
