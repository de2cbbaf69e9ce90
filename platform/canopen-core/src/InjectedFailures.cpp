#include "qor/canopencore/InjectedFailures.hpp"

#include "qor/canopencore/Status.hpp"

namespace qor::canopencore {

void InjectedFailures::add(const std::string& operation, int status, std::uint64_t fromCall) {
    m_failures[operation] = Failure{status, fromCall, 0};
}

int InjectedFailures::check(const std::string& operation) {
    const auto found = m_failures.find(operation);
    if (found == m_failures.end()) {
        return STATUS_OK;
    }
    Failure& failure = found->second;
    ++failure.calls;
    return failure.calls >= failure.fromCall ? failure.status : STATUS_OK;
}

}  // namespace qor::canopencore
