// The overlay elements of the media section: time and title, privacy mask,
// region of interest, user overlays and the raw YUV output.
#include <cstring>
#include <string>

#include "camcore/charset.h"
#include "config/sections.h"
#include "util/xml_doc.h"

namespace camcore {
namespace cfg {
namespace {

// Scratch buffers for the title take this size, so what is decoded into them can be copied to the
// record's field without a further length check.
constexpr size_t kTitleSize = sizeof(TitleOverlayConfig::Title);

// The four rectangles of a mask stream, as the element holds them.
struct VideoAreaSet {
    // kVideoMaskElement lays this struct over main_stream and sub_stream, so it must keep the
    // layout of those fields: VIDEO_AREAS rectangles in a row and nothing else.
    VideoArea area[VIDEO_AREAS];
};

// Each byte gives two lowercase digits, high half first: 0xB0 becomes "b0". The text is appended,
// so what the string already holds stays.
void AppendHexBytes(std::string* out, const char* p, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    for (size_t k = 0; k < n; ++k) {
        // Plain char may be signed. Without the cast a byte such as 0xB0 would be negative, and
        // the shift below would index before the digit table.
        const uint8_t b = static_cast<uint8_t>(p[k]);
        out->push_back(kDigits[b >> 4]);
        out->push_back(kDigits[b & 15]);
    }
}

// The whole stored title in its GB2312 form, as hexadecimal.
void WriteTitleGbHex(std::string* out, const Field& f, const uint8_t* rec, WriteCtx&) {
    // One byte more than the field, so a title that fills the field without a terminator still
    // ends in zero when it reaches the conversion.
    char utf8[kTitleSize + 1] = {};
    memcpy(utf8, rec + f.offset, f.size);
    char gb[CODEC_STR_OUT_SIZE] = {};
    str_utf8_2_gb2312(utf8, gb);
    std::string value;
    // Only the bytes before the first zero are written, not the whole buffer; an empty title gives
    // an empty attribute value.
    AppendHexBytes(&value, gb, strnlen(gb, sizeof gb));
    AppendAttribute(out, "Title", value.c_str(), "\r\n");
}

// Decoded hexadecimal value of an attribute into a title-sized scratch.
void ScratchTitle(IXML_Element* node, const char* name, char* scratch) {
    // Clearing first makes a missing attribute look like an empty title, which TitleAfterRead
    // detects by the first byte alone.
    memset(scratch, 0, kTitleSize);
    if (const char* raw = ixmlElement_getAttribute(node, name)) DecodeHex(xml::Bytes(raw), scratch, kTitleSize);
}

// The exact UTF-8 bytes win; the GB2312 form serves documents without them.
void TitleAfterRead(uint8_t* rec, ReadCtx& ctx) {
    // The row table reads TitleUtf8 as plain text even when it holds hexadecimal, so for TitleType
    // 0 the field now contains the digits themselves. This hook decodes the attributes again from
    // the node and replaces them: "414243" ends up as "ABC". If neither attribute decodes to
    // anything, the title stays as the rows left it.
    TitleOverlayConfig* t = reinterpret_cast<TitleOverlayConfig*>(rec);
    char utf8[kTitleSize], gb[kTitleSize];
    ScratchTitle(ctx.node, "TitleUtf8", utf8);
    ScratchTitle(ctx.node, "Title", gb);
    // The first byte decides: the GB2312 form is used only when TitleUtf8 decoded to nothing.
    if (utf8[0] == '\0' && gb[0] != '\0') {
        memset(t->Title, 0, sizeof t->Title);
        str_gb2312_2_utf8(gb, t->Title, sizeof t->Title);
    } else if (utf8[0] != '\0' && t->TitleType == 0) {
        // The field is cleared so that no digits of the longer hexadecimal text remain behind the
        // shorter decoded title.
        memset(t->Title, 0, sizeof t->Title);
        memcpy(t->Title, utf8, strnlen(utf8, sizeof utf8));
    }
}

void OverlayBeforeRead(uint8_t* rec, ReadCtx&) {
    // The old title goes before the read, so it cannot outlive a document that gives none. Other
    // overlay fields are not touched here.
    memset(reinterpret_cast<VideoOverlay*>(rec)->title_overlay.Title, 0, kTitleSize);
}

void OverlayAfterRead(uint8_t* rec, ReadCtx& ctx) {
    VideoOverlay* o = reinterpret_cast<VideoOverlay*>(rec);
    // The fallback depends on Style, so it can only be chosen once that row has been read. Style 1
    // gives 25 and Style 3 gives 0; a negative Style passes the row's range and gives 25 as well.
    if (!ctx.Present("RealTransparency")) o->RealTransparency = o->Style < 2 ? 25 : 0;
}

// titleType 0: hexadecimal pairs, else the text as it stands; 199 characters
// of the value at most either way.
void ReadUserTitle(const Field& f, uint8_t* rec, const std::string& value, ReadCtx&) {
    // The form of the value depends on titleType in the record, so the titleType row must stay
    // above the row that calls this.
    const UserOSDConfig* u = reinterpret_cast<const UserOSDConfig*>(rec);
    // The cut counts characters of the attribute, not decoded bytes: 199 hexadecimal digits hold
    // 99 whole pairs, in line with the Max(99) on the row that writes them.
    const std::string kept = value.substr(0, f.size - 1);
    char* title = reinterpret_cast<char*>(rec + f.offset);
    // At most f.size - 1 bytes are copied as text, so this clearing also supplies the terminator.
    memset(title, 0, f.size);
    if (u->titleType != 0) {
        memcpy(title, kept.data(), kept.size());
    } else {
        DecodeHex(kept, title, f.size);
    }
}

}  // namespace

// Default takes numbers and texts. A bare 0 would also convert to a null text pointer, so the
// typed zero makes the number form the plain choice.
CFG_ELEMENT(kTimeOverlayElement, TimeOverlayConfig, "TimeOverlay",
    CFG_INT(PosX), CFG_INT(PosY), CFG_TEXT(Format), CFG_INT(PosType).Default(int64_t{0}));

// TitleType 0 writes the title twice, as hexadecimal of the UTF-8 bytes and of the GB2312 form;
// other types write it once as text. Only the text row reads, and TitleAfterRead sorts out the
// forms, so a change to these rows must be matched there.
CFG_ELEMENT(kTitleOverlayElement, TitleOverlayConfig, "TitleOverlay",
    CFG_INT(PosX), CFG_INT(PosY),
    CFG_INT(PosType).Default(int64_t{0}), CFG_INT(TitleType).Default(int64_t{0}),
    CFG_HEX(Title).Named("TitleUtf8").When(CFG_IF(TitleType, kEq, 0)).WriteOnly(),
    CFG_CUSTOM(Title, WriteTitleGbHex, nullptr).Named("Title").When(CFG_IF(TitleType, kEq, 0)).WriteOnly(),
    CFG_TEXT(Title).Named("TitleUtf8").When(CFG_IF(TitleType, kNe, 0)))  // read in either form
    .AfterRead(TitleAfterRead);

// RealTransparency has no default in its row because OverlayAfterRead derives one from Style.
CFG_ELEMENT(kVideoOverlayElement, VideoOverlay, "Overlay",
    CFG_INT(Enable), CFG_INT(Transparency),
    CFG_INT(RealTransparency),
    CFG_INT(time24or12).Default(int64_t{0}),
    CFG_INT(ovlayfps),
    CFG_INT(Week).Default(1),
    CFG_INT(Fontsize).Default(int64_t{0}),
    CFG_INT(Style).Default(3).Fix(INT16_MIN, 6, 3),  // 7 or more: 3
    CFG_CHILD(time_overlay, kTimeOverlayElement),
    CFG_CHILD(title_overlay, kTitleOverlayElement))
    .BeforeRead(OverlayBeforeRead).AfterRead(OverlayAfterRead);

// The array index counts from 0 and the attribute names from 1, so AREA_ROWS(1, 2) ties
// area[1].PosX to "Area2PosX". It fits any record with a member called area.
#define AREA_ROWS(i, n)                                                                          \
    CFG_INT(area[i].PosX).Named("Area" #n "PosX"), CFG_INT(area[i].PosY).Named("Area" #n "PosY"), \
        CFG_INT(area[i].Width).Named("Area" #n "Width"),                                          \
        CFG_INT(area[i].Height).Named("Area" #n "Height"), CFG_LITERAL("\r\n")

CFG_ELEMENT(kMaskStreamElement, VideoAreaSet, "MainStream",
    AREA_ROWS(0, 1), AREA_ROWS(1, 2), AREA_ROWS(2, 3), AREA_ROWS(3, 4))
    .Open(" \r\n").Sep(" ");

// Both streams share one element table; Named gives each its own tag, since the table itself
// carries only "MainStream".
CFG_ELEMENT(kVideoMaskElement, VideoMask, "Mask",
    CFG_CHILD_AS(main_stream, kMaskStreamElement, VideoAreaSet).Named("MainStream"),
    CFG_CHILD_AS(sub_stream, kMaskStreamElement, VideoAreaSet).Named("SubStream"));

CFG_ELEMENT(kVideoROIElement, VideoROI, "ROI",
    CFG_INT(Enable).Post("\r\n"),
    AREA_ROWS(0, 1), AREA_ROWS(1, 2), AREA_ROWS(2, 3), AREA_ROWS(3, 4))
    .Open(" ").Sep(" ");

#undef AREA_ROWS

// The writer picks the text or the hexadecimal row by titleType, while ReadUserTitle alone stores
// the value read. It must stay below the text row, whose default empties the title.
CFG_ELEMENT(kUserOSDElement, UserOSDConfig, "UserOSD",
    CFG_INT(enable), CFG_INT(PosType).Default(1), CFG_INT(pos_xscale), CFG_INT(pos_yscale),
    CFG_INT(color_front), CFG_INT(color_back), CFG_INT(transparency),
    CFG_INT(Fontsize).Default(int64_t{0}), CFG_INT(linegap).Default(int64_t{0}),
    CFG_INT(titleType),
    // Its default empties the title of every entry read.
    CFG_TEXT(Title).Named("TitleUtf8").When(CFG_IF(titleType, kNe, 0)).WriteOnly().Default(""),
    CFG_HEX(Title).Named("TitleUtf8").Max(99).When(CFG_IF(titleType, kEq, 0)).WriteOnly(),
    CFG_CUSTOM(Title, nullptr, ReadUserTitle).Named("TitleUtf8").ReadOnly());

// The first five children take the entries whatever their names; only
// UserOSD ones are read.
CFG_ELEMENT(kVideoUserOverlayElement, VideoUserOverlay, "UserOverlay",
    CFG_CHILD(user_osd, kUserOSDElement).PositionalNamed());

CFG_ELEMENT(kVideoYuvElement, VideoYuv, "YUV",
    CFG_INT(Enable), CFG_TEXT(Resolution), CFG_INT(FrameRate), CFG_INT(Format))
    .Open(" ");

}  // namespace cfg
}  // namespace camcore

using namespace camcore::cfg;

// Writer and reader of a pair share one element table, so changing a row changes both the
// documents produced and those understood.
CFG_EXPORT_PAIR(XMLGET_VideoOverlayConfig, Media_getVideoOverlayByXml, VideoOverlay, kVideoOverlayElement)
CFG_EXPORT_PAIR(XMLGET_VideoMaskConfig, Media_getVideoMaskByXml, VideoMask, kVideoMaskElement)
CFG_EXPORT_PAIR(XMLGET_VideoROIConfig, Media_getVideoROIByXml, VideoROI, kVideoROIElement)
CFG_EXPORT_PAIR(XMLGET_VideoUserOverlayConfig, Media_getVideoUserOverlayByXml, VideoUserOverlay,
                kVideoUserOverlayElement)
CFG_EXPORT_PAIR(XMLGET_VideoYuvConfig, Media_getVideoYuvByXml, VideoYuv, kVideoYuvElement)
