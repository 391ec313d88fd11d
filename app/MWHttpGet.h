// The promotion's HTTP GET client, on Qt Network: one request at a time, HTTPS only, status 200
// required, the body capped. No network object exists until the first request starts, so a start
// without a configured address opens no connection.
#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;

class MWHttpGet : public QObject {
  Q_OBJECT
 public:
  explicit MWHttpGet(QObject* parent = nullptr);
  ~MWHttpGet() override;

  // Replaces the address with the one the text names.
  void setURLString(const QString& text);
  QUrl url() const { return m_url; }

  // Starts a GET of the address, ignoring any cached copy. The request is refused (false, nothing
  // sent) when another one runs or the address is not one IsAllowedAddress accepts. The transfer is
  // aborted as soon as the announced length or the body passes `maxBytes`.
  bool startRequest(bool isImage, qint64 maxBytes);

  // The body of the last request that ended well (empty otherwise), and the request's kind.
  const QByteArray& getData() const { return m_data; }
  bool isGetImage() const { return m_bGetImage; }
  bool isRunning() const { return m_reply != nullptr; }

  // How many requests went out, and whether a network object was ever made.
  int requestCount() const { return m_requestCount; }
  bool hasNetworkAccess() const { return m_manager != nullptr; }

  // Absolute "https" addresses with a host. With the test switch on, also "http" to a loopback host.
  static bool IsAllowedAddress(const QUrl& url);
  // Test-only switch: lets the tests' loopback HTTP server stand in for an HTTPS one. The
  // application never turns it on.
  static void SetAllowLoopbackHttpForTesting(bool allow);

 signals:
  // A request ended: `ok` when the body arrived whole with status 200 (then getData holds it).
  void requestEnded(bool ok);

 private:
  void onReadyRead();
  void onMetaData();
  void onFinished();
  void fail(const QString& why);

  QNetworkAccessManager* m_manager = nullptr;
  QPointer<QNetworkReply> m_reply;
  QUrl m_url;
  QByteArray m_data;
  qint64 m_maxBytes = 0;
  bool m_bGetImage = false;
  bool m_bFailed = false;
  int m_requestCount = 0;
};
