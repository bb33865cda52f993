#pragma once

#include <string>

// The GUI kit's error system. There is no display here: a message outside
// command-line mode goes to standard error, titled like the kit's error box.
class ZafErrorSystem {
public:
    static void Report(const std::string& title, const std::string& text);
};
