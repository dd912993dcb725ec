#pragma once
// Window pictures for looking at the layout. scripts/pictures.sh runs the test programs with
// ZERL_PICTURES_DIR naming one folder; the picture-only tests sit in suites whose names start
// with "Pictures" (left out of ctest), and a few real tests also save a picture on the way.
// Without ZERL_PICTURES_DIR nothing is written.
#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <QtGlobal>
#include <gtest/gtest.h>

namespace zerl::test {

inline QString picturesDir() { return qEnvironmentVariable("ZERL_PICTURES_DIR"); }

// Saves a picture of w as <ZERL_PICTURES_DIR>/<name>; does nothing when the variable is unset.
inline void savePicture(QWidget &w, const QString &name) {
  const QString dir = picturesDir();
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  const QPixmap p = w.grab();
  EXPECT_FALSE(p.isNull()) << name.toStdString();
  EXPECT_TRUE(p.save(dir + QLatin1Char('/') + name)) << name.toStdString();
}

} // namespace zerl::test
