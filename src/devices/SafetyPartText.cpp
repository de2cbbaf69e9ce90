#include "devices/SafetyPartText.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "server/DecimalValue.hpp"

namespace qor::config_server {

namespace {

using nlohmann::json;

// The library's code for a number that does not fit a double.
constexpr int NUMBER_OVERFLOW = 406;

// Builds the part without recursion, however deeply it nests. A number with a fraction or an exponent is
// kept as its text in a binary value, a type that no JSON text yields.
class PartBuilder {
public:
    explicit PartBuilder(std::string key) : m_key(std::move(key)) {}

    json take() { return std::move(m_root); }

    bool null() { return taken(nullptr); }
    bool boolean(bool value) { return taken(value); }
    bool number_integer(json::number_integer_t value) { return taken(value); }
    bool number_unsigned(json::number_unsigned_t value) { return taken(value); }
    bool number_float(json::number_float_t /*rounded*/, const json::string_t& text) {
        return taken(json::binary(json::binary_t::container_type(text.begin(), text.end())));
    }
    bool string(json::string_t& value) { return taken(std::move(value)); }
    bool binary(json::binary_t& value) { return taken(json::binary(std::move(value))); }
    bool start_object(std::size_t /*elements*/) {
        m_open.push_back({add(json::object()), {}});
        return true;
    }
    bool key(json::string_t& name) {
        m_open.back().key = std::move(name);
        return true;
    }
    bool end_object() {
        m_open.pop_back();
        return true;
    }
    bool start_array(std::size_t /*elements*/) {
        m_open.push_back({add(json::array()), {}});
        return true;
    }
    bool end_array() {
        m_open.pop_back();
        return true;
    }

    template <class Exception>
    bool parse_error(std::size_t /*position*/, const std::string& token, const Exception& fault) {
        if (fault.id == NUMBER_OVERFLOW) {
            throwOutOfRange(fmt::format("{} = {}", whereNext(), token));
        }
        throw fault;
    }

private:
    struct Open {
        json* container;
        std::string key;  // of the member being read, in an object
    };

    // Every value is taken: the parse goes on.
    bool taken(json value) {
        add(std::move(value));
        return true;
    }

    // Containers stay where they are while open: a list grows only once its open element is closed, and
    // an object's members never move.
    json* add(json value) {
        if (m_open.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        Open& top = m_open.back();
        if (top.container->is_array()) {
            top.container->push_back(std::move(value));
            return &top.container->back();
        }
        json& member = (*top.container)[top.key];
        member = std::move(value);
        return &member;
    }

    // Where the value about to be added stands.
    std::string whereNext() const {
        std::string where = m_key;
        for (std::size_t depth = 0; depth < m_open.size(); ++depth) {
            const Open& open = m_open[depth];
            if (open.container->is_array()) {
                const bool innermost = depth + 1 == m_open.size();
                where += fmt::format("[{}]", open.container->size() - (innermost ? 0 : 1));
            } else {
                where += "." + open.key;
            }
        }
        return where;
    }

    std::string m_key;
    json m_root;
    std::vector<Open> m_open;
};

// A JSON number text read as a decimal, digit by digit: the digits without the point scaled by a power of
// ten. The exponent is held within bounds that no part's length can reach, so it cannot overflow.
std::optional<std::uint64_t> wholeDecimal(std::string_view text, std::uint64_t max) {
    constexpr long long EXPONENT_BOUND = 1LL << 40;
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    long long exponent = 0;
    if (const auto mark = text.find_first_of("eE"); mark != std::string_view::npos) {
        std::string_view digits = text.substr(mark + 1);
        const bool negativeExponent = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
            digits.remove_prefix(1);
        }
        for (const char digit : digits) {
            exponent = std::min(exponent * 10 + (digit - '0'), EXPONENT_BOUND);
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
        text = text.substr(0, mark);
    }
    std::string digits(text);
    if (const auto point = digits.find('.'); point != std::string::npos) {
        exponent -= static_cast<long long>(digits.size() - point - 1);
        digits.erase(point, 1);
    }
    digits.erase(0, digits.find_first_not_of('0'));
    if (digits.empty()) {
        return 0;
    }
    while (digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    if (negative || exponent < 0) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto append = [&](std::uint64_t digit) {
        if (value > max / 10 || digit > max - value * 10) {
            return false;
        }
        value = value * 10 + digit;
        return true;
    };
    for (const char digit : digits) {
        if (!append(static_cast<std::uint64_t>(digit - '0'))) {
            return std::nullopt;
        }
    }
    for (long long zero = 0; zero < exponent; ++zero) {
        if (!append(0)) {
            return std::nullopt;
        }
    }
    return value;
}

}  // namespace

json parseSafetyPart(const std::string& text, const std::string& key) {
    if (const auto at = text.find('\0'); at != std::string::npos) {
        throw std::invalid_argument(fmt::format("{}: unexpected U+0000 at offset {}", key, at));
    }
    PartBuilder builder(key);
    json::sax_parse(text, &builder);
    return builder.take();
}

bool isNumber(const json& value) {
    return value.is_number() || value.is_binary();
}

std::string typeName(const json& value) {
    return value.is_binary() ? "number" : value.type_name();
}

std::string numberText(const json& value) {
    if (value.is_binary()) {
        const auto& text = value.get_binary();
        return {text.begin(), text.end()};
    }
    return value.dump();
}

std::optional<std::uint64_t> wholeNumber(const json& value, std::uint64_t max) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        return number <= max ? std::optional(number) : std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        return number >= 0 && static_cast<std::uint64_t>(number) <= max
                   ? std::optional(static_cast<std::uint64_t>(number))
                   : std::nullopt;
    }
    return wholeDecimal(numberText(value), max);
}

}  // namespace qor::config_server
