// Brace-initialiser lists of 256 entries from a constexpr table, so the
// exported tables are constant data computed at compile time.
#pragma once

#define CAMCORE_T8(t, i) t[(i)], t[(i) + 1], t[(i) + 2], t[(i) + 3], t[(i) + 4], t[(i) + 5], t[(i) + 6], t[(i) + 7]
#define CAMCORE_T64(t, i)                                                                       \
    CAMCORE_T8(t, (i)), CAMCORE_T8(t, (i) + 8), CAMCORE_T8(t, (i) + 16), CAMCORE_T8(t, (i) + 24), \
        CAMCORE_T8(t, (i) + 32), CAMCORE_T8(t, (i) + 40), CAMCORE_T8(t, (i) + 48), CAMCORE_T8(t, (i) + 56)
#define CAMCORE_T256(t) CAMCORE_T64(t, 0), CAMCORE_T64(t, 64), CAMCORE_T64(t, 128), CAMCORE_T64(t, 192)
