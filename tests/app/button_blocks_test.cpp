/*
 * Checks that a button's block runs on each click or callActionBlock, that a new block replaces
 * the old one, and that with no block nothing happens.
 */
#include <gtest/gtest.h>

#include <QPushButton>

#include "app/ButtonBlocks.h"

TEST(ButtonBlocks, BlockRunsOnClickAndIsReplaced) {
  QPushButton button;
  int first = 0, second = 0;
  callActionBlock(&button);  // no block yet: nothing happens
  setBlock(&button, [&] { ++first; });
  button.click();
  setBlock(&button, [&] { ++second; });
  button.click();
  callActionBlock(&button);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
}
