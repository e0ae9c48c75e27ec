#include "base/secure_memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>

namespace tavrel {
namespace {

bool AllZero(const char* data, std::size_t size) {
  return std::all_of(data, data + size, [](char c) { return c == '\0'; });
}

TEST(SecureMemoryTest, ClearingATextOverwritesItsWholeBufferAndKeepsIt) {
  std::string secret = "an earlier and much longer secret value";
  secret.resize(6);  // the tail of the earlier value still lies past the end
  const char* buffer = secret.data();
  const std::size_t capacity = secret.capacity();
  SecureClear(secret);
  EXPECT_TRUE(secret.empty());
  EXPECT_EQ(secret.data(), buffer);
  EXPECT_EQ(secret.capacity(), capacity);
  EXPECT_TRUE(AllZero(buffer, capacity));

  std::string shortSecret = "pw";  // kept inside the string object itself
  SecureClear(shortSecret);
  EXPECT_TRUE(AllZero(shortSecret.data(), shortSecret.capacity()));

  std::array<char, 13> field{'s', 'e', 'c', 'r', 'e', 't'};
  SecureClear(field.data(), field.size());
  EXPECT_TRUE(AllZero(field.data(), field.size()));
}

TEST(SecureMemoryTest, AssigningASecretLeavesNothingOfTheOldOne) {
  std::string secret = "old-secret-that-is-long-enough";
  const char* buffer = secret.data();
  AssignSecret(secret, "new");
  EXPECT_EQ(secret, "new");
  ASSERT_EQ(secret.data(), buffer) << "a shorter value reuses the buffer";
  EXPECT_TRUE(AllZero(buffer + secret.size(), secret.capacity() - secret.size()));

  AssignSecret(secret, std::string(100, 'x'));
  EXPECT_EQ(secret, std::string(100, 'x'));
}

TEST(SecureMemoryTest, CoreDumpsAreDisabled) {
  ASSERT_TRUE(DisableCoreDumps());
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &limit), 0);
  EXPECT_EQ(limit.rlim_cur, 0u);
  EXPECT_EQ(limit.rlim_max, 0u);
}

}  // namespace
}  // namespace tavrel
