#pragma once
// The comments box's contents travel in data files as Rich Text Format source. This is the
// subset the box uses: paragraphs with a left and first-line indent, fonts, sizes, bold,
// italic, underline, strike-through and text colours.
#include <QString>

class QTextDocument;

namespace zerl {

// The document as RTF source, lines ended by CR LF.
QString DocumentToRtf(const QTextDocument &doc);
// Replaces the document's contents by an RTF text; a text that is not RTF is taken as plain
// text (a last line break dropped).
void RtfToDocument(const QString &source, QTextDocument &doc);

} // namespace zerl
