// Helpers of the record layout tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>
#include <vector>

namespace layouttest {

// Width and signedness of every non-text field as the record tables give
// them.  The offsets checked elsewhere would not notice an int narrowed to 16
// bits in front of alignment padding, nor a field turned unsigned; these stop
// the build on every ABI instead.
template <class Field, class Rec, class... M>
constexpr bool FieldsAre(M Rec::*...) {
    return (std::is_same<M, Field>::value && ...);
}

struct LayoutCase {
    const char* what;
    size_t actual;
    size_t expected;
};

#define SIZE_CASE(type, size) {"sizeof(" #type ")", sizeof(type), size}
#define OFF_CASE(type, member, off) {#type "." #member, offsetof(type, member), off}

inline void ExpectLayout(const std::vector<LayoutCase>& cases) {
    for (const LayoutCase& c : cases) {
        EXPECT_EQ(c.actual, c.expected) << c.what;
    }
}

}  // namespace layouttest
