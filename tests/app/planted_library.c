/* A library planted where the wallet must never load from: beside the program
   under the name of a system library it loads by bare name (dwmapi.dll), and
   as the module of a planted OpenSSL configuration. Loaded, it appends its own
   name to the file that TALVO_PLANTED_MARKER names, so the test sees that it
   ran. Built with MinGW-w64 by scripts/test-windows.sh. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  WCHAR marker[MAX_PATH];
  WCHAR self[MAX_PATH];
  DWORD length = GetEnvironmentVariableW(L"TALVO_PLANTED_MARKER", marker, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return TRUE;
  DWORD self_length = GetModuleFileNameW(instance, self, MAX_PATH);
  HANDLE file = CreateFileW(marker, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(file, self, self_length * sizeof(WCHAR), &written, NULL);
    WriteFile(file, L"\r\n", 2 * sizeof(WCHAR), &written, NULL);
    CloseHandle(file);
  }
  return TRUE;
}

/* The entry point OpenSSL looks for in a provider module; never reached when
   the library is not loaded. */
__declspec(dllexport) int OSSL_provider_init(const void* handle, const void* in, const void** out,
                                             void** ctx) {
  (void)handle;
  (void)in;
  (void)out;
  (void)ctx;
  return 0;
}
