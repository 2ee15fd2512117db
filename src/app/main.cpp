// The program: one GLFW window with an OpenGL 3 context, Dear ImGui on top,
// and the wallet's state drawn every frame until the window closes.
//
// The loop sleeps in glfwWaitEvents while nothing happens; while a wallet job
// runs it wakes every JOB_POLL_INTERVAL_MS to pick up the job's message. When
// it draws and when it sleeps is app::FramePacing's decision. Everything is
// torn down in the reverse order of creation.
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <openssl/crypto.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "app/automation/widget_dump.h"
#include "app/automation/widget_registry.h"
#include "app/frame.h"
#include "app/frame_pacing.h"
#include "app/jobs/background_work.h"
#include "app/program.h"
#include "app/ui/fonts.h"
#include "app/wallet_app.h"
#include "app/window_fit.h"
#include "platform/crash_dumps.h"
#include "platform/library_search.h"
#include "platform/startup_error.h"
#include "platform/window_teardown.h"

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F  // absent from the OpenGL 1.1 header of Windows
#endif

namespace {

constexpr int WINDOW_WIDTH = 960;
constexpr int WINDOW_HEIGHT = 540;
constexpr int WINDOW_MIN_WIDTH = 820;
constexpr int WINDOW_MIN_HEIGHT = 460;
constexpr const char* WINDOW_TITLE = "TALVO WALLET";
// How long work off the GUI thread may take to end once the window closes:
// a cancelled job ends within a second.
constexpr std::chrono::milliseconds BACKGROUND_WORK_GRACE{3000};

// Grey of the window behind everything, and of its very first frame.
constexpr float CLEAR_COLOUR = 0.1f;

constexpr const char* UNKNOWN_GLFW_ERROR = "unknown error";
std::string last_glfw_error = UNKNOWN_GLFW_ERROR;

// "<what> after <ms> ms" on standard error, for scripts/bench-startup.sh.
void trace_since(std::chrono::steady_clock::time_point started, const char* what) {
  const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started);
  std::fprintf(stderr, "%s after %.1f ms\n", what, elapsed.count());
  std::fflush(stderr);
}

void remember_glfw_error(int, const char* description) {
  last_glfw_error = description ? description : UNKNOWN_GLFW_ERROR;
}

// Set when a poll delivers input that can change what the next frame shows.
// The window's callbacks are installed before Dear ImGui's, which call them
// in turn.
bool input_arrived = false;
void note_key(GLFWwindow*, int, int, int, int) { input_arrived = true; }
void note_char(GLFWwindow*, unsigned int) { input_arrived = true; }
void note_mouse_button(GLFWwindow*, int, int, int) { input_arrived = true; }
void note_scroll(GLFWwindow*, double, double) { input_arrived = true; }

void note_input_of(GLFWwindow* window) {
  glfwSetKeyCallback(window, note_key);
  glfwSetCharCallback(window, note_char);
  glfwSetMouseButtonCallback(window, note_mouse_button);
  glfwSetScrollCallback(window, note_scroll);
}

// Sets the window's size limits; a window larger than the work area of the
// primary monitor (high scaling on a small screen) is shrunk into it first.
void fit_window_on_screen(GLFWwindow* window, int min_width, int min_height) {
  app::PixelRect content;
  glfwGetWindowPos(window, &content.x, &content.y);
  glfwGetWindowSize(window, &content.width, &content.height);
  app::WindowFrameSize frame;
  glfwGetWindowFrameSize(window, &frame.left, &frame.top, &frame.right, &frame.bottom);
  app::PixelRect work_area;
  if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
    glfwGetMonitorWorkarea(monitor, &work_area.x, &work_area.y, &work_area.width, &work_area.height);
  }
  const app::WindowFit fit = app::fit_window_to_work_area(content, min_width, min_height, frame, work_area);
  glfwSetWindowSizeLimits(window, fit.min_width, fit.min_height, GLFW_DONT_CARE, GLFW_DONT_CARE);
  if (fit.changed) {
    glfwSetWindowSize(window, fit.content.width, fit.content.height);
    glfwSetWindowPos(window, fit.content.x, fit.content.y);
  }
}

int fail_to_start() {
  platform::report_startup_error(last_glfw_error);
  return 1;
}

// The background as an OpenGL texture: linear filtering, clamp-to-edge, no mipmaps.
ImTextureID upload_texture(const app::RgbaImage& image) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image.pixels.data());
  return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture));
}

void delete_texture(ImTextureID id) {
  const auto texture = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(id));
  if (texture != 0) glDeleteTextures(1, &texture);
}

}  // namespace

int run_program() {
  platform::restrict_library_search();  // before anything loads a library
  platform::disable_crash_dumps();      // before any secret is in memory
  // OpenSSL reads no configuration file, whichever library initialises it
  // later: the first initialisation decides, and a configuration can load
  // modules.
  OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
  const auto started = std::chrono::steady_clock::now();
  const bool trace_first_frame = std::getenv("TALVO_WALLET_TRACE_FIRST_FRAME") != nullptr;
  // Test hook: where to write each frame's widgets for end-to-end scripts.
  const char* widget_dump = std::getenv(app::WIDGET_DUMP_VARIABLE);

  glfwSetErrorCallback(remember_glfw_error);
  if (!glfwInit()) return fail_to_start();

  // Rasterising the fonts is the largest piece of work before the interface
  // can be drawn; it runs while the window and its OpenGL context are made,
  // at the content scale of the monitor the window will most likely open on.
  // The GUI context is created only once it is done (see build_font_atlas).
  float font_scale = 1;
  if (GLFWmonitor* monitor = glfwGetPrimaryMonitor())
    glfwGetMonitorContentScale(monitor, &font_scale, nullptr);
  auto font_atlas = std::make_unique<ImFontAtlas>();
  std::future<void> fonts_built = std::async(
      std::launch::async, [&atlas = *font_atlas, font_scale] { app::build_font_atlas(atlas, font_scale); });

  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  // Window sizes are logical points: scaled up on high-density monitors.
  glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
  GLFWwindow* window = glfwCreateWindow(WINDOW_WIDTH, WINDOW_HEIGHT, WINDOW_TITLE, nullptr, nullptr);
  if (window == nullptr) {
    fonts_built.wait();
    const int status = fail_to_start();
    glfwTerminate();
    return status;
  }
  float scale_x = 1;
  float scale_y = 1;
  glfwGetWindowContentScale(window, &scale_x, &scale_y);
  fit_window_on_screen(window, static_cast<int>(WINDOW_MIN_WIDTH * scale_x),
                       static_cast<int>(WINDOW_MIN_HEIGHT * scale_y));
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);
  // The window is painted in its plain colour at once; the interface follows
  // as soon as fonts and renderer are ready, the picture once it is decoded.
  glClearColor(CLEAR_COLOUR, CLEAR_COLOUR, CLEAR_COLOUR, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glfwSwapBuffers(window);
  if (trace_first_frame) trace_since(started, "first frame");

  fonts_built.wait();
  // A window opened on a monitor of another scale needs its own sizes.
  if (scale_x != font_scale) app::build_font_atlas(*font_atlas, scale_x);
  IMGUI_CHECKVERSION();
  ImGui::CreateContext(font_atlas.get());
  ImGuiIO& io = ImGui::GetIO();
  // No persistence: window geometry and GUI memory are neither read nor written.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  app::use_font_atlas(*font_atlas, scale_x);
  note_input_of(window);
  ImGui_ImplGlfw_InitForOpenGL(window, true);
  ImGui_ImplOpenGL3_Init("#version 130");

  std::optional<app::WalletApp> state = app::create_app(upload_texture);

  bool first_frame = true;
  app::FramePacing pacing;
  while (!glfwWindowShouldClose(window)) {
    input_arrived = false;
    const bool wait = pacing.must_wait();
    if (!wait) {
      glfwPollEvents();
    } else if (const int wait_ms = app::repaint_after_ms(*state); wait_ms < 0) {
      glfwWaitEvents();
    } else {
      glfwWaitEventsTimeout(wait_ms / 1000.0);
    }
    pacing.frame_begins(wait, input_arrived);

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    app::update_frame(*state);
    ImGui::Render();
    if (widget_dump != nullptr) app::write_widget_dump(widget_dump);
    pacing.frame_drawn(app::widget_registry_fingerprint());

    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(CLEAR_COLOUR, CLEAR_COLOUR, CLEAR_COLOUR, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window);

    if (first_frame) {
      if (trace_first_frame) trace_since(started, "first interface frame");
      app::start_background_decoding(*state);
      first_frame = false;
    }
  }

  // Work still running off the GUI thread uses what the static destructors
  // tear down at exit (TLS, the secret memory pool): a running wallet job is
  // asked to stop, and all of it gets a moment to end.
  if (state->busy && state->job_progress) state->job_progress->request_cancel();
  const bool work_ended = app::wait_for_background_work(BACKGROUND_WORK_GRACE);

  // Reverse order: the state (open wallet, job channel) and its texture, the
  // renderer and platform back ends, the GUI context, the window, GLFW.
  const ImTextureID background = state->background;
  state.reset();
  delete_texture(background);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  font_atlas.reset();  // shared with the context, which does not free it
  glfwDestroyWindow(window);
  if (platform::unload_window_libraries_at_exit()) glfwTerminate();
  if (!work_ended) {
    // Still running (a payment waiting on its server): the process ends
    // without the static destructors that work would run into.
    std::fflush(nullptr);
    std::_Exit(0);
  }
  return 0;
}
