#pragma once
// The template program's working, without windows: its command line, the templates of a folder
// and the choice of a template for an instrument's identity.
#include <QString>
#include <QStringList>
#include <optional>

namespace patternist {

// What the caller asked for.
struct Request {
  bool hasConfig = false; // a config= argument was given (possibly empty)
  QString identity;       // its text, escapes undone: the identity reply without "I000"
  QString language;       // language=, as given
  bool configPages = false; // vswitch=TVK_CFG: only templates with configuration pages
  bool visible = false;     // /v: show the window
};

// Reads the arguments as the launcher passes them: each item its own word, or a command line
// split at blanks (the words after config= that start no other item belong to the identity).
// Backslash + double quote in the identity stands for a double quote.
Request ParseArguments(const QStringList &arguments);

// The value of a tagged field of an identity reply (a quoted value keeps its quotes); empty
// when the text has no such field. Quoted texts are passed over when the tag is looked for.
QString TagValue(const QString &text, QChar tag);
QString StripQuotes(const QString &value);

// One template file as the program sees it.
struct TemplateInfo {
  QString path;          // absolute
  QString relativePath;  // below the template folder
  QString description;   // [Zerl] Description
  QString versionLine;   // [Zerl] Version
  QString model;         // tag a of the Version line, without quotes
  QChar guiTag;          // [General] GUIver, when it names a tag
  QString guiVersion;    // the Version line's value of that tag, without quotes
  QStringList optionTags; // [General] Options: tags whose values must equal the instrument's
  bool configPages = false; // [Tabs] has a tab marked Diagnostic
};

struct Catalog {
  QString folder;
  QList<TemplateInfo> templates; // by relative path
  QString error; // set when the folder cannot be read
};

// Every "*.ini" of the folder and its subfolders that has a [Zerl] Version line naming a model.
Catalog ReadCatalog(const QString &folder);

// Dotted version numbers compared part by part, numbers as numbers: -1, 0 or 1.
int CompareVersions(const QString &a, const QString &b);

// The template for an identity: the templates of its model (and options) whose GUI version is
// not newer than the instrument's, the highest first; none when no template fits.
std::optional<TemplateInfo> ChooseTemplate(const Catalog &catalog, const QString &identity,
                                           bool configPagesOnly);

// The text of the "error" answer when ChooseTemplate found nothing.
QString NoTemplateText(const Catalog &catalog, const QString &identity, bool configPagesOnly);

// The templates the window lists.
QList<TemplateInfo> OfferedTemplates(const Catalog &catalog, bool configPagesOnly);

// The template folder: the setting "Template Path" of the program's settings.
QString TemplateFolder();

// Writes the two answers in one go; false when the store cannot be written.
bool WriteAnswers(const QString &fileName, const QString &error);

} // namespace patternist
