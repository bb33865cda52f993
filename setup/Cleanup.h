#pragma once

// The cleanup of an earlier installation and the resume after a reboot: the
// old driver files in the spooler's version-3 folder, the old driver's and
// printer's keys in both control sets, and the Run entry that starts setup
// again at the next logon.

#include "platform/winsim/Registry.h"

#include <string>

// There are no 8.3 names: an existing path stays as it is (1); a missing one
// is left unchanged (0).
int MakeShortPath(std::string& path);
// 1 when the old driver's files are all gone from the version-3 folder after
// trying to delete them; 0 when one is held open, so a reboot must follow.
int DeleteOldDriverFiles();

// What ResumeEntry(1) answers after consuming an entry that named another
// program than the running one.
inline constexpr int kForeignResumeEntry = -1;
// Mode 0: 1 when the resume entry "KeltoSetup" exists, else 0. Mode 1:
// registers the running program's own path when there is no entry (1), or
// consumes the entry: 0 when its path names the running program itself (the
// same file, by volume and file index), else kForeignResumeEntry. The source
// folder is never changed: the running program's folder is the package.
int ResumeEntry(int mode);
// The registry work of ResumeEntry on the named Run value: mode 1 stores
// path when the value is absent (1) or moves the stored path, whatever its
// length, into it and deletes the value (0); other modes answer whether the
// value exists.
int RunValue(const char* name, std::string& path, int mode);

// Whether stale driver or printer keys were removed in "CurrentControlSet"
// or "ControlSet001". Each goes with everything below it; one that stays is
// reported with its name and ends the program with exit code 1, since no
// restart would remove it.
bool RemoveStaleDriverEntries();
// The same for one control set below the opened "SYSTEM" key.
bool RemoveStaleEntriesIn(winsim::HKEY system, const char* controlSet);
