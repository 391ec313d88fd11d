// The private work folder of the application shell's temporary files (unlocked copies of locked
// PDFs): one folder per process made with mkdtemp (mode 0700) under $TMPDIR (else /tmp) on first
// use, removed with everything in it when the process exits. Empty when it cannot be made.
#pragma once

#include <string>

std::string ShellWorkDir();
