// PC-98 key codes and their names, for the game, the scripts and the
// front-ends.
#pragma once

#include <cstdint>
#include <string>

namespace machine {

namespace key {
// Byte of the key-state bitmap (the key group) and bit within it of a code.
constexpr int group_of(int code) { return code >> 3; }
constexpr uint8_t bit_of(int code) { return static_cast<uint8_t>(1 << (code & 7)); }

inline constexpr int ESC = 0x00;
inline constexpr int BS = 0x0E;
inline constexpr int TAB = 0x0F;
inline constexpr int AT = 0x1A;
inline constexpr int RETURN = 0x1C;
inline constexpr int SPACE = 0x34;
inline constexpr int XFER = 0x35;
inline constexpr int ROLL_UP = 0x36;
inline constexpr int ROLL_DOWN = 0x37;
inline constexpr int INS = 0x38;
inline constexpr int DEL = 0x39;
inline constexpr int UP = 0x3A;
inline constexpr int LEFT = 0x3B;
inline constexpr int RIGHT = 0x3C;
inline constexpr int DOWN = 0x3D;
inline constexpr int HOME = 0x3E;
inline constexpr int HELP = 0x3F;
inline constexpr int KP_MINUS = 0x40;
inline constexpr int KP_SLASH = 0x41;
inline constexpr int KP7 = 0x42, KP8 = 0x43, KP9 = 0x44;
inline constexpr int KP_STAR = 0x45;
inline constexpr int KP4 = 0x46, KP5 = 0x47, KP6 = 0x48;
inline constexpr int KP_PLUS = 0x49;
inline constexpr int KP1 = 0x4A, KP2 = 0x4B, KP3 = 0x4C;
inline constexpr int KP_EQUAL = 0x4D;
inline constexpr int KP0 = 0x4E;
inline constexpr int KP_COMMA = 0x4F;
inline constexpr int KP_DOT = 0x50;
inline constexpr int NFER = 0x51;
inline constexpr int STOP = 0x60;
inline constexpr int COPY = 0x61;
inline constexpr int F1 = 0x62;  // .. F10 = 0x6B
inline constexpr int SHIFT = 0x70;
inline constexpr int CAPS = 0x71;
inline constexpr int KANA = 0x72;
inline constexpr int GRPH = 0x73;
inline constexpr int CTRL = 0x74;

// Code of letter 'A'..'Z' or digit '0'..'9' on the PC-98 keyboard; -1 if none.
int letter_or_digit(char c);
// The character a key types on the PC-98 console (0..255), -1 if none;
// shift and ctrl as held.
int typed_char(int code, bool shift, bool ctrl);
// Key names of scripts and docs ("ESC", "KP0", "A", "@"); -1 if unknown.
int from_name(const std::string& name);
}  // namespace key

}  // namespace machine
