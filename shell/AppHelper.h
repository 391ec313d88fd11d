// Helpers every screen of the application and the conversion job share: the output folder, the
// per-language bold switch, number texts, file-size texts, the page-range items of the page-number
// tool and password-free temporary copies of locked PDFs. Plain C++ (no Qt); paths are UTF-8.
#pragma once

#include <functional>
#include <string>

// ---- Output folder (process-wide; settings key "CustomizeOutputDir") ----------------------------

// Works out the output folder at start-up:
// 1. a non-empty "CustomizeOutputDir" is used unchanged (a folder named there that does not exist
//    is not created here: the tools check it before each job);
// 2. otherwise <home>/Documents/BriskPDF Output, created with its missing parents when nothing is
//    there; when it cannot be made (or something that is not a folder is in the way) the folder is
//    <home>/Documents;
// 3. the chosen path is stored under "CustomizeOutputDir" and the settings are written at once.
// The no-argument form takes the home folder from $HOME (else the password database).
void InitOutputDirectory();
void InitOutputDirectory(const std::string& homeDir);

// The current output folder (empty before InitOutputDirectory). Safe on any thread.
std::string GetOutputDirectory();

// Replaces the output folder, stores it under "CustomizeOutputDir" and writes the settings out.
void SetOutputDirectory(const std::string& path);

// The user's home folder: $HOME when set, else the password database's entry; never with a
// trailing "/" (except "/" itself).
std::string HomeDirectory();

// ---- Texts ---------------------------------------------------------------------------------------

// True when the string table's "Use Bold" text is "YES": coloured button titles are then bold.
bool UseBoldFont();

// Decimal digits of the value, "-" in front of a negative value. Locale-independent.
std::string LongToString(long value);
std::string IntToString(int value);

// The magnitude with exactly two decimals (rounded), "-" in front when the value is below zero, so
// -0.001 gives "-0.00". Locale-independent.
std::string FloatToString(float value);

// File-size text: up to 1024 bytes (zero and negative sizes too) "4 KB"; up to 1048575 bytes the
// whole kilobytes ("1 KB" for 1025 to 2047 bytes); from 1048576 bytes the megabytes with two
// decimals ("1.00 MB").
std::string FormatFileSize(int size);

// ---- Page-range items of the page-number tool ----------------------------------------------------

// The number at the start of text[from..to] (both included), read like atoi: leading blanks, an
// optional sign, then digits up to the first other character. An empty or reversed range gives 0.
// A number beyond the int range gives INT_MAX (or INT_MIN), never a wrapped value, so it can never
// pass a page-count check.
int SubstringToInt(const std::string& text, int from, int to);

// Whether the item is a page a, a range a-b or a range a-N / a-n (N = the last page) within
// 1..pageCount. Digits and the letters N and n are accepted anywhere, every other character
// (blanks included) makes the item invalid; "1-2-3" counts as the range 1-3.
bool IsValidPageRangeItem(const std::string& item, int pageCount);

// First and last page of an item that passed IsValidPageRangeItem; an empty item gives 0 and 0.
void GetPageRangeBounds(const std::string& item, int pageCount, int& firstPage, int& lastPage);

// ---- Password-free temporary copies --------------------------------------------------------------

// Writes a password-free copy of `source` to `destination` (both UTF-8 paths); `password` is the
// user or owner password (may be empty). True when the copy was written completely.
using RemovePasswordFunc =
    std::function<bool(const std::string& source, const std::string& destination, const std::string& password)>;

// Replaces the remover CreateUnlockedTempCopy calls (null restores the built-in MuPDF remover).
void SetRemovePasswordFunc(RemovePasswordFunc func);

// A password-free copy of a locked PDF for the page tools to work on, made in the folder
// "UnlockedCopies" of the process's private work folder (Common/WorkDir.h, mode 0700): named after the source ("a.pdf", then "1a.pdf.pdf", "2a.pdf.pdf", ...
// while a name is taken), reserved with O_EXCL | O_NOFOLLOW and left readable by the user only.
// Returns the copy's path, or an empty text when the password is wrong, the source cannot be read
// or no copy was written (nothing is left behind then). The caller removes the copy when done with
// it (RemoveUnlockedTempCopy or CUnlockedTempCopy); the whole work folder goes at exit.
std::string CreateUnlockedTempCopy(const std::string& pdfPath, const std::string& password);

// Removes a copy made by CreateUnlockedTempCopy (an empty path does nothing).
void RemoveUnlockedTempCopy(const std::string& copyPath);

// Owns one unlocked copy and removes it when it goes out of scope.
class CUnlockedTempCopy {
 public:
  CUnlockedTempCopy(const std::string& pdfPath, const std::string& password)
      : m_path(CreateUnlockedTempCopy(pdfPath, password)) {}
  ~CUnlockedTempCopy() { RemoveUnlockedTempCopy(m_path); }
  CUnlockedTempCopy(const CUnlockedTempCopy&) = delete;
  CUnlockedTempCopy& operator=(const CUnlockedTempCopy&) = delete;
  bool IsValid() const { return !m_path.empty(); }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};
