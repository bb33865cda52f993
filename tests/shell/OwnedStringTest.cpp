/*
 * Checks a string that owns its buffer. The block grows only when a text and its terminator no
 * longer fit, and copies do not share storage with their source.
 */
#include "shell/OwnedString.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(OwnedString, GrowsOnlyWhenTheTextDoesNotFit)
{
    OwnedString s;
    EXPECT_EQ(s.Text(), nullptr);
    EXPECT_EQ(s.Capacity(), 0);

    s = "abc";
    EXPECT_STREQ(s.Text(), "abc");
    EXPECT_EQ(s.Capacity(), 4);
    const char* block = s.Text();

    // Shorter texts reuse the block; one of the capacity's length does not fit.
    s = "xy";
    EXPECT_EQ(s.Text(), block);
    EXPECT_STREQ(s.Text(), "xy");
    s.Assign("1234567", 3);
    EXPECT_STREQ(s.Text(), "123");
    EXPECT_EQ(s.Capacity(), 4);
    // The capacity counts the terminator: "abcd" needs 5 bytes and the block holds 4. From here on
    // `block` may point at released memory.
    s = "abcd";
    EXPECT_EQ(s.Capacity(), 5);
    EXPECT_STREQ(s.Text(), "abcd");

    // A missing text is the empty text.
    s = static_cast<const char*>(nullptr);
    EXPECT_STREQ(s.Text(), "");
    EXPECT_EQ(s.Capacity(), 5);

    OwnedString empty;
    empty.Assign("", 0);
    EXPECT_STREQ(empty.Text(), "");
    EXPECT_EQ(empty.Capacity(), 1);
}

TEST(OwnedString, CopiesOwnTheirText)
{
    OwnedString a;
    a = "texture.bmp";
    OwnedString b(a);
    OwnedString c;
    c = a;
    a = "x";
    EXPECT_STREQ(b.Text(), "texture.bmp");
    EXPECT_STREQ(c.Text(), "texture.bmp");
    EXPECT_NE(b.Text(), c.Text());
    // Assigning a string to itself must keep the text; releasing the old block before copying
    // would lose it.
    c = c;
    EXPECT_STREQ(c.Text(), "texture.bmp");
    OwnedString never;
    OwnedString copy(never);
    // The source's own Text() is null here, yet its copy holds an empty text.
    EXPECT_STREQ(copy.Text(), "");
}

}  // namespace
