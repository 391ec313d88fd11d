// The process's private work folder.
//
// Every work file and work folder of BriskPDF (package folders of the writers, page renders,
// picture crops, decrypted copies) lives inside one folder that only this process can reach: it is
// made with mkdtemp (mode 0700) under the system temporary folder ($TMPDIR, else /tmp) on first
// use and removed with everything in it when the process exits normally, or earlier on request
// (RemoveWorkDir, e.g. when a job is cancelled; the next use makes a fresh folder).
//
// All paths are UTF-8 and carry no trailing separator. Functions return an empty string when the
// folder or file cannot be made. They are safe to call from several threads.
#pragma once

#include <string>

// Names of the work folders inside the private folder.
inline constexpr const char* kWorkDirTempCreate = "TempCreateDir";      // Excel, Pages, Numbers, Keynote packages
inline constexpr const char* kWorkDirTemp = "BriskPDFTempDir";          // Word and PowerPoint packages
inline constexpr const char* kWorkDirEpub = "EPubDir";                  // EPUB package
inline constexpr const char* kWorkDirTempImage = "BriskPDFTempImage";  // page renders and picture crops

// The private folder of this process, made on first use.
std::string GetWorkDir();

// The named folder inside the private folder (one path component, e.g. kWorkDirEpub), made with
// mode 0700 when it does not exist yet. Empty for an empty name, a name holding '/', "." or "..".
std::string GetWorkSubDir(const std::string& name);

// Makes a new, empty, uniquely named file (O_EXCL, mode 0600) in `folder` (the private folder when
// `folder` is empty) whose name starts with `prefix` and ends with `suffix` (e.g. ".tif"), and
// returns its path. When `fd` is given the file stays open for writing and the caller owns the
// descriptor; otherwise it is closed.
std::string CreateWorkFile(const std::string& prefix, const std::string& suffix,
                           const std::string& folder = std::string(), int* fd = nullptr);

// Removes the private folder with everything in it. The next GetWorkDir makes a new folder.
void RemoveWorkDir();
