/*
 * An interface to read and set the drive's polarity as a boolean.
 */
#pragma once

namespace qor::gxlcore {

class IPDSService {
public:
    virtual ~IPDSService() = default;

    virtual int getPolarity(bool& polarity) = 0;
    virtual int setPolarity(const bool& polarity) = 0;
};

}  // namespace qor::gxlcore
