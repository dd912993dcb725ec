#include "editor/ValueEditing.h"

#include "common/Utilities.h"
#include "editor/DataLines.h"
#include "editor/EditorFiles.h"
#include "editor/PageView.h"
#include "editor/ParamDefs.h"
#include "editor/Rescale.h"
#include "editor/TemplateModel.h"
#include "platform/AnsiText.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"

#include <QLocale>
#include <cmath>

namespace zerl {

namespace {

ParamDef *slot(int k) {
  if (k < 0 || k >= kParamSlots) return nullptr;
  return &editorState().ParamDefs[k];
}

QString definitionOf(int k) {
  const EditorState &st = editorState();
  return TemplateEntry(st.ParamSection, k + 1).Definition;
}

// A typed number: the user's number format first, else its leading number with ".".
double readTyped(const QString &text) {
  bool ok = false;
  const double v = QLocale().toDouble(text.trimmed(), &ok);
  if (ok) return v;
  return ReadLeadingNumber(text);
}

} // namespace

QList<OptionItem> OptionItems(int k) {
  QList<OptionItem> items;
  const ParamDef *p = slot(k);
  if (!p) return items;
  if (p->ParamType == TypeIdList) {
    const int first = ToInt32(p->ParamMin), last = ToInt32(p->ParamMax);
    for (int e = first; e <= last && e <= kMaxEntries; ++e) {
      if (e < 0) continue;
      items.append({PaddedEntryNumber(e, p->ParamMax) + QStringLiteral(": ") +
                        LinkedIdText(p->LinkedTab, e, p->IdTag),
                    e});
    }
    return items;
  }
  if (p->ParamType != TypeSelect && p->ParamType != TypeList) return items;
  const QStringList fields = definitionOf(k).split(QLatin1Char(','), Qt::SkipEmptyParts);
  if (p->ParamType == TypeSelect) {
    for (int i = 2; i < fields.size(); ++i)
      if (fields[i] != QLatin1String("N/A*")) items.append({fields[i], i - 2});
  } else {
    for (int i = 2; i + 1 < fields.size(); i += 2)
      if (fields[i] != QLatin1String("N/A*"))
        items.append({fields[i], ToInt32(ReadLeadingNumber(fields[i + 1]))});
  }
  return items;
}

int SelectedOptionIndex(const QList<OptionItem> &items, const DataValue &value) {
  if (value.isQuoted()) return -1;
  const double v = value.numeric();
  for (int i = 0; i < items.size(); ++i)
    if (double(items[i].data) == v) return i;
  return -1;
}

bool PickListValue(int k, int data) {
  EditorState &st = editorState();
  ParamDef *p = slot(k);
  if (!p) return false;
  if (!p->ParamValue.isQuoted() && p->ParamValue.numeric() == double(data)) return false;
  st.DataChanged = true;
  p->ParamValue = DataValue::number(float(data));
  StoreShownPage();
  for (const ScaleLink &link : st.ScaleLinks) {
    if (!link.inUse()) break;
    if (link.SelectorTab == st.ShownTab && link.SelectorTag == p->ParamTag) {
      RescaleValues();
      break;
    }
  }
  return true;
}

int ToggleBinaryDigit(int k, int j) {
  ParamDef *p = slot(k);
  if (!p) return 0;
  const int bits = p->ParamType == TypeBin4 ? 4 : 8;
  int v = ToInt32(p->ParamValue.numeric()) & ((1 << bits) - 1);
  if (j >= 0 && j < bits) v ^= 1 << j;
  p->ParamValue = DataValue::number(float(v));
  editorState().DataChanged = true;
  return v;
}

qint32 TimePickerChanged(int k, qint32 seconds) {
  ParamDef *p = slot(k);
  if (!p) return seconds;
  qint32 s = seconds;
  if (s < p->ParamMin || s > p->ParamMax) {
    MsgBox(BoxTooltip(*p), MsgButtons::Ok, MsgIcon::Critical);
    s = s < p->ParamMin ? ToInt32(p->ParamMin) : ToInt32(p->ParamMax);
    SecondsToTime(s, true);
  }
  p->ParamValue = DataValue::number(float(s));
  editorState().DataChanged = true;
  return s;
}

ValidateResult ValidateBox(int k, const QString &text) {
  EditorState &st = editorState();
  ValidateResult r;
  r.text = text;
  ParamDef *p = slot(k);
  if (!p || st.ShownTab == 0 || st.EntryEmpty) {
    r.checked = false;
    return r;
  }
  if (p->ParamType == TypeSelect || p->ParamType == TypeBin4 || p->ParamType == TypeBin8) {
    // Nothing to check: the values come from their pop-ups. Leaving the box still stores the
    // page, so a change of the binary digits reaches the entry now.
    r.checked = false;
    StoreShownPage();
    return r;
  }
  if (p->ParamType == TypeText) {
    QString fitted = text;
    FitTextToLength(fitted, ToInt32(p->ParamMax));
    // The data file holds the system's 8-bit characters: the box shows the text as it will be
    // written, a character the set has no byte for as the "?" it becomes.
    fitted = AnsiToText(TextToAnsi(fitted));
    if (!(p->ParamValue.IsText && p->ParamValue.Text == fitted)) st.DataChanged = true;
    p->ParamValue = DataValue::text(fitted);
    r.text = fitted;
  } else if (p->ParamType == TypeEnter || p->ParamType == TypeScale) {
    double x = readTyped(text);
    if (x != std::trunc(x)) x = ReadLeadingNumber(QString::number(x, 'f', 6));
    const float lo = p->ParamMin, hi = p->ParamMax;
    if (float(x) < lo || float(x) > hi) {
      MsgBox(QStringLiteral("Out of range\r\nMin = ") + UserNumberText(lo) +
             QStringLiteral(", Max = ") + UserNumberText(hi));
      x = float(x) > hi ? double(hi) : double(lo);
      r.ok = false;
    }
    if (p->ParamValue.isQuoted() || float(p->ParamValue.numeric()) != float(x))
      st.DataChanged = true;
    p->ParamValue = DataValue::number(float(x));
    r.text =
        p->IsDecimalScale ? FormatWithMask(x, DecimalsMask(p->ParamMax)) : UserNumberText(float(x));
  } else {
    // IdList, List, STime and headings take their values from their pop-ups alone.
  }
  if (r.ok) StoreShownPage();
  return r;
}

} // namespace zerl
