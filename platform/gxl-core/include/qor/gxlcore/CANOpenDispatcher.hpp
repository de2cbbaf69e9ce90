#pragma once

#include <memory>
#include <mutex>

#include "qor/canopencore/IService.hpp"
#include "qor/gxlcore/Config.hpp"

namespace qor::gxlcore {

// The drive core's route to the CANopen stack.
class ICANOpenDispatcher {
public:
    // Mode 0: normal operation; mode 1: local mode, in which the core may also write the drive's
    // read-only identity and factory objects.
    static constexpr int NORMAL_MODE = 0;
    static constexpr int LOCAL_MODE = 1;

    virtual ~ICANOpenDispatcher() = default;

    virtual int init() = 0;
    virtual int switchMode(const int& mode) = 0;  // 8 for a mode other than 0 and 1
    virtual int getMode() = 0;
    virtual std::shared_ptr<canopencore::IService> getCANOpenService() = 0;
};

class CANOpenDispatcher : public ICANOpenDispatcher {
public:
    CANOpenDispatcher(std::shared_ptr<Config> config, std::shared_ptr<canopencore::IService> canopen);

    // Reads the failures injected into the dispatcher and the stack from the simulation settings.
    int init() override;
    int switchMode(const int& mode) override;
    int getMode() override;
    std::shared_ptr<canopencore::IService> getCANOpenService() override { return m_canopen; }

private:
    std::shared_ptr<Config> m_config;
    std::shared_ptr<canopencore::IService> m_canopen;
    std::mutex m_mutex;
    canopencore::InjectedFailures m_failures;
    int m_mode = NORMAL_MODE;
};

}  // namespace qor::gxlcore
