// The netplay views drawn in process: the lobby list, chat and emoji text, the report modal, the
// tandem lobby's note, the room settings and a sprite glyph in the font atlas.
#include <gtest/gtest.h>

#include <string>

#include "flag_sheet_writer.h"
#include "launcher/emoji/vantro_emoji.h"
#include "launcher/ui/launcher_emoji_sprites.h"
#include "launcher/ui/launcher_views.h"
#include "launcher/ui/netplay/np_emoji_text.h"
#include "launcher/ui/netplay/np_lobby_psx.h"
#include "launcher/ui/netplay/np_room.h"
#include "launcher/ui/netplay/np_views.h"
#include "launcher/window/launcher_backend_internal.h"
#include "netplay_fixture.h"

namespace netplay_test {
namespace {

// Draws the netplay pages through the test frame loop and checks what was logged as text, what the
// fake table was asked to do and what the model holds afterwards. Host text passes through
// emoji_display, which swaps known emoji for private code points backed by sprites, and
// emoji_restore turns them back before chat is sent. The sprite list and the emoji size are
// globals, so the emoji tests load a flag sheet and set the size, by hand or by a font build,
// before converting text. Layout tests draw several frames because positions are read from frames
// already drawn.
constexpr char kFlagUs[] = "\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8";  // regional indicators U, S
// Regional indicators D and E. Each flag is two code points of four bytes, so eight bytes in all.
constexpr char kFlagDe[] = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";

// A flag sheet with cells for US (red) and DE (green) only.
void load_flag_sheet(const std::filesystem::path& folder) {
  constexpr int kCell = 8;
  launcher_test::Sheet sheet(26 * kCell, 26 * kCell);
  // The second letter picks the column and the first the row. US is column 18, row 20, so its cell
  // starts at x 144, y 160; DE is column 4, row 3, at x 32, y 24.
  sheet.fill(('S' - 'A') * kCell, ('U' - 'A') * kCell, kCell, kCell, 255, 0, 0, 255);
  sheet.fill(('E' - 'A') * kCell, ('D' - 'A') * kCell, kCell, kCell, 0, 255, 0, 255);
  const std::vector<std::uint8_t> png = launcher_test::png_of(sheet);
  const std::string path = (folder / "flags.png").string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // A failed ASSERT leaves only this helper, which must return void for it; the calling test runs
  // on.
  ASSERT_NE(f, nullptr);
  std::fwrite(png.data(), 1, png.size(), f);
  std::fclose(f);
  ASSERT_EQ(vantro_emoji_flags_load(path.c_str()), 1);
}

TEST_F(NetplayTest, OnlinePageListsLobbies) {
  // The values come back in the row: 2 of 4 players, a lock mark, and a dash for the ping of -1.
  // The second lobby has no name and a ping of 35, which gives the substitute name and "35 ms".
  VantroLauncherCNetplayLobby locked = FakeNetplay::lobby("srv-1", "Sunday Cup", 2, 4, 1, -1, "US");
  fake_.lobbies = {locked, FakeNetplay::lobby("lan:127.0.0.1:7790", "", 1, 2, 0, 35, "de")};
  std::snprintf(m()->settings.netplay_name, sizeof m()->settings.netplay_name, "Ann");
  m()->view = 3;
  frame([&] { draw_ui(m(), theme_, 1100); });
  EXPECT_TRUE(text_log::shown("[US]"));  // no flag sheet: the letters
  EXPECT_TRUE(text_log::shown("Sunday Cup  [locked]"));
  EXPECT_TRUE(text_log::shown("2/4"));
  EXPECT_TRUE(text_log::shown("—"));
  EXPECT_TRUE(text_log::shown("Unnamed lobby"));
  EXPECT_TRUE(text_log::shown("35 ms"));
  EXPECT_FALSE(text_log::shown("No lobbies yet - host one."));
  EXPECT_EQ(fake_.count("connect"), 0);  // already connected
  EXPECT_EQ(fake_.count("refresh_lobbies"), 1);
  EXPECT_EQ(fake_.threads.size(), 1u);
  // The emptied list shows on the next frame without a new refresh, so the page reads the table's
  // current entries while drawing.
  fake_.lobbies.clear();
  frame([&] { draw_ui(m(), theme_, 1100); });
  EXPECT_TRUE(text_log::shown("No lobbies yet - host one."));
  EXPECT_EQ(fake_.count("refresh_lobbies"), 1);  // listed once per visit
}

TEST_F(NetplayTest, ViewsStayEmptyWithoutTheTable) {
  m()->netplay_enabled = false;
  for (int view : {3, 7, 8, 9}) {
    m()->view = view;
    frame([&] { draw_ui(m(), theme_, 1100); });
    EXPECT_FALSE(text_log::seen("LOBBIES") || text_log::seen("NETPLAY") || text_log::seen("SIGN IN") ||
                 text_log::seen("PLAYERS"))
        << view;
  }
  // Turning netplay off must stop the calls as well as the drawing, even the connect and the
  // refresh.
  EXPECT_TRUE(fake_.calls.empty());
}

TEST_F(NetplayTest, EmojiDisplayAndRestore) {
  load_flag_sheet(cwd());
  // No font build runs in this test, so the sprite size is set by hand.
  g_emoji_px = 16;
  const std::string text = std::string("gg ") + kFlagUs + " and " + kFlagDe + "!";
  // emoji_restore is given no size, so its target must have kEmojiRestoreSize bytes.
  char shown[256], back[kEmojiRestoreSize];
  emoji_display(text.c_str(), shown, sizeof shown);
  // Code points are handed out in order of first appearance: the US flag gets the first, the
  // German one the second.
  EXPECT_EQ(std::string(shown), "gg \xF3\xB0\x80\x80 and \xF3\xB0\x80\x81!");  // U+F0000, U+F0001
  emoji_restore(shown, back);
  EXPECT_EQ(std::string(back), text);
  char again[256];
  emoji_display(kFlagUs, again, sizeof again);
  EXPECT_STREQ(again, "\xF3\xB0\x80\x80");  // the same emoji keeps its code point

  // Host text naming our sprites directly shows U+FFFD, and does not turn into a flag on resend.
  emoji_display("x\xF3\xB0\x80\x80y\xEE\x80\x81z", shown, sizeof shown);
  // The host sent U+F0000 and U+E001, one from each private range in use. Each becomes one
  // replacement character and the plain letters around them stay.
  EXPECT_STREQ(shown, "x\xEF\xBF\xBDy\xEF\xBF\xBDz");
  emoji_restore(shown, back);
  EXPECT_STREQ(back, shown);

  // Six bytes hold five characters and the terminator.
  char small[6];
  emoji_display("abcdefgh", small, sizeof small);
  EXPECT_STREQ(small, "abcde");

  // The store is full at 1,024 sprites: the next distinct emoji stays plain UTF-8.
  while (g_emoji_sprites.size() < kEmojiSpriteLimit) {
    // Two flags are stored already, so the first filler is number 2 with code point U+F0002. The
    // size is read before the push, which keeps each code point in step with its index.
    EmojiSprite filler;
    filler.text = "filler" + std::to_string(g_emoji_sprites.size());
    filler.codepoint = 0xF0000 + static_cast<uint32_t>(g_emoji_sprites.size());
    g_emoji_sprites.push_back(filler);
  }
  const char kFlagFr[] = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";
  emoji_display(kFlagFr, shown, sizeof shown);
  EXPECT_STREQ(shown, kFlagFr);
}

TEST_F(NetplayTest, SpriteGlyphHasPixelsInTheAtlas) {
  load_flag_sheet(cwd());
  const vui_backend::FontFiles fonts = vui_backend::load_fonts();
  vui_backend::apply_scale(theme_, fonts, 1.0f);  // first build: sets the sprite size
  char shown[32];
  // Showing the flag for the first time stores its sprite and marks the atlas as out of date; only
  // the second apply_scale below puts its pixels in.
  emoji_display(kFlagUs, shown, sizeof shown);
  ASSERT_EQ(g_emoji_sprites.size(), 1u);
  ASSERT_TRUE(g_emoji_sprites[0].ready);
  ASSERT_TRUE(g_emoji_atlas_dirty);
  vui_backend::apply_scale(theme_, fonts, 1.0f);
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  // Nothing uploads the atlas in this test, so a nonzero id is enough to draw with.
  atlas->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));
  // The lookup without fallback returns null for a missing glyph; the ordinary one could return a
  // substitute and hide the failure.
  const ImFontGlyph* glyph = atlas->Fonts[0]->FindGlyphNoFallback(static_cast<ImWchar>(vui::kPrivateUseFirst));
  ASSERT_NE(glyph, nullptr);
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  atlas->GetTexDataAsRGBA32(&pixels, &w, &h);
  // The average of the glyph's texture coordinates, scaled to pixels, is its middle, away from
  // blended edges.
  const int x = static_cast<int>((glyph->U0 + glyph->U1) * 0.5f * w), y = static_cast<int>((glyph->V0 + glyph->V1) * 0.5f * h);
  const unsigned char* p = pixels + (static_cast<size_t>(y) * w + x) * 4;
  EXPECT_GT(p[0], 200);  // the sheet's red cell
  EXPECT_LT(p[1], 60);
  EXPECT_GT(p[3], 200);
  // Drawn as text, the glyph's quad samples that place of the atlas.
  bool drawn = false;
  frame([&] {
    ImGui::Begin("sprite");
    draw_host_text(shown);
    // Text drawing copies the glyph's coordinates into its vertices unchanged, so an exact
    // comparison of floats works. The list is read before End, while this window is still the
    // current one.
    for (const ImDrawVert& v : ImGui::GetWindowDrawList()->VtxBuffer) drawn = drawn || (v.uv.x == glyph->U0 && v.uv.y == glyph->V0);
    ImGui::End();
  });
  EXPECT_TRUE(drawn);
}

TEST_F(NetplayTest, ChatPanelSendsTrimsAndHidesIgnored) {
  // The panel works through these callbacks alone, so the test hands it the fake's lobby chat
  // entries.
  ChatPanelIo io{fake_.table.user_data, fake_.table.lobby_chat_count, fake_.table.lobby_chat_send, fake_.table.lobby_chat_line};
  char input[256] = "   ";
  EXPECT_FALSE(np_chat_send(m(), io, input, "fail"));
  EXPECT_TRUE(fake_.sent_chat.empty());
  EXPECT_STREQ(input, "");  // spaces only: trailing spaces trimmed, nothing sent
  std::snprintf(input, sizeof input, "  hi there  ");
  EXPECT_TRUE(np_chat_send(m(), io, input, "fail"));
  EXPECT_EQ(fake_.sent_chat, std::vector<std::string>{"hi there"});
  EXPECT_STREQ(input, "");
  // A nonzero return means the send failed. The typed text then stays for another try, and the
  // caller's own failure message becomes the status.
  fake_.send_rc = 1;
  std::snprintf(input, sizeof input, "again");
  EXPECT_FALSE(np_chat_send(m(), io, input, "Chat is not available in this room."));
  EXPECT_STREQ(m()->netplay_status, "Chat is not available in this room.");
  EXPECT_STREQ(input, "again");

  const auto line = [](const char* sender, const char* account, const char* text, uint32_t stamp) {
    VantroLauncherCNetplayChatLine l{};
    std::snprintf(l.sender, sizeof l.sender, "%s", sender);
    std::snprintf(l.account_id, sizeof l.account_id, "%s", account);
    std::snprintf(l.text, sizeof l.text, "%s", text);
    l.stamp = stamp;
    return l;
  };
  fake_.lobby_chat = {line("Ann", "acct-a", "hello %s %n", 1), line("Troll", "acct-t", "spam spam", 2)};
  // The ignore entry is matched to the second chat line, which carries the same account id.
  vantro_moderation_set("acct-t", "Troll", VANTRO_MOD_IGNORED);
  uint32_t stamp = 0;
  bool focus = false;
  char edit[256] = "";
  frame([&] {
    ImGui::Begin("chat");
    draw_chat_panel(m(), theme_, io, "lobby_chat", "CHAT", "Say hello", "Message the lobby…", "fail", edit, &stamp, &focus);
    ImGui::End();
  });
  EXPECT_TRUE(text_log::shown("hello %s %n"));  // drawn as text, never as a format
  EXPECT_FALSE(text_log::shown("spam spam"));
  // The stamp moves to the hidden line's 2, so an ignored message still counts as read.
  EXPECT_EQ(stamp, 2u);
}

TEST_F(NetplayTest, ReportWithAStaleReasonSendsHarassment) {
  // 9 is outside the list of reasons and falls back to the harassment key, while 4 is a real entry
  // and keeps its own.
  EXPECT_STREQ(np_report_reason_key(9), "harassment");
  EXPECT_STREQ(np_report_reason_key(4), "spam");
  m()->np.report_open = true;
  m()->np.report_reason = 9;
  std::snprintf(m()->np.report_message_id, sizeof m()->np.report_message_id, "msg-7");
  std::snprintf(m()->np.report_sender, sizeof m()->np.report_sender, "Troll");
  const auto draw = [&] { draw_netplay_modals(m(), theme_); };
  frame(draw);
  frame(draw);
  // "Send Report" sits on Cancel's line, one item spacing on (the last label of a window has no
  // rectangle of its own in the log).
  const text_log::ItemRect* cancel = text_log::rect_of("Cancel");
  ASSERT_NE(cancel, nullptr);
  // The click lands 20 pixels inside the button, at the height of Cancel's middle.
  click(cancel->x1 + ImGui::GetStyle().ItemSpacing.x + 20, (cancel->y0 + cancel->y1) / 2, draw);
  EXPECT_EQ(fake_.report_reasons, std::vector<std::string>{"harassment"});
  EXPECT_FALSE(m()->np.report_open);
  EXPECT_STREQ(m()->netplay_status, "Report sent to the moderation queue.");
}

TEST_F(NetplayTest, TandemLobbyWithAnEmptyConsoleB) {
  fake_.in_lobby = 1;
  fake_.seat_count = 4;
  // Returning 1 makes the lobby a tandem one.
  fake_.table.lobby_kind = [](void*) { return 1; };
  fake_.members = {FakeNetplay::member(0, "Me", 1, 1, -1), FakeNetplay::member(1, "Ann", 0, 0, 30)};
  m()->view = 7;
  frame([&] { draw_ui(m(), theme_, 1100); });
  EXPECT_TRUE(text_log::seen("Tandem lobby"));
  EXPECT_TRUE(text_log::seen("Console B is empty — the match will start as a standard 2-player race."));
  // Of the four seats, 0 and 1 were taken. A member in seat 3 puts someone on Console B, so the
  // note goes away although seat 2 is still free.
  fake_.members.push_back(FakeNetplay::member(3, "Bo", 0, 0, 30));
  frame([&] { draw_ui(m(), theme_, 1100); });
  EXPECT_FALSE(text_log::seen("Console B is empty — the match will start as a standard 2-player race."));
}

TEST_F(NetplayTest, RoomSettingsClampAndGuestsFollowTheHost) {
  np_room_set_delay(m(), &fake_.table, 1);
  EXPECT_EQ(m()->np.match_input_delay, 2);
  np_room_set_delay(m(), &fake_.table, 25);
  EXPECT_EQ(m()->np.match_input_delay, 20);
  np_room_set_prediction(m(), &fake_.table, 40);
  EXPECT_EQ(m()->np.match_input_prediction, 16);
  // The table receives the clamped numbers, not the requested ones: 1 becomes 2 and 25 becomes 20.
  EXPECT_EQ(fake_.delays_set, (std::vector<int>{2, 20}));
  EXPECT_EQ(fake_.predictions_set, std::vector<int>{16});

  // A guest's frames read the host's values again, whatever was changed locally.
  fake_.in_lobby = 1;
  fake_.host = 0;
  fake_.delay = 7;
  fake_.prediction = 11;
  m()->np.room_open = true;
  m()->view = 7;
  // Emptied so that the host's calls above are not taken for calls made by the guest's frames.
  fake_.delays_set.clear();
  for (int i = 0; i < 3; ++i) {
    // The local value is spoiled before every frame, so each draw has to fetch the host's 7 again.
    m()->np.match_input_delay = 3;
    frame([&] { draw_ui(m(), theme_, 1100); });
  }
  EXPECT_EQ(m()->np.match_input_delay, 7);
  EXPECT_EQ(m()->np.match_input_prediction, 11);
  // A guest only reads: the locally changed 3 must not be sent to the table.
  EXPECT_TRUE(fake_.delays_set.empty());
  EXPECT_TRUE(text_log::seen(" (set by the host)"));
}

}  // namespace
}  // namespace netplay_test

namespace netplay_test {
namespace {

TEST_F(NetplayTest, PlayStationLobbyRows) {
  m()->profile = &kSystemProfilePsx;
  fake_.in_lobby = 1;
  // One callback serves both the report of a card's state and the offer; a negative offer marks
  // the former, so the two are counted under separate names.
  fake_.table.set_memcard_offer = [](void* u, int has, int offer) {
    fake_of(u)->record(offer < 0 ? "memcard_state" : "memcard_offer");
    (void)has;
  };
  VantroLauncherCNetplayMember host = FakeNetplay::member(0, "Host", 0, 1, 20);
  // Only the host is given a known retail BIOS. The other member is left without one, which brings
  // up the OpenBIOS note.
  host.bios_known = 1;
  host.has_retail_bios = 1;
  VantroLauncherCNetplayMember me = FakeNetplay::member(1, "Me", 1, 0, -1);
  me.memcard_capable = me.has_memcard = me.memcard_offered = 1;
  fake_.members = {host, me};
  m()->view = 7;
  frame([&] { draw_ui(m(), theme_, 1100); });
  EXPECT_EQ(fake_.count("memcard_state"), 1);  // once a frame
  // Seat 1 appears as P2, and the card it offers takes slot 2.
  EXPECT_TRUE(text_log::shown("P2 (Me) brings their memory card — it is slot 2 for everyone this match."));
  EXPECT_TRUE(text_log::seen("1 or more users lacks proprietary BIOS, using OpenBIOS for this session instead.\nNote: Save "
                             "states are not cross compatible with SCPH1001 and OpenBIOS sessions"));
  char tip[320];
  np_memcard_tooltip(tip, sizeof tip, me, false, false, true, true);
  EXPECT_STREQ(tip, "Guest memory cards are turned off by the host — the match uses the\nhost's slot choices only.\nClick to "
                    "allow P2's card.");
}

}  // namespace
}  // namespace netplay_test

namespace netplay_test {
namespace {

TEST_F(NetplayTest, TypedEmojiTurnIntoSpritesWithTheCursorAfterThem) {
  load_flag_sheet(cwd());
  g_emoji_px = 16;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "hi %s!", kFlagUs);
  // The callback is run on hand-made data, with no text field behind it. BufTextLen leaves out the
  // terminator while BufSize counts the whole array.
  ImGuiInputTextCallbackData data;
  data.EventFlag = ImGuiInputTextFlags_CallbackEdit;
  data.Buf = buffer;
  data.BufSize = sizeof buffer;
  data.BufTextLen = static_cast<int>(std::strlen(buffer));
  data.CursorPos = 3 + 8;  // right after the flag
  emoji_input_callback(&data);
  EXPECT_STREQ(buffer, "hi \xEE\x80\x80!");  // U+E000: sprite 0 as Dear ImGui holds it
  // Three bytes of "hi " and eight of the flag put the cursor at 11. The sprite takes three bytes,
  // so the cursor must move back to 6 to stay right after it.
  EXPECT_EQ(data.CursorPos, 6);
  EXPECT_EQ(data.SelectionStart, 6);
  // Sent, the sprite goes out as the emoji again.
  ChatPanelIo io{fake_.table.user_data, fake_.table.lobby_chat_count, fake_.table.lobby_chat_send, fake_.table.lobby_chat_line};
  EXPECT_TRUE(np_chat_send(m(), io, buffer, "fail"));
  EXPECT_EQ(fake_.sent_chat, std::vector<std::string>{std::string("hi ") + kFlagUs + "!"});
  char restored[kEmojiRestoreSize];
  // 0xFF and 0xFE cannot start a UTF-8 sequence, so they must be copied through without swallowing
  // the text that follows.
  emoji_restore("\xFF\xFE ok", restored);
  EXPECT_STREQ(restored, "\xFF\xFE ok");  // invalid lead bytes pass one at a time
}

}  // namespace
}  // namespace netplay_test

namespace netplay_test {
namespace {

TEST_F(NetplayTest, NarrowLobbyPutsTheChatUnderTheSeats) {
  fake_.in_lobby = 1;
  fake_.members = {FakeNetplay::member(0, "Me", 1, 1, -1)};
  m()->view = 7;
  // Draws the lobby into a window of a chosen width, so that both layouts can be compared within
  // one test.
  const auto lobby_in = [&](float width) {
    frame([&] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(width, 860));
      ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoScrollbar);
      draw_lobby(m(), theme_);
      ImGui::End();
    });
  };
  // The second frame lets the child windows take the sizes found in the first.
  for (int i = 0; i < 2; ++i) lobby_in(900);
  ImGuiWindow* side = child("lobby_side");
  ASSERT_NE(side, nullptr);
  EXPECT_EQ(side->Size.y, 320);
  ImGuiWindow* seats = child("lobby_seats");
  ASSERT_NE(seats, nullptr);
  // The chat starts at or below the bottom of the seats, with one pixel allowed for rounding.
  EXPECT_GT(side->Pos.y, seats->Pos.y + seats->Size.y - 1);
  // The layout changes somewhere between 900 and 1000: here the chat is a column 380 wide and
  // taller than the 320 it had below the seats.
  for (int i = 0; i < 2; ++i) lobby_in(1000);
  side = child("lobby_side");
  ASSERT_NE(side, nullptr);
  EXPECT_EQ(side->Size.x, 380);
  EXPECT_GT(side->Size.y, 320);
}

}  // namespace
}  // namespace netplay_test
