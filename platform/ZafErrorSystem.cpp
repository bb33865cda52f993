/*
 * Writes each report to standard error as one title, colon and text.
 */
#include "platform/ZafErrorSystem.h"

#include <cstdio>

void ZafErrorSystem::Report(const std::string& title, const std::string& text)
{
    std::fprintf(stderr, "%s: ", title.c_str());
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}
