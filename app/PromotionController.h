// The promotion of the main window: at start it fetches the configuration from the address in the
// setting "PromotionConfigURL" (empty by default: then nothing is fetched and nothing shown), picks
// the picture the configuration announces for the user's language, downloads it once into the user's
// private cache folder and shows it in an application-modal window; a click on the picture opens the
// link (http and https links only), and closing the window stores NO under "Show Adv".
//
// Every failure is silent. Only https addresses are fetched. The configuration is capped at 64 KiB
// and the picture at 5 MiB and its announced size; the picture must decode (with an allocation limit)
// before it is cached. The cached file's name is derived from the picture's address (a hash), never
// taken from it, and is written under a temporary name and renamed into place; a new picture
// replaces the earlier ones in the folder.
#pragma once

#include <QDialog>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "app/AdvImageView.h"

class MWHttpGet;
class QWidget;

class PromotionController : public QObject {
  Q_OBJECT
 public:
  enum State { kIdle, kFetchingConfig, kFetchingPicture, kEnded };

  static const char kAddressKey[];  // "PromotionConfigURL"
  static const char kShowAdvKey[];  // "Show Adv"
  static constexpr qint64 kMaxConfigBytes = 64 * 1024;
  static constexpr qint64 kMaxPictureBytes = 5 * 1024 * 1024;
  static constexpr int kMaxPictureSide = 4096;

  // `mainView`: the view whose window the promotion window is centred on.
  explicit PromotionController(QWidget* mainView);
  ~PromotionController() override;

  // Reads the address setting and starts the configuration request; without an address (or with one
  // that is not https) the promotion ends at once, having made no network object.
  void start();

  // The cache folder (default: "promotion" in the user's cache location, made with mode 0700).
  void setCacheDirectory(const QString& path) { m_cacheDir = path; }
  QString cacheDirectory() const;
  // The user's languages, most preferred first (default: the system locale's UI languages).
  void setPreferredLanguages(const QStringList& languages) { m_languages = languages; }

  // The cached picture's path for a picture address: the cache folder plus the SHA-256 of the address.
  static QString CachePathFor(const QString& cacheDir, const QUrl& picture);
  // The picture address the configuration gives, or an empty URL when it is not an allowed address
  // naming a file (its last path segment empty, ".", ".." or holding a slash).
  static QUrl PictureAddress(const QString& text);
  // The picture decoded with the allocation limit and the side cap; null when it does not load.
  static QImage DecodePicture(const QByteArray& data);

  State state() const { return m_state; }
  MWHttpGet* httpGetter() const { return m_httpGetter; }
  QDialog* advWindow() const { return m_advWindow; }
  AdvImageView* advView() const { return m_advView; }
  QString imageURL() const { return m_imageURL; }

 signals:
  // The window is on screen with the cached picture at `path` and the link.
  void promotionShown(const QString& path, const QString& link);
  // The promotion will do nothing more in this run (shown, or stopped at some step).
  void promotionEnded();

 public slots:
  void connectionDidFinished();
  // Shows the picture at `path` in the modal window; nothing when it does not load.
  void showAdvWindow(const QString& path, const QString& link);
  // Opens the link of the window when it is an http or https address.
  void clickAdvImage();
  // The window was closed: ends its modal run and stores NO under "Show Adv".
  void handleCloseAdvView();

 private:
  void onRequestEnded(bool ok);
  void configArrived();
  void pictureArrived();
  void end();
  bool ensureCacheDirectory() const;

  QWidget* m_mainView;
  MWHttpGet* m_httpGetter;
  State m_state = kIdle;
  QString m_cacheDir;
  QStringList m_languages;
  // The picture being fetched: its address, announced size, link and cache path.
  QUrl m_pictureURL;
  qint64 m_pictureSize = 0;
  QString m_link;
  QString m_cachePath;
  bool m_bShown = false;

  QPointer<QDialog> m_advWindow;
  QPointer<AdvImageView> m_advView;
  QString m_imageURL;
};
