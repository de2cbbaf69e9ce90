#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qor::config_server {

// The browser pages that may open a connection, by the origin their handshake carries: pages of this
// machine (host localhost, an address of 127.0.0.0/8 or [::1], any scheme and port), pages opened from
// disk that the browser names "file://", and the origins listed. Any other page the user has open could
// otherwise change the drive, so every other origin, "null" included, is refused.
class OriginPolicy {
public:
    // The origins separated by commas, each compared exactly; blanks around one are ignored.
    explicit OriginPolicy(std::string_view listed);

    bool allows(const std::string& origin) const;

private:
    std::vector<std::string> m_listed;
};

}  // namespace qor::config_server
