/*
 * Turns the current entry of the shown tab into a PageModel of finished texts, colours and flags.
 * BuildPage drives it: LoadParamDefs first fills the shared ParamDefs in editorState(), then each
 * box takes its slot from there and gets its text from BoxText and its colour from
 * ValueOutOfRange. Formatting before that load would show the values of whatever was loaded last.
 * Building a page is not read-only: it can change a ParamValue, and the loader can set
 * DataChanged.
 */
#include "editor/PageView.h"

#include "common/Utilities.h"
#include "editor/DataLines.h"
#include "editor/ParamDefs.h"
#include "editor/Rescale.h"
#include "editor/TemplateModel.h"
#include "platform/Numbers.h"

#include <QLocale>
#include <cmath>

namespace zerl {

namespace {

QLocale userLocale() {
  QLocale l;
  // Without this option an English locale would show 1234.5 as 1,234.5.
  l.setNumberOptions(QLocale::OmitGroupSeparator);
  return l;
}

qint32 wholeValue(const ParamDef &p) { return ToInt32(p.ParamValue.numeric()); }

} // namespace

QString DecimalsMask(double value) {
  const QString text = UserNumberText(value);
  const qsizetype point = text.indexOf(QLatin1Char('.'));
  if (point < 0) return QString();
  // For 12.25 the point is at index 2 of 5 characters, so 5 - 2 - 1 = 2 zeros follow and the mask
  // is 0.00.
  return QStringLiteral("0.") + QString(text.size() - point - 1, QLatin1Char('0'));
}

QString FormatWithMask(double value, const QString &mask) {
  if (mask.isEmpty()) return UserNumberText(value);
  const qsizetype point = mask.indexOf(QLatin1Char('.'));
  const int decimals = point < 0 ? 0 : int(mask.size() - point - 1);
  return userLocale().toString(value, 'f', decimals);
}

QString PaddedEntryNumber(int value, double maximum) {
  // A template's maximum far beyond any entry number (1e30, or one grown past every number)
  // pads to the digits of 10^15 rather than being converted out of range.
  const double whole = std::fabs(std::trunc(maximum));
  // A NaN fails the comparison as well and so takes the fixed value instead of being converted.
  const qint64 widest = whole < 1e15 ? qint64(whole) : qint64(1e15);
  const int digits = int(QString::number(widest).size());
  // The width is a minimum: with a maximum of 250, entry 7 becomes 007, while entry 1234 keeps its
  // four digits.
  return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

QString LinkedIdText(int tab, int entry, const QString &idTag) {
  const DataTab *t = TabAt(tab);
  // The entry number can come straight from a data value, so it is checked before it indexes
  // Entries.
  if (!t || entry < 0 || entry > kMaxEntries) return QString();
  return EntryTagValue(t->Entries[entry], idTag);
}

bool ValueOutOfRange(const ParamDef &p, const QString &definition) {
  if (p.ParamType == TypeNoData) return false;
  // The maximum of a List counts its pairs and does not bound their values, so an offered value
  // passes even when it is larger.
  if (p.ParamType == TypeList && !p.ParamValue.isQuoted() &&
      ListOffersValue(definition, p.ParamValue.numeric()))
    return false;
  // The limit counts the text alone; the 2 allows for its quotes, so a maximum of 8 accepts 10
  // characters.
  if (p.ParamType == TypeText) return p.ParamValue.lineText().size() > double(p.ParamMax) + 2;
  // Compared in single precision like the limits: 0.1 as a double is slightly below 0.1 as a float
  // and would fail a minimum of 0.1.
  const float v = float(p.ParamValue.numeric());
  return p.ParamValue.isQuoted() || v < p.ParamMin || v > p.ParamMax;
}

QString BoxText(const ParamDef &p, const QString &definition) {
  const DataValue &v = p.ParamValue;
  switch (p.ParamType) {
  case TypeIdList: {
    const int e = wholeValue(p);
    return PaddedEntryNumber(e, p.ParamMax) + QStringLiteral(": ") +
           LinkedIdText(p.LinkedTab, e, p.IdTag);
  }
  case TypeSelect: {
    // The choices start at field 3, so value 0 shows field 3 and value 2 shows field 5. A value
    // below -2 would ask for a field before the first and gives an empty text.
    const int field = 3 + wholeValue(p);
    return field >= 1 ? GetCsvField(definition, field, false) : QString();
  }
  case TypeList:
    return LookupOrderedListLabel(definition, ToInt16(v.numeric()));
  case TypeBin4:
    return BitsToText(quint8(wholeValue(p) & 0xFF), 4);
  case TypeBin8:
    return BitsToText(quint8(wholeValue(p) & 0xFF), 8);
  case TypeSTime:
    return SecondsToTime(wholeValue(p), false);
  case TypeScale:
    if (v.isQuoted()) return v.Text;
    // A decimal scale borrows the decimals of its maximum: with a maximum of 9.75, the value 3
    // shows two decimals.
    return p.IsDecimalScale ? FormatWithMask(v.numeric(), DecimalsMask(p.ParamMax))
                            : UserNumberText(v.numeric());
  default:
    if (v.isQuoted()) return v.Text;
    return UserNumberText(v.numeric());
  }
}

QString BoxTooltip(const ParamDef &p) {
  switch (p.ParamType) {
  case TypeEnter:
  case TypeScale:
    if (p.ParamMin == p.ParamMax) return QString();
    return UserNumberText(p.ParamMin) + QStringLiteral(" to ") + UserNumberText(p.ParamMax);
  case TypeText:
    return UserNumberText(p.ParamMax) + QStringLiteral(" characters maximum within \"\"");
  case TypeBin4:
  case TypeBin8:
    return QStringLiteral("Click each digit to change its state");
  case TypeSelect:
  case TypeList:
    return QStringLiteral("Click to select an option");
  case TypeSTime:
    return SecondsToTime(ToInt32(p.ParamMin), false) + QStringLiteral(" to ") +
           SecondsToTime(ToInt32(p.ParamMax), false);
  default:
    return QString();
  }
}

PageModel BuildPage(int defaultButtonLeft) {
  EditorState &st = editorState();
  PageModel m;
  const DataTab *tab = TabAt(st.ShownTab);
  if (!tab || st.ShownTab == 0) return m;
  const QString section = tab->Section;
  const int n = std::min(TemplateKeyCount(section), kParamSlots);
  m.paramCount = n;
  // On a failed load only paramCount is set; the boxes keep exists = false, so there is nothing to
  // draw from half-filled slots.
  if (!LoadParamDefs(section)) return m;
  const bool repair = st.CheckRepairMode;

  m.menuTagVisible = st.ShowTags;
  m.menuTag = QStringLiteral("[Menu:") + tab->MenuCode + QLatin1Char(']');
  m.pageButtonVisible = !repair && n > kPageBoxes;
  m.defDataVisible = !repair;
  m.deleteDataVisible = !repair && tab->Count >= 2;
  // Up to 14 parameters fit in one column, and the buttons then move 1920 twips to the left.
  m.buttonLeft = n > kBoxesPerColumn ? defaultButtonLeft : defaultButtonLeft - 1920;

  for (int i = 0; i < kPageBoxes; ++i) {
    PageBox &b = m.boxes[i];
    const int k = st.PageOffset + i;
    b.slot = k;
    b.exists = k < n;
    if (!b.exists) continue;
    ParamDef &p = st.ParamDefs[k];
    const QString &definition = TemplateEntry(section, k + 1).Definition;
    b.label = p.ParamLabel;
    if (p.ParamType == TypeScale && !p.IsDecimalScale)
      b.label += QStringLiteral(" (") + p.ParamUnits + QLatin1Char(')');
    if (st.ShowTags && p.ParamType != TypeNoData) b.label += QStringLiteral("  ") + p.ParamTag;
    b.labelEnabled = !p.IsDisabled;
    b.tooltip = BoxTooltip(p);
    // An excessive choice is pulled back to one past the maximum in ParamDefs. For a Select with
    // maximum 2, a 9 becomes 3, which ValueOutOfRange still reports.
    if ((p.ParamType == TypeSelect || p.ParamType == TypeList) &&
        float(p.ParamValue.numeric()) > p.ParamMax &&
        !(p.ParamType == TypeList && ListOffersValue(definition, p.ParamValue.numeric())))
      p.ParamValue = DataValue::number(p.ParamMax + 1);
    b.backColour = p.IsMissing ? kBoxMissing : kBoxNormal;
    b.enabled = !p.IsDisabled;
    if (!st.EntryEmpty) {
      b.text = BoxText(p, definition);
      // Out of range overrides both the missing colour and the disabled state, so a faulty value
      // in a skipped parameter can still be edited.
      if (ValueOutOfRange(p, definition)) {
        b.backColour = kBoxOutOfRange;
        b.enabled = true;
      }
    }
    b.heading = p.ParamType == TypeNoData;
    b.labelVisible = !repair;
    b.visible = !b.heading && !repair;
  }

  if (!repair) {
    if (st.EntryEmpty) {
      m.caption = QStringLiteral("NO DATA.  Set Default Data to use.");
      m.copyEnabled = false;
    } else {
      m.copyEnabled = true;
      if (n > kPageBoxes)
        m.caption =
            st.PageOffset == 0 ? QStringLiteral("Page 1 of 2") : QStringLiteral("Page 2 of 2");
    }
    // Done last because it goes in front of whichever caption was chosen above, including none.
    if (tab->IsDiagnostic) m.caption = QStringLiteral("Data will not be saved. ") + m.caption;
  }
  return m;
}

} // namespace zerl
