#pragma once

#include <string>
#include <vector>

#include "json/Members.hpp"
#include "msg/RVQProduct.hpp"

namespace qor::config_server {

// The product catalogue: products by reference, read from RVQProducts.json.
class RVQConfig {
public:
    static RVQConfig& instance();

    void load(const std::string& path);

    const msg::config_server::RVQProduct& getProductByQorRef(const std::string& ref) const;
    const msg::config_server::RVQProduct& getProductByVankRef(const std::string& ref) const;
    // A qor_ref match anywhere in the list wins over a vank_ref match.
    const msg::config_server::RVQProduct& getProductByRef(const std::string& ref) const;

    template <class Io>
    void json_io(Io& io) {
        io& json_dto::mandatory("products", m_products);
    }

private:
    RVQConfig() = default;

    std::vector<msg::config_server::RVQProduct> m_products;
    static RVQConfig* m_instance;
};

}  // namespace qor::config_server
