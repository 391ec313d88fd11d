// What the shared password prompt needs from a listed file and from the PDF reader, as plain C++.
#pragma once

#include <functional>
#include <string>

// A file of a screen's list that needs a password. The prompt reads the path and, after a good
// password, stores the password and the page count. The screen's list owns the record and keeps it
// alive while the prompt is open.
class IPasswordRecord {
 public:
  virtual ~IPasswordRecord() = default;
  virtual std::string filePathName() const = 0;  // UTF-8
  virtual void setUserPassword(const std::string& password) = 0;
  virtual void setPageCount(int pageCount) = 0;
};

// The reader's stand-alone password test: the document's page count when `userPassword` (or, when
// it is empty, `ownerPassword`) opens it; the reader accepts either of the file's passwords as the
// user password. -1 when there is no reader context, -4 for a wrong password, -5 when the file
// cannot be opened as a PDF; 0 for a document without pages.
using CheckPasswordFunc = std::function<int(const std::wstring& path, const std::string& userPassword,
                                            const std::string& ownerPassword)>;
