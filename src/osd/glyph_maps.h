// The glyph maps inside the library, for the views and the tests.
#pragma once

#include <cstdint>

#include "camcore/osd.h"
#include "util/font_mutex.h"

namespace camcore::osd {

// Guards both glyph maps.
CFontMutex& GlyphLock();

// Loads every font file present into the full map (no codec files); the
// number of glyphs it then holds.
uint32_t LoadFullMap();

// Calls f for each glyph of the full map in key order, with GlyphLock held.
void ForEachGlyph(void (*f)(const CHAR_STRU* glyph, void* arg), void* arg);

// Number of keys of the using map (with or without a glyph).
size_t UsingMapKeys();

// Waits until every loader thread started so far has ended.
void WaitFontLoaders();

}  // namespace camcore::osd
