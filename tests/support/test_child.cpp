// A small program for tests of child processes, the same on every system:
//   talvo_test_child exit N       ends with exit code N
//   talvo_test_child sleep S      sleeps S seconds, then ends with 0
//   talvo_test_child cwd FILE     writes its working folder to FILE
//   talvo_test_child echo         copies its input to its output, line by line, until the input ends
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "exit" && argc == 3) return std::atoi(argv[2]);
  if (command == "sleep" && argc == 3) {
    std::this_thread::sleep_for(std::chrono::seconds(std::atoi(argv[2])));
    return 0;
  }
  if (command == "cwd" && argc == 3) {
    std::ofstream(argv[2], std::ios::binary) << std::filesystem::current_path().string() << "\n";
    return 0;
  }
  if (command == "echo" && argc == 2) {
#ifdef _WIN32
    // Bytes as they are, no CR LF translation.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    // Line by line, so that a reader sees each line as soon as it is complete.
    for (int c; (c = std::fgetc(stdin)) != EOF;) {
      std::fputc(c, stdout);
      if (c == '\n') std::fflush(stdout);
    }
    return 0;
  }
  std::fprintf(stderr, "usage: talvo_test_child exit N | sleep S | cwd FILE | echo\n");
  return 2;
}
