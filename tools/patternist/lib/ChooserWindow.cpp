#include "ChooserWindow.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace patternist {

ChooserWindow::ChooserWindow(const QList<TemplateInfo> &templates, const QString &message,
                             const QString &preselect, QWidget *parent)
    : QDialog(parent), m_templates(templates) {
  setObjectName(QStringLiteral("frmPatternist"));
  setWindowTitle(QStringLiteral("Patternist 3 - Choose a Template"));
  auto *layout = new QVBoxLayout(this);
  auto *info = new QLabel(message.isEmpty() ? QStringLiteral("Choose the template to use.")
                                            : message + QStringLiteral("\n\nChoose the template "
                                                                       "to use, or Cancel."),
                          this);
  info->setObjectName(QStringLiteral("lblMessage"));
  info->setWordWrap(true);
  layout->addWidget(info);

  m_list = new QTreeWidget(this);
  m_list->setObjectName(QStringLiteral("lstTemplates"));
  m_list->setRootIsDecorated(false);
  m_list->setHeaderLabels({QStringLiteral("Description"), QStringLiteral("Model"),
                           QStringLiteral("GUI"), QStringLiteral("File")});
  for (int i = 0; i < m_templates.size(); ++i) {
    const TemplateInfo &t = m_templates.at(i);
    auto *row = new QTreeWidgetItem(m_list, {t.description, t.model, t.guiVersion, t.relativePath});
    row->setData(0, Qt::UserRole, i);
    if (!preselect.isEmpty() && t.path == preselect) m_list->setCurrentItem(row);
  }
  m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  layout->addWidget(m_list, 1);

  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  m_ok = buttons->button(QDialogButtonBox::Ok);
  m_ok->setObjectName(QStringLiteral("cmdOK"));
  m_ok->setText(QStringLiteral("&Use Template"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &ChooserWindow::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &ChooserWindow::reject);
  connect(m_list, &QTreeWidget::itemDoubleClicked, this, &ChooserWindow::accept);
  connect(m_list, &QTreeWidget::currentItemChanged, this, &ChooserWindow::updateButtons);
  updateButtons();
  resize(720, 420);
}

QStringList ChooserWindow::rows() const {
  QStringList out;
  for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
    const QTreeWidgetItem *row = m_list->topLevelItem(i);
    out << QStringList{row->text(0), row->text(1), row->text(2), row->text(3)}.join(
        QLatin1Char('\t'));
  }
  return out;
}

bool ChooserWindow::selectFile(const QString &file) {
  for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
    QTreeWidgetItem *row = m_list->topLevelItem(i);
    const TemplateInfo &t = m_templates.at(row->data(0, Qt::UserRole).toInt());
    if (t.relativePath == file || t.path == file) {
      m_list->setCurrentItem(row);
      return true;
    }
  }
  return false;
}

void ChooserWindow::accept() {
  const QTreeWidgetItem *row = m_list->currentItem();
  if (!row) return;
  m_chosen = m_templates.at(row->data(0, Qt::UserRole).toInt()).path;
  QDialog::accept();
}

void ChooserWindow::updateButtons() { m_ok->setEnabled(m_list->currentItem() != nullptr); }

} // namespace patternist
