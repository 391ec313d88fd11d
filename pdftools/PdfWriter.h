// Writing a MuPDF PDF document into a file while a job's cancel flag is looked at: the writing
// stops as soon as the flag is raised, whatever the size of the document.
#pragma once

#include <atomic>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

// Writes `doc` with `opts` into the open, empty file `fd` (left open). `cancel` (may be null) is
// looked at before each block of output goes to the file: a raised flag stops the writing. False
// when MuPDF fails, the file cannot be written or the flag was raised. Call inside no fz_try.
bool WritePdfToFile(fz_context* ctx, pdf_document* doc, int fd, const pdf_write_options& opts,
                    const std::atomic<bool>* cancel);

// The same into a new file at `path` (made here, never an existing one; mode 0644 less the umask).
// A file that could not be written whole is removed.
bool WritePdfToPath(fz_context* ctx, pdf_document* doc, const char* path, const pdf_write_options& opts,
                    const std::atomic<bool>* cancel);

// Called on the writing thread before each block of output of WritePdfToFile goes to its file, with
// the file's cancel flag (may be null); none when null. For tests that stop a job in the middle of
// its writing.
using PdfWriteObserver = void (*)(const std::atomic<bool>* cancel);
void SetPdfWriteObserver(PdfWriteObserver observer);

// Whether the cancel flag (may be null) is raised.
inline bool CancelRaised(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }
