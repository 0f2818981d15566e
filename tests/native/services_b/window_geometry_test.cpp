/*
 * Tests the window geometry helpers. They turn JSON sizes and positions into logical pixels,
 * dividing physical values by the scale factor, and describe monitors in physical pixels. They
 * also centre a size in a work area, decide whether a window rectangle lies off every monitor, and
 * choose where a parked window comes back.
 */
#include "shell/services/window_geometry.h"

#include <gtest/gtest.h>

namespace tn::shell {
namespace {

using nlohmann::json;

TEST(WindowGeometry, SizesConvertToLogicalPixels) {
  struct Case {
    json value;
    int scale;
    int width, height;
  };
  // Physical values are divided by the scale, so 480x160 at scale 2 is 240x80; with no "type" the
  // values count as logical. In the last case 191/2 = 95.5 rounds to 96 and 49/2 = 24.5 rounds to
  // 25.
  const Case cases[] = {
      {{{"type", "Logical"}, {"width", 240}, {"height", 80}}, 2, 240, 80},
      {{{"type", "Physical"}, {"width", 480}, {"height", 160}}, 2, 240, 80},
      {{{"width", 190}, {"height", 48}}, 1, 190, 48},
      {{{"type", "Physical"}, {"width", 191}, {"height", 49}}, 2, 96, 25},  // rounds half away from zero
  };
  for (const auto& c : cases) {
    auto size = parse_size(c.value, c.scale);
    ASSERT_TRUE(size) << c.value.dump() << ": " << size.error();
    EXPECT_EQ(size->width, c.width) << c.value.dump();
    EXPECT_EQ(size->height, c.height) << c.value.dump();
  }
}

TEST(WindowGeometry, BadSizesAreRefusedWithTheReason) {
  // Each bad value must fail with an error that contains its quoted reason; 1e9 is a number but is
  // refused as out of range.
  const std::pair<json, const char*> cases[] = {
      {json::array({1, 2}), "an object"},
      {{{"type", "Inches"}, {"width", 1}, {"height", 1}}, "\"Logical\" or \"Physical\""},
      {{{"width", "wide"}, {"height", 1}}, "missing number \"width\""},
      {{{"width", 10}}, "missing number \"height\""},
      {{{"width", 0}, {"height", 10}}, "at least 1x1"},
      {{{"width", 1e9}, {"height", 10}}, "out of range"},
  };
  for (const auto& [value, reason] : cases) {
    auto size = parse_size(value, 1);
    ASSERT_FALSE(size) << value.dump();
    EXPECT_NE(size.error().find(reason), std::string::npos) << size.error();
  }
}

TEST(WindowGeometry, PositionsMayBeNegativeAndPhysical) {
  auto p = parse_position({{"type", "Physical"}, {"x", -200}, {"y", 50}}, 2);
  ASSERT_TRUE(p);
  // -200/2 = -100 and 50/2 = 25, so negative coordinates are accepted; a position missing "y" is
  // refused.
  EXPECT_EQ(p->x, -100);
  EXPECT_EQ(p->y, 25);
  EXPECT_FALSE(parse_position({{"x", 1}}, 1));
}

TEST(WindowGeometry, SetterValueTakesTheFirstKeyPresent) {
  const json args = {{"label", "main"}, {"size", {{"width", 1}}}};
  // setter_value returns a pointer into args for the first listed key that is present, here "size"
  // because "value" is absent, and null when none is present.
  EXPECT_EQ(setter_value(args, {"value", "size"}), &args.at("size"));
  EXPECT_EQ(setter_value(args, {"value"}), nullptr);
}

TEST(WindowGeometry, MonitorsAreDescribedInPhysicalPixels) {
  // The logical rect and work area are multiplied by the scale 2: x 1920 becomes 3840, 1280x720
  // becomes 2560x1440, work-area y 30 becomes 60 and height 690 becomes 1380.
  const auto m = monitor_json("DP-1", {1920, 0, 1280, 720}, {1920, 30, 1280, 690}, 2);
  EXPECT_EQ(m, json::parse(R"({"name":"DP-1","position":{"x":3840,"y":0},"size":{"width":2560,"height":1440},
    "workArea":{"position":{"x":3840,"y":60},"size":{"width":2560,"height":1380}},"scaleFactor":2})"));
  // An empty monitor name comes out as a JSON null.
  EXPECT_TRUE(monitor_json("", {0, 0, 1, 1}, {0, 0, 1, 1}, 1)["name"].is_null());
}

TEST(WindowGeometry, CentresInTheWorkArea) {
  // x = 0 + (1920 - 220) / 2 = 850 and y = 30 + (1050 - 72) / 2 = 30 + 489 = 519.
  const auto p = centre_in({0, 30, 1920, 1050}, {220, 72});
  EXPECT_EQ(p.x, 850);
  EXPECT_EQ(p.y, 519);
}

}  // namespace
}  // namespace tn::shell

namespace tn::shell {
namespace {

TEST(WindowGeometry, APositionIsOffScreenOnlyWhenItOverlapsNoMonitor) {
  // Two monitors side by side; the second spans x 1920 to 3200 and y 0 to 1024.
  const std::vector<LogicalRect> monitors = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Case {
    LogicalRect window;
    bool outside;
  };
  // A window counts as outside only when it shares no pixel with any monitor. Starting at x 3199
  // keeps one column on the second monitor, while x 3200 only touches its right edge. {1500,1050}
  // overlaps the first monitor from y 1050 to 1080 and the second from x 1920. {2000,1024} starts
  // exactly at the second monitor's bottom edge.
  const Case cases[] = {
      {{100, 100, 1000, 700}, false},   {{4200, 177, 1000, 700}, true},  // parked right of the rightmost monitor
      {{3199, 0, 1000, 700}, false},                                     // one pixel column still on the second monitor
      {{3200, 0, 1000, 700}, true},     {{-1000, 0, 1000, 700}, true},   // left of the first
      {{100, 1080, 1000, 700}, true},                                    // below the first
      {{1500, 1050, 1000, 700}, false},  // reaches into both from below the first's bottom edge
      {{2000, 1024, 100, 100}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outside_all_monitors(c.window, monitors), c.outside)
        << c.window.x << "," << c.window.y << " " << c.window.width << "x" << c.window.height;
  }
  // With no monitors, every window is outside.
  EXPECT_TRUE(outside_all_monitors({0, 0, 10, 10}, {}));
}

TEST(WindowGeometry, AParkedWindowComesBackOntoAMonitor) {
  const std::vector<LogicalRect> monitors = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  const LogicalRect primary_work{0, 30, 1920, 1050};
  const LogicalSize size{1000, 700};
  struct Case {
    std::optional<LogicalPoint> before;
    LogicalPoint want;
  };
  // The fallback 460,205 centres 1000x700 in the primary work area: (1920-1000)/2 = 460 and 30 +
  // (1050-700)/2 = 205. A saved point is kept when the window placed there overlaps some monitor.
  const Case cases[] = {
      {LogicalPoint{100, 80}, {100, 80}},     // where it was
      {LogicalPoint{2100, 50}, {2100, 50}},   // on the second monitor
      {std::nullopt, {460, 205}},             // never placed: centred on the primary monitor
      {LogicalPoint{4200, 177}, {460, 205}},  // itself off every monitor
      {LogicalPoint{-1000, 0}, {460, 205}},
  };
  for (const auto& c : cases) {
    const auto at = unparked_position(c.before, size, monitors, primary_work);
    EXPECT_EQ(at.x, c.want.x);
    EXPECT_EQ(at.y, c.want.y);
    // In every case, the returned position must put the window on some monitor.
    EXPECT_FALSE(outside_all_monitors({at.x, at.y, size.width, size.height}, monitors));
  }
}

}  // namespace
}  // namespace tn::shell
