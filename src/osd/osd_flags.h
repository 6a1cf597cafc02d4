// Flag files of the overlay code, each looked for once per process.
#pragma once

namespace camcore::osd {

bool RegionI4();     // REGION_I4_FLAG_FILE or REGION_I4_TMP_FLAG_FILE
bool Gb28181();      // OSD_GB28181_FLAG_FILE
bool LineGapFlag();  // OSD_GB28181_FLAG_FILE or OSD_LINE_GAP_FLAG_FILE
bool NoDate();       // OSD_NO_DATE_FLAG_FILE
bool Osd64x64();     // OSD_64X64_FLAG_FILE or OSD_64X64_NAND_FLAG_FILE
bool Hik();          // OSD_HIK_FLAG_FILE

// Cells of one character: 1 for a one-byte UTF-8 sequence, else 2.
inline int Cells(unsigned packed) { return packed < 0x80 ? 1 : 2; }

}  // namespace camcore::osd
