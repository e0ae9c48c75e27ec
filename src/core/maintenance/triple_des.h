#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tavrel {

// Three DES keys K1, K2, K3 of eight bytes each, in that order; parity bits are ignored.
using TripleDesKey = std::array<std::uint8_t, 24>;

inline constexpr std::size_t kDesBlockBytes = 8;

// Triple DES with three independent keys in ECB mode: each 8-byte block is encrypted as
// E(K3, D(K2, E(K1, p))) and decrypted as D(K1, E(K2, D(K3, c))), the halves of a block loaded
// big-endian as the DES standard has it. Only whole blocks are processed: `in` must be a
// multiple of eight bytes long and `out` at least as long. Returns false when the cipher is
// unavailable or the sizes do not fit; `out` is then unspecified.
bool TripleDesEncrypt(const TripleDesKey& key, std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
bool TripleDesDecrypt(const TripleDesKey& key, std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

}  // namespace tavrel
