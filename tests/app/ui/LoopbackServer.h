// An HTTP/1.1 server on 127.0.0.1 inside the test process: it answers GET requests from a table of
// canned responses, counts the requests per path, and closes each connection after one answer.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTcpServer>

namespace apptest {

class LoopbackServer : public QObject {
  Q_OBJECT
 public:
  struct Response {
    int status = 200;
    QByteArray body;
    // The Content-Length header: the body's length when -1, none when -2 (the close ends the body).
    qint64 contentLength = -1;
  };

  LoopbackServer();
  bool isListening() const { return m_server.isListening(); }
  quint16 port() const { return m_server.serverPort(); }
  // "http://127.0.0.1:<port><path>".
  QString url(const QString& path) const;

  void serve(const QString& path, Response response) { m_routes.insert(path, std::move(response)); }
  void serve(const QString& path, const QByteArray& body) { serve(path, Response{200, body, -1}); }

  int requests(const QString& path) const { return m_counts.value(path); }
  int totalRequests() const;

 private:
  void onConnection();
  QTcpServer m_server;
  QHash<QString, Response> m_routes;
  QHash<QString, int> m_counts;
};

}  // namespace apptest
