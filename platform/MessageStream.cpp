#include "platform/MessageStream.h"

namespace {

// Null: standard output, looked up at each use (tests capture it).
std::FILE* chosen = nullptr;

}  // namespace

std::FILE* MessageStream()
{
    return chosen ? chosen : stdout;
}

MessageStreamScope::MessageStreamScope(std::FILE* stream) : previous_(chosen)
{
    chosen = stream;
}

MessageStreamScope::~MessageStreamScope()
{
    chosen = previous_;
}
