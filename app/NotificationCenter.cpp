/*
 * One shared signal carries every notification, and each observer's lambda compares the name
 * before it calls its handler.
 */
#include "app/NotificationCenter.h"

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

void NotificationCenter::post(const QString& name, QObject* sender, const QVariantMap& info) {
  emit posted(name, sender, info);
}

// The connection ends with the context object, or earlier if the caller disconnects the returned
// handle.
QMetaObject::Connection NotificationCenter::observe(const QString& name, QObject* context,
                                                    std::function<void(QObject*, const QVariantMap&)> handler) {
  return connect(this, &NotificationCenter::posted, context,
                 [name, handler](const QString& posted, QObject* sender, const QVariantMap& info) {
                   if (posted == name) handler(sender, info);
                 });
}
