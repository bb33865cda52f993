/*
 * Copies text into a heap block that is reused while it is large enough; both assignment operators
 * end in Assign.
 */
#include "shell/OwnedString.h"

#include <climits>
#include <cstring>
#include <new>

OwnedString::OwnedString(const OwnedString& other)
{
    *this = other;
}

OwnedString& OwnedString::operator=(const OwnedString& other)
{
    if (this != &other)
        *this = other.Text();
    return *this;
}

OwnedString& OwnedString::operator=(const char* text)
{
    Assign(text, text ? std::strlen(text) : 0);
    return *this;
}

void OwnedString::Assign(const char* text, size_t length)
{
    if (length >= static_cast<size_t>(INT_MAX))
        throw std::bad_alloc();
    if (static_cast<int>(length) >= capacity_) {
        // Freed and zeroed first, so a throwing new leaves a null text with capacity 0.
        text_.reset();
        capacity_ = 0;
        text_.reset(new char[length + 1]);
        capacity_ = static_cast<int>(length) + 1;
    }
    // memmove, since text may point into this very block.
    if (length > 0)
        std::memmove(text_.get(), text, length);
    text_[length] = '\0';
}
