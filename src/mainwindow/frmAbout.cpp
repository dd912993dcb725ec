#include "mainwindow/frmAbout.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "common/AppState.h"
#include "common/Utilities.h"
#include "platform/Dialogs.h"
#include "platform/SettingsStore.h"

namespace zerl {

frmAbout::frmAbout(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  // A fixed dialog: no minimize or maximize box, no task-bar entry of its own.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("About The Zerl Utility"));

  auto *title = new QLabel(QString::fromLatin1(kAppTitle), this);
  title->setObjectName(QStringLiteral("lblTitle"));
  QFont f = title->font();
  f.setPointSizeF(f.pointSizeF() * 1.6);
  f.setBold(true);
  title->setFont(f);
  auto *version = new QLabel(QStringLiteral("Version ") + GetVersionString(), this);
  version->setObjectName(QStringLiteral("lblVersion"));
  auto *templates = new QLabel(QStringLiteral("Template updates"), this);
  templates->setObjectName(QStringLiteral("lblTemplates"));
  auto *tmVer = new QLabel(this);
  tmVer->setObjectName(QStringLiteral("lblTmVer"));
  templates->hide();
  tmVer->hide();
  auto *notice = new QLabel(QStringLiteral("Licensed to the user of this copy. All rights reserved."), this);
  notice->setObjectName(QStringLiteral("lblDisclaimer"));
  notice->setWordWrap(true);

  const QString update = GetSetting(appState().SettingsAppName, QStringLiteral("Startup"),
                                    QStringLiteral("TemplateUpdate"));
  if (!update.isEmpty()) {
    tmVer->setText(update);
    templates->show();
    tmVer->show();
  }

  auto *ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("cmdOK"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::close);

  auto *grid = new QGridLayout(this);
  grid->addWidget(title, 0, 0, 1, 2);
  grid->addWidget(version, 1, 0, 1, 2);
  grid->addWidget(templates, 2, 0);
  grid->addWidget(tmVer, 2, 1);
  grid->addWidget(notice, 3, 0, 1, 2);
  grid->addWidget(ok, 4, 1, Qt::AlignRight);
  grid->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace zerl
