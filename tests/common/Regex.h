// <regex> for the tests, included through here alone. With the sanitizers GCC 12 warns that a
// std::function inside libstdc++'s own regex automaton "may be used uninitialized", a false
// alarm that -Werror turns into a failed build; the warning is off for that header only.
#ifndef OXLE_TESTS_COMMON_REGEX_H
#define OXLE_TESTS_COMMON_REGEX_H

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

#endif
