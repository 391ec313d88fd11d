/*
 * Builds a PowerPoint package in a work folder and zips it to the destination path. StartDocument
 * copies the template and sizes the per-slide lists, WritePage writes one slide's XML while
 * collecting its relations, and Finish writes the parts that depend on the whole document.
 * Relationship files wait for Finish because a page link can be resolved only when it is known
 * which slide each page became. The per-slide lists share the index slideNumber - 1, and a
 * relation's position in its list fixes its rId. A failed start or slide write sets m_bFailed,
 * after which WritePage refuses pages and Finish only cleans up.
 */
#include "pptx/PptxWriter.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "Common/ConvertContext.h"
#include "Common/FileHelper.h"
#include "Common/ImageCodec/ImageCodec.h"
#include "Common/PaintOrder.h"
#include "Common/TextHelper.h"
#include "Common/WorkDir.h"

using nsPDFData::CTextPage;

namespace {

const wchar_t kXmlDeclaration[] = L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
const wchar_t kRelTypeBase[] = L"http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// The namespace of a relationships file as a whole; kRelTypeBase above is the prefix of a single
// relation's type.
const wchar_t kRelsNamespace[] = L"http://schemas.openxmlformats.org/package/2006/relationships";
const wchar_t kTemplateFolder[] = L"/Resource/PptxRes";
const wchar_t kThumbnailPart[] = L"/docProps/thumbnail.jpeg";
constexpr int kThumbnailQuality = 85;

// The folders the generated parts are written into; a template folder cannot carry empty folders,
// so they are made here.
const wchar_t* const kPackageFolders[] = {L"_rels",      L"docProps",        L"ppt",      L"ppt/_rels",
                                          L"ppt/slides", L"ppt/slides/_rels", L"ppt/media"};

// The template parts every package must hold; a missing one fails the start.
const wchar_t* const kRequiredTemplateParts[] = {
    L"_rels/.rels", L"docProps/core.xml", L"docProps/app.xml", L"docProps/thumbnail.jpeg",
    L"ppt/slideMasters/slideMaster1.xml", L"ppt/slideMasters/_rels/slideMaster1.xml.rels",
    L"ppt/theme/theme1.xml", L"ppt/presProps.xml", L"ppt/viewProps.xml", L"ppt/tableStyles.xml",
    L"ppt/printerSettings/printerSettings1.bin"};

std::wstring Number(long long value) { return LongToWString(static_cast<long>(value), 10); }

std::wstring Utf8ToWide(const std::string& text) {
  std::wstring out;
  LocaleMbsToWString(text, out);
  return out;
}

std::string WideToUtf8(const std::wstring& text) {
  std::string out;
  WStringToLocaleMbs(text, out);
  return out;
}

// The process's private work folder; empty when it cannot be made.
std::wstring PrivateWorkFolder() {
  const std::string folder = GetWorkDir();
  return folder.empty() ? std::wstring() : Utf8ToWide(folder);
}

// Writes a generated part: UTF-8 without a byte-order mark, characters without a UTF-8 form as
// U+FFFD (the escaping has already dropped them from the text), written whole or not at all.
bool WritePart(const std::wstring& path, const std::wstring& xml) { return WriteStringFile(path, WStringToUtf8Lossy(xml)); }

std::wstring AttrEscaped(const std::wstring& value) {
  std::wstring out;
  EscapeXmlAttr(value, out);
  return out;
}

// The prefix must be given in lower case: only the letters of text are folded, and only A to Z.
bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
  size_t i = 0;
  for (; prefix[i] != L'\0'; ++i) {
    if (i >= text.size()) return false;
    wchar_t c = text[i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The target goes in as it stands, so callers escape what comes from the document first. External
// marks a target outside the package, which would otherwise be resolved as the name of a part.
std::wstring Relationship(const std::wstring& id, const std::wstring& type, const std::wstring& target,
                          bool external = false) {
  std::wstring text = L"\n\t<Relationship Id=\"" + id + L"\" Type=\"" + kRelTypeBase + type + L"\" Target=\"" + target + L"\"";
  if (external) text += L" TargetMode=\"External\"";
  return text + L"/>";
}

std::wstring Override(const std::wstring& part, const std::wstring& type) {
  return L"<Override PartName=\"" + part + L"\" ContentType=\"" + type + L"\"/>";
}

std::wstring Default(const std::wstring& extension, const std::wstring& type) {
  return L"<Default Extension=\"" + extension + L"\" ContentType=\"" + type + L"\"/>";
}

std::wstring SlideLayoutOverride(int n) {
  return Override(L"/ppt/slideLayouts/slideLayout" + Number(n) + L".xml",
                  L"application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml");
}

// The slide-size value of a length: EMU clamped to what a presentation accepts.
std::wstring SlideSizeText(float points) {
  return Number(std::clamp(PointsToEmu(points), kPptxMinSlideEmu, kPptxMaxSlideEmu));
}

// The page number of a page link's target text (decimal digits); 0 when it is not one.
int LinkPageNumber(const std::wstring& target) {
  // Nine digits at most keep the sum within an int: 999999999 fits, while ten digits could
  // overflow. A result of 0 never matches a slide, since Finish maps only page numbers above 0.
  if (target.empty() || target.size() > 9) return 0;
  int page = 0;
  for (wchar_t c : target) {
    if (c < L'0' || c > L'9') return 0;
    page = page * 10 + static_cast<int>(c - L'0');
  }
  return page;
}

// Uses lstat, so a symbolic link to a directory does not count as one and RemoveDsStore stays
// inside the folder it was given.
bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Copies the files and folders below source into target, which must already exist. A failed entry
// does not stop the copy: the others still follow and the result is false. Entries that are
// neither files nor directories are skipped.
bool CopyTree(const std::string& source, const std::string& target) {
  DIR* dir = ::opendir(source.c_str());
  if (dir == nullptr) return false;
  // The names are read in full and the directory closed before any recursion, so a deep tree does
  // not keep a handle open for each level.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  bool ok = true;
  for (const std::string& name : names) {
    const std::string from = source + "/" + name;
    struct stat st;
    if (::stat(from.c_str(), &st) != 0) {
      ok = false;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      const std::string to = target + "/" + name;
      // The previous result stands last in the chain; placed first, one earlier failure would keep
      // the remaining entries from being copied at all.
      ok = ShellMakeDir(to) && CopyTree(from, to) && ok;
    } else if (S_ISREG(st.st_mode)) {
      // A file named temp.rels is copied as .rels, the name the package format gives to the root
      // relationships. StartDocument looks for it under the new name.
      ok = ShellCopyFile(from, target + "/" + (name == "temp.rels" ? std::string(".rels") : name)) && ok;
    }
  }
  return ok;
}

void RemoveDsStore(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  // Gathered first, so that nothing is removed from a folder while it is still being read.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    if (IsDirectory(path))
      RemoveDsStore(path);
    else if (name == ".DS_Store")
      ShellRemoveFile(path);
  }
}

}  // namespace

// ---- shared forms ------------------------------------------------------------------------------

int64_t PointsToEmu(float points) {
  // The range of ST_Coordinate.
  constexpr double kLimit = 27273042316900.0;
  // The volatile float forces the product to be rounded to single precision before it is
  // truncated. For 0.7 points the exact product is about 8889.9998, which rounds to 8890 as a
  // float; kept in higher precision it would be cut to 8889.
  const volatile float emu = points * 12700.0f;
  const double value = emu;
  // Not-a-number fails both comparisons below, so without this line it would reach the cast, where
  // the result is undefined.
  if (std::isnan(value)) return 0;
  if (value >= kLimit) return static_cast<int64_t>(kLimit);
  if (value <= -kLimit) return -static_cast<int64_t>(kLimit);
  return static_cast<int64_t>(value);
}

std::wstring PointsToEmuText(float points) { return Number(PointsToEmu(points)); }

// The offset is 2 because rIds count from 1 and SlideRelsXml gives rId1 to the slide layout: index
// 0 is rId2, index 3 is rId5.
std::wstring PptxRelId(size_t index) { return L"rId" + Number(static_cast<long long>(index) + 2); }

// Returns the index of an equal relation or appends a new one, so the same kind and target used
// twice on a slide share one rId. Entries are only added at the end: moving or removing one would
// change the rIds already written into the slide's XML.
size_t FindOrAddRel(CPptxRelList& rels, uint64_t kind, const std::wstring& target) {
  for (size_t i = 0; i < rels.size(); ++i)
    if (rels[i].first == kind && rels[i].second == target) return i;
  rels.emplace_back(kind, target);
  return rels.size() - 1;
}

std::wstring WebLinkTarget(const std::wstring& address) {
  if (address.size() >= 8 && (StartsWithNoCase(address, L"http://") || StartsWithNoCase(address, L"https://")))
    return address;
  return L"http://" + address;
}

std::wstring MailLinkTarget(const std::wstring& address) {
  // The prefix has 7 characters, so the length test asks for at least one character after it.
  if (address.size() >= 8 && StartsWithNoCase(address, L"mailto:")) return address;
  return L"mailto:" + address;
}

// Angles within one degree of a right angle become exact, because BoxGeometry compares for
// equality with 90, 180 and 270: 89 and 91 give 90, while 92 stays 92. Angles of -1, 1, 359 and
// 361 give 0, which leaves out the rotation attribute.
int SnapPptxAngle(int angle) {
  // Widened so that the subtractions below cannot overflow for an angle near the limits of int.
  const long long a = angle;
  if (std::llabs(a - 90) < 2) return 90;
  if (std::llabs(a - 180) < 2) return 180;
  if (std::llabs(a - 270) < 2) return 270;
  if (std::llabs(a - 360) < 2 || std::llabs(a) <= 1) return 0;
  return angle;
}

// ---- entry points ------------------------------------------------------------------------------

void CPptxWriter::Reset() {
  // Forgets the state only; a work folder still on disk is left alone here.
  m_PptxDir.clear();
  m_CurrentDir.clear();
  m_PptxFilePath.clear();
  m_pagesCount = 0;
  m_imageIndex = 0;
  m_ObjectIndex = 0;
  m_SlideSize = nsPDFData::CSize{};
  m_vecSlideRels.clear();
  m_vecSlidePages.clear();
  m_vecSlideWritten.clear();
  m_bStarted = false;
  m_bFailed = false;
}

bool CPptxWriter::StartDocument(int pageCount, const std::wstring& destinationPath, const std::wstring& resourcesFolder,
                                const std::wstring& tempRoot, GetWidthFunc measure) {
  // Kept in the shared context, from where WriteTextBox hands it to CellFitScale when it shrinks
  // table text.
  CConvertContext::GetInstance()->pcal = measure;
  Reset();
  m_pagesCount = std::max(0, pageCount);
  m_PptxFilePath = destinationPath;
  m_CurrentDir = resourcesFolder;
  m_vecSlideRels.assign(static_cast<size_t>(m_pagesCount), CPptxRelList());
  m_vecSlidePages.assign(static_cast<size_t>(m_pagesCount), 0);
  m_vecSlideWritten.assign(static_cast<size_t>(m_pagesCount), false);
  // Set before the steps that can fail, so that Finish, called after a failed start, gets past its
  // first test and removes the work folder.
  m_bStarted = true;

  std::wstring root = tempRoot.empty() ? PrivateWorkFolder() : tempRoot;
  if (root.empty() || destinationPath.empty()) {
    m_bFailed = true;
    return false;
  }
  while (root.size() > 1 && root.back() == L'/') root.pop_back();
  std::wstring name;
  LocaleMbsToWString(kWorkDirTemp, name);
  m_PptxDir = root + L"/" + name;

  // Whatever an unfinished conversion left goes first.
  bool ok = ShellRemoveDir(m_PptxDir) && ShellMakeDir(m_PptxDir);
  // Copied before the folders below are made, so some of them exist by then; the loop relies on
  // ShellMakeDir succeeding for an existing folder.
  ok = ok && CopyTemplateDirectory(m_CurrentDir + kTemplateFolder, m_PptxDir);
  for (const wchar_t* folder : kPackageFolders) ok = ok && ShellMakeDir(m_PptxDir + L"/" + folder);
  // The check looks at the copy, not at the source, so it also catches a part that was lost or not
  // renamed during copying.
  for (const wchar_t* part : kRequiredTemplateParts) ok = ok && IsFileExist(m_PptxDir + L"/" + part);
  // ContentTypesXml declares these same 11 layouts, and each needs its relationships file as well.
  // A change in their number has to be made in both places.
  for (int i = 1; i <= 11 && ok; ++i) {
    const std::wstring layout = L"/ppt/slideLayouts/slideLayout" + Number(i) + L".xml";
    ok = IsFileExist(m_PptxDir + layout) && IsFileExist(m_PptxDir + L"/ppt/slideLayouts/_rels/slideLayout" + Number(i) + L".xml.rels");
  }
  if (!ok) m_bFailed = true;
  return ok;
}

bool CPptxWriter::WritePage(CTextPage* page, int slideNumber) {
  // A slide number out of range is refused without setting m_bFailed, so the caller can go on with
  // other pages. A null page is accepted and gives an empty slide.
  if (!m_bStarted || m_bFailed || slideNumber < 1 || slideNumber > m_pagesCount) return false;
  if (page != nullptr) {
    const nsPDFData::CSize size = page->m_layout.siz;
    // A presentation has one size for all slides, so width and height each grow to the largest
    // seen: pages of 612 x 792 and 792 x 612 give 792 x 792. Slide 1 has to come first, because it
    // sets the size outright instead of comparing.
    if (slideNumber == 1) {
      m_SlideSize = size;
      // The result is ignored: a page without a picture leaves the template's own thumbnail in
      // place, and the package stays complete.
      WriteThumbnail(*page);
    } else {
      if (size.sx > m_SlideSize.sx) m_SlideSize.sx = size.sx;
      if (size.sy > m_SlideSize.sy) m_SlideSize.sy = size.sy;
    }
  }
  if (!WriteSlide(page, slideNumber)) {
    m_bFailed = true;
    return false;
  }
  return true;
}

bool CPptxWriter::WriteThumbnail(const CTextPage& page) {
  if (page.m_strTempImagePath.empty()) return false;
  // The reader's picture of the page is a TIFF; the package names a JPEG thumbnail.
  return WriteJpegFromTiff(WideToUtf8(page.m_strTempImagePath), WideToUtf8(m_PptxDir + kThumbnailPart),
                           kThumbnailQuality);
}

bool CPptxWriter::Finish(const std::wstring& /*folder*/) {
  if (!m_bStarted) return false;
  // After an earlier failure the writing and zipping steps are skipped, but the work folder is
  // still removed at the end. Whatever the outcome, a second call returns false until
  // StartDocument runs again.
  bool ok = !m_bFailed;
  // Slides never written (their pages were not handed in) still exist as empty slides.
  for (int n = 1; n <= m_pagesCount && ok; ++n)
    if (!m_vecSlideWritten[static_cast<size_t>(n - 1)]) ok = WriteSlide(nullptr, n);

  // Page links lead to the slide of their page; a page without a slide loses its links.
  std::map<int, int> slideOfPage;
  // Runs downwards so that the lowest slide number is stored last and stays: if slides 2 and 5
  // both come from page 7, the entry 5 is replaced by 2.
  for (int n = m_pagesCount; n >= 1; --n) {
    const int p = m_vecSlidePages[static_cast<size_t>(n - 1)];
    if (p > 0) slideOfPage[p] = n;  // a page converted twice leads to its first slide
  }
  for (int n = 1; n <= m_pagesCount && ok; ++n) {
    const CPptxRelList& rels = m_vecSlideRels[static_cast<size_t>(n - 1)];
    // The slide's XML already names these rIds, while SlideRelsXml leaves out a page link without
    // a slide. The click element must therefore go too, or it would point to a relation that does
    // not exist. Both places have to decide by the same lookup.
    std::vector<std::wstring> dropped;
    for (size_t e = 0; e < rels.size(); ++e)
      if (rels[e].first == kPptxRelSlide && slideOfPage.count(LinkPageNumber(rels[e].second)) == 0)
        dropped.push_back(PptxRelId(e));
    if (!dropped.empty()) ok = DropSlideLinks(n, dropped);
    ok = ok && WritePart(m_PptxDir + L"/ppt/slides/_rels/slide" + Number(n) + L".xml.rels", SlideRelsXml(rels, slideOfPage));
  }
  ok = ok && WritePackageParts();
  if (ok) {
    // Has to happen before zipping: the content types declare nothing for .DS_Store files, so they
    // must not end up in the package.
    RemoveDsStoreFiles(m_PptxDir);
    ok = ShellZipFolder(m_PptxDir, m_PptxFilePath);
  }
  // The path is empty when the start failed before a work folder was chosen; then there is nothing
  // to remove.
  if (!m_PptxDir.empty()) ShellRemoveDir(m_PptxDir);
  m_bStarted = false;
  return ok;
}

bool CPptxWriter::DropSlideLinks(int slideNumber, const std::vector<std::wstring>& relIds) const {
  const std::wstring path = m_PptxDir + L"/ppt/slides/slide" + Number(slideNumber) + L".xml";
  std::string bytes;
  {
    FILE* file = std::fopen(WideToUtf8(path).c_str(), "rb");
    if (file == nullptr) return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    // Leaves before the rewrite below, so a slide that was read only in part is not written back
    // cut short.
    if (readError) return false;
  }
  for (const std::wstring& id : relIds) {
    // Must match the slide's link element byte for byte; a change of attribute order or spacing
    // where links are written needs the same change here. The quote after the id keeps rId2 from
    // also matching rId21.
    const std::string element = WideToUtf8(L"<a:hlinkClick r:id=\"" + id + L"\" action=\"ppaction://hlinksldjump\"/>");
    // The search resumes at the same position, because erasing moves the following text there.
    for (size_t pos = bytes.find(element); pos != std::string::npos; pos = bytes.find(element, pos))
      bytes.erase(pos, element.size());
  }
  return WriteStringFile(path, bytes);
}

void CPptxWriter::RemoveDsStoreFiles(const std::wstring& folder) { RemoveDsStore(WideToUtf8(folder)); }

bool CPptxWriter::CopyTemplateDirectory(const std::wstring& source, const std::wstring& target) {
  return CopyTree(WideToUtf8(source), WideToUtf8(target));
}

// ---- package parts -----------------------------------------------------------------------------

std::wstring CPptxWriter::ContentTypesXml() const {
  const std::wstring layoutType = L"application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml";
  // An Override names one part and takes precedence over the Default for its extension. XML parts
  // with a type of their own are therefore listed singly, while rels, bin and jpeg files go by
  // extension. The order of the entries has no meaning.
  std::wstring text = kXmlDeclaration;
  text += L"<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
  text += Override(L"/docProps/core.xml", L"application/vnd.openxmlformats-package.core-properties+xml");
  text += Default(L"rels", L"application/vnd.openxmlformats-package.relationships+xml");
  text += SlideLayoutOverride(6) + SlideLayoutOverride(8) + SlideLayoutOverride(1) + SlideLayoutOverride(11) +
          SlideLayoutOverride(3);
  text += Default(L"xml", L"application/xml");
  text += Override(L"/docProps/app.xml", L"application/vnd.openxmlformats-officedocument.extended-properties+xml");
  text += Override(L"/ppt/slideMasters/slideMaster1.xml",
                   L"application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml");
  text += SlideLayoutOverride(5);
  text += Override(L"/ppt/viewProps.xml", L"application/vnd.openxmlformats-officedocument.presentationml.viewProps+xml");
  text += SlideLayoutOverride(7) + SlideLayoutOverride(9) + SlideLayoutOverride(10);
  text += Override(L"/ppt/presProps.xml", L"application/vnd.openxmlformats-officedocument.presentationml.presProps+xml");
  text += Override(L"/ppt/presentation.xml",
                   L"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml");
  text += SlideLayoutOverride(2);
  text += Default(L"bin", L"application/vnd.openxmlformats-officedocument.presentationml.printerSettings");
  // Also covers the slides' pictures, which SlideRelsXml names with this extension; media of
  // another format would need an entry of its own.
  text += Default(L"jpeg", L"image/jpeg");
  text += SlideLayoutOverride(4);
  text += Override(L"/ppt/tableStyles.xml",
                   L"application/vnd.openxmlformats-officedocument.presentationml.tableStyles+xml");
  text += Override(L"/ppt/theme/theme1.xml", L"application/vnd.openxmlformats-officedocument.theme+xml");
  // Declares a slide for each number up to m_pagesCount, which is why Finish writes empty slides
  // for pages that were not handed in.
  for (int i = 1; i <= m_pagesCount; ++i)
    text += Override(L"/ppt/slides/slide" + Number(i) + L".xml",
                     L"application/vnd.openxmlformats-officedocument.presentationml.slide+xml");
  return text + L"</Types>";
}

std::wstring CPptxWriter::PresentationRelsXml() const {
  std::wstring text = std::wstring(kXmlDeclaration) + L"\n<Relationships xmlns=\"" + kRelsNamespace + L"\">";
  text += Relationship(L"rId3", L"printerSettings", L"printerSettings/printerSettings1.bin");
  text += Relationship(L"rId4", L"presProps", L"presProps.xml");
  text += Relationship(L"rId5", L"viewProps", L"viewProps.xml");
  text += Relationship(L"rId6", L"theme", L"theme/theme1.xml");
  text += Relationship(L"rId7", L"tableStyles", L"tableStyles.xml");
  text += Relationship(L"rId1", L"slideMaster", L"slideMasters/slideMaster1.xml");
  // The fixed parts above use ids up to rId7, so slide i takes i + 7 and slide 1 is rId8.
  // PresentationXml counts the same way; the two must change together.
  for (int i = 1; i <= m_pagesCount; ++i)
    text += Relationship(L"rId" + Number(i + 7), L"slide", L"slides/slide" + Number(i) + L".xml");
  return text + L"\n</Relationships>";
}

std::wstring CPptxWriter::PresentationXml() const {
  std::wstring text = kXmlDeclaration;
  text += L"\n<p:presentation xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
          L" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
          L" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
          L" xmlns:mv=\"urn:schemas-microsoft-com:mac:vml\""
          L" xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\""
          L" mc:Ignorable=\"mv\" mc:PreserveAttributes=\"mv:*\" saveSubsetFonts=\"1\" autoCompressPictures=\"0\">";
  text += L"\n\t<p:sldMasterIdLst>\n\t\t<p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/>\n\t</p:sldMasterIdLst>";
  text += L"\n\t<p:sldIdLst>";
  // Slide ids may not be lower than 256, so slide 1 gets 256 and slide 3 gets 258. The order of
  // this list is the order in which the slides are shown.
  for (int i = 1; i <= m_pagesCount; ++i)
    text += L"\n\t\t<p:sldId id=\"" + Number(255 + i) + L"\" r:id=\"rId" + Number(i + 7) + L"\"/>";
  text += L"\n\t</p:sldIdLst>";
  // The size is final only after the last WritePage, so this part cannot be written before Finish.
  text += L"\n\t<p:sldSz cx=\"" + SlideSizeText(m_SlideSize.sx) + L"\" cy=\"" + SlideSizeText(m_SlideSize.sy) + L"\"/>";
  text += L"\n\t<p:notesSz cx=\"6858000\" cy=\"9144000\"/><p:defaultTextStyle><a:defPPr><a:defRPr lang=\"en-US\"/></a:defPPr>";
  for (int level = 1; level <= 9; ++level) {
    const std::wstring tag = L"a:lvl" + Number(level) + L"pPr";
    // Each level is indented half an inch further, at 914400 EMU to the inch: level 1 gets 0 and
    // level 3 gets 914400.
    text += L"<" + tag + L" marL=\"" + Number((level - 1) * 457200LL) +
            L"\" algn=\"l\" defTabSz=\"914400\" rtl=\"0\" eaLnBrk=\"1\" latinLnBrk=\"0\" hangingPunct=\"1\">"
            L"<a:defRPr sz=\"1800\" kern=\"1200\"><a:solidFill><a:schemeClr val=\"tx1\"/></a:solidFill>"
            L"<a:latin typeface=\"+mn-lt\"/><a:ea typeface=\"+mn-ea\"/><a:cs typeface=\"+mn-cs\"/></a:defRPr></" +
            tag + L">";
  }
  return text + L"</p:defaultTextStyle></p:presentation>";
}

bool CPptxWriter::WritePackageParts() {
  return WritePart(m_PptxDir + L"/[Content_Types].xml", ContentTypesXml()) &&
         WritePart(m_PptxDir + L"/ppt/_rels/presentation.xml.rels", PresentationRelsXml()) &&
         WritePart(m_PptxDir + L"/ppt/presentation.xml", PresentationXml());
}

// ---- slides ------------------------------------------------------------------------------------

std::wstring CPptxWriter::SlideXml(const std::wstring& content) {
  // The content goes in unescaped, after the group properties that the shape tree must begin with.
  // Id 1 is used here for the tree itself, so the objects in content need other ids.
  return L"<p:sld xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
         L" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
         L" xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\">"
         L"\n\t<p:cSld>\n\t\t<p:spTree>"
         L"\n\t\t\t<p:nvGrpSpPr>\n\t\t\t\t<p:cNvPr id=\"1\" name=\"\"/>\n\t\t\t\t<p:cNvGrpSpPr/>\n\t\t\t\t<p:nvPr/>"
         L"\n\t\t\t</p:nvGrpSpPr>"
         L"\n\t\t\t<p:grpSpPr>\n\t\t\t\t<a:xfrm>\n\t\t\t\t\t<a:off x=\"0\" y=\"0\"/>\n\t\t\t\t\t<a:ext cx=\"0\" cy=\"0\"/>"
         L"\n\t\t\t\t\t<a:chOff x=\"0\" y=\"0\"/>\n\t\t\t\t\t<a:chExt cx=\"0\" cy=\"0\"/>\n\t\t\t\t</a:xfrm>"
         L"\n\t\t\t</p:grpSpPr>" +
         content +
         L"\n\t\t</p:spTree>\n\t</p:cSld>\n\t<p:clrMapOvr>\n\t\t<a:masterClrMapping/>\n\t</p:clrMapOvr>\n</p:sld>";
}

std::wstring CPptxWriter::SlideRelsXml(const CPptxRelList& rels, const std::map<int, int>& slideOfPage) {
  std::wstring text = std::wstring(kXmlDeclaration) + L"\n<Relationships xmlns=\"" + kRelsNamespace + L"\">";
  text += Relationship(L"rId1", L"slideLayout", L"../slideLayouts/slideLayout1.xml");
  // Ids follow the position in the list, not the number of lines written: a relation left out
  // leaves a gap, and the others still match the ids in the slide's XML.
  for (size_t e = 0; e < rels.size(); ++e) {
    const auto& [kind, target] = rels[e];
    const std::wstring id = PptxRelId(e);
    if (kind == kPptxRelImage) {
      text += Relationship(id, L"image", L"../media/" + AttrEscaped(target) + L".jpeg");
    } else if (kind == kPptxRelWeb) {
      // The scheme is completed first and the whole target escaped afterwards, so an ampersand in
      // the address cannot break the attribute.
      text += Relationship(id, L"hyperlink", AttrEscaped(WebLinkTarget(target)), true);
    } else if (kind == kPptxRelMail) {
      text += Relationship(id, L"hyperlink", AttrEscaped(MailLinkTarget(target)), true);
    } else if (kind == kPptxRelSlide) {
      const auto slide = slideOfPage.find(LinkPageNumber(target));
      if (slide != slideOfPage.end()) text += Relationship(id, L"slide", L"slide" + Number(slide->second) + L".xml");
    }
  }
  return text + L"\n</Relationships>";
}

bool CPptxWriter::WriteSlide(const CTextPage* page, int slideNumber) {
  const size_t index = static_cast<size_t>(slideNumber - 1);
  CPptxRelList& rels = m_vecSlideRels[index];
  // Cleared so that writing the same slide again starts at rId2 and keeps no relations of the
  // earlier content.
  rels.clear();
  m_vecSlidePages[index] = 0;
  // Every object of a slide gets its own id; 1 is the shape tree's.
  m_ObjectIndex = 1;
  std::wstring content;
  if (page != nullptr) {
    // A page without a number of its own counts as the page at the slide's position: on slide 3 it
    // answers links to page 3.
    m_vecSlidePages[index] = page->m_nPageNum > 0 ? page->m_nPageNum : slideNumber;
    // Objects later in the shape tree cover earlier ones. Shapes and pictures therefore come
    // first, in paint order, then the flowing text, and the floating boxes last.
    for (const CZOrderItem& item : collectPaintOrder(*page)) {
      if (item.m_bIsShape) {
        // The next id is only offered here; it counts as used when the shape produced some XML.
        const std::wstring shape = WriteShape(*item.m_pShape, m_ObjectIndex + 1, rels);
        if (!shape.empty()) ++m_ObjectIndex;
        content += shape;
      } else {
        const std::wstring picture = WritePicture(*item.m_pImage, m_ObjectIndex + 1, m_imageIndex + 1, rels);
        if (!picture.empty()) {
          ++m_ObjectIndex;
          // Unlike m_ObjectIndex, this count is not restarted for each slide, since the slides
          // share one ppt/media folder.
          ++m_imageIndex;
        }
        content += picture;
      }
    }
    for (const nsPDFData::CTextBase* object : page->m_lstObjects) {
      const auto* flow = dynamic_cast<const nsPDFData::CTextLine*>(object);
      if (flow == nullptr) continue;
      for (const nsPDFData::CTextBase* child : flow->m_lstChildren) {
        const auto* block = dynamic_cast<const nsPDFData::CTextLine*>(child);
        if (block == nullptr) continue;
        // The text's own frame is used when it has a width; otherwise the block's layout stands
        // in.
        const nsPDFData::CLayout& frame = block->m_textLayout.siz.sx > 0 ? block->m_textLayout : block->m_layout;
        // The id is taken before it is known whether the box yields any XML. An empty result
        // leaves a gap, which does no harm because ids need only be unique within the slide.
        content += WriteTextBox(frame, block, ++m_ObjectIndex, rels, false, 0);
      }
    }
    for (const nsPDFData::CTextBoxItem* item : page->m_vecTextBoxes) {
      if (item == nullptr || item->m_pText == nullptr) continue;
      content += WriteFloatingObject(*item, ++m_ObjectIndex, rels);
    }
  }
  const bool ok = WritePart(m_PptxDir + L"/ppt/slides/slide" + Number(slideNumber) + L".xml", SlideXml(content));
  // Finish reads this flag to find the slides it still has to write as empty ones.
  m_vecSlideWritten[index] = ok;
  return ok;
}
