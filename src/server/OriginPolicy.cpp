#include "server/OriginPolicy.hpp"

#include <algorithm>
#include <cstddef>

namespace qor::config_server {

namespace {

constexpr std::string_view kFileOrigin = "file://";
constexpr std::string_view kSchemeEnd = "://";
constexpr std::string_view kIPv6Loopback = "[::1]";

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Decimal digits only, at most `maxDigits` of them and no more than `max`.
bool isNumberUpTo(std::string_view text, std::size_t maxDigits, unsigned max) {
    // Digits are checked and counted first, so the sum below stays small: five digits stay under
    // 100000, and "65536" with max 65535 is refused.
    if (text.empty() || text.size() > maxDigits || !std::all_of(text.begin(), text.end(), isDigit)) {
        return false;
    }
    unsigned value = 0;
    for (const char c : text) {
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= max;
}

bool isScheme(std::string_view text) {
    return !text.empty() && isAlpha(text.front()) && std::all_of(text.begin(), text.end(), [](char c) {
        return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
    });
}

// Four decimal octets, the first one 127; a leading zero would read as octal to some resolvers.
bool isLoopbackIPv4(std::string_view host) {
    for (std::size_t octet = 0; octet < 4; ++octet) {
        const std::size_t dot = host.find('.');
        const std::string_view text = host.substr(0, dot);
        if ((octet < 3) != (dot != std::string_view::npos) || (text.size() > 1 && text.front() == '0') ||
            !isNumberUpTo(text, 3, 255) || (octet == 0 && text != "127")) {
            return false;
        }
        host.remove_prefix(octet < 3 ? dot + 1 : host.size());
    }
    return true;
}

// Host names are compared without regard to case.
bool isLocalhost(std::string_view host) {
    constexpr std::string_view kLocalhost = "localhost";
    // The four-iterator std::equal also requires equal lengths; only the host side is lowered, so
    // "LocalHost" matches.
    return std::equal(host.begin(), host.end(), kLocalhost.begin(), kLocalhost.end(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Exactly scheme "://" host [":" port], with a host of this machine's loopback.
bool isLoopbackOrigin(std::string_view origin) {
    const std::size_t schemeEnd = origin.find(kSchemeEnd);
    if (schemeEnd == std::string_view::npos || !isScheme(origin.substr(0, schemeEnd))) {
        return false;
    }
    const std::string_view authority = origin.substr(schemeEnd + kSchemeEnd.size());
    // The IPv6 address holds colons of its own, so its port follows the bracket.
    const std::size_t hostEnd = authority.starts_with('[')
                                    ? std::min(authority.find(']'), authority.size() - 1) + 1
                                    : std::min(authority.find(':'), authority.size());
    // For "[::1]:3000" the bracket at 4 gives hostEnd 5, host "[::1]" and port ":3000"; for
    // "localhost:8080" the colon gives host "localhost". A trailing path fails either the host or
    // the port test.
    const std::string_view host = authority.substr(0, hostEnd);
    const std::string_view port = authority.substr(hostEnd);
    return (isLocalhost(host) || host == kIPv6Loopback || isLoopbackIPv4(host)) &&
           (port.empty() || (port.front() == ':' && isNumberUpTo(port.substr(1), 5, 65535)));
}

}  // namespace

OriginPolicy::OriginPolicy(std::string_view listed) {
    // begin may reach size, so a piece after the last comma is still visited; blank pieces are
    // dropped, so "a, ,b," gives two entries.
    for (std::size_t begin = 0; begin <= listed.size();) {
        const std::size_t comma = std::min(listed.find(',', begin), listed.size());
        if (const auto origin = trimmed(listed.substr(begin, comma - begin)); !origin.empty()) {
            m_listed.emplace_back(origin);
        }
        begin = comma + 1;
    }
}

bool OriginPolicy::allows(const std::string& origin) const {
    // The file origin and loopback origins need no list entry; anything else must match a listed
    // origin byte for byte.
    return origin == kFileOrigin || isLoopbackOrigin(origin) ||
           std::find(m_listed.begin(), m_listed.end(), origin) != m_listed.end();
}

}  // namespace qor::config_server
