/*
 * Loads libraries and finds their symbols through dlopen and dlsym, turning a failure into null
 * and a message.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

void* OpenSharedLibrary(const std::string& name, std::string& error)
{
    // RTLD_NOW resolves undefined functions here, so a library lacking one fails now, not at a
    // later call.
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        error = reason ? reason : "can't load " + name;
    }
    return handle;
}

void* FindSharedSymbol(void* handle, const std::string& name, const char* call, std::string& error)
{
    void* symbol = dlsym(handle, call);
    if (!symbol)
        error = name + " has no " + call;
    return symbol;
}
