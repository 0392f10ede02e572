/*
 * Encodes bytes as standard Base64 using a 4096-entry table that maps each 12-bit group to its two
 * output characters. A wide loop turns six input bytes into eight characters per step, a 3-byte
 * loop handles the whole blocks left, and the last one or two bytes are written by hand into a
 * string already filled with '='.
 */
#include "platform/foundation/Base64.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace Foundation {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

static_assert(std::endian::native == std::endian::little,
              "the pair table holds its characters in memory order");

// The two characters of every 12-bit group, as they lie in memory: one lookup writes half of a 3-byte block.
constexpr std::array<std::uint16_t, 4096> pairs = [] {
    std::array<std::uint16_t, 4096> table{};
    for (unsigned group = 0; group < 4096; ++group) {
        // The upper six bits pick the first character and the lower six the second; the first goes
        // in the low byte, so a little-endian store writes it first.
        table[group] = static_cast<std::uint16_t>(static_cast<unsigned char>(alphabet[group >> 6]) |
                                                  static_cast<unsigned char>(alphabet[group & 63]) << 8);
    }
    return table;
}();

}  // namespace

std::string base64Encoded(const Data& data) {
    const std::size_t size = data.size();
    // Four characters for each started 3-byte block, all preset to '=' so the padding is already
    // in place; empty input gives an empty string.
    std::string out((size + 2) / 3 * 4, '=');
    const std::uint8_t* in = data.data();
    char* to = out.data();
    std::size_t i = 0;
    // Six bytes from one 8-byte load, eight characters in one store.
    for (; i + 8 <= size; i += 6, to += 8) {
        std::uint64_t word;
        // Loads eight bytes but consumes six, so the loop condition requires two bytes past the
        // block to be in range.
        std::memcpy(&word, in + i, 8);
        // After the swap, the first input byte sits in the top bits, and the four shifts take the
        // top 48 bits twelve at a time.
        word = __builtin_bswap64(word);
        std::uint64_t chars = std::uint64_t{pairs[(word >> 52) & 0xFFF]} |
                              std::uint64_t{pairs[(word >> 40) & 0xFFF]} << 16 |
                              std::uint64_t{pairs[(word >> 28) & 0xFFF]} << 32 |
                              std::uint64_t{pairs[(word >> 16) & 0xFFF]} << 48;
        std::memcpy(to, &chars, 8);
    }
    for (; i + 3 <= size; i += 3, to += 4) {
        // For "foo", n is 0x666F6F: group 0x666 gives "Zm" and group 0xF6F gives "9v".
        std::uint32_t n = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
        std::uint32_t chars = std::uint32_t{pairs[n >> 12]} | std::uint32_t{pairs[n & 0xFFF]} << 16;
        std::memcpy(to, &chars, 4);
    }
    if (auto rest = size - i; rest > 0) {
        // Missing bytes count as zero; one byte left writes two characters and keeps two '=', two
        // bytes write three and keep one.
        std::uint32_t n = std::uint32_t{in[i]} << 16;
        if (rest == 2) n |= std::uint32_t{in[i + 1]} << 8;
        to[0] = alphabet[(n >> 18) & 63];
        to[1] = alphabet[(n >> 12) & 63];
        if (rest == 2) to[2] = alphabet[(n >> 6) & 63];
    }
    return out;
}

}  // namespace Foundation
