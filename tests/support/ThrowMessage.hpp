#pragma once

#include <gtest/gtest.h>

// Expects the statement to raise `type` with exactly the text `message`.
#define EXPECT_THROW_MSG(statement, type, message)                      \
    EXPECT_THROW(                                                       \
        {                                                               \
            try {                                                       \
                statement;                                              \
            } catch (const type& e) {                                   \
                EXPECT_EQ(std::string(e.what()), std::string(message)); \
                throw;                                                  \
            }                                                           \
        },                                                              \
        type)
