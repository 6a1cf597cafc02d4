// The configuration document as a whole: the frame, the whole-document
// reader and writer, and a test hook into the guarded save.
#pragma once

#include <string>

#include <ixml.h>

#include "camcore/config.h"
#include "util/file_io.h"

namespace camcore {
namespace cfg {

// Appends the whole document of config.  Unless `partial`, a section whose
// record is not described whole makes it fail (its name in *missing).  False
// also when a password cannot be enciphered in mode 1.
bool WriteDocument(const GlobalConfig* config, int password_mode, bool partial, std::string* out,
                   const char** missing = nullptr);

// Finds the root of a parsed document (IPCConfig first, else KORVEXConfig),
// clears config and reads every section; false when there is no root.
bool ReadDocument(IXML_Document* doc, GlobalConfig* config);

// Reads a document file whole: 0; -1 when it cannot be read; -2 when it is
// larger than any document (xml::kMaxDocumentBytes), read no further.
int ReadDocumentFile(const char* path, std::string* text);

// The guarded save writes through util's file writers: this sets their
// fault hook (SetFileFaultHook; steps "open", "write" per chunk, "fsync",
// "close", "rename", "dirsync").  Null removes the hook.
using SaveFaultHook = FileFaultHook;
void SetSaveFaultHook(SaveFaultHook hook);

}  // namespace cfg
}  // namespace camcore
