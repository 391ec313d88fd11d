/*
 * Serves canned HTTP answers on a loopback port, driven by socket signals, so requests progress
 * only while this thread runs its event loop. Each connection collects bytes in its own buffer
 * until the headers end; then the path is counted, looked up in the routes and answered, and the
 * socket is closed.
 */
#include "app/ui/LoopbackServer.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace apptest {

LoopbackServer::LoopbackServer() {
  connect(&m_server, &QTcpServer::newConnection, this, &LoopbackServer::onConnection);
  // Port 0 lets the system pick a free port, which port() then reports and url() builds on.
  m_server.listen(QHostAddress::LocalHost, 0);
}

QString LoopbackServer::url(const QString& path) const { return QString("http://127.0.0.1:%1%2").arg(port()).arg(path); }

int LoopbackServer::totalRequests() const {
  int total = 0;
  for (int count : m_counts) total += count;
  return total;
}

void LoopbackServer::onConnection() {
  while (QTcpSocket* socket = m_server.nextPendingConnection()) {
    auto* buffer = new QByteArray;
    connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
      delete buffer;
      socket->deleteLater();
    });
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
      buffer->append(socket->readAll());
      // A request may arrive in pieces, so wait for the blank line ending the headers.
      if (!buffer->contains("\r\n\r\n")) return;
      const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
      buffer->clear();
      const QString path = requestLine.size() >= 2 ? QString::fromLatin1(requestLine[1]) : QString();
      m_counts[path] += 1;
      Response response = m_routes.value(path, Response{404, "not found", -1});
      QByteArray head = QString("HTTP/1.1 %1 %2\r\n").arg(response.status).arg(response.status == 200 ? "OK" : "Error").toLatin1();
      if (response.contentLength == -1)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
      else if (response.contentLength >= 0)
        head += "Content-Length: " + QByteArray::number(response.contentLength) + "\r\n";
      head += "Connection: close\r\n\r\n";
      socket->write(head);
      socket->write(response.body);
      // Closing waits until the written bytes have gone out.
      socket->disconnectFromHost();
    });
  }
}

}  // namespace apptest
