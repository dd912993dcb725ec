#pragma once
// The About box: the program's title and version, and the template update when one is known.
#include <QDialog>

class QLabel;
class QPushButton;

namespace zerl {

class frmAbout : public QDialog {
  Q_OBJECT
public:
  explicit frmAbout(QWidget *parent = nullptr);
};

} // namespace zerl
