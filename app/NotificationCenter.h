// Named notifications between screens and widgets, delivered at once on the posting (main) thread:
// "CloseInputPasswordWindow", "closeAdvView", "closeOptionView" and the thumbnail items' names.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

class NotificationCenter : public QObject {
  Q_OBJECT
 public:
  static NotificationCenter& defaultCenter();

  void post(const QString& name, QObject* sender = nullptr, const QVariantMap& info = QVariantMap());

  // Calls `handler` for every notification of that name while `context` lives.
  QMetaObject::Connection observe(const QString& name, QObject* context,
                                  std::function<void(QObject* sender, const QVariantMap& info)> handler);

 signals:
  void posted(const QString& name, QObject* sender, const QVariantMap& info);
};
