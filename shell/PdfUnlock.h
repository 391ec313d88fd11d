// Password-free copies of PDF documents, written with MuPDF.
#pragma once

#include <string>

// Opens `source` (UTF-8 path), unlocks it with `password` (user or owner password; may be empty)
// and writes it to `destination` without encryption. False, with no file left at `destination`,
// when the source cannot be opened, the password does not unlock it or writing fails.
bool RemovePdfPassword(const std::string& source, const std::string& destination, const std::string& password);
