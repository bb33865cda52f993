// The registry's text form: parse, write, parse the written text again. A
// file that reads must write a text that reads back to the same text.
#include "platform/winsim/Registry.h"
#include "platform/winsim/Winsim.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<winsim::RegistryKey> root;
    try {
        root = winsim::ParseRegistry(input, "fuzz.reg");
    } catch (const winsim::WinsimError&) {
        return 0;
    }
    const std::string written = winsim::WriteRegistry(*root);
    std::string again;
    try {
        again = winsim::WriteRegistry(*winsim::ParseRegistry(written, "written.reg"));
    } catch (const winsim::WinsimError& error) {
        std::fprintf(stderr, "written text does not read: %s\n", error.Message().c_str());
        std::abort();
    }
    if (again != written) {
        std::fprintf(stderr, "written text reads back to another text\n");
        std::abort();
    }
    return 0;
}
