// The 16 character-device slots as both device screens show them.
#pragma once

#include <string>

namespace zolt {

inline constexpr int DEVICE_SLOTS = 16;

// "ﾃﾞﾊﾞｲｽ･" and the hexadecimal digit of n - 1: slots 1-16 read 0-F (while
// their definition files are numbered 01-16).
inline std::string device_label(int n) {
  return std::string("ﾃﾞﾊﾞｲｽ･") + "0123456789ABCDEF"[(n - 1) & 15];
}

// Bit n - 1 of a device mask.
inline unsigned device_bit(int n) { return 1u << (n - 1); }

}  // namespace zolt
