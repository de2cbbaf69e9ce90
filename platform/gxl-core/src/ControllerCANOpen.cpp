#include <algorithm>

#include "qor/gxlcore/Controller.hpp"
#include "qor/gxlcore/Status.hpp"

// Typed access to single objects: the operation's type must be the object's own.
namespace qor::gxlcore {

namespace {

// Widens the value to the variant alternative of its kind: strings unchanged, any floating type to
// double, signed integers to int64, and everything else to uint64. That last case includes bool,
// since bool is not a signed type. For example, an int8 of -5 becomes int64 -5.
template <class T>
tools::EDSValue toValue(const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        return value;
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<double>(value);
    } else if constexpr (std::is_signed_v<T>) {
        return static_cast<std::int64_t>(value);
    } else {
        return static_cast<std::uint64_t>(value);
    }
}

// Reverses toValue by reading the alternative toValue would have stored for T. bool is tested
// before the signed branch and turns any nonzero uint64 into true. std::get throws
// std::bad_variant_access if the entry holds a different alternative.
template <class T>
T fromValue(const tools::EDSValue& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        return std::get<std::string>(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(std::get<double>(value));
    } else if constexpr (std::is_same_v<T, bool>) {
        return std::get<std::uint64_t>(value) != 0;
    } else if constexpr (std::is_signed_v<T>) {
        return static_cast<T>(std::get<std::int64_t>(value));
    } else {
        return static_cast<T>(std::get<std::uint64_t>(value));
    }
}

// True when the entry's object dataType is one of the listed codes; entry.object is dereferenced,
// so the entry must carry an object.
bool matches(const canopencore::DictionaryEntry& entry, std::initializer_list<std::uint16_t> types) {
    return std::find(types.begin(), types.end(), entry.object->dataType) != types.end();
}

// Each list holds the dataType codes that one C++ type accepts; a list with two codes lets a
// single getter/setter pair serve both.
constexpr std::initializer_list<std::uint16_t> STRING_TYPES = {0x09, 0x0A};
constexpr std::initializer_list<std::uint16_t> INT64_TYPES = {0x15};
constexpr std::initializer_list<std::uint16_t> INT32_TYPES = {0x04};
constexpr std::initializer_list<std::uint16_t> INT16_TYPES = {0x03};
constexpr std::initializer_list<std::uint16_t> INT8_TYPES = {0x02};
constexpr std::initializer_list<std::uint16_t> UINT64_TYPES = {0x18, 0x1B};
constexpr std::initializer_list<std::uint16_t> UINT32_TYPES = {0x07};
constexpr std::initializer_list<std::uint16_t> UINT16_TYPES = {0x06};
constexpr std::initializer_list<std::uint16_t> UINT8_TYPES = {0x05};
constexpr std::initializer_list<std::uint16_t> FLOAT_TYPES = {0x08};
constexpr std::initializer_list<std::uint16_t> DOUBLE_TYPES = {0x11};
constexpr std::initializer_list<std::uint16_t> BOOL_TYPES = {0x01};

}  // namespace

// Reads go through drive.read rather than the dictionary directly, so the drive decides whether
// the address can be read at all.
template <class T>
int Controller::getTyped(const char* operation, ObjectAddress address, T& value,
                         std::initializer_list<std::uint16_t> types) {
    return onDrive(operation, [&](canopencore::SimulatedDrive& drive) {
        const canopencore::DictionaryEntry* entry = nullptr;
        // drive.read fills entry only on success, so a failed read returns its status before entry
        // is dereferenced.
        if (const int status = drive.read(address, entry); status != STATUS_OK) {
            return status;
        }
        if (!matches(*entry, types)) {
            return static_cast<int>(STATUS_TYPE_MISMATCH);
        }
        // value is assigned only after both the read and the type check pass, so on any error the
        // caller's variable keeps its old contents.
        value = fromValue<T>(entry->value);
        return static_cast<int>(STATUS_OK);
    });
}

template <class T>
int Controller::setTyped(const char* operation, ObjectAddress address, const T& value,
                         std::initializer_list<std::uint16_t> types) {
    return onDrive(operation, [&](canopencore::SimulatedDrive& drive) {
        const canopencore::DictionaryEntry* entry = drive.dictionary().find(address);
        // An address the dictionary does not hold skips the type check and goes straight to
        // drive.write, whose status is returned; the check only guards objects that exist.
        if (entry != nullptr && !matches(*entry, types)) {
            return static_cast<int>(STATUS_TYPE_MISMATCH);
        }
        return drive.write(address, toValue(value));
    });
}

// Every accessor below pairs its C++ type with one list and passes its own name as the operation
// tag.
int Controller::getValueString(const ObjectAddress& address, std::string& value) {
    return getTyped("getValueString", address, value, STRING_TYPES);
}
int Controller::setValueString(const ObjectAddress& address, const std::string& value) {
    return setTyped("setValueString", address, value, STRING_TYPES);
}
int Controller::getValueInt64(const ObjectAddress& address, std::int64_t& value) {
    return getTyped("getValueInt64", address, value, INT64_TYPES);
}
int Controller::setValueInt64(const ObjectAddress& address, const std::int64_t& value) {
    return setTyped("setValueInt64", address, value, INT64_TYPES);
}
int Controller::getValueInt32(const ObjectAddress& address, std::int32_t& value) {
    return getTyped("getValueInt32", address, value, INT32_TYPES);
}
int Controller::setValueInt32(const ObjectAddress& address, const std::int32_t& value) {
    return setTyped("setValueInt32", address, value, INT32_TYPES);
}
int Controller::getValueInt16(const ObjectAddress& address, std::int16_t& value) {
    return getTyped("getValueInt16", address, value, INT16_TYPES);
}
int Controller::setValueInt16(const ObjectAddress& address, const std::int16_t& value) {
    return setTyped("setValueInt16", address, value, INT16_TYPES);
}
int Controller::getValueInt8(const ObjectAddress& address, std::int8_t& value) {
    return getTyped("getValueInt8", address, value, INT8_TYPES);
}
int Controller::setValueInt8(const ObjectAddress& address, const std::int8_t& value) {
    return setTyped("setValueInt8", address, value, INT8_TYPES);
}
int Controller::getValueUInt64(const ObjectAddress& address, std::uint64_t& value) {
    return getTyped("getValueUInt64", address, value, UINT64_TYPES);
}
int Controller::setValueUInt64(const ObjectAddress& address, const std::uint64_t& value) {
    return setTyped("setValueUInt64", address, value, UINT64_TYPES);
}
int Controller::getValueUInt32(const ObjectAddress& address, std::uint32_t& value) {
    return getTyped("getValueUInt32", address, value, UINT32_TYPES);
}
int Controller::setValueUInt32(const ObjectAddress& address, const std::uint32_t& value) {
    return setTyped("setValueUInt32", address, value, UINT32_TYPES);
}
int Controller::getValueUInt16(const ObjectAddress& address, std::uint16_t& value) {
    return getTyped("getValueUInt16", address, value, UINT16_TYPES);
}
int Controller::setValueUInt16(const ObjectAddress& address, const std::uint16_t& value) {
    return setTyped("setValueUInt16", address, value, UINT16_TYPES);
}
int Controller::getValueUInt8(const ObjectAddress& address, std::uint8_t& value) {
    return getTyped("getValueUInt8", address, value, UINT8_TYPES);
}
int Controller::setValueUInt8(const ObjectAddress& address, const std::uint8_t& value) {
    return setTyped("setValueUInt8", address, value, UINT8_TYPES);
}
int Controller::getValueFloat(const ObjectAddress& address, float& value) {
    return getTyped("getValueFloat", address, value, FLOAT_TYPES);
}
int Controller::setValueFloat(const ObjectAddress& address, const float& value) {
    return setTyped("setValueFloat", address, value, FLOAT_TYPES);
}
int Controller::getValueDouble(const ObjectAddress& address, double& value) {
    return getTyped("getValueDouble", address, value, DOUBLE_TYPES);
}
int Controller::setValueDouble(const ObjectAddress& address, const double& value) {
    return setTyped("setValueDouble", address, value, DOUBLE_TYPES);
}
// bool travels as uint64 in both directions, so a stored nonzero value reads back as true and a
// written true is stored as 1.
int Controller::getValueBool(const ObjectAddress& address, bool& value) {
    return getTyped("getValueBool", address, value, BOOL_TYPES);
}
int Controller::setValueBool(const ObjectAddress& address, const bool& value) {
    return setTyped("setValueBool", address, value, BOOL_TYPES);
}

}  // namespace qor::gxlcore
