// The composition root: once start-up has connected the hooks, the media
// layer sees the map model's view origin and the world's script trace.
#include <gtest/gtest.h>

#include "media/media.h"
#include "startup/startup.h"
#include "world/world.h"

namespace {

TEST(StartupConnect, MediaSeesTheMapViewAndTheScriptTrace) {
  startup_connect();
  const int oldx = mapx, oldy = mapy;
  mapx = 40;
  mapy = 3;
  ClearMouseRanges();
  AddMouseRange(3, 0, 0, 256, 256);
  SetRangeGrid(3, 32, 32);
  CheckMouseRangesAt(70, 40, 1);
  EXPECT_EQ(MouseMapX, 42);
  EXPECT_EQ(MouseMapY, 4);
  ClearMouseRanges();
  mapx = oldx;
  mapy = oldy;

  ASSERT_NE(zarcon_lastvrmcall, nullptr);
  EXPECT_EQ(zarcon_lastvrmcall, &lastvrmcall);
}

}  // namespace
