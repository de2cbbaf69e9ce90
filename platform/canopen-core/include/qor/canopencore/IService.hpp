#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "qor/canopencore/InjectedFailures.hpp"
#include "qor/canopencore/SimulatedDrive.hpp"

namespace qor::canopencore {

// The CANopen stack over the simulated bus.
class IService {
public:
    virtual ~IService() = default;

    virtual int init(const std::string& text, const bool& master) = 0;
    // One step of the bus: a booting drive comes closer to ready.
    virtual int process() = 0;

    // Puts a drive on the bus in place of the one there; nullptr leaves the bus empty.
    virtual void attachDrive(std::shared_ptr<SimulatedDrive> drive) = 0;
    // Runs access on the drive that answers at nodeId, under the bus lock; 2 when none answers.
    virtual int accessDrive(std::uint8_t nodeId, const std::function<int(SimulatedDrive&)>& access) = 0;
    // The failures injected into the stack's own operations ("process").
    virtual void injectFailures(const InjectedFailures& failures) = 0;
};

}  // namespace qor::canopencore
