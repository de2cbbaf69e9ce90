/*
 * Simulates a CANopen node over an object dictionary built from an EDS model. powerOn builds the
 * dictionary and lays persisted values over it, and command applies NMT specifiers. read,
 * checkWrite and write enforce NMT state, access rights, types and limits before touching values.
 * Persistent state changes only through writes to 0x1010 (save) and 0x1011 (clear). Any SRDO
 * parameter write invalidates the SRDO configuration flag until commitSRDOConfiguration stamps
 * per-SRDO signatures and sets the flag again.
 */
#include "qor/canopencore/SimulatedDrive.hpp"

#include <algorithm>

#include "qor/canopencore/CommunicationParameterRules.hpp"
#include "qor/canopencore/SRDOSignature.hpp"
#include "qor/gxlcore/Status.hpp"

namespace qor::canopencore {

namespace {

constexpr std::uint16_t STORE_PARAMETERS = 0x1010;
constexpr std::uint16_t RESTORE_DEFAULTS = 0x1011;
constexpr std::uint64_t SAVE_SIGNATURE = 0x65766173;  // "save"
constexpr std::uint64_t LOAD_SIGNATURE = 0x64616F6C;  // "load"
constexpr std::uint16_t SRDO_VALID = 0x13FE;
constexpr std::uint16_t SRDO_SIGNATURES = 0x13FF;
constexpr std::uint64_t SRDO_CONFIGURATION_VALID = 0xA5;

std::uint16_t indexOf(gxlcore::ObjectAddress address) {
    return static_cast<std::uint16_t>(address >> 16);
}

// CiA 304 SRDO communication and mapping parameters.
bool isSRDOParameter(std::uint16_t index) {
    // These are the same ranges as SRDO_COMMUNICATION and SRDO_MAPPING plus 1 to 64 in
    // SRDOObjects.cpp and SRDOSignature.cpp; keep them in step.
    return (index >= 0x1301 && index <= 0x1340) || (index >= 0x1381 && index <= 0x13C0);
}

// SRDO, safety and PDO mapping objects change only in pre-operational.
bool needsPreOperational(std::uint16_t index) {
    return (index >= 0x1301 && index <= 0x13FF) || (index >= 0x1600 && index <= 0x17FF) ||
           (index >= 0x1A00 && index <= 0x1BFF) || index == 0x2630 || (index >= 0x2640 && index <= 0x266F) ||
           (index >= 0x2700 && index <= 0x27FF);
}

// Maps an EDS data type to the alternative index an EDSValue must hold for it. The numbers must
// follow the order of the alternatives in tools::EDSValue, because checkWrite compares them with
// value.index().
std::size_t alternativeOf(std::uint16_t dataType) {
    switch (tools::edsTypeInfo(dataType).kind) {
        case tools::EDSValueKind::Signed:
            return 0;
        case tools::EDSValueKind::Boolean:
        case tools::EDSValueKind::Unsigned:
            return 1;
        case tools::EDSValueKind::Real32:
        case tools::EDSValueKind::Real64:
            return 2;
        default:
            return 3;
    }
}

bool hasControlCharacter(const std::string& text) {
    // The cast to unsigned char keeps bytes from 0x80 up out of the test; only 0x00 to 0x1F and
    // 0x7F count.
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

}  // namespace

SimulatedDrive::SimulatedDrive(std::shared_ptr<const tools::EDSParser> model, std::uint8_t nodeId,
                               std::string statePath, unsigned bootSteps)
    : m_model(std::move(model)),
      m_persistentState(std::move(statePath)),
      m_nodeId(nodeId),
      m_bootSteps(bootSteps) {}

int SimulatedDrive::powerOn() {
    if (const int status = m_dictionary.build(m_model, m_nodeId); status != gxlcore::STATUS_OK) {
        return status;
    }
    // The state changes only after the dictionary is built; a build failure returns before that.
    m_state = NMTState::PreOperational;
    // Persisted values are laid over the freshly built defaults across the full index range.
    return m_persistentState.load(m_dictionary, 0x0000, 0xFFFF);
}

void SimulatedDrive::boot() {
    m_state = NMTState::PreOperational;
    // step counts this down to zero and stops there.
    m_bootStepsLeft = m_bootSteps;
}

void SimulatedDrive::step() {
    if (m_bootStepsLeft > 0) {
        --m_bootStepsLeft;
    }
}

int SimulatedDrive::command(std::uint8_t specifier) {
    switch (specifier) {
        case 0x01:
            m_state = NMTState::Operational;
            return gxlcore::STATUS_OK;
        case 0x02:
            m_state = NMTState::Stopped;
            return gxlcore::STATUS_OK;
        case 0x80:
            m_state = NMTState::PreOperational;
            return gxlcore::STATUS_OK;
        // 0x81 resets the node: every object goes back to its default, then persisted values are
        // applied. 0x82 resets communication, limited to indices 0x1000 to 0x1FFF.
        case 0x81:
            boot();
            return reload(0x0000, 0xFFFF);
        case 0x82:
            boot();
            return reload(0x1000, 0x1FFF);
        default:
            return gxlcore::STATUS_INVALID_ARGUMENT;
    }
}

int SimulatedDrive::reload(std::uint16_t first, std::uint16_t last) {
    // Defaults come first and persisted values second, so stored values win over defaults inside
    // the range.
    m_dictionary.resetToDefaults(first, last);
    return m_persistentState.load(m_dictionary, first, last);
}

int SimulatedDrive::read(gxlcore::ObjectAddress address, const DictionaryEntry*& entry) const {
    if (m_state == NMTState::Stopped) {
        return gxlcore::STATUS_NOT_CONNECTED;
    }
    // entry is written on every path past the stop check. It is null when the object is missing,
    // and it still points at the object when a write-only object gives access denied.
    entry = m_dictionary.find(address);
    if (entry == nullptr) {
        return gxlcore::STATUS_NO_SUCH_OBJECT;
    }
    return entry->object->accessType == "wo" ? gxlcore::STATUS_ACCESS_DENIED : gxlcore::STATUS_OK;
}

int SimulatedDrive::checkWrite(gxlcore::ObjectAddress address, const tools::EDSValue& value) const {
    if (m_state == NMTState::Stopped) {
        return gxlcore::STATUS_NOT_CONNECTED;
    }
    const DictionaryEntry* entry = m_dictionary.find(address);
    if (entry == nullptr) {
        return gxlcore::STATUS_NO_SUCH_OBJECT;
    }
    const std::string& access = entry->object->accessType;
    // Read-only objects become writable while m_factoryWrites is set; const objects never do.
    if (access == "const" || (access == "ro" && !m_factoryWrites)) {
        return gxlcore::STATUS_ACCESS_DENIED;
    }
    if (needsPreOperational(indexOf(address)) && m_state != NMTState::PreOperational) {
        return gxlcore::STATUS_WRONG_NMT_STATE;
    }
    const std::uint16_t dataType = entry->object->dataType;
    // The checks run in a fixed order, so a value breaking several rules reports the earliest one:
    // a wrong variant alternative gives a type mismatch before any limit check.
    if (value.index() != alternativeOf(dataType)) {
        return gxlcore::STATUS_TYPE_MISMATCH;
    }
    if (!tools::edsValueFits(dataType, value) || !ObjectDictionary::withinLimits(*entry, value)) {
        return gxlcore::STATUS_OUT_OF_LIMITS;
    }
    // A visible string ends at a control character; it would also break the state and DCF files.
    if (tools::edsTypeInfo(dataType).kind == tools::EDSValueKind::VisibleString &&
        hasControlCharacter(std::get<std::string>(value))) {
        return gxlcore::STATUS_OUT_OF_LIMITS;
    }
    if (const int status = checkCommunicationParameter(m_dictionary, address, value);
        status != gxlcore::STATUS_OK) {
        return status;
    }
    const std::uint16_t index = indexOf(address);
    // Any sub-index of 0x1010 or 0x1011 accepts only its signature value.
    if (index == STORE_PARAMETERS && std::get<std::uint64_t>(value) != SAVE_SIGNATURE) {
        return gxlcore::STATUS_OUT_OF_LIMITS;
    }
    if (index == RESTORE_DEFAULTS && std::get<std::uint64_t>(value) != LOAD_SIGNATURE) {
        return gxlcore::STATUS_OUT_OF_LIMITS;
    }
    return gxlcore::STATUS_OK;
}

int SimulatedDrive::write(gxlcore::ObjectAddress address, const tools::EDSValue& value) {
    if (const int status = checkWrite(address, value); status != gxlcore::STATUS_OK) {
        return status;
    }
    const std::uint16_t index = indexOf(address);
    // The store and restore commands are signatures, not values: their objects keep what they read.
    if (index == STORE_PARAMETERS) {
        return m_persistentState.save(m_dictionary);
    }
    if (index == RESTORE_DEFAULTS) {
        return m_persistentState.clear();
    }
    // checkWrite has just found this entry, so find returns it again.
    m_dictionary.find(address)->value = value;
    if (isSRDOParameter(index)) {
        // Any change to an SRDO parameter clears the 0x13FE flag, so a commit is needed before the
        // configuration counts as valid again. A dictionary without 0x13FE skips this step.
        if (DictionaryEntry* valid = m_dictionary.find(ObjectDictionary::addressOf(SRDO_VALID, 0))) {
            valid->value = std::uint64_t{0};
        }
    }
    return gxlcore::STATUS_OK;
}

// Any sub-index of the store or restore objects counts as a command.
bool SimulatedDrive::isCommand(gxlcore::ObjectAddress address) {
    const std::uint16_t index = indexOf(address);
    return index == STORE_PARAMETERS || index == RESTORE_DEFAULTS;
}

int SimulatedDrive::commitSRDOConfiguration() {
    if (m_state == NMTState::Stopped) {
        return gxlcore::STATUS_NOT_CONNECTED;
    }
    if (m_state != NMTState::PreOperational) {
        return gxlcore::STATUS_WRONG_NMT_STATE;
    }
    DictionaryEntry* valid = m_dictionary.find(ObjectDictionary::addressOf(SRDO_VALID, 0));
    if (valid == nullptr) {
        return gxlcore::STATUS_NO_SUCH_OBJECT;
    }
    // SRDOs whose signature slot or parameters are missing are skipped without error.
    for (unsigned number = 1; number <= 64; ++number) {
        DictionaryEntry* signature = m_dictionary.find(
            ObjectDictionary::addressOf(SRDO_SIGNATURES, static_cast<std::uint8_t>(number)));
        std::uint16_t crc = 0;
        if (signature == nullptr ||
            srdoSignature(m_dictionary, static_cast<std::uint8_t>(number), crc) != gxlcore::STATUS_OK) {
            continue;
        }
        signature->value = std::uint64_t{crc};
    }
    // The flag is set after the loop, whatever number of signatures were computed.
    valid->value = SRDO_CONFIGURATION_VALID;
    return gxlcore::STATUS_OK;
}

}  // namespace qor::canopencore
