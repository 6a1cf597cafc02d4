/* camcore profile files: small ini-style settings files.
 *
 * A file is at most 16383 bytes of "[section]" headers and "key=value" lines
 * (LF or CR end a line; ';' starts a comment line; nothing is trimmed, so
 * "key = v" has the key "key " and the value " v").  Loading stops at the
 * first byte 0xFF.  Names match exactly.  Every call reads the whole file;
 * a write replaces the file through a temporary file and a rename, so a
 * failed write leaves the old file.  Null or empty names are caller errors
 * and stop the process.
 */
#ifndef CAMCORE_CONFIG_PROFILE_H
#define CAMCORE_CONFIG_PROFILE_H

#include "camcore/base.h"

/* Largest file text, in bytes. */
#define PROFILE_MAX_TEXT 16383

CAMCORE_BEGIN_DECLS

/* 1 and the value (cut to size - 1 bytes, NUL-terminated, the rest of the
 * size bytes cleared) when the first section named `section` that holds
 * `key` is found; else 0 and default_value copied (cut likewise), or value
 * left alone for a null default.  A file of more than PROFILE_MAX_TEXT bytes
 * is not read. */
int read_profile_string(const char* section, const char* key, char* value, int size,
                        const char* default_value, const char* file);
/* The value as a base-10 integer (leading blanks and sign taken, stops at the
 * first non-digit, no digits give 0), or default_value when not found. */
int read_profile_int(const char* section, const char* key, int default_value, const char* file);
/* Sets the key's value (replacing only the old value, or adding "key=value"
 * first in the section, or appending the section); 1 when the file was
 * written, 0 when not: a value, key or section holding a line break, a file
 * that exists but cannot be read, text beyond PROFILE_MAX_TEXT, or a failed
 * write (the old file then stays). */
int write_profile_string(const char* section, const char* key, const char* value, const char* file);

CAMCORE_END_DECLS

#endif /* CAMCORE_CONFIG_PROFILE_H */
