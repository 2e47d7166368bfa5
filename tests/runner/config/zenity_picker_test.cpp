// The zenity adapter: argument vector, answers, cancel, a missing program and the time limit.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "runner/config/zenity_picker.h"
#include "runner/support/stand_in_zenity.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

const std::vector<DialogFilterEntry> kFilters{{"GBA ROM (*.gba;*.GBA)", "*.gba;*.GBA"}, {"All Files (*.*)", "*.*"}};

TEST(ZenityPicker, ArgumentVector) {
  // The quotes and the semicolon stay unescaped, because each argument is an element of its own
  // and no shell splits them.
  const std::vector<std::string> args = ZenityFilePicker::arguments("Pick \"it\"; now", kFilters);
  // Semicolons between patterns become spaces, and "*.*" becomes "*", since as a glob it would
  // hide names without a dot.
  const std::vector<std::string> expected{"--file-selection", "--title=Pick \"it\"; now",
                                          "--file-filter=GBA ROM (*.gba;*.GBA) | *.gba *.GBA",
                                          "--file-filter=All Files (*.*) | *"};
  EXPECT_EQ(args, expected);
}

TEST(ZenityPicker, AnswersAndCancel) {
  testing::TempDir dir;
  testing::StandInZenity zenity(dir.path());
  // Characters a shell would act on reach the picker untouched.
  zenity.answer({"/tmp/a b/$(x) 'q'.gba", ""});
  const ZenityFilePicker picker(std::chrono::seconds(20));
  EXPECT_EQ(picker.pick("T $HOME `id`", kFilters), "/tmp/a b/$(x) 'q'.gba");
  // The second prepared answer is empty, which counts as a cancel.
  EXPECT_EQ(picker.pick("T", kFilters), std::nullopt);
  EXPECT_EQ(zenity.calls(), 2);
  // Only the first call's leading arguments are compared; $HOME and the backquotes must arrive
  // unexpanded.
  EXPECT_EQ(zenity.arguments_log().rfind("--file-selection\n--title=T $HOME `id`\n", 0), 0u);
}

TEST(ZenityPicker, MissingProgramCancels) {
  testing::TempDir dir;
  ::setenv("DISPLAY", ":97", 1);
  ::setenv("PATH", dir.path().c_str(), 1);
  // PATH now names only an empty folder, so the program cannot be found, and that reads as a
  // cancel.
  EXPECT_EQ(ZenityFilePicker().pick("T", kFilters), std::nullopt);
}

TEST(ZenityPicker, TimeLimitKillsTheDialog) {
  testing::TempDir dir;
  testing::StandInZenity zenity(dir.path());
  zenity.answer({"HANG"});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ZenityFilePicker(std::chrono::milliseconds(300)).pick("T", kFilters), std::nullopt);
  // The bound is far above the 300 ms limit to allow for slow machines, yet it still catches a
  // wait that ignores the limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace gbavantro
