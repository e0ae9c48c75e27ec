#include "maintenance/triple_des.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Hex(std::string_view hex) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

TripleDesKey Key(std::string_view hex) {
  const Bytes bytes = Hex(hex);
  TripleDesKey key{};
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return key;
}

// One DES key repeated three times makes EDE collapse to single DES, so the published
// single-DES answers check the primitive itself.
TripleDesKey Single(std::string_view hex) { return Key(std::string(hex) + std::string(hex) + std::string(hex)); }

struct Vector {
  const char* name;
  TripleDesKey key;
  const char* plain;
  const char* cipher;
};

class TripleDesVectors : public ::testing::TestWithParam<Vector> {};

TEST_P(TripleDesVectors, EncryptAndDecryptGiveThePublishedAnswers) {
  const Vector& v = GetParam();
  const Bytes plain = Hex(v.plain);
  const Bytes cipher = Hex(v.cipher);
  Bytes out(plain.size());
  ASSERT_TRUE(TripleDesEncrypt(v.key, plain, out));
  EXPECT_EQ(out, cipher);
  ASSERT_TRUE(TripleDesDecrypt(v.key, cipher, out));
  EXPECT_EQ(out, plain);
}

INSTANTIATE_TEST_SUITE_P(Published, TripleDesVectors,
                         ::testing::Values(
                             // The worked example of the classic DES walk-through.
                             Vector{"Walkthrough", Single("133457799BBCDFF1"), "0123456789ABCDEF", "85E813540F0AB405"},
                             // "Now is t" under the key of the FIPS 81 examples.
                             Vector{"NowIsT", Single("0123456789ABCDEF"), "4E6F772069732074", "3FA40E8A984D4815"},
                             // The first variable-plaintext known answer of NBS Special Publication 500-20.
                             Vector{"VariablePlaintext", Single("0101010101010101"), "8000000000000000",
                                    "95F8A5E5DD31D900"},
                             // The three-key example of NIST SP 800-67: three blocks, each by itself (ECB).
                             Vector{"Sp80067",
                                    Key("0123456789ABCDEF"
                                        "23456789ABCDEF01"
                                        "456789ABCDEF0123"),
                                    "5468652071756663"
                                    "6B2062726F776E20"
                                    "666F78206A756D70",
                                    "A826FD8CE53B855F"
                                    "CCE21C8112256FE6"
                                    "68D5C05DD9B6B900"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TripleDes, ParityBitsOfTheKeysAreIgnored) {
  TripleDesKey key =
      Key("0123456789ABCDEF"
          "23456789ABCDEF01"
          "456789ABCDEF0123");
  const Bytes plain = Hex("5468652071756663");
  Bytes expected(8);
  ASSERT_TRUE(TripleDesEncrypt(key, plain, expected));
  for (std::uint8_t& b : key) b ^= 0x01;
  Bytes out(8);
  ASSERT_TRUE(TripleDesEncrypt(key, plain, out));
  EXPECT_EQ(out, expected);
}

TEST(TripleDes, IdenticalBlocksGiveIdenticalCiphertext) {
  const TripleDesKey key =
      Key("0123456789ABCDEF"
          "23456789ABCDEF01"
          "456789ABCDEF0123");
  const Bytes plain =
      Hex("5468652071756663"
          "5468652071756663");
  Bytes out(16);
  ASSERT_TRUE(TripleDesEncrypt(key, plain, out));
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 8), Hex("A826FD8CE53B855F"));
  EXPECT_EQ(Bytes(out.begin() + 8, out.end()), Hex("A826FD8CE53B855F"));
}

TEST(TripleDes, RefusesPartialBlocksAndShortOutput) {
  const TripleDesKey key{};
  Bytes out(16);
  EXPECT_FALSE(TripleDesDecrypt(key, Bytes(7), out));
  EXPECT_FALSE(TripleDesDecrypt(key, Bytes(9), out));
  EXPECT_FALSE(TripleDesEncrypt(key, Bytes(16), std::span(out).first(8)));
  EXPECT_TRUE(TripleDesDecrypt(key, Bytes(), out));
}

}  // namespace
}  // namespace tavrel
