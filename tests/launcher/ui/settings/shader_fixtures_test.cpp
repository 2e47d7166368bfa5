// The shader preset fixtures are real GLSL: compiled once on Mesa in a GL 3.3 core context
// (under the test's own Xvfb), one compiles and the broken one does not, and the preset scan lists
// both: the list names files, it never compiles them.
#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "launcher/ui/settings/shader_presets.h"

namespace {

const std::string kFixtures = std::string(GBAVANTRO_SOURCE_DIR) + "/tests/launcher/ui/settings/shaders";

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class GlContext {
 public:
  GlContext() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    window_ = SDL_CreateWindow("shaders", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window_ != nullptr) context_ = SDL_GL_CreateContext(window_);
  }
  ~GlContext() {
    if (context_ != nullptr) SDL_GL_DeleteContext(context_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
  }
  bool ready() const { return context_ != nullptr; }

  // Compiles a fragment shader; true when it compiled, else the driver's log in *log.
  bool compiles(const std::string& source, std::string* log) const {
    auto create = reinterpret_cast<PFNGLCREATESHADERPROC>(SDL_GL_GetProcAddress("glCreateShader"));
    auto set_source = reinterpret_cast<PFNGLSHADERSOURCEPROC>(SDL_GL_GetProcAddress("glShaderSource"));
    auto compile = reinterpret_cast<PFNGLCOMPILESHADERPROC>(SDL_GL_GetProcAddress("glCompileShader"));
    auto get = reinterpret_cast<PFNGLGETSHADERIVPROC>(SDL_GL_GetProcAddress("glGetShaderiv"));
    auto info = reinterpret_cast<PFNGLGETSHADERINFOLOGPROC>(SDL_GL_GetProcAddress("glGetShaderInfoLog"));
    auto remove = reinterpret_cast<PFNGLDELETESHADERPROC>(SDL_GL_GetProcAddress("glDeleteShader"));
    const GLuint shader = create(GL_FRAGMENT_SHADER);
    const char* text = source.c_str();
    set_source(shader, 1, &text, nullptr);
    compile(shader);
    GLint ok = GL_FALSE;
    get(shader, GL_COMPILE_STATUS, &ok);
    char buffer[1024] = {};
    info(shader, sizeof buffer, nullptr, buffer);
    *log = buffer;
    remove(shader);
    return ok == GL_TRUE;
  }

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
};

TEST(ShaderFixtures, CompileOnMesaExceptTheBrokenOneWhichIsStillListed) {
  GlContext gl;
  ASSERT_TRUE(gl.ready()) << SDL_GetError();
  std::string log;
  EXPECT_TRUE(gl.compiles(slurp(kFixtures + "/crt/crt-lite.glsl"), &log)) << log;
  EXPECT_FALSE(gl.compiles(slurp(kFixtures + "/broken.glsl"), &log));
  EXPECT_FALSE(log.empty());
  refresh_shader_presets_in(kFixtures);
  ASSERT_EQ(g_shader_presets.size(), 2u);
  EXPECT_EQ(g_shader_presets[0].label, "Broken");
  EXPECT_EQ(g_shader_presets[1].label, "Crt Crt Lite");
}

}  // namespace
