#pragma once

#include <cstdio>

// The GUI kit's file-open helper. Modes:
//   "r", "rb"  read; only a regular file opens, so a folder, a FIFO or a
//              device fails at once instead of blocking or reading forever;
//              the file opened joins the run's InputFileRecord;
//   "w", "wb"  write, created or truncated; both are binary (text writers
//              write their own CR LF).
// Any other mode fails. Null on failure, with errno set.
FILE* ZafOpenFile(const char* path, const char* mode);
