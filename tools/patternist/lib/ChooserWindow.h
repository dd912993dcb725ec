#pragma once
// The template program's window: every template on offer with its description and model; the
// user picks one or cancels.
#include "Catalog.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace patternist {

class ChooserWindow : public QDialog {
  Q_OBJECT
public:
  // message: why the window is shown (empty for a plain choice); preselect: the path of the
  // row to select first, when it is listed.
  ChooserWindow(const QList<TemplateInfo> &templates, const QString &message,
                const QString &preselect, QWidget *parent = nullptr);

  // The path of the template chosen; empty after Cancel.
  QString chosenPath() const { return m_chosen; }

  // The rows as shown: description, model, GUI version and file, tab-separated.
  QStringList rows() const;
  // Selects the row of that file (relative to the folder, or absolute); false when none is.
  bool selectFile(const QString &file);

public slots:
  void accept() override;

private:
  void updateButtons();

  QList<TemplateInfo> m_templates;
  QTreeWidget *m_list = nullptr;
  QPushButton *m_ok = nullptr;
  QString m_chosen;
};

} // namespace patternist
