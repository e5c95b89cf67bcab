/*
 * Turns the build's string of 40 hex digits into 20 constant bytes, with length and digits checked
 * during compilation so that a bad value stops the build.
 */
#include "settings.h"

#ifndef QUORVAULT_ROOT_KEY_FILLER
#error "QUORVAULT_ROOT_KEY_FILLER must be defined by the build (40 hex digits)"
#endif

namespace {

constexpr int hex_value(char c)
{
    return c >= '0' && c <= '9' ? c - '0'
         : c >= 'a' && c <= 'f' ? c - 'a' + 10
         : c >= 'A' && c <= 'F' ? c - 'A' + 10
         : -1;
}

constexpr const char filler_hex[] = QUORVAULT_ROOT_KEY_FILLER;
// 41 is the 40 digits plus the terminating NUL.
static_assert(sizeof(filler_hex) == 41, "QUORVAULT_ROOT_KEY_FILLER must be 40 hex digits");

constexpr bool all_hex()
{
    for (int i = 0; i < 40; i++)
        if (hex_value(filler_hex[i]) < 0)
            return false;
    return true;
}
static_assert(all_hex(), "QUORVAULT_ROOT_KEY_FILLER must be 40 hex digits");

// i runs from 0 to 19, and the first digit of a pair is the high half: "7f" gives 7 * 16 + 15 =
// 127.
constexpr unsigned char byte_at(int i)
{
    return static_cast<unsigned char>(hex_value(filler_hex[2 * i]) * 16 + hex_value(filler_hex[2 * i + 1]));
}

} // namespace

const unsigned char fs_root_key_filler[20] = {
    byte_at(0), byte_at(1), byte_at(2), byte_at(3), byte_at(4),
    byte_at(5), byte_at(6), byte_at(7), byte_at(8), byte_at(9),
    byte_at(10), byte_at(11), byte_at(12), byte_at(13), byte_at(14),
    byte_at(15), byte_at(16), byte_at(17), byte_at(18), byte_at(19),
};
