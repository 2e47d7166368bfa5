// The launcher window for real under Xvfb (the test runs inside its own, tests/support/with_xvfb.sh):
// metrics, textures read back with glGetTexImage, the window capture and the script player.
#include <GL/gl.h>
#include <SDL.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/platform/launcher_platform.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

// stb_image.h only declares the reading side, so the writer is declared by hand. It needs C
// linkage to match the library's symbol.
extern "C" int stbi_write_png(const char* filename, int w, int h, int comp, const void* data, int stride_in_bytes);

namespace {

using gbavantro::testing::ScopedEnv;

// Each test gets its own real window with a current GL context, a fresh model, and a temporary
// folder as the working directory.
class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    // The tests use bare file names, so the working directory decides where images and screenshots
    // land. TearDown moves back before dir_ is destroyed.
    std::filesystem::current_path(dir_.path());
    ASSERT_EQ(launcher_platform_open(&platform_, "Launcher test", 1100, 880), 1);
    model_ = std::make_unique<LauncherModel>();
  }
  void TearDown() override {
    launcher_platform_close(&platform_);
    std::filesystem::current_path(old_);
  }
  // Clears a band of the window over its full width. GL counts rows from the bottom, so y = 0 is
  // the lowest row, and the scissor limits the clear to h rows. Nothing is presented; the pixels
  // stay in the back buffer.
  void fill(int y, int h, float r, float g, float b) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, y, platform_.drawable_width, h);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  }
  // Frames until the script has quit (or a limit); the view seen after each frame.
  std::vector<int> run_frames(int limit) {
    std::vector<int> views;
    // The view is stored after the step, so the frame in which the script quits is counted too.
    for (int i = 0; i < limit && model_->result == 0; ++i) {
      launcher_debug_step(&platform_, model_.get());
      views.push_back(model_->view);
    }
    return views;
  }

  gbavantro::testing::TempDir dir_;
  std::filesystem::path old_;
  LauncherPlatform platform_{};
  std::unique_ptr<LauncherModel> model_;
};

TEST_F(Window, OpensAtTheWantedSizeOnA96DpiScreen) {
  EXPECT_NE(platform_.window, nullptr);
  EXPECT_NE(platform_.gl_context, nullptr);
  EXPECT_EQ(platform_.width, 1100);
  EXPECT_EQ(platform_.height, 880);
  EXPECT_EQ(platform_.drawable_width, 1100);
  EXPECT_FLOAT_EQ(platform_.ui_scale, 1.0f);
  EXPECT_FLOAT_EQ(platform_.pixel_ratio, 1.0f);
  launcher_platform_set_icon(&platform_, "missing.png");  // silently nothing
  launcher_platform_present(&platform_);
}

// The scale follows the display's DPI when SDL can report one (Xvfb's outputs report no size,
// so SDL has none there and the scale comes from the drawable alone; the DPI rules themselves
// are tabled in the geometry tests).
TEST_F(Window, ScaleFollowsTheDisplayDpi) {
  float hdpi = 0.0f;
  const bool known = SDL_GetDisplayDPI(0, nullptr, &hdpi, nullptr) == 0 && hdpi > 0.0f;
  // 96 DPI is a scale of 1, and lower values do not shrink the interface: 144 gives 1.5, 72 gives
  // 1.
  const float scale = known && hdpi / 96.0f > 1.0f ? hdpi / 96.0f : 1.0f;
  EXPECT_NEAR(platform_.ui_scale, scale, 0.01f);
  int w = 0, h = 0;
  SDL_GetWindowSize(platform_.window, &w, &h);
  // The width is in interface units and loses its fraction: 1100 drawable pixels at a scale of 1.5
  // give 733.
  EXPECT_EQ(platform_.width, static_cast<int>(static_cast<float>(platform_.drawable_width) / platform_.ui_scale));
  EXPECT_NEAR(platform_.pixel_ratio, static_cast<float>(w) / static_cast<float>(platform_.width), 0.01f);
}

TEST_F(Window, ColourKeyReadBack) {
  // Top-left (10,20,30); one pixel equal in RGB but other alpha; one 1 away; one far.
  const unsigned char rgba[] = {10, 20, 30, 255, 10, 20, 30, 128, 11, 20, 30, 255,
                                200, 0, 0, 255,  10, 20, 30, 255, 0, 0, 0, 255};
  ASSERT_NE(stbi_write_png("key.png", 3, 2, 4, rgba, 12), 0);
  struct Case {
    int threshold;  // -1: the plain loader
    std::vector<int> alpha;
  };
  // The key is the RGB of the top-left pixel, and its alpha is not compared, so the second pixel
  // vanishes at threshold 0. Threshold 1 also takes the pixel with red 11, and -5 acts like 0. The
  // plain loader keeps the alpha as stored.
  const Case cases[] = {{-1, {255, 128, 255, 255, 255, 255}},
                        {0, {0, 0, 255, 255, 0, 255}},
                        {-5, {0, 0, 255, 255, 0, 255}},
                        {1, {0, 0, 0, 255, 0, 255}}};
  for (const Case& c : cases) {
    LauncherTexture t{};
    if (c.threshold == -1) {
      launcher_texture_load(&t, "key.png");
    } else {
      launcher_texture_load_colorkey(&t, "key.png", c.threshold);
    }
    ASSERT_NE(t.id, 0u);
    EXPECT_EQ(t.width, 3);
    EXPECT_EQ(t.height, 2);
    unsigned char back[24] = {};
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back);
    glBindTexture(GL_TEXTURE_2D, 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(back[i * 4 + 3], c.alpha[i]) << "threshold " << c.threshold << " pixel " << i;
    EXPECT_EQ(back[3 * 4], 200);  // colour untouched
    launcher_texture_free(&t);
    EXPECT_EQ(t.id, 0u);
    // Freeing clears the id but leaves the size as it was.
    EXPECT_EQ(t.width, 3);
  }
  // The 7s make it visible that a failed load resets the fields instead of leaving old ones
  // behind.
  LauncherTexture missing{7, 7, 7};
  launcher_texture_load(&missing, "missing.png");
  EXPECT_EQ(missing.id, 0u);
  EXPECT_EQ(missing.width, 0);
  launcher_texture_free(&missing);
  int w = -1;
  unsigned char* pixels = launcher_image_load_rgba("key.png", &w, nullptr);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 3);
  // Byte 7 is the alpha of the second pixel, unchanged because no colour key is applied here.
  EXPECT_EQ(pixels[7], 128);
  launcher_image_free(pixels);
  EXPECT_EQ(launcher_image_load_rgba("missing.png", &w, nullptr), nullptr);
}

TEST_F(Window, CaptureWritesTheTopRowFirst) {
  // Row 0 is the bottom one in GL, so blue lies below red. A PNG starts with its top row, so the
  // capture has to turn the rows round.
  fill(0, 1, 0, 0, 1);
  fill(1, 1, 1, 0, 0);
  ASSERT_EQ(launcher_capture_png("small.png", 3, 2), 1);
  int w = 0, h = 0, n = 0;
  unsigned char* png = stbi_load("small.png", &w, &h, &n, 0);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(png[0], 255);   // top row red
  // With 3 pixels of 3 bytes, the second row starts at byte 9, and its first blue value is byte
  // 11.
  EXPECT_EQ(png[11], 255);  // bottom row blue
  stbi_image_free(png);
  EXPECT_EQ(launcher_capture_png("none.png", 0, 2), 0);
  EXPECT_EQ(launcher_capture_png("no-such-folder/x.png", 3, 2), 0);
}

TEST_F(Window, ScriptFrameTiming) {
  // The variable must be set before launcher_debug_init, which takes the script from it.
  ScopedEnv script("LNG_SCRIPT", "view:settings;wait:2;shot:a.png");
  launcher_debug_init();
  ASSERT_EQ(launcher_debug_active(), 1);
  fill(0, platform_.drawable_height, 0, 1, 0);
  std::vector<int> views;
  bool shot_before_5 = false;
  // The loop normally ends when the script quits; the 10 only stops a script that never does.
  for (int frame = 1; frame <= 10 && model_->result == 0; ++frame) {
    launcher_debug_step(&platform_, model_.get());
    views.push_back(model_->view);
    // The picture must not be there early: the wait has to hold it back until frame 5.
    if (frame < 5 && std::filesystem::exists("a.png")) shot_before_5 = true;
    if (frame == 5) {
      EXPECT_TRUE(std::filesystem::exists("a.png"));
    }
  }
  EXPECT_FALSE(shot_before_5);
  EXPECT_EQ(views.size(), 6u);  // quit in frame 6
  EXPECT_EQ(views.front(), 1);
  EXPECT_EQ(model_->result, 2);
}

TEST_F(Window, ScriptPiecesAndArguments) {
  struct Case {
    const char* script;
    int commands;
    int page;
  };
  // Pieces that are empty or blank are dropped. The page is held between 0 and 7, so 12 gives 7
  // and -3 gives 0. The number may have a blank and a plus sign before it, and text after it is
  // ignored.
  const Case cases[] = {{" ;;  ;player:12;  quit ", 2, 7}, {"player:-3", 1, 0}, {"player: +5x", 1, 5}};
  for (const Case& c : cases) {
    ScopedEnv script("LNG_SCRIPT", c.script);
    launcher_debug_init();
    *model_ = LauncherModel{};
    // A start value that no case expects shows that the command really set the page.
    model_->config_page = 3;
    run_frames(10);
    EXPECT_EQ(model_->config_page, c.page) << c.script;
    // The last two scripts hold no quit, yet the result is 2: running out of commands ends the
    // launcher too.
    EXPECT_EQ(model_->result, 2) << c.script;
  }
  std::string seventy;
  for (int i = 0; i < 70; ++i) seventy += "wait:0;";
  ScopedEnv script("LNG_SCRIPT", seventy.c_str());
  testing::internal::CaptureStderr();
  launcher_debug_init();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[dbg] script: 64 commands\n");
  *model_ = LauncherModel{};
  // The script is cut at 64 commands. Each wait:0 still takes one frame, and the quit follows in a
  // frame of its own: 64 + 1 = 65.
  EXPECT_EQ(run_frames(100).size(), 65u);
}

TEST_F(Window, ScriptSizeTextAndUnknownCommands) {
  // The text is 30 letters and a character of two bytes, 32 bytes in all. SDL's event text holds
  // 32 with its terminator, so one byte of that character would fit but not both. The blank after
  // quit is part of the command name and makes it unknown.
  ScopedEnv script("LNG_SCRIPT", "size:0x600;size:640x480;text:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\xC3\xA9;quit ;key:nokey");
  launcher_debug_init();
  SDL_PumpEvents();
  // Events left from opening the window are thrown away, so the text event found below comes from
  // the script.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  testing::internal::CaptureStderr();
  // Each step runs one command. The first has a width of 0 and leaves the window size alone.
  launcher_debug_step(&platform_, model_.get());
  EXPECT_EQ(platform_.width, 1100);
  launcher_debug_step(&platform_, model_.get());
  EXPECT_EQ(platform_.width, 640);
  launcher_debug_step(&platform_, model_.get());
  SDL_Event e{};
  ASSERT_EQ(SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT), 1);
  EXPECT_EQ(std::string(e.text.text), std::string(30, 'a'));  // the two-byte character is not split
  launcher_debug_step(&platform_, model_.get());
  launcher_debug_step(&platform_, model_.get());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[dbg] unknown command: quit \n"), std::string::npos) << err;
  EXPECT_NE(err.find("[dbg] unknown key: nokey\n"), std::string::npos) << err;
  // Five steps have run the five commands, and unknown ones do not stop the script; it has not
  // quit yet.
  EXPECT_EQ(model_->result, 0);
}

}  // namespace
