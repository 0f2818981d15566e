/*
 * Checks the configuration that assemble_app_config builds from ConfigSettings: the identity and
 * version strings, the two window descriptions with their flags, the deep-link schemes and updater
 * plugin entries, the generated default window icon, and strict x.y.z version parsing. Most tests
 * start from default-constructed settings, so the expected values are the built-in defaults.
 */
#include <gtest/gtest.h>

#include "config/app_config.h"

namespace tn::config {
namespace {

TEST(AppConfig, IdentityAndVersion) {
  const auto c = assemble_app_config(ConfigSettings{});
  EXPECT_EQ(c.product_name, "TavroNotes");
  EXPECT_EQ(c.version, "1.0.2");
  EXPECT_EQ(c.semantic_version, (SemanticVersion{1, 0, 2}));
  EXPECT_EQ(c.identifier, "com.kelmora.zorvane-desktop");
  EXPECT_EQ(c.package_name, "zorvane-desktop");
  EXPECT_EQ(c.dev_url, "http://127.0.0.1:1420/");
}

TEST(AppConfig, TwoWindowsInOrderWithTheirFlags) {
  const auto c = assemble_app_config(ConfigSettings{});
  ASSERT_EQ(c.windows.size(), 2u);
  const auto& main = c.windows[0];
  const auto& floater = c.windows[1];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "index.html");
  EXPECT_EQ(main.title, "TavroNotes");
  EXPECT_EQ(std::pair(main.width, main.height), std::pair(1000, 700));
  EXPECT_TRUE(main.create && main.visible && main.decorations && main.resizable && main.shadow);
  EXPECT_FALSE(main.center || main.transparent || main.always_on_top || main.skip_taskbar || main.accept_first_mouse);

  EXPECT_EQ(floater.label, "floater");
  EXPECT_EQ(floater.url, "index.html#/floater");
  EXPECT_EQ(std::pair(floater.width, floater.height), std::pair(220, 72));
  EXPECT_TRUE(floater.create && floater.center && floater.transparent && floater.always_on_top &&
              floater.skip_taskbar && floater.accept_first_mouse);
  EXPECT_FALSE(floater.visible || floater.resizable || floater.decorations || floater.shadow);
  for (const auto& w : c.windows) {
    EXPECT_TRUE(w.maximizable && w.minimizable && w.closable && w.focus) << w.label;
  }
}

TEST(AppConfig, ServiceSettings) {
  ConfigSettings settings;
  settings.update_host = "updates.example.org";
  const auto c = assemble_app_config(settings);
  EXPECT_EQ(c.deep_link_schemes(), (std::vector<std::string>{"tavronotes", "zorvaneapp"}));
  // The endpoint is the configured update_host placed into an https URL; the {{target}}, {{arch}}
  // and {{current_version}} placeholders stay as literal text in the configuration.
  EXPECT_EQ(c.plugins["updater"]["endpoints"],
            nlohmann::json::array({"https://updates.example.org/updates/{{target}}/{{arch}}/{{current_version}}"}));
  EXPECT_EQ(c.plugins["updater"]["pubkey"], "");
  EXPECT_EQ(c.plugins.size(), 2u);
}

TEST(AppConfig, DefaultWindowIconIs32By32Rgba) {
  const auto icon = make_default_window_icon();
  EXPECT_EQ(icon.width, 32);
  EXPECT_EQ(icon.height, 32);
  // 32 by 32 pixels at four bytes each gives 4096 bytes.
  ASSERT_EQ(icon.rgba.size(), 4096u);
  EXPECT_EQ(icon.rgba[3], 0) << "corners are transparent";
  // Offset 3 is the alpha byte of the top-left pixel; (16 * 32 + 4) * 4 + 3 = 2067 is the alpha
  // byte of row 16, column 4.
  EXPECT_EQ(icon.rgba[(16 * 32 + 4) * 4 + 3], 255) << "the body is opaque";
}

TEST(SemanticVersionParse, Table) {
  EXPECT_EQ(parse_semantic_version("1.0.2"), (SemanticVersion{1, 0, 2}));
  EXPECT_EQ(parse_semantic_version("10.20.30"), (SemanticVersion{10, 20, 30}));
  // Each form must throw std::invalid_argument: missing or extra parts, an empty part, a leading
  // zero, a letter, a surrounding space or a sign.
  for (const char* bad : {"", "1", "1.0", "1.0.", "1.0.2.3", "01.0.2", "1.a.2", "1.0.2 ", " 1.0.2", "-1.0.2"}) {
    EXPECT_THROW(parse_semantic_version(bad), std::invalid_argument) << bad;
  }
}

}  // namespace
}  // namespace tn::config
