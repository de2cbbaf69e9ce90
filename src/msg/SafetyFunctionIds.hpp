#pragma once

#include <cstdint>
#include <string>

#include <rapidjson/document.h>

#include "json/RecordIo.hpp"
#include "json/Values.hpp"

namespace qor::msg::config_server {

// The zero-based position of a safety function on the drive; it travels as the function's name.
enum SafeTorqueOffId : std::uint32_t {};
enum SafeMaximumSpeedId : std::uint32_t {};
enum SafeDirectionId : std::uint32_t {};
enum SafelyLimitedSpeedId : std::uint32_t {};
enum SafelyLimitedSpeedAsymmetricId : std::uint32_t {};
enum SafeBrakeControlId : std::uint32_t {};

// Positions beyond the drive's functions take the name of its last function.
std::string safetyFunctionName(SafeTorqueOffId id);
std::string safetyFunctionName(SafeMaximumSpeedId id);
std::string safetyFunctionName(SafeDirectionId id);
std::string safetyFunctionName(SafelyLimitedSpeedId id);
std::string safetyFunctionName(SafelyLimitedSpeedAsymmetricId id);
std::string safetyFunctionName(SafeBrakeControlId id);

// Writer of an "id" member; nothing reads an id back.
struct SafetyFunctionName {
    template <class Id>
    void write(const Id& id, rapidjson::Value& out, json_dto::allocator_t& allocator) const {
        json_dto::write_json_value(safetyFunctionName(id), out, allocator);
    }
};

}  // namespace qor::msg::config_server
