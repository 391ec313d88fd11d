// Reads image files back with an independent decoder (ImageMagick's identify) for the job tests.
#pragma once

#include <cstdio>
#include <string>

namespace jobtest {

// Whether ImageMagick's identify can be run.
inline bool HaveIdentify() { return std::system("identify -version >/dev/null 2>&1") == 0; }

// The output of a shell command (paths quoted by the caller).
// One argument for the shell: single-quoted, with each quote in it closed, escaped and reopened.
inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// identify's description of the file's first frame with the given format (e.g. "%w %h %m"); empty
// when it cannot decode the file.
inline std::string Identify(const std::string& path, const std::string& format) {
  return RunCommand("identify -format '" + format + "' '" + path + "[0]' 2>/dev/null");
}

}  // namespace jobtest
