// Shared by the parameterised tests: the name of a table's case (in ctest and --gtest_filter) comes
// from the row itself, never from its place in the table or from the bytes of its value, so that a
// name selects the same case on every build.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace case_name {

// GoogleTest takes only letters, digits and '_' in a case's name: every other character of a
// row's description becomes '_' ("only window, cancelled" names "only_window__cancelled").
inline std::string FromText(const char *text)
{
    std::string n;
    for (const char *p = text; *p; p++) {
        const char c = *p;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        n += plain ? c : '_';
    }
    return n;
}

// The name generator of a table whose rows carry their description in `name`.
template <typename T>
std::string OfName(const testing::TestParamInfo<T> &info)
{
    return FromText(info.param.name);
}

}  // namespace case_name
