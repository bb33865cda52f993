#pragma once

// Libraries only some runs need, loaded by the first call that needs one:
// linked in, each (and what it pulls in) would be mapped and relocated by
// every run. The headers still type the calls.

#include <string>

// The library dlopen finds by this name; callers keep the handle for the run
// and never close it (a library may keep per-thread state whose destructors
// run at thread exit). Null, with the reason in error, when it cannot be loaded.
void* OpenSharedLibrary(const std::string& name, std::string& error);

// The address of a call of the library named name; null, with error saying
// so, when the library has none.
void* FindSharedSymbol(void* handle, const std::string& name, const char* call, std::string& error);

// Sets pointer to the call, typed as the header declares it; false when missing.
template <class Pointer>
bool FindSharedCall(void* handle, const std::string& name, const char* call, Pointer& pointer, std::string& error)
{
    pointer = reinterpret_cast<Pointer>(FindSharedSymbol(handle, name, call, error));
    return pointer != nullptr;
}
