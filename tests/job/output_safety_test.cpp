// The job's outputs: never replacing a file that appears meanwhile, distinct outputs for jobs that
// pick the same name, clear failures for files without a readable page, unusual names and
// unwritable folders, modes whatever the umask, and nothing left behind after a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "Common/FileHelper.h"
#include "Common/WorkDir.h"
#include "job/JobHarness.h"
#include "support/HostilePdfs.h"
#include "support/PdfFixture.h"
#include "tests/Common/FileTestUtil.h"

namespace fs = std::filesystem;
using jobtest::CJobHarness;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

mode_t Mode(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A PDF whose page tree is empty, and one without a catalogue (no /Root): MuPDF opens both and finds
// no page.
const char kZeroPagePdf[] =
    "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\n"
    "endobj\ntrailer\n<< /Root 1 0 R /Size 3 >>\n%%EOF\n";
const char kNoRootPdf[] =
    "%PDF-1.4\n1 0 obj\n<< /Length 0 >>\nstream\n\nendstream\nendobj\ntrailer\n<< /Size 2 >>\n%%EOF\n";

}  // namespace

TEST(JobOutputs, FileAppearingAtTheOutputNameSurvivesAndTheOutputTakesTheNextName) {
  for (int destType : {kDestDocx, kDestImages}) {
    CJobHarness h;
    ASSERT_TRUE(brisktest::WriteHelloPdf(h.m_out / "in.pdf", 2));
    PDFFileInfo* rec = h.Add(h.m_out / "in.pdf", destType);
    const fs::path expected = h.m_out / (destType == kDestDocx ? "in.docx" : "in");
    // The user saves a file (or makes a folder) under the output's name while the job converts.
    h.m_job->setCheckpointHook([&](const PDFFileInfo&, int, EJobCheckpoint point) {
      if (point != EJobCheckpoint::BeforeFinish) return;
      if (destType == kDestDocx)
        Write(expected, "the user's own document");
      else
        fs::create_directory(expected);
    });
    h.Run();
    ASSERT_EQ(rec->stateIndex(), kStateDone) << rec->failReason();
    const fs::path next = h.m_out / (destType == kDestDocx ? "in(1).docx" : "in(1)");
    EXPECT_EQ(rec->destFilePathName(), next.string());
    EXPECT_TRUE(fs::exists(next));
    if (destType == kDestDocx)
      EXPECT_EQ(Read(expected), "the user's own document");
    else
      EXPECT_TRUE(fs::is_empty(expected)) << "the user's folder is left as it was";
    for (const std::string& n : h.OutputNames()) EXPECT_NE(n.rfind(".brisk-", 0), 0u) << n;
  }
}

TEST(JobOutputs, TwoJobsOnOneNameGiveTwoOutputs) {
  CJobHarness h;
  ASSERT_TRUE(brisktest::WriteHelloPdf(h.m_out / "same.pdf", 1));
  // Both jobs choose "same" (a folder of page images), and neither places its output before the
  // other has chosen. (Page images, since the package writers of one process share their work
  // folders: two jobs at once are two processes, whose outputs meet only in the output folder.)
  std::mutex m;
  std::condition_variable cv;
  int arrived = 0;
  auto meet = [&](const PDFFileInfo&, int, EJobCheckpoint point) {
    if (point != EJobCheckpoint::BeforeFinish) return;
    std::unique_lock<std::mutex> lock(m);
    ++arrived;
    cv.notify_all();
    cv.wait_for(lock, std::chrono::seconds(60), [&] { return arrived >= 2; });
  };
  jobtest::CRecordingDelegate d1, d2;
  PDFFileInfo* r1 = h.Add(h.m_out / "same.pdf", kDestImages);
  PDFFileInfo* r2 = h.Add(h.m_out / "same.pdf", kDestImages);
  d1.m_files = {r1};
  d2.m_files = {r2};
  PDFConverterImp job1, job2;
  job1.setDelegateObj(&d1);
  job2.setDelegateObj(&d2);
  job1.setCheckpointHook(meet);
  job2.setCheckpointHook(meet);
  job1.start();
  job2.start();
  for (int i = 0; i < 1200 && (job1.isStarted() || job2.isStarted()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  job1.stop();
  job2.stop();
  ASSERT_EQ(r1->stateIndex(), kStateDone) << r1->failReason();
  ASSERT_EQ(r2->stateIndex(), kStateDone) << r2->failReason();
  EXPECT_NE(r1->destFilePathName(), r2->destFilePathName());
  std::set<std::string> names{fs::path(r1->destFilePathName()).filename().string(),
                              fs::path(r2->destFilePathName()).filename().string()};
  EXPECT_EQ(names, (std::set<std::string>{"same", "same(1)"}));
  EXPECT_FALSE(fs::is_empty(r1->destFilePathName()));
  EXPECT_FALSE(fs::is_empty(r2->destFilePathName()));
}

TEST(JobOutputs, FilesWithoutAReadablePageFailWithTheirReason) {
  for (int destType : {kDestDocx, kDestImages, kDestXlsx}) {
    CJobHarness h;
    Write(h.m_out / "zero.pdf", kZeroPagePdf);
    Write(h.m_out / "noroot.pdf", kNoRootPdf);
    Write(h.m_out / "garbage.pdf", std::string("%PDF-1.7\n") + std::string(3000, '\x07'));
    std::vector<PDFFileInfo*> recs{h.Add(h.m_out / "zero.pdf", destType), h.Add(h.m_out / "noroot.pdf", destType),
                                   h.Add(h.m_out / "garbage.pdf", destType)};
    for (PDFFileInfo* r : recs) r->setPageCount(1);  // as if the screen had trusted a first look
    h.Run();
    for (PDFFileInfo* r : recs) {
      EXPECT_EQ(r->stateIndex(), kStateFailed) << r->fileName();
      EXPECT_TRUE(Contains(r->failReason(), "no page") || Contains(r->failReason(), "damaged"))
          << r->fileName() << ": " << r->failReason();
    }
    EXPECT_EQ(h.OutputNames(), (std::vector<std::string>{"garbage.pdf", "noroot.pdf", "zero.pdf"}));
  }
  // A file that vanished after it was listed is not called damaged.
  CJobHarness h;
  PDFFileInfo* gone = h.Add(h.m_out / "gone.pdf", kDestDocx);
  gone->setPageCount(1);
  h.Run();
  EXPECT_EQ(gone->stateIndex(), kStateFailed);
  EXPECT_EQ(gone->failReason(), "cannot open the document: the file no longer exists");
}

// The work folder on a file system of 1 MB (TMPDIR on a small tmpfs, mounted in a private mount
// namespace of a child process; skipped where that is not permitted) while the output folder has
// room: every writer that keeps its package there fails the file with the work folder's reason and
// leaves nothing, also when it has removed what it had written before the job asks why.
TEST(JobOutputs, AFullWorkFolderIsNamedAsTheReason) {
  brisktest::TempDir src;
  ASSERT_TRUE(brisktest::WriteManyPagesPdf(60, src / "long.pdf"));
  brisktest::TempDir small;
  const int outcome = [&] {
    const pid_t pid = fork();
    if (pid == 0) {
      if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("tmpfs", small.str().c_str(), "tmpfs", 0, "size=1m") != 0)
        _exit(77);
      ::setenv("TMPDIR", small.str().c_str(), 1);
      RemoveWorkDir();
      int wrong = 0;
      for (int destType : {kDestDocx, kDestPptx, kDestKeynote, kDestPages, kDestNumbers, kDestXlsx, kDestEpub}) {
        CJobHarness h;
        PDFFileInfo* rec = h.Add(src / "long.pdf", destType);
        h.Run();
        if (rec->stateIndex() != kStateFailed || rec->failReason() != kWorkFolderFullReason || !h.OutputNames().empty()) {
          std::fprintf(stderr, "output kind %d: state %d, reason \"%s\", %zu outputs\n", destType, rec->stateIndex(),
                       rec->failReason().c_str(), h.OutputNames().size());
          ++wrong;
        }
      }
      _exit(wrong == 0 ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }();
  if (outcome == 77) GTEST_SKIP() << "no private mount of a small file system here";
  EXPECT_EQ(outcome, 0) << "see the output kinds above";
}

// The regular files under `folder` (none when it does not exist).
std::vector<std::string> FilesUnder(const fs::path& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file()) files.push_back(it->path().string());
  return files;
}

// Files of the process cannot grow beyond 16 KB (ulimit -f), as the tools and the application set
// it up (CatchFileSizeLimit): a write past the limit fails instead of ending the process, and every
// output kind fails the file with the size reason and leaves nothing, neither in the output folder
// nor in the work folder.
TEST(JobOutputs, AFileSizeLimitIsNamedAsTheReason) {
  brisktest::TempDir src;
  ASSERT_TRUE(brisktest::WriteManyPagesPdf(12, src / "long.pdf"));
  const int outcome = brisktest::RunWithFileSizeLimit(16 * 1024, [&] {
    CatchFileSizeLimit();
    int wrong = 0;
    for (int destType : {kDestDocx, kDestPptx, kDestXlsx, kDestEpub, kDestImages, kDestDoc, kDestPages, kDestNumbers,
                         kDestKeynote}) {
      CJobHarness h;
      PDFFileInfo* rec = h.Add(src / "long.pdf", destType);
      h.Run();
      const std::vector<std::string> left = FilesUnder(GetWorkDir());
      if (rec->stateIndex() != kStateFailed || rec->failReason() != kFileTooLargeReason || !h.OutputNames().empty() ||
          !left.empty()) {
        std::fprintf(stderr, "output kind %d: state %d, reason \"%s\", %zu outputs, %zu work files%s%s\n", destType,
                     rec->stateIndex(), rec->failReason().c_str(), h.OutputNames().size(), left.size(),
                     left.empty() ? "" : ", first ", left.empty() ? "" : left[0].c_str());
        ++wrong;
      }
    }
    return wrong == 0;
  });
  EXPECT_EQ(outcome, 1) << "see the output kinds above";
}

// Every output kind of the job.
const int kEveryDestType[] = {kDestDocx, kDestPptx,  kDestXlsx,    kDestEpub,   kDestImages,
                              kDestDoc,  kDestPages, kDestNumbers, kDestKeynote};

// The output folder is a file system of 4 KB (a tmpfs in a private mount namespace; skipped where
// that is not permitted) while the work folder has room: every output kind fails the file with the
// reason that the output folder is full, naming it, and leaves nothing there.
TEST(JobOutputs, AFullOutputFolderIsNamedAsTheReason) {
  brisktest::TempDir src;
  ASSERT_TRUE(brisktest::WriteManyPagesPdf(3, src / "long.pdf"));
  brisktest::TempDir out;
  const int outcome = brisktest::RunWithSmallFolder(out.path(), "size=4k", [&] {
    int wrong = 0;
    for (int destType : kEveryDestType) {
      CJobHarness h;
      SetOutputDirectory(out.str());
      PDFFileInfo* rec = h.Add(src / "long.pdf", destType);
      h.Run();
      if (rec->stateIndex() != kStateFailed || rec->failReason() != OutputFolderFullReason(out.str()) ||
          !fs::is_empty(out.path())) {
        std::fprintf(stderr, "output kind %d: state %d, reason \"%s\"%s\n", destType, rec->stateIndex(),
                     rec->failReason().c_str(), fs::is_empty(out.path()) ? "" : ", files left");
        ++wrong;
      }
    }
    return wrong == 0;
  });
  if (outcome == 77) GTEST_SKIP() << "no private mount of a small file system here";
  EXPECT_EQ(outcome, 1) << "see the output kinds above";
}

// A signal ends the program while each output kind converts its second page (the clean-up has
// removed the work folder, so the writer or the page fails in its own way): the file fails with the
// reason that the program is closing, nothing is left, and the process still ends by the signal.
TEST(JobOutputs, TheProgramClosingIsNamedAsTheReason) {
  brisktest::TempDir src;
  ASSERT_TRUE(brisktest::WriteManyPagesPdf(2, src / "short.pdf"));
  for (int destType : kEveryDestType) {
    bool ended = false;
    const std::string reason = brisktest::ReasonWhenClosingMidway(
        [&](const std::function<void()>& beginClosing) {
          CJobHarness h;
          PDFFileInfo* rec = h.Add(src / "short.pdf", destType);
          h.m_job->setCheckpointHook([&](const PDFFileInfo&, int k, EJobCheckpoint point) {
            if (point == EJobCheckpoint::BeforeCapture && k == 1) beginClosing();
          });
          h.Run();
          return rec->failReason() + (h.OutputNames().empty() ? "" : " (files left)");
        },
        &ended);
    EXPECT_EQ(reason, kClosingDownReason) << "output kind " << destType;
    EXPECT_TRUE(ended) << "output kind " << destType << ": the process ends by the signal";
  }
}

TEST(JobOutputs, UnusualNamesAndUnwritableFoldersFailAtOnceOrConvert) {
  CJobHarness h;
  // 246 bytes of name before ".pdf": the output "….docx" is 251 bytes, its "(1)" form is shortened.
  const std::string longStem(246, 'L');
  ASSERT_TRUE(brisktest::WriteHelloPdf(h.m_out / (longStem + ".pdf"), 1));
  Write(h.m_out / (longStem + ".docx"), "taken");
  PDFFileInfo* longRec = h.Add(h.m_out / (longStem + ".pdf"), kDestDocx);
  // A name that is not UTF-8.
  const std::string badName = "bad\xFF\xFEname.pdf";
  ASSERT_TRUE(brisktest::WriteHelloPdf(h.m_out / badName, 1));
  PDFFileInfo* badRec = h.Add(h.m_out / badName, kDestDocx);
  h.Run();
  ASSERT_EQ(longRec->stateIndex(), kStateDone) << longRec->failReason();
  const std::string placed = fs::path(longRec->destFilePathName()).filename().string();
  EXPECT_LE(placed.size(), 255u);
  EXPECT_EQ(placed.substr(placed.size() - 8), "(1).docx");
  EXPECT_EQ(Read(h.m_out / (longStem + ".docx")), "taken");
  EXPECT_EQ(badRec->stateIndex(), kStateFailed);
  EXPECT_TRUE(Contains(badRec->failReason(), "UTF-8")) << badRec->failReason();
  EXPECT_EQ(badRec->destFilePathName(), "");

  // A folder that takes no files fails before any page is converted.
  CJobHarness ro;
  ASSERT_TRUE(brisktest::WriteHelloPdf(ro.m_out / "in.pdf", 3));
  PDFFileInfo* rec = ro.Add(ro.m_out / "in.pdf", kDestDocx);
  SetOutputDirectory("/proc");
  ro.Run();
  EXPECT_EQ(rec->stateIndex(), kStateFailed);
  EXPECT_TRUE(Contains(rec->failReason(), "not writable")) << rec->failReason();
  EXPECT_EQ(ro.m_delegate.ValuesFor(rec->index()), (std::vector<int>{kProgressFileStarted, kProgressFileDone}))
      << "no page was converted";
}

TEST(JobOutputs, ModesUnderUmaskZero) {
  const mode_t old = ::umask(0);
  CJobHarness h;
  ASSERT_TRUE(brisktest::WriteHelloPdf(h.m_out / "m.pdf", 2));
  PDFFileInfo* doc = h.Add(h.m_out / "m.pdf", kDestDocx);
  PDFFileInfo* rtf = h.Add(h.m_out / "m.pdf", kDestDoc);
  PDFFileInfo* png = h.Add(h.m_out / "m.pdf", kDestImages);
  h.Run();
  ::umask(old);
  for (PDFFileInfo* r : {doc, rtf, png}) ASSERT_EQ(r->stateIndex(), kStateDone) << r->failReason();
  EXPECT_EQ(Mode(doc->destFilePathName()), 0644u);
  EXPECT_EQ(Mode(rtf->destFilePathName()), 0644u);
  EXPECT_EQ(Mode(png->destFilePathName()), 0755u);
  for (const auto& e : fs::directory_iterator(png->destFilePathName())) EXPECT_EQ(Mode(e.path()), 0644u) << e.path();
}

// SIGTERM to a converting developer tool: the process ends by the signal, its work folder is gone
// and the output folder holds nothing of the file; and the next start removes the work folder that
// a killed run left.
TEST(JobOutputs, SignalLeavesNothingAndStaleWorkFoldersGoAtTheNextStart) {
  brisktest::TempDir dir;
  const fs::path tmp = dir / "tmp";
  const fs::path out = dir / "out";
  fs::create_directories(tmp);
  fs::create_directories(out);
  brisktest::PdfFixture pdf;
  for (int i = 0; i < 40; ++i) pdf.page("BT /F1 30 Tf 72 720 Td (A page that takes time to render) Tj ET");
  ASSERT_TRUE(pdf.save(dir / "slow.pdf"));

  // A work folder of a process that was killed.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const fs::path stale = tmp / ("BriskPDF-" + std::to_string(gone) + "-OldRun");
  fs::create_directories(stale);
  Write(stale / "document.xml", "text of a document");
  Write(out / (OutputTempPrefix(gone) + "0000.docx.AbCdEf"), "half a package");

  for (const char* target : {"png", "docx"}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    if (child == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 2);
      setenv("TMPDIR", tmp.c_str(), 1);
      execl(BRISK_CONVERTJOB, "convertjob", "--to", target, "--dpi", "300", "--out", out.c_str(),
            (dir / "slow.pdf").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Wait until a few pages are done, then stop it.
    std::string seen;
    char buf[256];
    int pages = 0;
    while (pages < 3) {
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      seen.append(buf, static_cast<size_t>(n));
      pages = 0;
      for (size_t at = seen.find("progress 1 "); at != std::string::npos; at = seen.find("progress 1 ", at + 1)) ++pages;
    }
    ASSERT_GE(pages, 3) << seen;
    EXPECT_FALSE(fs::exists(stale)) << "removed when the tool started";
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(fds[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << target;
    std::vector<std::string> work;
    for (const auto& e : fs::directory_iterator(tmp)) work.push_back(e.path().filename().string());
    EXPECT_TRUE(work.empty()) << target << ": no work folder is left: " << (work.empty() ? "" : work[0]);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(out)) left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << target << ": " << (left.empty() ? "" : left[0]);
  }
}
