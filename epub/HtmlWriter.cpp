// The EPUB package: work folder, container file, table of contents, XHTML files grouped by 50
// pages, package document and the archive.
#include "epub/HtmlWriter.h"

#include <dirent.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>

#include "Common/FileHelper.h"
#include "Common/TextHelper.h"
#include "Common/WorkDir.h"

namespace {

constexpr int kPagesPerFile = 50;
// With 120 pages the last 20 join file 2, which then holds 70; with 121 pages the last 21 get file
// 3 of their own.
constexpr int kShortTail = 20;  // a last group of this many pages or fewer joins the previous file

std::string Narrow(const std::wstring& wide) {
  std::string out;
  WStringToLocaleMbs(wide, out);
  return out;
}

std::wstring Wide(const std::string& narrow) {
  std::wstring out;
  LocaleMbsToWString(narrow, out);
  return out;
}

// A random (version 4) UUID in its 36-character lower-case form.
std::wstring NewUuid() {
  std::random_device device;
  unsigned char bytes[16];
  // Each call of the device gives 32 random bits, so four calls fill the 16 bytes.
  for (int i = 0; i < 16; i += 4) {
    const uint32_t v = device();
    for (int j = 0; j < 4; ++j) bytes[i + j] = static_cast<unsigned char>(v >> (8 * j));
  }
  // The version and variant bits overwrite random ones: the high half of byte 6 becomes 4 (0xF7
  // turns into 0x47) and the top two bits of byte 8 become 10 (0xFF turns into 0xBF).
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  static const wchar_t* hex = L"0123456789abcdef";
  std::wstring out;
  for (int i = 0; i < 16; ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += L'-';
    out += hex[bytes[i] >> 4];
    out += hex[bytes[i] & 0x0F];
  }
  return out;
}

// Today's date (UTC) as YYYY-MM-DD.
std::string TodayDate() {
  const time_t now = time(nullptr);
  struct tm t {};
  gmtime_r(&now, &t);
  char buffer[32];
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return buffer;
}

// The numbers n of the files "<n>.jpg" in the folder, ascending.
std::vector<long> NumberedJpegs(const std::string& folder) {
  std::vector<long> numbers;
  DIR* dir = opendir(folder.c_str());
  // A folder that cannot be opened counts as one without pictures.
  if (!dir) return numbers;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    // Five characters are one digit plus ".jpg"; fourteen leave ten digits, which a 64-bit long
    // holds, so std::stol does not overflow there.
    if (name.size() < 5 || name.size() > 14 || name.compare(name.size() - 4, 4, ".jpg") != 0) continue;
    const std::string digits = name.substr(0, name.size() - 4);
    // A leading zero is refused because the manifest rebuilds the file name from the number:
    // "007.jpg" would come back as "7.jpg". The digit test also keeps "cover.jpg" out of the list.
    if (digits[0] == '0' || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    numbers.push_back(std::stol(digits));
  }
  closedir(dir);
  // readdir promises no order. Sorting the numbers rather than the names puts 10 after 9.
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

}  // namespace

int HtmlFileCount(int pageCount) {
  // An empty book still gets one file, since the table of contents points to Text/1.html.
  if (pageCount <= 0) return 1;
  const int files = pageCount / kPagesPerFile + (pageCount % kPagesPerFile > kShortTail ? 1 : 0);
  // For 1 to 20 pages the sum above is 0, as there is no earlier file for the tail to join.
  return std::max(1, files);
}

int HtmlFileOfPage(int page, int pageCount) {
  if (page <= 0) return 1;
  // The minimum is what moves a short tail back: page 110 of 115 computes file 3, but the count is
  // 2, so it lands in file 2. With 130 pages the count is 3 and it stays in file 3.
  return std::min((page - 1) / kPagesPerFile + 1, HtmlFileCount(pageCount));
}

CHtmlWriter::~CHtmlWriter() { Abort(); }

// Clears what belongs to one book, because the same object writes several in turn. The paths and
// the white-line option are left alone.
void CHtmlWriter::Reset() {
  m_vecPageStr.clear();
  m_mapAnchorPosition.clear();
  m_mapPdfPagePosition.clear();
  m_imageCount = 0;
  m_bNeedStartPage = true;
  m_bFailed = false;
}

// Also ends the started state, so WritePage and Finish return false until StartDocument succeeds
// again. The path is empty before the first package folder has been named, and then there is
// nothing to remove.
void CHtmlWriter::Abort() {
  if (!m_fileDirPath.empty()) ShellRemoveDir(m_fileDirPath);
  m_vecPageStr.clear();
  m_bStarted = false;
}

std::wstring CHtmlWriter::StartDocument(int pageCount, const std::wstring& destination, const std::wstring& tempFolder,
                                        const std::wstring& title) {
  Reset();
  // Stays false until the whole skeleton is on disk, so a failed start cannot be followed by
  // pages.
  m_bStarted = false;
  m_currPath = destination;
  m_pagesCount = std::max(0, pageCount);
  // Made once per book and kept, because the NCX and the package document must carry the same
  // identifier.
  m_uuid = NewUuid();
  m_fileName = title;

  std::wstring temp = tempFolder;
  if (temp.empty()) {
    const std::string work = GetWorkDir();
    if (work.empty()) return std::wstring();
    temp = Wide(work);
  }
  if (temp.back() != L'/') temp += L'/';
  m_fileDirPath = temp + Wide(kWorkDirEpub);
  const std::wstring oebps = m_fileDirPath + L"/OEBPS";
  m_imageFilePath = oebps + L"/Images";
  m_htmlFilePath = oebps + L"/Text";

  // A folder left by a conversion that did not finish goes first.
  bool ok = ShellRemoveDir(m_fileDirPath) && ShellMakeDir(m_fileDirPath);
  // The EPUB container format wants exactly these 20 bytes, without a line feed. From here on "ok
  // &&" skips every later step once one has failed.
  ok = ok && WriteStringFile(m_fileDirPath + L"/mimetype", "application/epub+zip");
  ok = ok && ShellMakeDir(m_fileDirPath + L"/META-INF");
  ok = ok && WriteStringFile(m_fileDirPath + L"/META-INF/container.xml",
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
                             "\t<rootfiles>\n"
                             "\t\t<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n"
                             "\t</rootfiles>\n"
                             "</container>");
  // OEBPS comes first, being the parent of the other two folders.
  ok = ok && ShellMakeDir(oebps) && ShellMakeDir(m_imageFilePath) && ShellMakeDir(m_htmlFilePath);

  const std::string uuid = Narrow(m_uuid);
  // The table of contents can be written before any page exists: its single entry leads to file 1,
  // which every book has. The title goes through HtmlText so that a character such as '&' does not
  // break the XML.
  const std::string ncx =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<!DOCTYPE ncx PUBLIC \"-//NISO//DTD ncx 2005-1//EN\"\n"
      "\t\"http://www.daisy.org/z3986/2005/ncx-2005-1.dtd\">\n"
      "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n"
      "\t<head>\n"
      "\t\t<meta name=\"dtb:uid\" content=\"urn:uuid:" + uuid + "\" />\n"
      "\t\t<meta name=\"dtb:depth\" content=\"0\" />\n"
      "\t\t<meta name=\"dtb:totalPageCount\" content=\"0\" />\n"
      "\t\t<meta name=\"dtb:maxPageNumber\" content=\"0\" />\n"
      "\t</head>\n"
      "<docTitle>\n"
      "\t<text>" + HtmlText(title) + "</text>\n"
      "</docTitle>\n"
      "<navMap>\n"
      "<navPoint id=\"navPoint-1\" playOrder=\"1\">\n"
      "\t<navLabel>\n"
      "\t\t<text>begin</text>\n"
      "\t</navLabel>\n"
      "\t<content src=\"Text/1.html\" />\n"
      "</navPoint>\n"
      "</navMap>\n"
      "</ncx>";
  ok = ok && WriteStringFile(oebps + L"/toc.ncx", ncx);

  if (!ok) {
    ShellRemoveDir(m_fileDirPath);
    m_bFailed = true;
    return std::wstring();
  }
  m_bStarted = true;
  return m_imageFilePath;
}

// m_imageCount is handed on by reference, so picture numbers run on from page to page instead of
// restarting.
bool CHtmlWriter::WritePage(nsPDFData::CTextPage* page, int n) {
  if (!m_bStarted) return false;
  (void)n;  // pages arrive in order; the position is the number of pages written so far plus 1
  // The XHTML head and end are put around each file's pages when the files are written.
  m_vecPageStr.push_back(WritePageBody(page, m_imageCount, false, false, m_bAddWhiteLine));
  m_bNeedStartPage = false;
  return true;
}

bool CHtmlWriter::WriteHtmlFiles() {
  // Grouping follows the pages really written, not the count announced to StartDocument.
  // WritePackageDocument takes the same size, so the manifest names exactly the files made here.
  const int total = static_cast<int>(m_vecPageStr.size());
  const int files = HtmlFileCount(total);
  for (int file = 1; file <= files; ++file) {
    std::vector<std::string> parts;
    // The first part is always the head, so a size of 1 after the page loop means that the file
    // received no page, which happens only in a book of 0 pages.
    parts.push_back(MakeXhtmlHead() + "\t<body>\n");
    for (int position = 1; position <= total; ++position)
      if (HtmlFileOfPage(position, total) == file)
        parts.push_back(ResolvePageLinks(m_vecPageStr[static_cast<size_t>(position - 1)], position));
    // XHTML 1.1 wants at least one block in the body.
    if (parts.size() == 1) parts.push_back("\t<div></div>\n");
    parts.push_back("\t</body>\n</html>");
    if (!WriteStringsFile(m_htmlFilePath + L"/" + std::to_wstring(file) + L".html", parts, 0,
                          static_cast<int>(parts.size())))
      return false;
  }
  return true;
}

bool CHtmlWriter::WritePackageDocument() {
  const int files = HtmlFileCount(static_cast<int>(m_vecPageStr.size()));
  const std::string imageFolder = Narrow(m_imageFilePath);
  const bool cover = IsFileExist(imageFolder + "/cover.jpg");
  // The list comes from the folder and not from m_imageCount, so the manifest names only pictures
  // that exist on disk.
  const std::vector<long> pictures = NumberedJpegs(imageFolder);

  std::string opf;
  opf += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  opf += "<package version=\"2.0\" unique-identifier=\"BookId\" xmlns=\"http://www.idpf.org/2007/opf\">\n";
  opf += "\t<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:opf=\"http://www.idpf.org/2007/opf\">\n";
  opf += "\t\t<dc:identifier opf:scheme=\"UUID\" id=\"BookId\">urn:uuid:" + Narrow(m_uuid) + "</dc:identifier>\n";
  opf += "\t\t<dc:language>en</dc:language>\n";
  opf += "\t\t<dc:title>" + HtmlText(m_fileName) + "</dc:title>\n";
  // The content value is the id of the cover's manifest item below; the two must stay equal for
  // readers to find the cover.
  if (cover) opf += "\t\t<meta name=\"cover\" content=\"cover.jpg\" />";
  opf += "\t\t<meta name=\"BriskPDF version\" content=\"3.0\" />\n";
  opf += "\t\t<dc:date opf:event=\"modification\" xmlns:opf=\"http://www.idpf.org/2007/opf\">" + TodayDate() +
         "</dc:date>\n";
  opf += "\t</metadata>\n";
  opf += "\t<manifest>\n";
  opf += "\t\t<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n";
  // The "x" is needed because an XML id may not begin with a digit.
  for (int k = 1; k <= files; ++k)
    opf += "\t\t<item id=\"x" + std::to_string(k) + ".html\" href=\"Text/" + std::to_string(k) +
           ".html\" media-type=\"application/xhtml+xml\"/>\n";
  for (long j : pictures)
    opf += "\t\t<item id=\"x" + std::to_string(j) + ".jpg\" href=\"Images/" + std::to_string(j) +
           ".jpg\" media-type=\"image/jpeg\"/>\n";
  if (cover) opf += "\t\t<item id=\"cover.jpg\" href=\"Images/cover.jpg\" media-type=\"image/jpeg\"/>";
  opf += "\t</manifest>\n";
  opf += "\t<spine toc=\"ncx\">\n";
  // The spine sets the reading order and must repeat the manifest ids letter for letter.
  for (int k = 1; k <= files; ++k) opf += "\t\t<itemref idref=\"x" + std::to_string(k) + ".html\"/>\n";
  opf += "\t</spine>\n";
  opf += "</package>";
  // The path must match the full-path entry in container.xml, through which a reader finds the
  // package document.
  return WriteStringFile(m_fileDirPath + L"/OEBPS/content.opf", opf);
}

bool CHtmlWriter::Finish(const std::wstring& folder) {
  (void)folder;
  if (!m_bStarted) {
    Abort();
    return false;
  }
  // Both steps read m_vecPageStr, so they have to run before Abort empties it. When the XHTML
  // files fail, the package document is not attempted and nothing is packed.
  bool ok = WriteHtmlFiles() && WritePackageDocument();
  // "mimetype" first and stored; the rest deflated. The archive appears only when complete.
  ok = ok && ShellZipFolder(m_fileDirPath, m_currPath, L"mimetype");
  // Runs after success as well as failure: the work folder is no longer needed once the archive is
  // made.
  Abort();
  return ok;
}
