// zvr-library-probe SONAME...: loads each library as the program does at
// its first call into it and writes "SONAME<TAB>the loader's reason" on a
// line for each one that cannot be loaded. The program runs it at start-up,
// so that it finds a broken library without mapping any of them itself.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (dlopen(argv[i], RTLD_NOW | RTLD_LOCAL)) continue;
    const char* reason = dlerror();
    std::string text = reason ? reason : "not found";
    for (char& c : text)
      if (c == '\n' || c == '\t') c = ' ';
    std::printf("%s\t%s\n", argv[i], text.c_str());
  }
  std::fflush(stdout);
  // Without the loaded libraries' exit handlers: some expect their own shut-down call first.
  _exit(0);
}
