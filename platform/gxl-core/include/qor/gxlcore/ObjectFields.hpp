#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "qor/canopencore/SimulatedDrive.hpp"
#include "qor/gxlcore/Status.hpp"

namespace qor::gxlcore {

// Exact conversion between a record field and an integer or BOOLEAN object of another width: a value
// that the other side cannot hold is refused with 7, never cut.
template <class T>
int readField(const canopencore::SimulatedDrive& drive, ObjectAddress address, T& field) {
    const canopencore::DictionaryEntry* entry = nullptr;
    if (const int status = drive.read(address, entry); status != STATUS_OK) {
        return status;
    }
    const auto kind = tools::edsTypeInfo(entry->object->dataType).kind;
    if constexpr (std::is_same_v<T, std::string>) {
        if (kind != tools::EDSValueKind::VisibleString) {
            return STATUS_TYPE_MISMATCH;
        }
        field = std::get<std::string>(entry->value);
        return STATUS_OK;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (kind != tools::EDSValueKind::Boolean) {
            return STATUS_TYPE_MISMATCH;
        }
        field = std::get<std::uint64_t>(entry->value) != 0;
        return STATUS_OK;
    } else {
        if (kind != tools::EDSValueKind::Signed && kind != tools::EDSValueKind::Unsigned) {
            return STATUS_TYPE_MISMATCH;
        }
        return std::visit(
            [&field](const auto& value) {
                if constexpr (std::is_integral_v<std::decay_t<decltype(value)>>) {
                    if (!std::in_range<T>(value)) {
                        return static_cast<int>(STATUS_OUT_OF_LIMITS);
                    }
                    field = static_cast<T>(value);
                    return static_cast<int>(STATUS_OK);
                } else {
                    return static_cast<int>(STATUS_TYPE_MISMATCH);
                }
            },
            entry->value);
    }
}

// A COB-ID object holds flag bits above the 16 bits of a record's COB-ID field (bit 31 valid, bit 30 SYNC
// producer or RTR, bit 29 extended frame): the field is the object's low 16 bits.
constexpr std::uint32_t COB_ID_FIELD_BITS = 0xFFFF;

constexpr std::uint16_t cobIdField(std::uint32_t object) {
    return static_cast<std::uint16_t>(object & COB_ID_FIELD_BITS);
}

// The object with its low 16 bits replaced by the field and every bit above kept.
constexpr std::uint32_t withCobIdField(std::uint32_t object, std::uint16_t field) {
    return (object & ~COB_ID_FIELD_BITS) | field;
}

// The objects of one record, read in order up to the first failure.
class ObjectReads {
public:
    explicit ObjectReads(const canopencore::SimulatedDrive& drive) : m_drive(drive) {}

    template <class T>
    ObjectReads& field(ObjectAddress address, T& field) {
        if (m_status == STATUS_OK) {
            m_status = readField(m_drive, address, field);
        }
        return *this;
    }

    ObjectReads& cobId(ObjectAddress address, std::uint16_t& value) {
        std::uint32_t object = 0;
        field(address, object);
        value = cobIdField(object);
        return *this;
    }

    int status() const { return m_status; }

    // Hands the values read to record only when every read succeeded; the status.
    template <class Record>
    int into(Record& record, const Record& read) const {
        if (m_status == STATUS_OK) {
            record = read;
        }
        return m_status;
    }

private:
    const canopencore::SimulatedDrive& m_drive;
    int m_status = STATUS_OK;
};

// The object value of a field, converted exactly.
template <class T>
int fieldValue(const canopencore::SimulatedDrive& drive, ObjectAddress address, const T& field,
               tools::EDSValue& value) {
    const canopencore::DictionaryEntry* entry = drive.dictionary().find(address);
    if (entry == nullptr) {
        return STATUS_NO_SUCH_OBJECT;
    }
    const auto kind = tools::edsTypeInfo(entry->object->dataType).kind;
    if constexpr (std::is_same_v<T, bool>) {
        if (kind != tools::EDSValueKind::Boolean) {
            return STATUS_TYPE_MISMATCH;
        }
        value = std::uint64_t{field ? 1u : 0u};
    } else {
        if (kind == tools::EDSValueKind::Signed && std::in_range<std::int64_t>(field)) {
            value = static_cast<std::int64_t>(field);
        } else if (kind == tools::EDSValueKind::Unsigned && std::in_range<std::uint64_t>(field)) {
            value = static_cast<std::uint64_t>(field);
        } else {
            return kind == tools::EDSValueKind::Signed || kind == tools::EDSValueKind::Unsigned
                       ? STATUS_OUT_OF_LIMITS
                       : STATUS_TYPE_MISMATCH;
        }
    }
    return STATUS_OK;
}

// The objects of one record, written together: nothing is written unless every write succeeds.
class ObjectWrites {
public:
    explicit ObjectWrites(canopencore::SimulatedDrive& drive) : m_drive(drive) {}

    template <class T>
    ObjectWrites& field(ObjectAddress address, const T& field) {
        tools::EDSValue value;
        if (m_status == STATUS_OK) {
            m_status = fieldValue(m_drive, address, field, value);
            m_writes.emplace_back(address, value);
        }
        return *this;
    }

    // The flags that the object holds stay as they are.
    ObjectWrites& cobId(ObjectAddress address, std::uint16_t value) {
        std::uint32_t object = 0;
        if (m_status == STATUS_OK) {
            m_status = readField(m_drive, address, object);
        }
        return field(address, withCobIdField(object, value));
    }

    // A rule of the record as a whole; the first failure counts.
    ObjectWrites& require(int status) {
        if (m_status == STATUS_OK) {
            m_status = status;
        }
        return *this;
    }

    int commit() {
        // A drive that does not answer says so before any conversion failure.
        if (m_drive.state() == canopencore::NMTState::Stopped) {
            return STATUS_NOT_CONNECTED;
        }
        if (m_status != STATUS_OK) {
            return m_status;
        }
        for (const auto& [address, value] : m_writes) {
            if (const int status = m_drive.checkWrite(address, value); status != STATUS_OK) {
                return status;
            }
        }
        for (const auto& [address, value] : m_writes) {
            if (const int status = m_drive.write(address, value); status != STATUS_OK) {
                return status;
            }
        }
        return STATUS_OK;
    }

private:
    canopencore::SimulatedDrive& m_drive;
    int m_status = STATUS_OK;
    std::vector<std::pair<ObjectAddress, tools::EDSValue>> m_writes;
};

}  // namespace qor::gxlcore
