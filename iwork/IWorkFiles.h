// File pieces of the iWork writers: an index part is assembled from strings and from work files
// written page by page.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>

// Writes all of `bytes` to `file`; true when every byte was written.
bool IWorkWriteAll(FILE* file, const std::string& bytes);

// Writes the wide text to `file` as UTF-8, converted a piece at a time so that no UTF-8 copy of a
// long text is made; the bytes are those of WStringToUtf8Lossy(text).
bool IWorkWriteWide(FILE* file, const std::wstring& text);

// Writes the wide texts one after the other (UTF-8, as IWorkWriteWide) to the file at `path`
// (UTF-8): a new file when `create`, else at the end of the existing one. False when the file
// cannot be opened, written or closed.
bool IWorkAppendWideFile(const std::string& path, bool create, std::initializer_list<const std::wstring*> texts);

// Appends the whole file at `path` (UTF-8) to `file`; false when it cannot be read or written.
bool IWorkAppendFile(FILE* file, const std::string& path);

// A work file that receives a gathered text in pieces, made when the first piece comes.
struct IWorkSpillFile {
  std::string path;
  bool started = false;
};

// Moves `text` to the end of the spill file (after `head` when the file is made) and empties it;
// an empty text changes nothing. False when the file cannot be written.
bool IWorkMoveToSpill(IWorkSpillFile& spill, std::wstring& text, const std::wstring& head = std::wstring());

// Appends what the spill file received to `file`; true when it received nothing.
bool IWorkAppendSpill(FILE* file, const IWorkSpillFile& spill);

// The package work folder of an iWork writer: "<tempRoot>/TempCreateDir", or the private work
// folder's "TempCreateDir" when no root is given.
std::wstring IWorkPackageFolder(const std::wstring& tempRoot);
