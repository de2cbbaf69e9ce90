#pragma once

#include <string>

namespace qor::gxlcore {

// Settings of the drive link, read from drive_config.ini.
class Config {
public:
    // Reads section "default" and the hardware description of the file; 1 on success, else the failure
    // code (5 for the file or one of its keys, the hardware helper's own code otherwise). Nothing read
    // before a failure is rolled back. Built with the application, not with the core.
    int load(const std::string& path);

    std::string configFilePath;
    int contextId = 0;
    int nodeId = 0;
    int coreNodeId = 0;
    bool coreNodeIsMaster = true;
    std::string canDevice;
    std::string dbusNamespace;
    std::string HWConfigurationEntry;
    int nbStepRevolutionElec = 0;
    int nbPolePair = 0;
    double reduction = 0.0;
    double diameter = 0.0;
    bool edsLoaded = false;  // the core's own flag; load leaves it alone
    std::string CANOpenEDSFile;
};

}  // namespace qor::gxlcore
