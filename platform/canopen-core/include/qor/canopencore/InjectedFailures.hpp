#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace qor::canopencore {

// Failures that the simulation injects: an operation returns its status instead of doing its work,
// from its n-th call on (n = 1: every call).
class InjectedFailures {
public:
    void add(const std::string& operation, int status, std::uint64_t fromCall);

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
