// The fixed-capacity secret buffer: no reallocation, wiped on clear.
#include "app/ui/secret_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace app {
namespace {

TEST(SecretText, AssignAndClearWipeTheWholeCapacity) {
  SecretText secret(64);
  const char* storage = secret.data();
  secret.assign("correct horse battery staple");
  EXPECT_EQ(secret.view(), "correct horse battery staple");
  EXPECT_EQ(secret.data(), storage);  // never moves

  secret.assign("short");
  EXPECT_EQ(secret.view(), "short");
  // The tail of the longer old text is gone too.
  EXPECT_TRUE(std::all_of(secret.data() + 5, secret.data() + 64, [](char c) { return c == 0; }));

  secret.clear();
  EXPECT_TRUE(secret.empty());
  EXPECT_TRUE(std::all_of(secret.data(), secret.data() + 64, [](char c) { return c == 0; }));
}

TEST(SecretText, AssignCutsAtCapacityAndStaysTerminated) {
  SecretText secret(8);
  secret.assign(std::string(100, 'x'));
  EXPECT_EQ(secret.view(), std::string(7, 'x'));
  EXPECT_EQ(secret.c_str()[7], '\0');
}

TEST(SecretText, EditedInPlaceLikeATextField) {
  SecretText secret(PASSWORD_CAPACITY);
  std::string typed = "пароль";
  std::copy(typed.begin(), typed.end(), secret.data());
  EXPECT_EQ(secret.view(), typed);
  EXPECT_EQ(secret.capacity(), PASSWORD_CAPACITY);
}

}  // namespace
}  // namespace app
