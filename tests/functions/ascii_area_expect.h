// The state a function must leave behind when it closes: no window open,
// the console back in the ASCII area with its cursor where the traffic
// left it and the colours of received bytes.
#pragma once

#include <gtest/gtest.h>

#include "core/traffic_windows.h"
#include "screen/console.h"
#include "screen/screen_roles.h"
#include "screen/window_stack.h"

inline void ExpectAsciiAreaLeftAt(int column, int row) {
  EXPECT_EQ(WindowCount, 0);
  EXPECT_EQ(Console.left, kAsciiWindow.left);
  EXPECT_EQ(Console.top, kAsciiWindow.top);
  EXPECT_EQ(Console.right, kAsciiWindow.right);
  EXPECT_EQ(Console.bottom, kAsciiWindow.bottom);
  EXPECT_EQ(CursorColumn(), column);
  EXPECT_EQ(CursorRow(), row);
  EXPECT_EQ(Console.attribute, kTextAttr);
}
