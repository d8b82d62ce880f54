#pragma once

// For the fuzz targets' references, written apart from the code under test.

// The value of the digit `c` in `base` (at most 16, either case), or -1.
inline int digit_value(char c, int base) {
    int value = 99;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    }
    return value < base ? value : -1;
}
