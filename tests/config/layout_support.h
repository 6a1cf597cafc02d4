// Helpers of the record layout tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

namespace layouttest {

// Width and signedness of every non-text field as the record tables give
// them.  The offsets checked elsewhere would not notice an int narrowed to 16
// bits in front of alignment padding, nor a field turned unsigned; these stop
// the build on every ABI instead.
template <class Field, class Rec, class... M>
constexpr bool FieldsAre(M Rec::*...) {
    return (std::is_same<M, Field>::value && ...);
}

}  // namespace layouttest

// Layouts below the checks of the public headers (members of members, array
// entries), checked at compile time like those.
#define LAYOUT_AT(type, member, off) static_assert(offsetof(type, member) == (off), #type "." #member)
#define LAYOUT_SIZE(type, size) static_assert(sizeof(type) == (size), "sizeof(" #type ")")
