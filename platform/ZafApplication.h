#pragma once

// The GUI kit's application object, headless: no display, no event loop. It
// holds the process's arguments, already split by the system.
class ZafApplication {
public:
    ZafApplication(int argc, char** argv) : argc_(argc), argv_(argv) {}

    int ArgumentCount() const { return argc_; }
    char** Arguments() const { return argv_; }

private:
    int argc_;
    char** argv_;
};
