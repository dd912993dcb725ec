#pragma once
// Typing into boxes and leaving them the way a user does, without a window system.
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>
#include <ostream>

namespace zerl::test {

// Replaces the box's text by typing it, so the box sees user edits.
inline void typeInto(QLineEdit *box, const QString &text) {
  box->setFocus(Qt::OtherFocusReason);
  box->selectAll();
  if (text.isEmpty()) {
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(box, &del);
  }
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(box, &press);
  }
}
inline void typeInto(QComboBox *box, const QString &text) { typeInto(box->lineEdit(), text); }

// The focus leaves the widget (tabbing on).
inline void leave(QWidget *w) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(w, &out);
}

template <typename T> T *child(QWidget *parent, const QString &name) {
  return parent->findChild<T *>(name);
}

} // namespace zerl::test
