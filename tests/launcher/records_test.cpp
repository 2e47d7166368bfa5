// The launcher records as a C99 compiler and a C++ compiler lay them out must agree byte for
// byte, or a C host and the launcher would read each other's fields at the wrong places.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "launcher/core/launcher_records.h"
#include "records_c99_check.h"

namespace {

TEST(LauncherRecords, CAndCxxLayoutsAgree) {
  const std::size_t cxx[] = {sizeof(LauncherModel),
                             sizeof(VantroLauncherCConfig),
                             sizeof(VantroLauncherCSettings),
                             sizeof(LauncherSystemProfile),
                             sizeof(VantroLauncherCBiosVerify),
                             sizeof(LauncherPadInfo),
                             offsetof(LauncherModel, settings),
                             offsetof(LauncherModel, hotkey_rows),
                             offsetof(VantroLauncherCConfig, bios_verify),
                             offsetof(VantroLauncherCSettings, netplay_view)};
  for (int i = 0; i < static_cast<int>(std::size(cxx)); ++i) {
    EXPECT_EQ(c99_record_size(i), cxx[i]) << "record check " << i;
  }
}

TEST(LauncherRecords, FieldOrderOfTheHostBlocksHolds) {
  // Hosts fill these by layout: the fields named by the settings block and the configuration
  // keep their order.
  EXPECT_LT(offsetof(VantroLauncherCSettings, output_method), offsetof(VantroLauncherCSettings, scale));
  EXPECT_LT(offsetof(VantroLauncherCSettings, sample_rate), offsetof(VantroLauncherCSettings, volume));
  EXPECT_LT(offsetof(VantroLauncherCSettings, pad_source), offsetof(VantroLauncherCSettings, pad_deadzone));
  EXPECT_EQ(sizeof(VantroLauncherCSettings::pad_deadzone), 8 * sizeof(std::int32_t));
  EXPECT_EQ(sizeof(VantroLauncherCSettings::pad_guid), 8u * 40u);
  EXPECT_EQ(sizeof(VantroLauncherCSettings::key_codes), 8u * 24u * sizeof(std::int32_t));
  EXPECT_LT(offsetof(VantroLauncherCConfig, offers_screen_kind), offsetof(VantroLauncherCConfig, offers_system_panel));
  EXPECT_LT(offsetof(VantroLauncherCConfig, netplay_view_names), offsetof(VantroLauncherCConfig, netplay_view_name_count));
  EXPECT_EQ(offsetof(LauncherModel, title), 0u);
  EXPECT_LT(offsetof(LauncherModel, rom_size_label), offsetof(LauncherModel, settings));
  EXPECT_LT(offsetof(LauncherModel, config_page), offsetof(LauncherModel, key_rows));
  EXPECT_EQ(sizeof(LauncherModel::key_rows), 8u * 24u * 32u);
  EXPECT_EQ(offsetof(LauncherDiscSlot, default_path), 16u);
}

TEST(LauncherRecords, CCallersReachTheDigests) {
  EXPECT_EQ(c99_crc32_of_check_string(), 0xCBF43926ul);
  char hex[41];
  c99_sha1_hex_of_empty(hex);
  EXPECT_EQ(std::string(hex), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(LauncherRecords, CHostDrivesTheModel) {
  char label[16];
  EXPECT_EQ(c99_drive_model(label), 1 * 1000 + 29 * 10 + 0);
  EXPECT_STREQ(label, "32000 Hz");
}

}  // namespace
