#pragma once

#include <cstddef>
#include <memory>

// A heap text that keeps its block: assigning a text of length L frees the
// old block and takes one of L + 1 bytes only when L is at least the
// capacity, so a reused key never shrinks and rarely allocates. The text is
// null until something is assigned; a missing text assigns as the empty text.
class OwnedString {
public:
    OwnedString() = default;
    OwnedString(const OwnedString& other);
    OwnedString& operator=(const OwnedString& other);
    OwnedString& operator=(const char* text);
    virtual ~OwnedString() = default;

    // length bytes of text, which need not be terminated.
    void Assign(const char* text, size_t length);

    // Null when nothing was ever assigned.
    const char* Text() const { return text_.get(); }
    int Capacity() const { return capacity_; }

private:
    std::unique_ptr<char[]> text_;
    int capacity_ = 0;
};
