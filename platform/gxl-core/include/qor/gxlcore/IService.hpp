/*
 * Gathers the drive core's service interfaces into one abstract type by inheriting all eleven of
 * them. A single object can then answer core, NMT, emergency, PDS, safe motion, communication,
 * manufacturer, velocity mode, SRDO and CANopen calls. Adds no members of its own.
 */
#pragma once

#include "qor/gxlcore/ICANOpenService.hpp"
#include "qor/gxlcore/ICommunicationService.hpp"
#include "qor/gxlcore/ICoreService.hpp"
#include "qor/gxlcore/IEMCYService.hpp"
#include "qor/gxlcore/IInternalService.hpp"
#include "qor/gxlcore/IManufacturerService.hpp"
#include "qor/gxlcore/INMTService.hpp"
#include "qor/gxlcore/IPDSService.hpp"
#include "qor/gxlcore/ISRDOService.hpp"
#include "qor/gxlcore/ISafeMotionService.hpp"
#include "qor/gxlcore/IVelocityModeService.hpp"

namespace qor::gxlcore {

// The drive core's service interface: every drive-level operation.
class IService : public ICoreService,
                 public IInternalService,
                 public INMTService,
                 public IEMCYService,
                 public IPDSService,
                 public ISafeMotionService,
                 public ICommunicationService,
                 public IManufacturerService,
                 public IVelocityModeService,
                 public ISRDOService,
                 public ICANOpenService {
public:
    // An implementation held through an IService pointer is destroyed through this virtual
    // destructor.
    ~IService() override = default;
};

}  // namespace qor::gxlcore
