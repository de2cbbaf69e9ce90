/*
 * Parses failure settings of the form <status>[@<n>] into a map keyed by operation and counts
 * calls per operation, so check reports the injected status from the n-th call on.
 */
#include "qor/canopencore/InjectedFailures.hpp"

#include <charconv>

#include "qor/canopencore/Status.hpp"

namespace qor::canopencore {

namespace {

template <class T>
bool parseNumber(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // Accepts only a non-empty text that from_chars consumes whole, so "3x" or an empty count
    // after '@' fails.
    return !text.empty() && result.ec == std::errc{} && result.ptr == end;
}

}  // namespace

bool InjectedFailures::add(const std::string& operation, const std::string& setting) {
    const auto at = setting.find('@');
    Failure failure;
    if (at != std::string::npos &&
        (!parseNumber(setting.substr(at + 1), failure.fromCall) || failure.fromCall == 0)) {
        return false;
    }
    if (!parseNumber(setting.substr(0, at), failure.status)) {
        return false;
    }
    // A repeated operation replaces its failure and restarts its call count.
    m_failures[operation] = failure;
    return true;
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
