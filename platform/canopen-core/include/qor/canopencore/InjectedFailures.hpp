#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace qor::canopencore {

// Failures that the simulation injects: an operation returns its status instead of doing its work,
// from its n-th call on (n = 1: every call).
class InjectedFailures {
public:
    // The settings fail.<operation>=<status>[@<n>] of the simulation section name them.
    static constexpr const char* SECTION = "simulation";
    static constexpr const char* PREFIX = "fail.";

    // A setting's value, <status> or <status>@<n>; false when it is malformed.
    bool add(const std::string& operation, const std::string& setting);

    // Counts one call of the operation; 1 when it may do its work, else the injected status.
    int check(const std::string& operation);

private:
    struct Failure {
        int status = 1;
        std::uint64_t fromCall = 1;
        std::uint64_t calls = 0;
    };

    std::map<std::string, Failure> m_failures;
};

}  // namespace qor::canopencore
