#include "editor/EditorOutput.h"

#include "common/AppState.h"
#include "common/Utilities.h"
#include "editor/DataLines.h"
#include "editor/EditorFiles.h"
#include "editor/EditorState.h"
#include "editor/PageView.h"
#include "editor/TemplateModel.h"
#include "platform/AnsiText.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"
#include "platform/Pump.h"
#include "platform/SettingsStore.h"
#include "platform/WaitCursor.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>

namespace zerl {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString quoted(const QString &t) { return QLatin1Char('"') + t + QLatin1Char('"'); }

QString plainCaption(int t) {
  return QString(editorState().Tabs[t].Caption).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// The export's columns: a..z, A..Z, then # $ % &.
const QString &csvColumns() {
  static const QString columns = [] {
    QString c;
    for (char x = 'a'; x <= 'z'; ++x)
      c += QLatin1Char(x);
    for (char x = 'A'; x <= 'Z'; ++x)
      c += QLatin1Char(x);
    c += QStringLiteral("#$%&");
    return c;
  }();
  return columns;
}

QString entryCsvLine(int t, int entry, const QString &line, const QString &sep) {
  QString out = quoted(plainCaption(t)) + sep + QString::number(entry);
  const LineTags tags(line);
  QStringList values;
  int last = -1;
  for (int j = 0; j < csvColumns().size(); ++j) {
    const QString v = tags.value(csvColumns().mid(j, 1));
    values << (v.isEmpty() ? QString() : ReplyToCsv(v));
    if (!v.isEmpty()) last = j;
  }
  for (int j = 0; j <= last; ++j)
    out += sep + values[j];
  return out;
}

} // namespace

QByteArray BuildCsvExport() {
  EditorState &st = editorState();
  const QString sep = appState().CsvListSeparator;
  QByteArray out;
  auto add = [&](const QString &line) {
    out += TextToAnsi(line);
    out += "\r\n";
  };
  add(quoted(st.Tabs[0].Caption) + sep + QStringLiteral("0") + sep +
      EntryTagValue(st.InstrumentLine, QStringLiteral("a")) + sep +
      quoted(TemplateValue(QStringLiteral("Zerl"), QStringLiteral("Description"))) + sep +
      quoted(st.Description));
  const int tabs = std::min<int>(st.TabCount, kDataTabCount);
  for (int t = 1; t < tabs; ++t) {
    if (!st.Tabs[t].Enabled) continue;
    const DataTab &tab = DataTabs()[t];
    const int first = tab.Count > 0 ? 1 : 0;
    const int last = tab.Count > 0 ? std::min<int>(tab.Count, kMaxEntries) : 0;
    for (int e = first; e <= last; ++e)
      if (!tab.Entries[e].isEmpty()) add(entryCsvLine(t, e, tab.Entries[e], sep));
    PumpEvents();
  }
  return out;
}

bool ExportCsvFile() {
  EditorState &st = editorState();
  if (st.TemplateInvalid) return false;
  st.view().collectHeaderTexts();
  FileDialogRequest r;
  r.title = QStringLiteral("Select Data File");
  r.filter = QStringLiteral("CSV files|*.csv");
  r.initialDir = GetSetting(appState().SettingsAppName, QStringLiteral("Startup"),
                            QStringLiteral("Data Path"), GetMyDocumentsPath());
  r.overwritePrompt = true;
  const FileDialogResult res = dialogs().saveFile(r);
  if (!res.accepted || res.path.isEmpty()) return false;
  // The export reads the entries: what the shown page holds goes into its entry first. The
  // page stays as it is shown, so the next edit changes the parameter of the box it is made in.
  StoreShownPage();
  QByteArray bytes;
  {
    WaitCursor hourglass;
    bytes = BuildCsvExport();
  }
  QSaveFile f(res.path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
    MsgBox(QStringLiteral("Could not write ") + res.path + kCrLf + f.errorString(), MsgButtons::Ok,
           MsgIcon::Critical);
    return false;
  }
  return true;
}

QList<PrintLine> PrintLinesForShownTab(const QString &commentsPlainText) {
  EditorState &st = editorState();
  QList<PrintLine> lines;
  const int t = st.ShownTab;
  lines.append({QLatin1Char('[') + plainCaption(t) + QLatin1Char(']'), QString(), true});
  if (t == 0) {
    lines.append({QStringLiteral("Description"), st.Description, false});
    QString comments = commentsPlainText;
    comments.replace(kCrLf, QStringLiteral("\n"));
    const QStringList pieces = comments.split(QLatin1Char('\n'));
    for (int i = 0; i < pieces.size(); ++i)
      lines.append({i == 0 ? QStringLiteral("Comments") : QString(), pieces[i], false});
    const QStringList info = st.InfoLine.split(QLatin1Char('\r'));
    for (int i = 0; i < info.size(); ++i)
      lines.append({i == 0 ? QStringLiteral("Configuration") : QString(), info[i], false});
  } else if (const DataTab *tab = TabAt(t)) {
    const int n = std::min<int>({int(st.ParamCount), TemplateKeyCount(tab->Section), 52});
    for (int k = 0; k < n; ++k) {
      const ParamDef &p = st.ParamDefs[k];
      if (p.IsDisabled) continue;
      const QString &definition = TemplateEntry(tab->Section, k + 1).Definition;
      QString label = p.ParamLabel;
      if (p.ParamType == TypeScale && !p.IsDecimalScale)
        label += QStringLiteral(" (") + p.ParamUnits + QLatin1Char(')');
      QString value;
      const DataValue &v = p.ParamValue;
      switch (p.ParamType) {
      case TypeSelect:
        value = GetCsvField(definition, ToInt32(v.numeric()) + 3, false);
        break;
      case TypeList:
        value = LookupOrderedListLabel(definition, ToInt16(v.numeric()));
        break;
      case TypeScale:
        value = v.IsText           ? v.Text
                : p.IsDecimalScale ? FormatWithMask(v.numeric(), DecimalsMask(p.ParamMax))
                                   : UserNumberText(v.numeric());
        break;
      case TypeNoData:
        break;
      default:
        value = v.isQuoted() ? v.Text : UserNumberText(v.numeric());
        break;
      }
      lines.append({label, value, false});
      PumpEvents();
    }
  }
  lines.append({QString(), QString(), false});
  return lines;
}

bool PrintLines(QPrinter &printer, const QList<PrintLine> &lines, QString *error) {
  QPainter painter;
  if (!painter.begin(&printer)) {
    if (error)
      *error = printer.printerName() + QStringLiteral(" : ") +
               QStringLiteral("The printer could not be started.");
    return false;
  }
  const QFont regular = painter.font();
  QFont bold = regular;
  bold.setBold(true);
  const QFontMetrics metrics(regular, &printer);
  const int valueColumn = metrics.horizontalAdvance(QStringLiteral("MMMMMMMMMMMMMMMMMMMM"));
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  const int lineHeight = metrics.lineSpacing();
  int y = metrics.ascent();
  for (const PrintLine &l : lines) {
    if (y + metrics.descent() > page.height()) {
      if (!printer.newPage()) {
        if (error)
          *error = printer.printerName() + QStringLiteral(" : ") +
                   QStringLiteral("A new page could not be started.");
        painter.end();
        return false;
      }
      y = metrics.ascent();
    }
    painter.setFont(l.bold ? bold : regular);
    painter.drawText(0, y, l.label);
    if (!l.value.isEmpty()) painter.drawText(valueColumn, y, l.value);
    y += lineHeight;
  }
  if (!painter.end()) {
    if (error)
      *error = printer.printerName() + QStringLiteral(" : ") +
               QStringLiteral("The document could not be sent to the printer.");
    return false;
  }
  return true;
}

} // namespace zerl
