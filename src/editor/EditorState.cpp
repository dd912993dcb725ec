#include "editor/EditorState.h"

#include "common/Utilities.h"
#include "editor/DataLines.h"
#include "platform/Numbers.h"

namespace zerl {

double DataValue::numeric() const {
  if (!IsText) return double(Number);
  if (isQuoted()) return 0.0;
  return ReadLeadingNumber(Text);
}

QString DataValue::lineText() const { return IsText ? Text : FormatDataNumber(Number); }

QString TemplateDefinition::field(int n) const {
  if (n >= 1 && n <= kKeptFields) return Fields[n - 1];
  return GetCsvField(Definition, n, false);
}

IEditorView &EditorState::view() {
  static IEditorView none;
  return View ? *View : none;
}

static EditorState &storage() {
  static EditorState s;
  return s;
}

EditorState &editorState() { return storage(); }

void resetEditorState() { storage() = EditorState{}; }

} // namespace zerl
