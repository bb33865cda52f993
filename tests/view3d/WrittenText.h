#pragma once

// What the model writer tests ask of a written text file: its lines back
// from CR LF to LF, and how often a piece of text occurs in it.

#include <gtest/gtest.h>

#include <string>

namespace modeltest {

// Text written with CR LF back to LF; a bare LF fails the test.
inline std::string Unix(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (text[i] == '\n') {
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
        }
        out += text[i];
    }
    return out;
}

inline int Occurrences(const std::string& text, const std::string& word)
{
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++n;
    return n;
}

}  // namespace modeltest
