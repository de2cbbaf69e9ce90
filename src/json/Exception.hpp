#pragma once

#include <stdexcept>

namespace json_dto {

// Raised by every failure to read or write a record; its text names the members on the way.
class ex_t : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace json_dto
