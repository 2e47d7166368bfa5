// The moderation list and moderation.ini: a golden round trip, the reader's limits, and ids and
// labels from other players that must not add entries of their own.
#include <gtest/gtest.h>

#include <string>

#include "launcher/online/vantro_moderation.h"
#include "support/temp_dir.h"

namespace {

std::string file_text(const std::string& path) {
  const auto b = gbavantro::testing::read_bytes(path);
  return std::string(b.begin(), b.end());
}

// The saved file must start with exactly this text, so a change to the writer's header has to be
// made here as well.
const std::string kHeader =
    "# Players you have chosen not to hear from, or not to meet.\n#\n"
    "# The key on the left is an opaque account id from the lobby server.\n"
    "# The name on the right is only a LABEL, so this file is readable --\n"
    "# it is never matched on, and it is whatever the player was last\n"
    "# called. Renaming does not escape this list, and nobody inherits an\n"
    "# entry by taking a name.\n#\n"
    "#   [ignored]  their chat is hidden\n"
    "#   [blocked]  hidden everywhere, and the matchmaker is asked not to\n"
    "#              pair you\n#\n"
    "# Written by the launcher; safe to edit by hand while it is closed.\n";

struct Moderation : ::testing::Test {
  gbavantro::testing::TempDir dir;
  std::string ini() const { return dir.file("moderation.ini"); }
};

// Covers the reader's choices in one file: values are trimmed, the first '=' splits the line, a
// missing '=' gives an empty label, and unknown sections are skipped. An id of 40 characters is
// dropped. Saving puts ignored entries before blocked ones, whatever their order in the input.
TEST_F(Moderation, GoldenRoundTrip) {
  dir.write("moderation.ini",
            "; hand-written\n[blocked]\n  bad1 = Someone  \nlonely\n[other]\nskipped = x\n[ignored]\nquiet=Q = R\r\n" +
                std::string(40, 'x') + " = too long\n");
  vantro_moderation_load(dir.path().c_str());
  ASSERT_EQ(vantro_moderation_count(), 3);
  EXPECT_EQ(vantro_moderation_level("lonely"), 2);
  EXPECT_EQ(vantro_moderation_level("quiet"), 1);
  // A blocked player also counts as ignored, but not the other way round.
  EXPECT_EQ(vantro_moderation_is_ignored("bad1"), 1);
  EXPECT_EQ(vantro_moderation_is_blocked("quiet"), 0);
  ASSERT_EQ(vantro_moderation_save(), 0);
  EXPECT_EQ(file_text(ini()), kHeader + "\n[ignored]\nquiet = Q = R\n\n[blocked]\nbad1 = Someone\nlonely = \n");
}

TEST_F(Moderation, SetChangesMovesAndRemoves) {
  EXPECT_EQ(vantro_moderation_save(), -1);  // before any load
  vantro_moderation_load(dir.path().c_str());
  vantro_moderation_set("a", "A", 2);
  vantro_moderation_set("b", "B", 2);
  vantro_moderation_set("c", "C", 1);
  // Unlike the reader, which drops an id this long, the setter cuts it to 39 characters. The entry
  // is then removed by its shortened id.
  vantro_moderation_set(std::string(40, 'L').c_str(), nullptr, 1);
  char id[64];
  ASSERT_EQ(vantro_moderation_get(3, id, sizeof id, nullptr, 0, nullptr), 1);
  EXPECT_EQ(std::string(id), std::string(39, 'L'));
  vantro_moderation_set(id, nullptr, 0);
  vantro_moderation_set("a", "", 1);  // blocked -> ignored, label kept
  int level = 0;
  char label[8];
  vantro_moderation_get(0, id, sizeof id, label, sizeof label, &level);
  EXPECT_STREQ(label, "A");
  EXPECT_EQ(level, 1);
  // Removal does not keep the order: a, b, c becomes c, b. An index obtained before a removal may
  // therefore name another entry afterwards.
  vantro_moderation_set("a", nullptr, 0);  // the last entry takes the first place
  vantro_moderation_get(0, id, sizeof id, nullptr, 0, nullptr);
  EXPECT_STREQ(id, "c");
  EXPECT_EQ(file_text(ini()), kHeader + "\n[ignored]\nc = C\n\n[blocked]\nb = B\n");
  EXPECT_EQ(vantro_moderation_get(2, id, sizeof id, nullptr, 0, nullptr), 0);
}

TEST_F(Moderation, BlockedListLengthAndWholeIds) {
  vantro_moderation_load(dir.path().c_str());
  EXPECT_EQ(vantro_moderation_blocked_list(nullptr, 0), 0u);
  vantro_moderation_set("abc", "", 2);
  vantro_moderation_set("zz", "", 1);
  vantro_moderation_set("de", "", 2);
  char buffer[16];
  // The length is that of the joined text "abc;de", without a terminator, so a caller can ask for
  // it first and then reserve one byte more.
  EXPECT_EQ(vantro_moderation_blocked_list(nullptr, 0), 6u);
  // Six bytes hold five characters, which is too few for "abc;de". The second id is left out whole
  // instead of being cut, because a shortened id would name somebody else.
  EXPECT_EQ(vantro_moderation_blocked_list(buffer, 6), 6u);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(vantro_moderation_blocked_list(buffer, 3), 6u);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(vantro_moderation_blocked_list(buffer, sizeof buffer), 6u);
  EXPECT_STREQ(buffer, "abc;de");
}

TEST_F(Moderation, OutsideTextCannotInjectEntries) {
  vantro_moderation_load(dir.path().c_str());
  vantro_moderation_set("victim", "name\n[blocked]\nfriend = x", 1);
  // Each of these ids would be read back differently from how it was written, so the setter
  // refuses it instead of changing it. Labels are treated more gently: their line breaks become
  // spaces.
  for (const char* bad : {"a\nb", "x=y", "[blocked]", "#c", ";c", " lead", "trail\t", "tab\there", "cr\r"}) {
    vantro_moderation_set(bad, "label", 2);
  }
  EXPECT_EQ(vantro_moderation_count(), 1);
  // Reading the file again shows that the text on disk holds one entry too, not just the list in
  // memory.
  vantro_moderation_load(dir.path().c_str());
  ASSERT_EQ(vantro_moderation_count(), 1);
  char label[64];
  vantro_moderation_get(0, nullptr, 0, label, sizeof label, nullptr);
  EXPECT_STREQ(label, "name [blocked] friend = x");
  EXPECT_EQ(vantro_moderation_level("friend"), 0);
}

TEST_F(Moderation, FolderTooLongForThePathKeepsTheListInMemory) {
  // The folder name alone is over 1100 characters, so no file path can be formed. Changes still
  // work until the program ends, but saving reports failure.
  vantro_moderation_load((dir.path().string() + "/" + std::string(1100, 'd')).c_str());
  vantro_moderation_set("kept", "", 2);
  EXPECT_EQ(vantro_moderation_is_blocked("kept"), 1);
  EXPECT_EQ(vantro_moderation_save(), -1);
}

TEST_F(Moderation, ReaderStopsAt512EntriesAndSkipsLongLines) {
  std::string text = "[ignored]\n" + std::string(600, 'q') + "\n";
  // With 600 ids in the file, id0 to id511 are kept and the last 88 are dropped. The long line
  // before them must not end the section.
  for (int i = 0; i < 600; ++i) text += "id" + std::to_string(i) + "\n";
  dir.write("moderation.ini", text);
  vantro_moderation_load(dir.path().c_str());
  EXPECT_EQ(vantro_moderation_count(), 512);
  EXPECT_EQ(vantro_moderation_level("id0"), 1);
  vantro_moderation_set("new", "", 1);
  EXPECT_EQ(vantro_moderation_count(), 512);
}

}  // namespace
