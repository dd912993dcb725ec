#include "platform/ComMap.h"

#include "platform/SettingsStore.h"

namespace zerl {

static QString keyOf(int n) { return QStringLiteral("COM%1").arg(n); }

QString ComPortDevicePath(int comNumber) {
  if (comNumber < 1 || comNumber > kMaxComPort) return {};
  return GetSetting(QString::fromLatin1(kComMapApp), QString::fromLatin1(kComMapSection),
                    keyOf(comNumber));
}

bool SetComPortDevicePath(int comNumber, const QString &path) {
  if (comNumber < 1 || comNumber > kMaxComPort) return false;
  const QString app = QString::fromLatin1(kComMapApp), sec = QString::fromLatin1(kComMapSection);
  if (path.isEmpty()) return DeleteSetting(app, sec, keyOf(comNumber)) || true;
  return SaveSetting(app, sec, keyOf(comNumber), path);
}

QMap<int, QString> ComPortMap() {
  QMap<int, QString> out;
  const auto all = GetAllSettings(QString::fromLatin1(kComMapApp),
                                  QString::fromLatin1(kComMapSection));
  for (const auto &kv : all) {
    const QString k = kv.first.trimmed();
    if (!k.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) continue;
    bool ok = false;
    const int n = k.mid(3).toInt(&ok);
    if (ok && n >= 1 && n <= kMaxComPort && !kv.second.isEmpty()) out.insert(n, kv.second);
  }
  return out;
}

} // namespace zerl
