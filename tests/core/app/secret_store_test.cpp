#include "app/secret_store.h"

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace tavrel {
namespace {

class SecretStoreTest : public test::TempHome {};

TEST_F(SecretStoreTest, RoundTripsAndHidesTheSecret) {
  const auto stored = ProtectSecret("12345");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->rfind(kProtectedMarker, 0), 0u);
  EXPECT_EQ(stored->find("12345"), std::string::npos);
  EXPECT_NE(*stored, *ProtectSecret("12345"));  // a fresh nonce each time
  EXPECT_EQ(UnprotectSecret(*stored), "12345");
  EXPECT_EQ(UnprotectSecret(*ProtectSecret("")), "");
}

TEST_F(SecretStoreTest, PlainValuesPassAndDamagedOnesFail) {
  EXPECT_EQ(UnprotectSecret("plain"), "plain");
  EXPECT_EQ(UnprotectSecret(""), "");
  std::string stored = *ProtectSecret("secret");
  // A character inside the ciphertext, not one of the final group's padding bits.
  const std::size_t at = kProtectedMarker.size() + 20;
  stored[at] = stored[at] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(UnprotectSecret(stored).has_value());
  EXPECT_FALSE(UnprotectSecret(std::string(kProtectedMarker) + "!!!").has_value());
  EXPECT_FALSE(UnprotectSecret(std::string(kProtectedMarker) + "AAAA").has_value());
}

}  // namespace
}  // namespace tavrel
