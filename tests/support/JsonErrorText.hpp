#pragma once

#include <string>

#include "json/Exception.hpp"

// The text of the json_dto error that `action` raises; empty when it succeeds.
template <class Action>
std::string errorText(Action&& action) {
    try {
        action();
    } catch (const json_dto::ex_t& error) {
        return error.what();
    }
    return "";
}
