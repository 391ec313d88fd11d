/*
 * Runs the promotion as a chain of steps driven by one HTTP getter, which serves first the
 * configuration request and then the picture request. Each answer comes back through
 * onRequestEnded, and connectionDidFinished picks the next step from the kind of request. A cached
 * picture of the announced size skips the download. Both ways meet in showAdvWindow, which reads
 * the picture from the cache file, and a step that fails goes to end, which closes the run.
 */
#include "app/PromotionController.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLocale>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <algorithm>

#include "app/AdvImageView.h"
#include "app/MWHttpGet.h"
#include "app/MWXMLParser.h"
#include "app/PlatformServices.h"
#include "shell/Settings.h"

const char PromotionController::kAddressKey[] = "PromotionConfigURL";
const char PromotionController::kShowAdvKey[] = "Show Adv";

namespace {

// Megabytes a picture may take when decoded.
constexpr int kDecodeAllocationLimitMB = 64;
// Room left around the window's content for its frame and title bar.
constexpr int kFrameAllowanceX = 40;
constexpr int kFrameAllowanceY = 80;

}  // namespace

PromotionController::PromotionController(QWidget* mainView)
    : QObject(mainView), m_mainView(mainView), m_httpGetter(new MWHttpGet(this)) {
  connect(m_httpGetter, &MWHttpGet::requestEnded, this, &PromotionController::onRequestEnded);
}

// The window belongs to the main window, not to this object. If its parent has already deleted it,
// the QPointer is null and nothing is deleted twice.
PromotionController::~PromotionController() {
  if (m_advWindow) delete m_advWindow.data();
}

QString PromotionController::cacheDirectory() const {
  if (!m_cacheDir.isEmpty()) return m_cacheDir;
  const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  return base.isEmpty() ? QString() : QDir(base).filePath("promotion");
}

bool PromotionController::ensureCacheDirectory() const {
  const QString dir = cacheDirectory();
  if (dir.isEmpty() || !QDir().mkpath(dir)) return false;
  const QFileInfo info(dir);
  // isDir follows links, so a link to a folder needs its own test; otherwise the permissions and
  // files would land at its target.
  if (info.isSymLink() || !info.isDir()) return false;
  return QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The name is 64 hex digits plus ".img". The same address gives the same name at the next start,
// which is how the cached picture is found again.
QString PromotionController::CachePathFor(const QString& cacheDir, const QUrl& picture) {
  const QByteArray hash = QCryptographicHash::hash(picture.toEncoded(), QCryptographicHash::Sha256).toHex();
  return QDir(cacheDir).filePath(QString::fromLatin1(hash) + ".img");
}

QUrl PromotionController::PictureAddress(const QString& text) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  if (!MWHttpGet::IsAllowedAddress(url)) return QUrl();
  // The path is split while still encoded, so an encoded slash stays inside the last segment and
  // shows up after decoding: "/a/b%2Fc.png" gives "b%2Fc.png", then "b/c.png", which is refused.
  const QString path = url.path(QUrl::FullyEncoded);
  const QString name = QUrl::fromPercentEncoding(path.mid(path.lastIndexOf('/') + 1).toLatin1());
  if (name.isEmpty() || name == "." || name == ".." || name.contains('/') || name.contains('\\')) return QUrl();
  return url;
}

QImage PromotionController::DecodePicture(const QByteArray& data) {
  QByteArray bytes = data;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return QImage();
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  reader.setAllocationLimit(kDecodeAllocationLimitMB);
  // A size told by the header is checked before decoding; the allocation limit covers the rest.
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)) return QImage();
  QImage image = reader.read();
  // Checked again on the decoded image, because a header may not have told its size.
  if (image.isNull() || image.width() > kMaxPictureSide || image.height() > kMaxPictureSide) return QImage();
  return image;
}

// The state changes before the signal goes out, so a second call, even from a connected slot, does
// nothing and promotionEnded is sent once.
void PromotionController::end() {
  if (m_state == kEnded) return;
  m_state = kEnded;
  emit promotionEnded();
}

void PromotionController::start() {
  // The state does not return to kIdle after a run, so a controller runs its promotion once.
  if (m_state != kIdle) return;
  m_imageURL.clear();
  const QString address = QString::fromStdString(AppSettings().GetString(kAddressKey)).trimmed();
  if (address.isEmpty()) return end();
  m_httpGetter->setURLString(address);
  if (!m_httpGetter->startRequest(false, kMaxConfigBytes)) return end();
  m_state = kFetchingConfig;
}

void PromotionController::onRequestEnded(bool ok) {
  if (!ok) return end();
  connectionDidFinished();
}

void PromotionController::connectionDidFinished() {
  if (m_httpGetter->getData().isEmpty()) return end();
  if (m_httpGetter->isGetImage())
    pictureArrived();
  else
    configArrived();
}

void PromotionController::configArrived() {
  const QStringList languages = m_languages.isEmpty() ? QLocale::system().uiLanguages() : m_languages;
  SetConfigInfo(MWXMLParser::getConfigInfo(m_httpGetter->getData(), languages));
  const PromotionConfig info = GetConfigInfo();
  const QString picture = info.value(kConfigPicture);
  const QString sizeText = info.value(kConfigImageSize);
  const QString link = info.value(kConfigWebURL);
  if (link.isEmpty() || picture.isEmpty()) return end();

  m_pictureURL = PictureAddress(picture);
  bool sizeOk = false;
  m_pictureSize = sizeText.toLongLong(&sizeOk, 10);
  // The size must be a plain decimal number from 1 to 5242880; an empty text, "0" or "12kB" ends
  // the run. It later serves as the download cap and as the test of the cached file.
  if (m_pictureURL.isEmpty() || !sizeOk || m_pictureSize <= 0 || m_pictureSize > kMaxPictureBytes) return end();
  if (!ensureCacheDirectory()) return end();
  m_link = link;
  m_cachePath = CachePathFor(cacheDirectory(), m_pictureURL);

  const QFileInfo cached(m_cachePath);
  // exists follows links, so a link whose target is gone is found only by isSymLink.
  if (cached.exists() || cached.isSymLink()) {
    if (cached.isFile() && !cached.isSymLink() && cached.size() == m_pictureSize) {
      // The stored NO holds back only a picture that is already cached; a newly downloaded one is
      // shown without asking the setting.
      if (AppSettings().GetBool(kShowAdvKey, true)) return showAdvWindow(m_cachePath, m_link);
      return end();
    }
    // A file of another size or a link is removed to make room for the download. A folder of that
    // name cannot be removed this way and ends the run.
    if (!QFile::remove(m_cachePath)) return end();
  }
  m_httpGetter->setURLString(m_pictureURL.toString(QUrl::FullyEncoded));
  if (!m_httpGetter->startRequest(true, m_pictureSize)) return end();
  m_state = kFetchingPicture;
}

void PromotionController::pictureArrived() {
  const QByteArray& data = m_httpGetter->getData();
  // The size must match exactly, since the next start compares the cached file with the announced
  // size.
  if (data.size() != m_pictureSize || DecodePicture(data).isNull()) return end();
  QSaveFile file(m_cachePath);
  if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) return end();
  // Only the current picture is kept: earlier ones (other addresses) are removed.
  QDir cache(cacheDirectory());
  for (const QString& name : cache.entryList({"*.img"}, QDir::Files | QDir::Hidden | QDir::System))
    if (cache.filePath(name) != m_cachePath) cache.remove(name);
  showAdvWindow(m_cachePath, m_link);
}

void PromotionController::showAdvWindow(const QString& path, const QString& link) {
  // One controller shows at most one window, even when this slot is called directly.
  if (m_bShown) return end();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPictureBytes) return end();
  const QImage image = DecodePicture(file.readAll());
  if (image.isNull()) return end();

  QWidget* mainWindow = m_mainView ? m_mainView->window() : nullptr;
  QScreen* screen = mainWindow ? mainWindow->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, image.width(), image.height());

  // The picture's size, scaled down (keeping its shape) to fit the screen with the window's frame.
  const QSize room(std::max(1, area.width() - kFrameAllowanceX), std::max(1, area.height() - kFrameAllowanceY));
  QSize content = image.size();
  // On a free area of 1366 x 768 the room is 1326 x 688, so a 1600 x 1200 picture becomes 917 x
  // 688.
  if (content.width() > room.width() || content.height() > room.height()) content.scale(room, Qt::KeepAspectRatio);
  // A very flat picture can scale to a height of 0: 4096 x 1 in a room 1326 wide. It is raised to
  // 1.
  content = content.expandedTo(QSize(1, 1));

  auto* window = new QDialog(mainWindow, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  window->setWindowTitle("BriskPDF");
  window->setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* view = new AdvImageView(window);
  QImage shown = image.size() == content ? image : image.scaled(content, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  view->setPixmap(QPixmap::fromImage(shown));
  view->setFixedSize(content);
  layout->addWidget(view);
  window->setFixedSize(content);

  // Centred on the main window (or the screen), and kept inside the screen's free area.
  const QRect over = mainWindow && mainWindow->isVisible() ? mainWindow->frameGeometry() : area;
  QPoint topLeft = over.center() - QPoint(content.width() / 2, content.height() / 2);
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires. With an area from 0 to 1365 and a content width of 917, the bounds are 20 and 428.
  topLeft.setX(std::clamp(topLeft.x(), area.left() + kFrameAllowanceX / 2, std::max(area.left() + kFrameAllowanceX / 2, area.right() - kFrameAllowanceX / 2 - content.width())));
  topLeft.setY(std::clamp(topLeft.y(), area.top() + kFrameAllowanceY / 2, std::max(area.top() + kFrameAllowanceY / 2, area.bottom() - kFrameAllowanceY / 2 - content.height())));
  window->move(topLeft);

  connect(view, &AdvImageView::clicked, this, &PromotionController::clickAdvImage);
  connect(window, &QDialog::finished, this, &PromotionController::handleCloseAdvView);
  m_advWindow = window;
  m_advView = view;
  m_imageURL = link;
  m_bShown = true;
  window->show();
  window->raise();
  window->activateWindow();
  emit promotionShown(path, link);
  end();
}

// The link is kept as the configuration gave it and is checked only here, at the click.
void PromotionController::clickAdvImage() {
  const QUrl url(m_imageURL.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https")) return;
  PlatformServices().openUrl(url);
}

void PromotionController::handleCloseAdvView() {
  if (m_advWindow) {
    QDialog* window = m_advWindow;
    // Disconnected first, so that hiding the window cannot call this slot again. The deletion is
    // deferred because the slot may be running inside the window's own finished signal.
    window->disconnect(this);
    window->hide();
    window->deleteLater();
  }
  AppSettings().SetBool(kShowAdvKey, false);
  AppSettings().Sync();
}
