#pragma once

// Where the command line's messages, questions and prompts go: standard
// output, or standard error while a scope says so (a run whose output file
// is standard output, which the messages would corrupt).

#include <cstdio>

std::FILE* MessageStream();

class MessageStreamScope {
public:
    explicit MessageStreamScope(std::FILE* stream);
    ~MessageStreamScope();
    MessageStreamScope(const MessageStreamScope&) = delete;
    MessageStreamScope& operator=(const MessageStreamScope&) = delete;

private:
    std::FILE* previous_;
};
