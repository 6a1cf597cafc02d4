// Element descriptions of the configuration document and the table of its
// sections, in the order the whole document writes them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/section_engine.h"

namespace camcore {
namespace cfg {

// Elements of the system section.
extern const Element kPTZConfigElement;
extern const Element kPTZCommonElement;
extern const Element kAfConfigElement;
extern const Element kDzoomConfigElement;
extern const Element kPTZAdvanceElement;
extern const Element kPTZFunctionElement;
extern const Element kTimeConfigElement;
extern const Element kNTPConfigElement;
extern const Element kSummerTimeElement;
extern const Element kSummerTimeRuleElement;
extern const Element kUserConfigElement;
extern const Element kAccountElement;
extern const Element kSystemLogConfigElement;
extern const Element kMiscConfigElement;
extern const Element kMaintainConfigElement;
extern const Element kAlowIpConfigElement;
extern const Element kAlarmClockConfigElement;
extern const Element kAlarmOnEveryHourElement;
extern const Element kAlarmClockEntryElement;
extern const Element kAlarmClockListElement;

// Elements of the network section.
extern const Element kNetworkConfigElement;
extern const Element kLANConfigElement;
extern const Element kWIFIConfigElement;
extern const Element kWIFIApConfigElement;
extern const Element kWirelessEncryptElement;
extern const Element kPingWatchConfigElement;
extern const Element kAlarmServerConfigElement;
extern const Element kADSLConfigElement;
extern const Element kDDNSConfigElement;
extern const Element kUPNPConfigElement;
extern const Element kG3ConfigElement;
extern const Element kPPTPConfigElement;
extern const Element kP2PConfigElement;
extern const Element kNetwork4GStatusElement;
extern const Element kWireNetworkStatusElement;
extern const Element kWirelessNetworkStatusElement;
extern const Element kCloudStatusElement;

// Elements of the media section.
extern const Element kMediaConfigElement;
extern const Element kVideoElement;
extern const Element kAudioElement;
extern const Element kVideoCaptureElement;
extern const Element kVideoEncodeElement;
extern const Element kVideoJpegElement;
extern const Element kVideoOverlayElement;
extern const Element kVideoMaskElement;
extern const Element kVideoROIElement;
extern const Element kVideoUserOverlayElement;
extern const Element kVideoYuvElement;
extern const Element kAudioCaptureElement;
extern const Element kAudioEncodeElement;
// The alarm section and its elements with exported writers and readers.
extern const Element kAlarmSectionElement;
extern const Element kInputAlarmElement;
extern const Element kAlarmChannelElement;
extern const Element kMotionDetectAlarmElement;
extern const Element kVideoLostAlarmElement;
extern const Element kVideoCoverAlarmElement;
extern const Element kStorageFullAlarmElement;
extern const Element kAudioAlarmElement;
extern const Element kVideoGateElement;
extern const Element kVideoRegionAiElement;
extern const Element kVideoPDElement;
extern const Element kLprElement;
extern const Element kFlameAndFlumesElement;
extern const Element kFaceDetectElement;
extern const Element kTempHumidityElement;
extern const Element kOutputAlarmElement;
extern const Element kOutputChannelElement;
extern const Element kSMSAlarmElement;
extern const Element kTimeSpanCfgElement;
extern const Element kPolygonElement;
// The version element of the document frame.
extern const Element kConfigVersionElement;

// The record, server, platform, GB28181 and stream-access sections.
extern const Element kRecordSectionElement;
extern const Element kServerSectionElement;
extern const Element kPlatformSectionElement;
extern const Element kGB28181SectionElement;
extern const Element kMediaStreamSectionElement;
extern const Element kTestWebSiteElement;

struct Section {
    const char* name;       // element name
    const char* start_tag;  // "<SystemConfig>": the splice finds the section by it
    const char* end_tag;    // "</SystemConfig>"
    uint32_t offset;        // in GlobalConfig
    uint32_t size;
    const Element* element;
};

// The sections in document order.
extern const Section kSections[];
extern const size_t kSectionCount;

// The section of that element name, or null.
const Section* FindSection(const char* name);

// Every byte of the section record is described (the coverage walk), so the
// section may be written as a whole: a partial text would drop the rest.
bool SectionComplete(const Section& s);

// Every element the library describes, each with its own record: the
// sections, their sub-elements with exported writers and readers, and the
// frame's version element.  The coverage and round-trip checks walk it.
struct Registered {
    const char* label;
    const Element* element;
};
extern const Registered kRegistry[];
extern const size_t kRegistryCount;

}  // namespace cfg
}  // namespace camcore
