#include "job/PDFConverterImp.h"

#include <new>

#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>

#include "Common/FileHelper.h"
#include "Common/ImageCodec/ImageCodec.h"
#include "Common/TextHelper.h"
#include "Common/WorkDir.h"
#include "fonts/TextMeasure.h"
#include "shell/AppHelper.h"
#include "reader/MuInterface.h"

using nsPDFData::CTextBase;
using nsPDFData::CTextPage;

namespace {

std::wstring Wide(const std::string& utf8) {
  std::wstring out;
  LocaleMbsToWString(utf8, out);
  return out;
}

std::string Narrow(const std::wstring& wide) {
  std::string out;
  WStringToLocaleMbs(wide, out);
  return out;
}

void Yield() { std::this_thread::sleep_for(std::chrono::microseconds(1)); }

// Each page leaves the memory it freed scattered through the heap among what stays alive (the
// document's parsed objects, the writers' running state), where it still counts against the
// process. Handing it back to the system every so many pages keeps a long job at the size of its
// largest page rather than growing with the page count.
constexpr int kPagesBetweenHeapReturns = 32;
void ReturnFreedMemory() {
  // One call at a time: where the C library's own heap has not been set up yet (a replaced
  // allocator, as in the sanitizer and valgrind runs) the first call sets it up, and a second call
  // at once from another job would walk it half made.
  static std::mutex heapReturn;
  std::lock_guard<std::mutex> lock(heapReturn);
  malloc_trim(0);
}

std::string ParentFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string OpenFailure(int result) {
  switch (result) {
    case -4: return "wrong password";
    case -1: return "the PDF reader could not start";
    default: return "the file is damaged or not a PDF";
  }
}

// Every word of a subtree (lines, groups, blocks, flows, table cells).
template <class F>
void ForEachWord(CTextBase* node, F& f) {
  if (!node) return;
  if (node->m_type == nsPDFData::emWord) {
    f(static_cast<nsPDFData::CTextWord*>(node));
    return;
  }
  if (node->m_type == nsPDFData::emPage) return;
  auto* line = static_cast<nsPDFData::CTextLine*>(node);
  for (CTextBase* w : line->m_lstWords) ForEachWord(w, f);
  for (CTextBase* c : line->m_lstChildren) ForEachWord(c, f);
  if (node->m_type == nsPDFData::emTable)
    for (nsPDFData::CLogicUnitCell* cell : static_cast<nsPDFData::CLogicTable*>(node)->m_vecLogicCells)
      if (cell) ForEachWord(cell->m_pContent, f);
}

}  // namespace

void DropLinksOutsideSelection(CTextPage* page, const std::set<int>& selected) {
  if (!page) return;
  auto outside = [&](int kind, const std::wstring& target) {
    if (kind != 3) return false;
    std::string digits;
    for (wchar_t c : target) {
      if (c < L'0' || c > L'9' || digits.size() > 9) return true;
      digits += static_cast<char>(c);
    }
    return digits.empty() || selected.count(std::stoi(digits)) == 0;
  };
  auto dropWord = [&](nsPDFData::CTextWord* w) {
    if (outside(w->m_iLinkType, w->m_strLink)) {
      w->m_iLinkType = -1;
      w->m_strLink.clear();
    }
  };
  for (CTextBase* o : page->m_lstObjects) ForEachWord(o, dropWord);
  for (nsPDFData::CTextBoxItem* box : page->m_vecTextBoxes)
    if (box) ForEachWord(box->m_pText, dropWord);
  for (nsPDFData::CImageObject* img : page->m_lstImages) {
    if (img && outside(img->m_iLinkType, img->m_strLink)) {
      img->m_iLinkType = -1;
      img->m_strLink.clear();
    }
  }
}

// ---- construction and threads --------------------------------------------------------------------

PDFConverterImp::PDFConverterImp() : mCurrentDir(FindResourcesFolder()) {}

PDFConverterImp::~PDFConverterImp() {
  stop();
  delete m_pMuInterface;  // left only when a run never reached its end
}

void PDFConverterImp::start() {
  std::lock_guard<std::mutex> guard(m_threadMutex);
  if (m_thread.joinable()) return;
  m_files = m_pDelegate ? m_pDelegate->getFileList() : std::vector<PDFFileInfo*>();
  // Set before the thread exists, so that a `stop` right after `start` waits for it.
  _bStarted = true;
  m_thread = std::thread([this] { run(); });
}

void PDFConverterImp::cancel() { m_cancelFlag.store(true); }

void PDFConverterImp::stop() {
  // Raised before taking the lock, which the page in hand holds: its MuPDF run aborts at once.
  cancel();
  {
    std::lock_guard<std::mutex> lock(_locker);
    _bCanceled = true;
  }
  std::lock_guard<std::mutex> guard(m_threadMutex);
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

bool PDFConverterImp::canceled() {
  if (m_cancelFlag.load()) return true;
  std::lock_guard<std::mutex> lock(_locker);
  return _bCanceled;
}

bool PDFConverterImp::isCanceled() { return canceled(); }

void PDFConverterImp::checkpoint(const PDFFileInfo& record, int position, EJobCheckpoint point) {
  if (m_checkpoint) m_checkpoint(record, position, point);
}

void PDFConverterImp::setProgress(unsigned int item, int value) {
  IConverterDelegate* delegate = m_pDelegate;
  if (!delegate) return;
  const CProgressMessage message{item, value};
  if (m_pPoster)
    m_pPoster->post([delegate, message] { delegate->updateProgress(message); });
  else
    delegate->updateProgress(message);
}

int PDFConverterImp::PageProgress(int a, int n) {
  if (n <= 0) return 95;
  const volatile float quotient = static_cast<float>(a) / static_cast<float>(2 * n);
  const volatile float value = quotient * 90.0f + 5.0f;
  return static_cast<int>(value);
}

OutputName PDFConverterImp::DestinationName(const std::string& folder, const std::string& fileName, int destType) {
  OutputName name;
  name.folder = folder;
  name.ext = GetOutputFormat(destType).value_or(std::string());
  const size_t dot = fileName.rfind('.');
  name.stem = dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
  return name;
}

std::string PDFConverterImp::MakeDestinationPath(const std::string& folder, const std::string& fileName, int destType) {
  return FirstFreeOutputPath(DestinationName(folder, fileName, destType));
}

// ---- the run -------------------------------------------------------------------------------------

void PDFConverterImp::run() {
  m_pMuInterface = new CMuInterface;
  m_pMuInterface->SetResourcePath(Wide(mCurrentDir));
  m_pMuInterface->SetGetWidthOfString(GetWidthOfString);
  m_pMuInterface->SetGetGlyphCount(GetGlyphCount);
  m_pMuInterface->SetIsConvertibleWString(IsConvertibleWString);
  m_pMuInterface->SetCancelFlag(&m_cancelFlag);
  // The writers' packing looks at the same flag.
  CJobCancelScope cancelScope(&m_cancelFlag);

  const std::vector<PDFFileInfo*> files = m_files;
  if (canceled()) {
    delete m_pMuInterface;
    m_pMuInterface = nullptr;
    _bStarted = false;
    return;
  }

  std::set<std::string> cleanedFolders;
  for (PDFFileInfo* rec : files) {
    if (!rec) continue;
    const unsigned int index = rec->index();
    std::string password;
    if (rec->encrypted()) {
      password = !rec->userPassword().empty() ? rec->userPassword() : rec->ownerPassword();
      if (password.empty()) {
        rec->setStateIndex(kStateSkipped);
        rec->setFailReason("the file needs a password");
        setProgress(index, kProgressFileSkipped);
        continue;
      }
    }

    const std::string folder = GetOutputDirectory();
    if (cleanedFolders.insert(folder).second) RemoveStaleOutputTemps(folder);
    std::string destination = MakeDestinationPath(folder, rec->fileName(), rec->destType());
    rec->setStateIndex(kStateConverting);
    setProgress(index, kProgressFileStarted);
    m_strReason.clear();
    m_strNote.clear();
    ClearNoRoomNote();
    bool ok = false;
    if (!IsValidUtf8(rec->filePathName())) {
      // The reader and the output's name need the name as text.
      m_strReason = "the file's name is not valid UTF-8 text; rename the file to convert it";
    } else if (!CheckOutputFolder(folder, m_strReason)) {
      // m_strReason says why: checked before any page is converted.
    } else if (destination.empty()) {
      m_strReason = "no output folder, or no free output name in it";
    } else {
      try {
        ok = convertPDF(rec->filePathName(), destination, password, rec);
      } catch (const std::bad_alloc&) {
        // Memory ran out outside a page's reading (a page's own shortage fails that page): this
        // file fails with a reason a user can read, the job goes on.
        m_strReason = "there was not enough memory to convert the file";
        std::lock_guard<std::mutex> lock(_locker);
        m_pMuInterface->Close();
        discardOutput(rec->destType());
      } catch (const std::exception& e) {
        // Typically memory running out on a huge page: this file fails, the job goes on.
        m_strReason = std::string("the conversion stopped: ") + e.what();
        std::lock_guard<std::mutex> lock(_locker);
        m_pMuInterface->Close();
        discardOutput(rec->destType());
      }
    }

    if (ok && IsFileExist(destination)) {
      rec->setDestFilePathName(destination);
      rec->setStateIndex(kStateDone);
      if (!m_strNote.empty()) rec->setNote(m_strNote);
    } else {
      // A signal ending the program, a write refused for its size or a full folder failed the file,
      // whatever the writer made of it.
      const std::string outside = OutsideFailureReason(folder, GetWorkDir(), canceled());
      if (!outside.empty()) m_strReason = outside;
      rec->setFailReason(m_strReason.empty() ? "the output was not written" : m_strReason);
      rec->setStateIndex(kStateFailed);
    }
    setProgress(index, kProgressFileDone);

    Yield();
    checkpoint(*rec, -1, EJobCheckpoint::AfterFile);
    if (canceled()) break;
  }

  setProgress(0, kProgressJobEnded);
  delete m_pMuInterface;
  m_pMuInterface = nullptr;
  _bStarted = false;
}

bool PDFConverterImp::convertPDF(const std::string& source, std::string& destination, const std::string& password,
                                 PDFFileInfo* rec) {
  CMuInterface* reader = m_pMuInterface;
  const int destType = rec->destType();
  const unsigned int index = rec->index();
  std::vector<int> pages;
  int openResult = 0;
  bool writerStarted = false;
  bool tables = true;
  m_strImageFolder.clear();
  // Released by unwinding too, so that an exception (memory running out) cannot leave it held.
  std::unique_lock<std::mutex> guard(_locker, std::defer_lock);
  // Slides measure lines at a fixed height; whatever measures after this file (the next file, the
  // table areas divided by their text on the screen) measures with the fonts' own heights again.
  struct FixedLineHeightEnd {
    ~FixedLineHeightEnd() { SetFixedLineHeight(0); }
  } fixedLineHeightEnd;

  guard.lock();
  reader->SetDestType(destType, rec->wordOption());
  reader->SetGetWidthOfString(TextMeasureFor(destType));
  SetFixedLineHeight(0);
  openResult = reader->Open(Wide(source), password, password);
  m_strNote = reader->PageTreeNote();
  rec->getConvertPagesIndex(pages);
  const int n = static_cast<int>(pages.size());
  const std::set<int> selectedPages(pages.begin(), pages.end());
  if (destType == kDestXlsx) {
    tables = rec->excelOption().m_detectMethod == 1;
  } else if (destType == kDestEpub) {
    tables = rec->epubOption().m_bTableToImage;
    reader->SetEpubNeedImage(rec->epubOption().m_bNeedImage);
    reader->SetEpubTableToImage(rec->epubOption().m_bTableToImage);
  } else if (destType == kDestImages) {
    reader->SetImageDpi(std::clamp(rec->imageOption().m_dpi, kMinImageDpi, kMaxImageDpi));
  } else {
    reader->SetEpubTableToImage(false);
  }
  if (openResult > 0 && n > 0) {
    writerStarted = startWriter(rec, destination, n);
    if (!writerStarted) blameFullWorkFolder();
  }
  guard.unlock();
  Yield();
  setProgress(index, kProgressWriterStarted);

  if (openResult <= 0 || n == 0 || !writerStarted) {
    if (openResult < 0 && !InputFileFault(source).empty())
      m_strReason = "cannot open the document: " + InputFileFault(source);  // gone or unreadable
    else if (openResult < 0)
      m_strReason = "cannot open the document: " + OpenFailure(openResult);
    else if (openResult == 0 && !m_strNote.empty())
      m_strReason = "the document has no page that can be read: " + m_strNote;
    else if (openResult == 0)
      m_strReason = "the document has no page that can be read (damaged or not a PDF)";
    else if (n == 0)
      m_strReason = "no page of the document is selected";
    guard.lock();
    reader->Close();
    guard.unlock();
    discardOutput(destType);
    return false;
  }

  const std::wstring tempImages = Wide(GetWorkSubDir(kWorkDirTempImage));
  const bool usesTempDir = destType == kDestImages || destType == kDestPages || destType == kDestNumbers ||
                           destType == kDestKeynote;
  // Only the Excel writer that stacks every page's data on one sheet reads the pages again at the
  // end; every other writer is done with a page when it has written it.
  const bool keepsPages = destType == kDestXlsx && rec->excelOption().m_detectMethod != 1 &&
                          rec->excelOption().m_bAllInOneSheet;
  bool failed = false;
  bool cancelled = false;
  for (int k = 0; k < n && !failed && !cancelled; ++k) {
    checkpoint(*rec, k, EJobCheckpoint::BeforeCapture);
    guard.lock();
    if (stopRequested()) {
      guard.unlock();
      cancelled = true;
      break;
    }
    const int p = pages[static_cast<size_t>(k)];
    reader->ClearUserGrids();
    reader->SetDeletePrevPage(!keepsPages);
    if (usesTempDir) reader->SetTempDir(tempImages);
    const bool autoDetect = rec->enableAutoDetect() && rec->autoDetectTable(p);
    reader->SetUseTableAreas(!autoDetect);
    for (nsPDFData::CGrid* g : rec->getGrids(p)) {
      if (!g || g->m_pageNum != p) continue;
      if (g->m_gridType == 2 || (g->m_gridType == 1 && !autoDetect)) reader->AddUserGrid(g);
    }
    reader->m_imageExport.m_bFileFailed = false;
    CTextPage* page = reader->ConvertPage(p, tables, false, false);
    const bool pictureLost = reader->m_imageExport.m_bFileFailed;
    guard.unlock();
    Yield();

    checkpoint(*rec, k, EJobCheckpoint::BeforeWrite);
    guard.lock();
    // A cancel raised while the page ran may have ended the page before stop() took the lock: the
    // page then failed because of the cancel, not because of the file.
    if (stopRequested()) {
      guard.unlock();
      cancelled = true;
      break;
    }
    if (pictureLost) {
      // A picture of the page could not be written: the output would lack it.
      m_strReason = kWorkFolderFullReason;
      failed = true;
      guard.unlock();
      break;
    }
    if (!page || (destType == kDestImages && page->m_strTempImagePath.empty())) {
      // No page model (or no picture of the page) means no faithful output: the file fails whole.
      m_strReason = "page " + std::to_string(p) + " could not be read";
      if (!reader->PageFailure().empty()) m_strReason += ": " + reader->PageFailure();
      failed = true;
      guard.unlock();
      break;
    }
    page->m_nPageNum = p;
    DropLinksOutsideSelection(page, selectedPages);
    setProgress(index, PageProgress(2 * k + 1, n));
    if (!writePage(rec, page, k)) {
      blameFullWorkFolder();
      failed = true;
      guard.unlock();
      break;
    }
    setProgress(index, PageProgress(2 * k + 2, n));
    if ((k + 1) % kPagesBetweenHeapReturns == 0) ReturnFreedMemory();
    guard.unlock();
    Yield();
  }

  if (!failed && !cancelled) checkpoint(*rec, -1, EJobCheckpoint::BeforeFinish);
  guard.lock();
  if (failed || cancelled || stopRequested()) {
    if (cancelled || stopRequested()) m_strReason = "cancelled";
    reader->Close();
    guard.unlock();
    discardOutput(destType);
    return false;
  }
  // The package is written under its temporary name; a stop meanwhile ends the writing within a
  // moment (the writers' packing looks at the job's cancel flag) and leaves nothing.
  bool finished = finishPackage(rec, destination);
  if (!finished && !stopRequested()) blameFullWorkFolder();
  reader->Close();
  ReturnFreedMemory();
  guard.unlock();
  if (finished) {
    checkpoint(*rec, -1, EJobCheckpoint::BeforePlace);
    finished = placeOutput(rec, destination);
  }
  if (!finished) {
    if (canceled()) m_strReason = kCancelledReason;
    discardOutput(destType);
  }
  return finished;
}

// ---- writers -------------------------------------------------------------------------------------

bool PDFConverterImp::startWriter(PDFFileInfo* rec, const std::string& destination, int pageCount) {
  const int destType = rec->destType();
  // The writer makes the output under a temporary name in the output folder; placeOutput puts it
  // in place.
  m_strStaged = MakeOutputTempPath(ParentFolder(destination), GetOutputFormat(destType).value_or(std::string()));
  switch (destType) {
    case kDestDocx:
      if (!docxCreater.startDocument(pageCount, 1, rec->wordOption(), Wide(m_strStaged), Wide(mCurrentDir),
                                     std::wstring())) {
        m_strReason = "the Word writer could not start (template parts missing or work folder not writable)";
        return false;
      }
      return true;
    case kDestXlsx: {
      // Tables found by their ruling lines (method 1) or from the position of the data.
      const ExcelConvertOption option = rec->excelOption();
      xlsxCreater.reset();
      if (option.m_detectMethod == 1) {
        xlsxCreater = std::make_unique<CXlsxAndCsvFileConvert>(
            pageCount, std::wstring(), Wide(mCurrentDir), Wide(m_strStaged), GetWidthOfString, option.m_bAllInOneSheet,
            !option.m_bAllInOneSheet, option.m_bRetainAttr, !option.m_bWriteTableOnly, kDestXlsx, true, false, 1, false);
        if (xlsxCreater->IsReady()) return true;
      } else if (xlsxCreaterOld.StartDocument(pageCount, kDestXlsx, option, Wide(m_strStaged), Wide(mCurrentDir),
                                              std::wstring(), GetWidthOfString)) {
        return true;
      }
      m_strReason = "the Excel writer could not start (template parts missing or work folder not writable)";
      return false;
    }
    case kDestPptx:
      // Slides measure text with a line height of 1.2 times the font size.
      SetFixedLineHeight(1);
      if (!pptxCreater.StartDocument(pageCount, Wide(m_strStaged), Wide(mCurrentDir), std::wstring(), GetWidthOfString)) {
        m_strReason = "the PowerPoint writer could not start (template parts missing or work folder not writable)";
        return false;
      }
      return true;
    case kDestDoc:
      if (!rtfWriter.StartDocument(pageCount, rec->wordOption(), Wide(m_strStaged), Wide(mCurrentDir), std::wstring(),
                                   GetWidthOfString)) {
        m_strReason = "the RTF writer could not start";
        return false;
      }
      return true;
    case kDestPages:
      if (!pagesWriter.StartDocument(pageCount, kDestPages, rec->wordOption(), Wide(m_strStaged), Wide(mCurrentDir),
                                     std::wstring(), GetWidthOfString, rec->pagesUseTextbox())) {
        m_strReason = "the Pages writer could not start (work folder not writable)";
        return false;
      }
      return true;
    case kDestNumbers:
      numbersWriter.SetResourcesFolder(Wide(mCurrentDir));
      if (!numbersWriter.StartDocument(pageCount, Wide(m_strStaged), std::wstring(), GetWidthOfString,
                                       MakeNumbersConvertOption(rec->numbersOption()))) {
        m_strReason = "the Numbers writer could not start (template parts missing or work folder not writable)";
        return false;
      }
      return true;
    case kDestKeynote:
      if (!keynoteWriter.StartDocument(pageCount, Wide(m_strStaged), Wide(mCurrentDir), std::wstring(),
                                       GetWidthOfString)) {
        m_strReason = "the Keynote writer could not start (work folder not writable)";
        return false;
      }
      return true;
    case kDestImages: {
      const int format = rec->imageOption().m_imageFormat;
      if (ImageFormatExtension(format).empty()) {
        m_strReason = "unknown image format " + std::to_string(format);
        return false;
      }
      m_strImageFolder = CreateOutputTempFolder(ParentFolder(destination));
      m_strStaged = m_strImageFolder;
      if (m_strImageFolder.empty()) {
        m_strReason = "cannot create the image folder in " + ParentFolder(destination);
        return false;
      }
      return true;
    }
    case kDestEpub: {
      // The book's title is the output's name without its extension.
      std::string title = destination.substr(destination.rfind('/') + 1);
      if (const size_t dot = title.rfind('.'); dot != std::string::npos && dot > 0) title.erase(dot);
      const std::wstring images = htmlWriter.StartDocument(pageCount, Wide(m_strStaged), std::wstring(), Wide(title));
      if (images.empty()) {
        m_strReason = "the EPUB writer could not start (work folder not writable)";
        return false;
      }
      htmlWriter.SetAddWhiteLine(rec->epubOption().m_bAddWhiteLine);
      m_pMuInterface->m_imageExport.m_strEpubImageDir = Narrow(images);
      return true;
    }
    default:
      m_strReason = "unknown output kind " + std::to_string(destType);
      return false;
  }
}

bool PDFConverterImp::writePage(PDFFileInfo* rec, CTextPage* page, int position) {
  switch (rec->destType()) {
    case kDestDocx:
      if (!docxCreater.writePage(page, position + 1)) {
        m_strReason = "the Word writer could not write page " + std::to_string(page->m_nPageNum);
        return false;
      }
      return true;
    case kDestXlsx:
      if (!(xlsxCreater ? xlsxCreater->WritePage(page, position + 1) : xlsxCreaterOld.WritePage(page, position + 1))) {
        m_strReason = "the Excel writer could not write page " + std::to_string(page->m_nPageNum);
        return false;
      }
      return true;
    case kDestPptx:
      if (!pptxCreater.WritePage(page, position + 1)) {
        m_strReason = "the PowerPoint writer could not write page " + std::to_string(page->m_nPageNum);
        return false;
      }
      return true;
    case kDestDoc:
      if (!rtfWriter.WritePage(page, position + 1)) {
        m_strReason = "the RTF writer could not write page " + std::to_string(page->m_nPageNum);
        return false;
      }
      return true;
    case kDestPages:
      if (!pagesWriter.WritePage(page, position + 1)) {
        m_strReason = "the Pages writer could not write page " + std::to_string(page->m_nPageNum);
        return false;
      }
      return true;
    case kDestNumbers:
      if (!numbersWriter.WritePage(page, position + 1, rec->numbersOption().bReserveTextAttr)) {
        m_strReason = "the Numbers writer could not write page " + std::to_string(page->m_nPageNum);
        return false;
      }
      return true;
    case kDestKeynote:
      if (!keynoteWriter.WritePage(page, position + 1)) {
        m_strReason = "the Keynote writer could not write page " + std::to_string(page->m_nPageNum);
        return false;
      }
      return true;
    case kDestImages:
      return exportPageImage(rec, page, position);
    case kDestEpub:
      if (!htmlWriter.WritePage(page, position + 1)) {
        m_strReason = "the EPUB writer could not write page " + std::to_string(page->m_nPageNum);
        return false;
      }
      return true;
    default:
      return false;
  }
}

void PDFConverterImp::blameFullWorkFolder() {
  if (TooLargeNoted())
    m_strReason = kFileTooLargeReason;
  else if (NoRoomNotedIn(GetWorkDir()) || WorkDirIsFull())
    m_strReason = kWorkFolderFullReason;
}

bool PDFConverterImp::placeOutput(PDFFileInfo* rec, std::string& destination) {
  // A stopped job puts nothing in place (the caller removes the staged output).
  if (canceled()) return false;
  // Placed under the expected name, or the next free "(n)" name when that was taken meanwhile;
  // nothing that is there is ever replaced.
  const std::string placed =
      PlaceOutput(m_strStaged, DestinationName(ParentFolder(destination), rec->fileName(), rec->destType()));
  m_strStaged.clear();
  m_strImageFolder.clear();
  if (placed.empty()) {
    m_strReason = "the output could not be put in place in " + ParentFolder(destination);
    return false;
  }
  if (canceled()) {
    // Stopped while it was put in place: the file is not done, and what was placed is ours alone
    // (placing never replaces anything).
    ShellRemoveDir(placed);
    return false;
  }
  destination = placed;
  return true;
}

bool PDFConverterImp::finishPackage(PDFFileInfo* rec, const std::string& destination) {
  switch (rec->destType()) {
    case kDestDocx:
      if (!docxCreater.endDocument()) {
        m_strReason = "the Word package could not be written to " + destination;
        return false;
      }
      return true;
    case kDestXlsx: {
      bool ok;
      if (xlsxCreater) {
        ok = xlsxCreater->Finish(Wide(ParentFolder(destination)));
        xlsxCreater.reset();
      } else {
        ok = xlsxCreaterOld.Finish();
      }
      if (!ok) m_strReason = "the Excel workbook could not be written to " + destination;
      return ok;
    }
    case kDestPptx:
      if (!pptxCreater.Finish(Wide(ParentFolder(destination)))) {
        m_strReason = "the PowerPoint package could not be written to " + destination;
        return false;
      }
      return true;
    case kDestDoc:
      if (!rtfWriter.Finish()) {
        m_strReason = "the RTF document could not be written to " + destination;
        return false;
      }
      return true;
    case kDestPages: {
      const bool written = pagesWriter.Finish(Wide(ParentFolder(destination)));
      pagesWriter.ReleaseHelpers();
      if (!written) {
        m_strReason = "the Pages package could not be written to " + destination;
        return false;
      }
      return true;
    }
    case kDestNumbers: {
      const bool written = numbersWriter.Finish();
      numbersWriter.ReleaseHelpers();
      if (!written) {
        m_strReason = "the Numbers package could not be written to " + destination;
        return false;
      }
      return true;
    }
    case kDestKeynote: {
      const bool written = keynoteWriter.Finish(Wide(ParentFolder(destination)));
      keynoteWriter.ReleaseHelpers();
      if (!written) {
        m_strReason = "the Keynote package could not be written to " + destination;
        return false;
      }
      return true;
    }
    case kDestImages:
      return true;
    case kDestEpub:
      if (!htmlWriter.Finish(Wide(ParentFolder(destination)))) {
        m_strReason = "the EPUB package could not be written to " + destination;
        return false;
      }
      return true;
    default:
      return false;
  }
}

void PDFConverterImp::discardOutput(int destType) {
  m_strImageFolder.clear();
  if (!m_strStaged.empty()) {
    ShellRemoveDir(m_strStaged);  // file or folder
    m_strStaged.clear();
  }
  if (destType == kDestDocx && !docxCreater.m_docxPath.empty()) ShellRemoveDir(docxCreater.m_docxPath);
  if (destType == kDestXlsx) {
    // Removes the package folder of the unfinished workbook and releases what it holds of the pages.
    xlsxCreater.reset();
    xlsxCreaterOld.Discard();
  }
  if (destType == kDestPptx && !pptxCreater.m_PptxDir.empty()) ShellRemoveDir(pptxCreater.m_PptxDir);
  if (destType == kDestDoc) rtfWriter.Discard();
  if (destType == kDestEpub) htmlWriter.Abort();
  if (destType == kDestPages && !pagesWriter.m_tempFilePath.empty()) ShellRemoveDir(pagesWriter.m_tempFilePath);
  if (destType == kDestNumbers) {
    if (!numbersWriter.m_tempFilePath.empty()) ShellRemoveDir(numbersWriter.m_tempFilePath);
    numbersWriter.ReleaseHelpers();
  }
  if (destType == kDestKeynote && !keynoteWriter.m_tempFilePath.empty()) ShellRemoveDir(keynoteWriter.m_tempFilePath);
}

bool PDFConverterImp::exportPageImage(const PDFFileInfo* rec, CTextPage* page, int position) {
  const ImageConvertOption option = rec->imageOption();
  const std::string tiff = Narrow(page->m_strTempImagePath);
  if (tiff.empty()) {
    m_strReason = "page " + std::to_string(page->m_nPageNum) + " could not be rendered";
    return false;
  }
  CRgbImage bitmap;
  const bool read = ReadTiffRgb(tiff, bitmap);
  ShellRemoveFile(tiff);
  if (!read) {
    m_strReason = "the picture of page " + std::to_string(page->m_nPageNum) + " could not be read";
    return false;
  }
  const std::string path =
      m_strImageFolder + "/" + std::to_string(position + 1) + "." + ImageFormatExtension(option.m_imageFormat);
  if (!WriteImageFile(path, bitmap, option.m_imageFormat, std::clamp(option.m_imageQuality, 1, 100))) {
    m_strReason = "the image of page " + std::to_string(page->m_nPageNum) + " could not be written";
    return false;
  }
  return true;
}
