/* camcore base: what every public header needs and nothing else.
 *
 * CAMCORE_BEGIN_DECLS / CAMCORE_END_DECLS enclose a header's declarations:
 * C linkage from C++, and default visibility, so that everything declared
 * between them is exported by the shared library while the library's own
 * internals (built with hidden visibility) are not.
 *
 * CAM_CHECK_SIZE / CAM_CHECK_OFFSET pin the layout of a record that crosses
 * a process boundary or is stored; they stop the build, in C99, C11 and C++
 * alike, on every ABI that includes the header.
 */
#ifndef CAMCORE_BASE_H
#define CAMCORE_BASE_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__) || defined(__clang__)
#define CAMCORE_VISIBILITY_PUSH _Pragma("GCC visibility push(default)")
#define CAMCORE_VISIBILITY_POP  _Pragma("GCC visibility pop")
#define CAMCORE_API __attribute__((visibility("default")))
#else
#define CAMCORE_VISIBILITY_PUSH
#define CAMCORE_VISIBILITY_POP
#define CAMCORE_API
#endif

#ifdef __cplusplus
#define CAMCORE_BEGIN_DECLS CAMCORE_VISIBILITY_PUSH extern "C" {
#define CAMCORE_END_DECLS   } CAMCORE_VISIBILITY_POP
#else
#define CAMCORE_BEGIN_DECLS CAMCORE_VISIBILITY_PUSH
#define CAMCORE_END_DECLS   CAMCORE_VISIBILITY_POP
#endif

/* ---- compile-time layout checks ----------------------------------------- */

#if defined(__cplusplus)
#define CAM_STATIC_ASSERT(cond, name) static_assert(cond, #name)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define CAM_STATIC_ASSERT(cond, name) _Static_assert(cond, #name)
#else
/* C99: a negative array size stops the build; the name keeps it unique. */
#define CAM_STATIC_ASSERT(cond, name) \
    typedef char cam_static_assert_##name[(cond) ? 1 : -1]
#endif

#if defined(__GNUC__) || defined(__clang__)
#define CAM_OFFSETOF(type, member) __builtin_offsetof(type, member)
#else
#define CAM_OFFSETOF(type, member) offsetof(type, member)
#endif

/* Size of a record, and offset of one member, each checked by name. */
#define CAM_CHECK_SIZE(type, size) \
    CAM_STATIC_ASSERT(sizeof(type) == (size), size_of_##type)
#define CAM_CHECK_OFFSET(type, member, off) \
    CAM_STATIC_ASSERT(CAM_OFFSETOF(type, member) == (off), offset_of_##type##_##member)

/* ---- broken-down time in records ----------------------------------------- */

/* The C library's struct tm as the camera's ABI lays it out (44 bytes), for
 * records that cross a process boundary or are stored: the same fields on
 * every ABI, tm_gmtoff as 32 bits and the zone pointer as reserved bytes. */
typedef struct CamTm {
    int32_t tm_sec;
    int32_t tm_min;
    int32_t tm_hour;
    int32_t tm_mday;
    int32_t tm_mon;     /* 0 to 11 */
    int32_t tm_year;    /* years since 1900 */
    int32_t tm_wday;
    int32_t tm_yday;
    int32_t tm_isdst;
    int32_t tm_gmtoff;
    uint32_t tm_zone;   /* reserved: a pointer on the camera, 0 here */
} CamTm;
CAM_CHECK_SIZE(CamTm, 44);
CAM_CHECK_OFFSET(CamTm, tm_year, 20);

#endif /* CAMCORE_BASE_H */
