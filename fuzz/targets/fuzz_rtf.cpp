// The comments box's Rich Text Format: a source read into a document, written out, and read
// again gives the same document, and writing that gives the same source. The source written is
// plain ASCII with CR LF as its only line ends, so that it travels in "[Comment]=" lines.
//
// Input: the source as a data file holds it (its bytes in the system's 8-bit set).
#include "FuzzSupport.h"

#include "editor/RtfText.h"
#include "platform/AnsiText.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

using namespace zerl;

namespace {

// Each block's indents and each fragment's text and character properties.
QString describe(const QTextDocument &doc) {
  QString d;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    const QTextBlockFormat bf = b.blockFormat();
    d += QStringLiteral("[block ") + QString::number(qRound(bf.leftMargin() * 15)) +
         QLatin1Char(' ') + QString::number(qRound(bf.textIndent() * 15)) + QLatin1Char(']');
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      const QTextCharFormat cf = f.charFormat();
      const QFont font = cf.font().resolve(doc.defaultFont());
      // {family half-points bold italic underline strike-out colour}
      d += QLatin1Char('{') + font.family() + QLatin1Char(' ') +
           QString::number(qRound(font.pointSizeF() * 2)) + QLatin1Char(' ') +
           QLatin1Char(font.bold() ? '1' : '0') + QLatin1Char(font.italic() ? '1' : '0') +
           QLatin1Char(font.underline() ? '1' : '0') + QLatin1Char(font.strikeOut() ? '1' : '0') +
           QLatin1Char(' ') +
           (cf.foreground().style() == Qt::NoBrush ? QStringLiteral("auto")
                                                    : cf.foreground().color().name()) +
           QLatin1Char('}');
      d += f.text();
    }
  }
  return d;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 64 * 1024) return 0; // the comments of a data file, not a book
  const QString source =
      AnsiToText(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
  QTextDocument first;
  first.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
  RtfToDocument(source, first);

  const QString written = DocumentToRtf(first);
  FUZZ_CHECK(written.startsWith(QLatin1String("{\\rtf1")));
  for (qsizetype i = 0; i < written.size(); ++i) {
    const char16_t u = written[i].unicode();
    FUZZ_CHECK(u < 0x80);
    if (u == '\r') FUZZ_CHECK(i + 1 < written.size() && written[i + 1] == QLatin1Char('\n'));
    if (u == '\n') FUZZ_CHECK(i > 0 && written[i - 1] == QLatin1Char('\r'));
  }

  QTextDocument second;
  second.setDefaultFont(first.defaultFont());
  RtfToDocument(written, second);
  if (describe(second) != describe(first)) {
    std::fprintf(stderr, "first:  %s\nsecond: %s\n", qPrintable(describe(first)),
                 qPrintable(describe(second)));
    FUZZ_CHECK(!"the document read back differs");
  }
  FUZZ_CHECK(DocumentToRtf(second) == written);
  return 0;
}
