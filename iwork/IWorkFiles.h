// File pieces of the iWork writers: an index part is assembled from strings and from work files
// written page by page.
#pragma once

#include <cstdio>
#include <string>

// Writes all of `bytes` to `file`; true when every byte was written.
bool IWorkWriteAll(FILE* file, const std::string& bytes);

// Appends the whole file at `path` (UTF-8) to `file`; false when it cannot be read or written.
bool IWorkAppendFile(FILE* file, const std::string& path);

// The package work folder of an iWork writer: "<tempRoot>/TempCreateDir", or the private work
// folder's "TempCreateDir" when no root is given.
std::wstring IWorkPackageFolder(const std::wstring& tempRoot);
