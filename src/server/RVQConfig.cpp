/*
 * Holds one process-wide product catalogue, filled by load from JSON with a mandatory "products"
 * array, and looks products up by one of two reference fields.
 */
#include "server/RVQConfig.hpp"

#include <fmt/format.h>

#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "json/Document.hpp"

namespace qor::config_server {

using msg::config_server::RVQProduct;

RVQConfig* RVQConfig::m_instance = nullptr;

namespace {

// Returns the first product in list order whose chosen field equals ref; no match raises
// runtime_error "Product <ref> not found".
template <class Field>
const RVQProduct& findProduct(const std::vector<RVQProduct>& products, const std::string& ref, Field field) {
    for (const auto& product : products) {
        if (product.*field == ref) {
            return product;
        }
    }
    throw std::runtime_error(fmt::format("Product {} not found", ref));
}

}  // namespace

// Created on the first call; later calls return the same object.
RVQConfig& RVQConfig::instance() {
    if (m_instance == nullptr) {
        m_instance = new RVQConfig();
    }
    return *m_instance;
}

void RVQConfig::load(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        throw std::runtime_error("Failed to open JSON file : " + path);
    }
    // Reads the whole file as raw bytes; a parser exception is rethrown as runtime_error with its
    // message after "Failed to parse JSON file : ".
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    file.close();
    try {
        json_dto::from_json(text, *this);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Failed to parse JSON file : ") + e.what());
    }
}

const RVQProduct& RVQConfig::getProductByQorRef(const std::string& ref) const {
    return findProduct(m_products, ref, &RVQProduct::qor_ref);
}

const RVQProduct& RVQConfig::getProductByVankRef(const std::string& ref) const {
    return findProduct(m_products, ref, &RVQProduct::vank_ref);
}

const RVQProduct& RVQConfig::getProductByRef(const std::string& ref) const {
    try {
        return getProductByQorRef(ref);
    } catch (const std::exception&) {
        // Any exception from the first search leads to the second, and a miss there raises its own
        // "not found" error.
        return getProductByVankRef(ref);
    }
}

}  // namespace qor::config_server
