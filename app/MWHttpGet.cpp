/*
 * Runs one GET at a time and reports its end through requestEnded. startRequest checks the address
 * and connects the reply's signals; headers and body are then checked as they arrive, and
 * onFinished makes the last checks and emits the result. A failed check goes through fail, which
 * empties the buffer and sets a flag that makes later data ignored until the reply finishes. A
 * non-null m_reply is what marks a request as running.
 */
#include "app/MWHttpGet.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

bool g_allowLoopbackHttp = false;
// A stalled server ends the request after this long.
constexpr int kTransferTimeoutMs = 30000;

bool IsLoopbackHost(const QString& host) {
  if (host.compare("localhost", Qt::CaseInsensitive) == 0) return true;
  // Host names are not resolved here: text that is no literal IP address gives a null QHostAddress
  // and is refused.
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

}  // namespace

MWHttpGet::MWHttpGet(QObject* parent) : QObject(parent) {}

MWHttpGet::~MWHttpGet() {
  if (m_reply) {
    // Disconnected first because abort emits finished, which would run onFinished and emit
    // requestEnded during destruction.
    m_reply->disconnect(this);
    m_reply->abort();
  }
}

void MWHttpGet::SetAllowLoopbackHttpForTesting(bool allow) { g_allowLoopbackHttp = allow; }

bool MWHttpGet::IsAllowedAddress(const QUrl& url) {
  if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == "https") return true;
  return scheme == "http" && g_allowLoopbackHttp && IsLoopbackHost(url.host());
}

// Strict parsing makes malformed text an invalid URL instead of repairing it, and startRequest
// then refuses it.
void MWHttpGet::setURLString(const QString& text) { m_url = QUrl(text.trimmed(), QUrl::StrictMode); }

bool MWHttpGet::startRequest(bool isImage, qint64 maxBytes) {
  // Checked before anything is reset, so a refused start leaves the running request or the last
  // body untouched.
  if (m_reply || maxBytes <= 0 || !IsAllowedAddress(m_url)) return false;
  m_bGetImage = isImage;
  m_data.clear();
  m_maxBytes = maxBytes;
  m_bFailed = false;
  if (!m_manager) m_manager = new QNetworkAccessManager(this);
  QNetworkRequest request(m_url);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  // No redirects: the answer of the configured address itself must be 200.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setTransferTimeout(kTransferTimeoutMs);
  ++m_requestCount;
  m_reply = m_manager->get(request);
  connect(m_reply, &QNetworkReply::metaDataChanged, this, &MWHttpGet::onMetaData);
  connect(m_reply, &QNetworkReply::readyRead, this, &MWHttpGet::onReadyRead);
  connect(m_reply, &QNetworkReply::finished, this, &MWHttpGet::onFinished);
  return true;
}

// Only the first reason is logged. When onFinished calls this, m_reply is already null, so no
// abort is queued and onFinished itself reports the end.
void MWHttpGet::fail(const QString& why) {
  if (m_bFailed) return;
  m_bFailed = true;
  m_data.clear();
  qInfo("Promotion: %s: %s", qUtf8Printable(m_url.toDisplayString()), qUtf8Printable(why));
  // Aborted from the event loop, outside the reply's own signal: the abort finishes the reply and
  // onFinished reports the end. Nothing more of the body is kept meanwhile.
  if (m_reply) QMetaObject::invokeMethod(m_reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
}

void MWHttpGet::onMetaData() {
  if (!m_reply || m_bFailed) return;
  const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // A redirect such as 302 ends here. A status not known yet passes, since onFinished checks it
  // again.
  if (status.isValid() && status.toInt() != 200) return fail(QString("status %1").arg(status.toInt()));
  const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
  if (length.isValid() && length.toLongLong() > m_maxBytes) return fail("announced length exceeds the limit");
}

void MWHttpGet::onReadyRead() {
  if (!m_reply || m_bFailed) return;
  // With a limit of 100 and 90 bytes held, room is 10 and up to 11 are read; 101 held bytes then
  // fail the request.
  const qint64 room = m_maxBytes - m_data.size();
  // One byte past the room tells that the body is too long.
  m_data.append(m_reply->read(room + 1));
  if (m_data.size() > m_maxBytes) fail("body exceeds the limit");
}

void MWHttpGet::onFinished() {
  QNetworkReply* reply = m_reply;
  if (!reply) return;
  // Cleared before the signal is emitted, so that a handler of requestEnded can start the next
  // request.
  m_reply = nullptr;
  reply->deleteLater();
  bool ok = !m_bFailed;
  if (ok && reply->error() != QNetworkReply::NoError) {
    fail(reply->errorString());
    ok = false;
  }
  if (ok) {
    // Takes what is still unread in the reply, again with one byte extra to detect a body that is
    // too long.
    m_data.append(reply->read(m_maxBytes - m_data.size() + 1));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.toInt() != 200) {
      fail(QString("status %1").arg(status.toInt()));
      ok = false;
    } else if (m_data.size() > m_maxBytes) {
      fail("body exceeds the limit");
      ok = false;
    }
  }
  emit requestEnded(ok);
}
