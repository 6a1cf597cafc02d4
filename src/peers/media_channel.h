// The media server channel's exchange, used by the command tables.
#pragma once

#include <cstddef>

#include "camcore/peers.h"

namespace camcore {
namespace peers {

// How a command's payload travels.
enum class Payload : unsigned char { kNone, kU32, kU8, kInline, kArea };

// One exchange: the record is filled by the caller (fill_media_msgbuf and
// the inline payload); area payloads are written under the area lock,
// which is held until the reply for commands that wait.  The record's
// result afterwards (0 for one-way commands that were queued), or -1.
// `caller` names the public function in messages.
int MediaExchange(const char* caller, MediaMsgBuf* msg, const void* area, size_t area_len, bool reply);

}  // namespace peers
}  // namespace camcore
