#include "driver/fatal_error.hpp"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace torvek {

#ifdef _WIN32
namespace {

// A host built for the GUI subsystem has no console and, unless its creator redirected it, no
// standard error handle: a line written there would vanish, so the diagnostic goes to a message
// window instead. A console host, or a GUI host whose stderr was redirected to a file or a pipe,
// gets the line on stderr like everywhere else.
bool host_has_stderr() {
  if (GetConsoleWindow() != nullptr) return true;
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  return GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// user32.dll is loaded only here, when the process is about to end anyway, so that a console host
// does not map the windowing DLLs just because it loaded torvek.dll.
void show_message_window(const char* message) {
  const HMODULE user32 = LoadLibraryA("user32.dll");
  if (user32 == nullptr) return;
  using MessageBoxAFunction = int(WINAPI*)(HWND, LPCSTR, LPCSTR, UINT);
  const auto message_box = reinterpret_cast<MessageBoxAFunction>(
      reinterpret_cast<void*>(GetProcAddress(user32, "MessageBoxA")));
  if (message_box != nullptr) {
    message_box(nullptr, message, "torvek: fatal error",
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TASKMODAL);
  }
}

}  // namespace
#endif

[[noreturn]] void fatal_error(int code, const char* text) {
#ifdef _WIN32
  if (!host_has_stderr()) {
    char message[256];
    std::snprintf(message, sizeof message, "severe (%d): %s", code, text);
    show_message_window(message);
    std::exit(code);
  }
#endif
  std::fprintf(stderr, "torvek: severe (%d): %s\n", code, text);
  std::fflush(stderr);
  std::exit(code);
}

[[noreturn]] void internal_error(const char* what) {
#ifdef _WIN32
  if (!host_has_stderr()) {
    char message[512];
    std::snprintf(message, sizeof message, "internal error: %s", what);
    show_message_window(message);
    std::abort();
  }
#endif
  std::fprintf(stderr, "torvek: internal error: %s (a defect of the library; please report it)\n",
               what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace torvek
