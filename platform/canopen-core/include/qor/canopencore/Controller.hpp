#pragma once

#include <mutex>

#include "qor/canopencore/IService.hpp"

namespace qor::canopencore {

class Controller : public IService {
public:
    // The text names no setting of the simulated stack; the host's node id (get_node_id of the
    // application) and its role are only recorded. The failures injected into the stack come from the
    // configuration it finds, until the dispatcher hands over those of the configuration it was given.
    int init(const std::string& text, const bool& master) override;
    int process() override;

    void attachDrive(std::shared_ptr<SimulatedDrive> drive) override;
    int accessDrive(std::uint8_t nodeId, const std::function<int(SimulatedDrive&)>& access) override;
    void injectFailures(const InjectedFailures& failures) override;

private:
    std::mutex m_mutex;
    bool m_initialised = false;
    std::shared_ptr<SimulatedDrive> m_drive;
    InjectedFailures m_failures;
};

}  // namespace qor::canopencore
