// The PTZ elements of the system section: serial settings, auto-focus,
// digital zoom and the function bindings; and the preset reader.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "config/sections.h"
#include "util/xml_doc.h"
#include "diag/log.h"

namespace camcore {
namespace cfg {
namespace {

bool Exists(const char* path) { return access(path, F_OK) == 0; }

// A scan speed outside 1..100 means 50; an orbit time above 60 (or none)
// means 10.
void FunctionAfterRead(uint8_t* rec, ReadCtx& ctx) {
    // When no attribute was read, both range corrections are skipped and the record stays as it
    // is.
    if (!ctx.any_attribute) return;
    PTZFunctionConfig* f = reinterpret_cast<PTZFunctionConfig*>(rec);
    // Here 0 and negatives fall below 1 and become 50, while 1 and 100 are kept.
    if (strcmp(f->FunctionName, "ScanOn") == 0 && (f->ReserveValue < 1 || f->ReserveValue > 100)) f->ReserveValue = 50;
    // The unsigned cast folds negatives into the upper check: -1 turns into 4294967295, which is
    // above 60, so it becomes 10. Unlike ScanOn, a value of 0 is kept.
    if (strcmp(f->FunctionName, "Orbit") == 0 && static_cast<uint32_t>(f->ReserveValue) > 60) f->ReserveValue = 10;
}

// Devices whose lens speaks the second auto-focus protocol always use it.
void AfAfterRead(uint8_t* rec, ReadCtx&) {
    // At most 63 bytes are read into the 64, which leaves room for the terminator. If the file
    // cannot be opened, the text stays empty, strstr finds nothing, and only the flag file
    // decides.
    char version[64] = {};
    if (FILE* f = fopen("/etc/filesys.ver", "rb")) {
        const size_t n = fread(version, 1, sizeof version - 1, f);
        version[n] = '\0';
        fclose(f);
    }
    // This runs after the attributes are read, so on a matching device it overrides a type given
    // in the XML. On other devices the type is left alone.
    if (strstr(version, "_DM") != nullptr || Exists("/opt/ch/fix_af_protocol2.flag"))
        reinterpret_cast<AfConfig*>(rec)->type = 1;
}

// The auto-focus defaults follow the device's flag files.
void PtzBeforeRead(uint8_t* rec, ReadCtx&) {
    // These are set before the element is read, so they are starting values. The two files work in
    // opposite senses: the first switches enable on by being present, the second switches
    // bSendOnStart off. With neither file present, enable is 0 and bSendOnStart is 1.
    PTZConfig* p = reinterpret_cast<PTZConfig*>(rec);
    p->af_config.enable = Exists("/opt/ch/af.flag") ? 1 : 0;
    p->af_config.bSendOnStart = Exists("/opt/ch/flag.af.init.disable") ? 0 : 1;
}

}  // namespace

// The ReserveValue default of -1 lies outside both ranges that FunctionAfterRead accepts, so a
// ScanOn without the attribute ends up as 50 and an Orbit as 10. A default inside either range
// would slip past that correction.
CFG_ELEMENT(kPTZFunctionElement, PTZFunctionConfig, "FunctionConfig",
    CFG_TEXT(FunctionName),
    CFG_INT(PresetNumber),
    CFG_TEXT(Function),
    CFG_INT(ReserveValue).Default(-1).When(CFG_IF_TEXT(FunctionName, "ScanOn|Orbit")),
    CFG_INT(PresetNumber2),
    CFG_TEXT(Function2),
    CFG_INT(interval_sec))
    .Clear().AfterRead(FunctionAfterRead);

CFG_ELEMENT(kPTZAdvanceElement, PTZAdvanceConfig, "AdvanceConfig",
    CFG_CHILD(function_config, kPTZFunctionElement).Count(CFG_COUNT(count)));

CFG_ELEMENT(kAfConfigElement, AfConfig, "AfConfig",
    CFG_INT(enable),
    CFG_INT(type),
    CFG_INT(bSendOnStart))
    .Open(" ").Sep(" ").AfterRead(AfAfterRead);

CFG_ELEMENT(kDzoomConfigElement, DZoomConfig, "DzoomConfig",
    CFG_INT(multiple_max),
    CFG_INT(multiple_set))
    .Open(" ").Sep(" ");

// Both PTZConfig tables below expand these rows, so a serial setting added here appears in the
// full element and in the serial-only one alike.
#define PTZ_COMMON_ROWS \
    CFG_TEXT(Protocol), CFG_INT(ComPort), CFG_INT(BaudRate), CFG_INT(DataBits), CFG_INT(StopBits), \
    CFG_TEXT(Verify), CFG_TEXT(FlowControl), CFG_INT(BootAction)

// The preset rows cover the nested fields that PtzBeforeRead does not set; enable and bSendOnStart
// of af_config come from that hook instead.
CFG_ELEMENT(kPTZConfigElement, PTZConfig, "PTZConfig",
    PTZ_COMMON_ROWS,
    CFG_PRESET(af_config.type, 0),
    CFG_PRESET(dzoom_config.multiple_max, 1),
    CFG_PRESET(dzoom_config.multiple_set, 1),
    CFG_CHILD(af_config, kAfConfigElement),
    CFG_CHILD(dzoom_config, kDzoomConfigElement),
    CFG_CHILD(advance_config, kPTZAdvanceElement))
    .BeforeRead(PtzBeforeRead);

// Only the serial settings, for a set-request that carries them alone.
CFG_ELEMENT(kPTZCommonElement, PTZConfig, "PTZConfig",
    PTZ_COMMON_ROWS);

#undef PTZ_COMMON_ROWS

}  // namespace cfg
}  // namespace camcore

using camcore::cfg::kAfConfigElement;
using camcore::cfg::kDzoomConfigElement;
using camcore::cfg::kPTZAdvanceElement;
using camcore::cfg::kPTZConfigElement;

// The full and the serial-only readers fill the same PTZConfig type. The serial-only table has no
// BeforeRead hook and no child rows, so the flag-file defaults are not applied through it.
CFG_EXPORT_PAIR(XMLGET_PTZConfig, System_getPTZCfgByXml, PTZConfig, kPTZConfigElement)
CFG_EXPORT_WRITER(System_makePtzCfgXml, PTZConfig, kPTZConfigElement)
CFG_EXPORT_READER(System_getPTZCommonCfgByXml, PTZConfig, camcore::cfg::kPTZCommonElement)
CFG_EXPORT_PAIR(XMLGET_PTZAFConfig, System_getPTZAfCfgByXml, AfConfig, kAfConfigElement)
CFG_EXPORT_WRITER(MakePTZAFConfig, AfConfig, kAfConfigElement)
CFG_EXPORT_PAIR(XMLGET_PTZDzoomConfig, System_getPTZDzoomCfgByXml, DZoomConfig, kDzoomConfigElement)
CFG_EXPORT_WRITER(MakePTZDzoomConfig, DZoomConfig, kDzoomConfigElement)
CFG_EXPORT_PAIR(XMLGET_PTZAdvanceConfig, System_getPTZAdvanceCfgByXml, PTZAdvanceConfig, kPTZAdvanceElement)
CFG_EXPORT_WRITER(MakePTZAdvanceConfig, PTZAdvanceConfig, kPTZAdvanceElement)

extern "C" int get_preset_info_by_xml(IXML_Element* element, PresetInfo* info) {
    // Only a null info is an error. A null element still clears the record and returns 0, so a
    // result of 0 does not prove that a preset was present.
    if (info == nullptr) return -1;
    memset(info, 0, sizeof *info);
    if (element == nullptr) return 0;
    // A missing attribute gives 0, which the caller cannot tell from an explicit "0".
    const auto number = [&](const char* name) {
        const char* v = ixmlElement_getAttribute(element, name);
        return v != nullptr ? camcore::cfg::ParseInt(camcore::xml::Bytes(v).c_str()) : 0;
    };
    info->PresetNum = number("PresetNum");
    info->IsHome = number("IsHome");
    info->StepX = number("StepX");
    info->StepY = number("StepY");
    info->Duration = number("Duration");
    if (const char* name = ixmlElement_getAttribute(element, "PresetName")) {
        const std::string bytes = camcore::xml::Bytes(name);
        // The copy stops one byte short of the field, and the memset above supplies the
        // terminator. The cut counts bytes, so it can split a multi-byte character.
        memcpy(info->PresetName, bytes.data(), bytes.size() < sizeof info->PresetName - 1 ? bytes.size()
                                                                                           : sizeof info->PresetName - 1);
    }
    return 0;
}
