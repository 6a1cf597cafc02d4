// Rows that do not match their member must stop the build; each case is
// compiled on its own by the suite and must fail with the row's message.
#include "config/section_engine.h"

namespace {

struct Rec {
    int32_t number;
    char text[16];
    uint8_t flags;
    uint8_t reserved[3];
};

#if defined(CASE_int_on_text)
CFG_ELEMENT(kRow, Rec, "Rec", CFG_INT(text));
#elif defined(CASE_text_on_int)
CFG_ELEMENT(kRow, Rec, "Rec", CFG_TEXT(number));
#elif defined(CASE_time_on_int)
CFG_ELEMENT(kRow, Rec, "Rec", CFG_TIME(number));
#elif defined(CASE_password_on_int)
CFG_ELEMENT(kRow, Rec, "Rec", CFG_PASSWORD(flags));
#elif defined(CASE_reserved_on_data)
CFG_ELEMENT(kRow, Rec, "Rec", CFG_RESERVED(flags));
#elif defined(CASE_unknown_member)
CFG_ELEMENT(kRow, Rec, "Rec", CFG_INT(nothere));
#else
// The control: the same record described right compiles.
CFG_ELEMENT(kRow, Rec, "Rec", CFG_INT(number), CFG_TEXT(text), CFG_INT(flags), CFG_RESERVED(reserved));
#endif

}  // namespace

const camcore::cfg::Element* RowElement() { return &kRow; }
