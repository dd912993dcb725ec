// The CSV export and the printout.
#include "EditorWindowFixture.h"

#include "editor/EditorOutput.h"
#include "editor/PageView.h"

#include <QLocale>
#include <QPrinter>

using namespace zerl;
using namespace zerl::test;

TEST_F(EditorFileTest, CsvExportHasAFixedColumnPerTag) {
  openRecorder();
  const QStringList lines = QString::fromLatin1(BuildCsvExport()).split(QStringLiteral("\r\n"));
  ASSERT_GE(lines.size(), 8);
  EXPECT_EQ(lines[0], QStringLiteral(
                          "\"Header\",0,\"DL-40\",\"DL-40 temperature logger\",\"Oven 4 logger\""));
  EXPECT_EQ(lines[1],
            QStringLiteral("\"Setup & Units\",0,-10,90,,,,,1,,1,,7,,5,,\"Lab 2\",1,50,,,,0"));
  EXPECT_EQ(lines[2],
            QStringLiteral("\"Test Data\",1,,,1,600,,,,120,,,,-20,,\"Warm up\",,,,5,25,0,,,3"));
  EXPECT_EQ(lines[5], QStringLiteral("\"Channels\",1,,,,,,50,,,,1,,,,\"Inlet\",,,0,,,,,,,,0"));
  // Channel 2 carries the optional tag z, the last of the lower-case columns.
  EXPECT_TRUE(lines[6].endsWith(QStringLiteral(",1,7")));
  EXPECT_EQ(lines.size(), 8); // the hidden tab is not exported; the file ends in CR LF
}

TEST_F(EditorFileTest, CsvExportUsesTheRegionalSeparators) {
  ASSERT_TRUE(loadLines({"[General]", "[Zerl]", "Version=I000a\"X\"", "Description=Demo", "[Tabs]",
                         "Header=H&000,Yes,Head & Co,,0", "One=O000,Yes,One & Two,,0", "[Header]",
                         "[One]", "a=A,Enter,0,9", "c=C,Text,9", "B=B,Enter,0,9"}));
  tab(1).Entries[0] = QStringLiteral("O000a2.5c\"x.y\"B3");
  appState().CsvListSeparator = QStringLiteral(";");
  appState().CsvDecimalSymbol = QStringLiteral(",");
  const QStringList lines = QString::fromLatin1(BuildCsvExport()).split(QStringLiteral("\r\n"));
  EXPECT_EQ(lines[0], QStringLiteral("\"Head && Co\";0;;\"Demo\";\"\""));
  EXPECT_EQ(lines[1], QStringLiteral("\"One & Two\";0;2,5;;\"x.y\"") +
                          QString(24, QLatin1Char(';')) + QStringLiteral(";3"));

  // The file comes through the save dialog; Cancel writes nothing.
  const QString out = scratch.path() + QStringLiteral("/export.csv");
  dialogs.fileAnswers.push_back(FileDialogResult{});
  EXPECT_FALSE(ExportCsvFile());
  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(out));
  ASSERT_TRUE(ExportCsvFile());
  EXPECT_EQ(dialogs.calls.last().request.filter, QStringLiteral("CSV files|*.csv"));
  EXPECT_EQ(readFile(out), BuildCsvExport());
}

TEST_F(EditorFileTest, PrintoutOfADataTabAndOfTheHeaderPage) {
  QLocale::setDefault(QLocale::c());
  ASSERT_TRUE(loadLines({"[General]", "[Zerl]", "Version=I000a\"X\"", "[Tabs]",
                         "Header=H000,Yes,Header,,0", "One=O000,Yes,A & B,,0", "[Header]", "[One]",
                         "a=Level,Scale,One,u,Units", "b=Mode,Select,Off,On", "x=Limits,NoData",
                         "c=Hidden,Enter,0,9", "d=Rate,List,Slow,1,Fast,10", "u=Units,Select,V,mV",
                         "[Units]", "1=0,10.5", "2=0,100", "[Skip2]", "One_c=Version,a EQ 0,1"}));
  tab(1).Entries[0] = QStringLiteral("O000a2b1c4d10u0");
  editorState().ShownTab = 1;
  BuildPage(10700);
  QStringList printed;
  for (const PrintLine &l : PrintLinesForShownTab(QString()))
    printed << l.label + QLatin1Char('|') + l.value + (l.bold ? QStringLiteral("|b") : QString());
  EXPECT_EQ(printed, (QStringList{"[A & B]||b", "Level|2.0", "Mode|On", "Limits|", "Rate|Fast",
                                  "Units|V", "|"}));

  editorState().ShownTab = 0;
  editorState().Description = QStringLiteral("Oven 4");
  editorState().InfoLine = QStringLiteral("Instrument: X\rTemplate: T");
  printed.clear();
  for (const PrintLine &l : PrintLinesForShownTab(QStringLiteral("first\nsecond")))
    printed << l.label + QLatin1Char('|') + l.value;
  EXPECT_EQ(printed, (QStringList{"[Header]|", "Description|Oven 4", "Comments|first", "|second",
                                  "Configuration|Instrument: X", "|Template: T", "|"}));

  QPrinter pdf(QPrinter::HighResolution);
  pdf.setOutputFormat(QPrinter::PdfFormat);
  const QString path = scratch.path() + QStringLiteral("/print.pdf");
  pdf.setOutputFileName(path);
  QString error;
  ASSERT_TRUE(PrintLines(pdf, PrintLinesForShownTab(QStringLiteral("first")), &error))
      << error.toStdString();
  EXPECT_TRUE(readFile(path).startsWith("%PDF"));

  QPrinter broken(QPrinter::HighResolution);
  broken.setOutputFormat(QPrinter::PdfFormat);
  broken.setOutputFileName(scratch.path() + QStringLiteral("/no/folder/print.pdf"));
  EXPECT_FALSE(PrintLines(broken, PrintLinesForShownTab(QString()), &error));
  EXPECT_TRUE(error.contains(QStringLiteral(" : ")));
  QLocale::setDefault(QLocale::system());
}
