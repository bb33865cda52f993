#pragma once

#include <cstdint>

// The value of a hexadecimal digit, -1 for any other byte. Down here so the
// simulated Windows reads hex with the converter's one helper.
inline int HexDigit(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
