#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qor/canopencore/ObjectDictionary.hpp"
#include "qor/canopencore/PersistentState.hpp"

namespace qor::canopencore {

enum class NMTState { PreOperational, Operational, Stopped };

// The drive on the simulated bus: its object dictionary, NMT state and non-volatile memory.
class SimulatedDrive {
public:
    SimulatedDrive(std::shared_ptr<const tools::EDSParser> model, std::uint8_t nodeId, std::string statePath,
                   unsigned bootSteps);

    // Power-on: the dictionary from the EDS or DCF, then what the non-volatile memory holds. 5 when either
    // is unusable.
    int powerOn();

    std::uint8_t nodeId() const { return m_nodeId; }
    NMTState state() const { return m_state; }
    bool isReady() const { return m_bootStepsLeft == 0; }

    // Boot-up into pre-operational; the drive reports ready after bootSteps steps.
    void boot();
    void step();

    // An NMT command specifier (0x01, 0x02, 0x80, 0x81, 0x82); 8 for any other.
    int command(std::uint8_t specifier);

    int read(ObjectAddress address, const DictionaryEntry*& entry) const;
    // The checks of write without the write itself.
    int checkWrite(ObjectAddress address, const tools::EDSValue& value) const;
    int write(ObjectAddress address, const tools::EDSValue& value);

    // Fresh SRDO signatures in 0x13FF and 0x13FE set valid.
    int commitSRDOConfiguration();

    // In local mode the core may also write the drive's read-only objects (identity and factory values).
    void allowFactoryWrites(bool allowed) { m_factoryWrites = allowed; }

    const ObjectDictionary& dictionary() const { return m_dictionary; }

    // Store and restore (0x1010, 0x1011) take a signature: what they read is no value to apply.
    static bool isCommand(ObjectAddress address);

private:
    std::shared_ptr<const tools::EDSParser> m_model;
    ObjectDictionary m_dictionary;
    PersistentState m_persistentState;
    std::uint8_t m_nodeId;
    unsigned m_bootSteps;
    unsigned m_bootStepsLeft = 0;
    NMTState m_state = NMTState::PreOperational;
    bool m_factoryWrites = false;
};

}  // namespace qor::canopencore
