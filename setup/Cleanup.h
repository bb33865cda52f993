#pragma once

// The cleanup of an earlier installation, as far as setup carries it yet:
// the old driver files in the spooler's version-3 folder, the short path,
// and a clean system's answers for the resume entry and stale registry keys.

#include <string>

// There are no 8.3 names: an existing path stays as it is (1); a missing one
// is left unchanged (0).
int MakeShortPath(std::string& path);
// 1 when the old driver's files are all gone from the version-3 folder after
// trying to delete them; 0 when one is held open, so a reboot must follow.
int DeleteOldDriverFiles();
// Mode 0: whether a resume entry exists (never yet); mode 1: does nothing.
int ResumeEntry(int mode);
// Whether stale driver or printer keys were removed (none yet).
bool RemoveStaleDriverEntries();
