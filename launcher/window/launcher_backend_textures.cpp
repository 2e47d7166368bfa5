// Artwork the views draw, loaded once per run from assets beside the executable. A texture that
// does not load stays absent (id 0) and its view slot stays empty.
#include <cstdio>
#include <string>

#include "launcher/window/launcher_backend_internal.h"
#include "launcher/core/launcher_device_options.h"
#include "launcher/platform/launcher_platform.h"
#include "launcher/ui/launcher_textures.h"
#include "launcher/ui/launcher_widgets.h"
#include "launcher/emoji/vantro_emoji.h"
#include "platform/regular_file.h"

namespace vui_backend {
namespace {

// Fills the global texture slots that the views draw from, taking file names from the system
// profile where it gives them and default pictures for most of the rest. Names are resolved to
// paths under the image folder, and the controller picture's file header decides how its
// transparency is obtained. load_textures does the loading and free_textures releases the slots,
// while the flag sheet goes to the emoji code instead of a slot.
constexpr const char* kImg = "assets/img/";
// The position is the g_cart index, so reordering the names changes which picture a slot holds.
constexpr const char* kCartFiles[5] = {"cart_empty.tga", "cart_red.tga", "cart_blue.tga", "cart_yellow.tga",
                                       "cart_green.tga"};
// TGA header: 18 bytes, pixel depth at byte 16.
constexpr int kTgaHeaderBytes = 18;
constexpr int kTgaDepthOffset = 16;
constexpr int kTgaDepthWithAlpha = 32;
// Tolerance per channel of the top-left colour key of pictures without alpha.
constexpr int kColorKeyTolerance = 24;

// Null and empty names count alike as not given, so both lead to the default picture or to none.
bool set(const char* s) { return s != nullptr && s[0] != '\0'; }

std::string img(const char* name) { return asset((std::string(kImg) + name).c_str()); }

void load(LauncherTexture& t, const std::string& path) { launcher_texture_load(&t, path.c_str()); }

// Reads only the header: a depth of 32 means the picture brings its own alpha, while 24 sends it
// to the colour key. A file that cannot be opened or read that far also answers false.
bool has_own_alpha(const std::string& path) {
  const gbavantro::platform::FdCloser file{gbavantro::platform::open_regular_file(path, nullptr)};
  if (file.fd < 0) return false;
  unsigned char header[kTgaHeaderBytes];
  return gbavantro::platform::read_exactly(file.fd, header, sizeof header, nullptr) &&
         header[kTgaDepthOffset] == kTgaDepthWithAlpha;
}

}  // namespace

void load_textures(const LauncherModel* m) {
  const LauncherSystemProfile* p = m->profile;
  // The model's own path is resolved without the image folder prefix, unlike the default picture.
  load(g_boxart, set(m->host_ptr_frame) ? asset(m->host_ptr_frame) : img("boxart.tga"));
  const std::string pad = img(p != nullptr && set(p->pad_image) ? p->pad_image : "pad.tga");
  if (has_own_alpha(pad)) load(g_pad, pad);
  else launcher_texture_load_colorkey(&g_pad, pad.c_str(), kColorKeyTolerance);
  // The alternative controller pictures have no default; without a name their slots are left
  // alone.
  if (p != nullptr && set(p->pad_image_alt)) load(g_pad_analog, img(p->pad_image_alt));
  if (p != nullptr && set(p->pad_image_alt2)) load(g_pad_digital, img(p->pad_image_alt2));
  load(g_brand, img(p != nullptr && set(p->brand_image) ? p->brand_image : "brand_mark.tga"));
  if (p != nullptr && set(p->wordmark_image)) load(g_wordmark, img(p->wordmark_image));
  // Cartridge and tpak pictures are loaded only when the model reports at least one pak port.
  if (launcher_model_pak_ports(m) > 0) {
    for (int i = 0; i < 5; ++i) load(g_cart[i], img(kCartFiles[i]));
    load(g_tpak, img("tpak_empty.tga"));
  }
  load(g_verdict_ok, img("verdict_ok.tga"));
  load(g_verdict_warn, img("verdict_warn.tga"));
  load(g_verdict_bad, img("verdict_bad.tga"));
  load(g_verdict_none, img("verdict_none.tga"));
  load(g_memcard, img("memcard.tga"));
  if (vantro_emoji_flags_load(img("flags.png").c_str()) == 0)
    std::fprintf(stderr, "[vui] no flag sheet at assets/img/flags.png; flags fall back to the emoji provider\n");
}

void free_textures() {
  for (LauncherTexture* t : {&g_boxart, &g_pad, &g_pad_analog, &g_pad_digital, &g_brand, &g_verdict_ok, &g_verdict_warn,
                             &g_verdict_bad, &g_verdict_none, &g_memcard, &g_wordmark})
    launcher_texture_free(t);
  // These slots are released unconditionally, even when no pak port caused them to be loaded.
  for (LauncherTexture& t : g_cart) launcher_texture_free(&t);
  launcher_texture_free(&g_tpak);
}

}  // namespace vui_backend
