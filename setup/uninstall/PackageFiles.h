#pragma once

// The package's own files and the Start-menu folder setup made. Their
// removal is not logged: what cannot go stays.

#include <string>

// Deletes directory/name; answers whether it went.
bool DeleteFileIn(const std::string& directory, const std::string& name);
// The package's setup program, readme and pictures, found beside the running
// uninstall program (the setup program one folder up), whatever the current
// folder; the uninstall program and its folder stay.
void DeletePackageFiles();
// Removes the all-users Start-menu folder of that name; false when the
// Start-menu folder cannot be had.
bool RemoveStartMenuFolder(const std::string& name);
