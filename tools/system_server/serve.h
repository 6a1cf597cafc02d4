// The reference system server's answers to the library's request families.
#pragma once

#include "camcore/sysreq.h"

// Reads "/mnt/nand/config.xml" into the shared configuration segment (empty
// when the file is missing or unreadable) and sets its ready word.
bool ServePublishConfig(const char* document = nullptr);
// Sessions unused this long are forgotten.
void ServeSetIdleSeconds(unsigned seconds);
// Answers one request of the library's commands (configuration, users and
// sessions, device commands, alarm reports): result, length and slot data
// set.  False for a command it does not know.  Sets src to 0 for a record that
// gets no answer.
bool ServeLibraryCommand(SystemMsgBuf* m);
