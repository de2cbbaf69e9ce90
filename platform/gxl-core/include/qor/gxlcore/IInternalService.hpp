/*
 * An empty base interface with only a virtual destructor.
 */
#pragma once

namespace qor::gxlcore {

class IInternalService {
public:
    virtual ~IInternalService() = default;
};

}  // namespace qor::gxlcore
