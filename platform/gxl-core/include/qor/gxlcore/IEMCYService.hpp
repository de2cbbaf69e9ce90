#pragma once

#include <cstdint>

namespace qor::gxlcore {

class IEMCYService {
public:
    // Error behaviour of object 0x1029: 0 pre-operational, 1 no change, 2 stopped.
    enum ErrorBehavior : std::int32_t {
        NMT_PREOP = 0,
        NMT_NO_CHANGE = 1,
        NMT_STOP = 2,
    };

    virtual ~IEMCYService() = default;

    // subIndex 1 communication error, 2 emergency error, 3 emergency warning.
    virtual int getErrorBehavior(const std::uint32_t& subIndex, ErrorBehavior& behavior) = 0;
    virtual int setErrorBehavior(const std::uint32_t& subIndex, const ErrorBehavior& behavior) = 0;
};

}  // namespace qor::gxlcore
