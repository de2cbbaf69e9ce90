#include "server/OriginPolicy.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::config_server {
namespace {

TEST(OriginPolicyTest, OnlyPagesOfThisMachineOrFromDiskAreAllowedWithoutAList) {
    struct Case {
        std::string origin;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"http://localhost", true},
        {"https://LocalHost:8443", true},
        {"http://127.0.0.1:9054", true},
        {"ws://127.255.255.255", true},
        {"chrome-extension+x.1://127.0.0.0:0", true},
        {"http://[::1]", true},
        {"http://[::1]:65535", true},
        {"file://", true},
        {"file://localhost", true},
        {"null", false},
        {"", false},
        {"https://attacker.example", false},
        // Hosts that merely begin like the loopback's are other hosts.
        {"http://localhost.attacker.example", false},
        {"http://localhost.", false},
        {"http://localhostx", false},
        {"http://127.0.0.1.attacker.example", false},
        {"http://127.0.0.1.", false},
        {"http://[::1].attacker.example", false},
        // The host is exactly four decimal octets, beginning with 127.
        {"http://128.0.0.1", false},
        {"http://127.0.0", false},
        {"http://127.0.0.1.2", false},
        {"http://127.0.0.256", false},
        {"http://127.0.0.01", false},
        {"http://0127.0.0.1", false},
        {"http://127.0.0.-1", false},
        {"http://127..0.1", false},
        {"http://2130706433", false},
        {"http://0x7f.0.0.1", false},
        {"http://[0:0:0:0:0:0:0:1]", false},
        {"http://[::1", false},
        {"http://[::ffff:127.0.0.1]", false},
        // Nothing but an optional decimal port may follow the host.
        {"http://localhost:", false},
        {"http://localhost:65536", false},
        {"http://localhost:123456", false},
        {"http://localhost:80a", false},
        {"http://localhost/", false},
        {"http://localhost:80/", false},
        {"http://user@localhost", false},
        {"http://localhost@attacker.example", false},
        {"http://localhost, https://attacker.example", false},
        {" http://localhost", false},
        // A scheme begins with a letter, and "file://" is that value exactly.
        {"localhost", false},
        {"://localhost", false},
        {"1http://localhost", false},
        {"ht tp://localhost", false},
        {"FILE://", false},
        {"file:///", false},
        {"file:", false},
    };
    // An empty text gives an empty list, leaving only the loopback rule.
    const OriginPolicy policy("");
    for (const auto& c : cases) {
        EXPECT_EQ(policy.allows(c.origin), c.allowed) << c.origin;
    }
}

TEST(OriginPolicyTest, ListedOriginsAreComparedExactly) {
    // Entries are split at commas, the spaces and tabs around each are dropped, and empty entries
    // are skipped; "null" becomes allowed only because it is listed.
    const OriginPolicy policy(" https://tool.example:8443 ,null,,\thttp://10.0.0.7\t,");
    struct Case {
        std::string origin;
        bool allowed;
    };
    // Listed entries match only character for character, with no case folding, trimming or prefix
    // match; localhost still passes even though it is unlisted.
    const std::vector<Case> cases = {
        {"https://tool.example:8443", true},
        {"null", true},
        {"http://10.0.0.7", true},
        {"http://localhost", true},
        {"https://tool.example", false},
        {"https://tool.example:8443/", false},
        {"HTTPS://tool.example:8443", false},
        {"https://TOOL.example:8443", false},
        {" https://tool.example:8443", false},
        {"https://tool.example:8443.attacker.example", false},
        {"NULL", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(policy.allows(c.origin), c.allowed) << c.origin;
    }
}

}  // namespace
}  // namespace qor::config_server
