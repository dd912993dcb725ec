#include "automation/expression/ScriptBuiltins.h"

#include "automation/expression/ScriptConvert.h"
#include "automation/expression/ScriptError.h"

#include <QHash>

namespace zerl::script {

using T = ScriptValue::Type;

const ScriptValue &required(const Args &a, size_t k) {
  if (!given(a, k)) RaiseScriptError(ScriptError::ArgumentNotOptional);
  return a[k];
}

void invalidCall() { RaiseScriptError(ScriptError::InvalidCall); }

qint32 wholeArg(Context &c, const Args &a, size_t k, qint32 fallback, qint32 lo) {
  if (!given(a, k)) return fallback;
  const qint32 v = toLong(a[k], c.locale);
  if (v < lo) invalidCall();
  return v;
}

QString textArg(Context &c, const Args &a, size_t k) { return toString(required(a, k), c.locale); }

bool compareArg(Context &c, const Args &a, size_t k) {
  const qint32 v = wholeArg(c, a, k, 0);
  if (v != 0 && v != 1) invalidCall();
  return v == 1;
}

int currentYear(Context &c) { return c.now().date().year(); }

const Builtin *findBuiltin(const QString &upperName) {
  static const QHash<QString, const Builtin *> table = [] {
    QHash<QString, const Builtin *> t;
    for (auto group : {dateBuiltins(), mathBuiltins(), conversionBuiltins(), textBuiltins(),
                       formatBuiltins(), arrayBuiltins()})
      for (const Builtin &b : group)
        t.insert(QString::fromLatin1(b.name).toUpper(), &b);
    return t;
  }();
  return table.value(upperName, nullptr);
}

bool findConstant(const QString &upperName, ScriptValue *value) {
  static const QHash<QString, ScriptValue> table = [] {
    QHash<QString, ScriptValue> t;
    auto lng = [&t](const char *name, qint32 v) {
      t.insert(QString::fromLatin1(name).toUpper(), ScriptValue::lng(v));
    };
    auto str = [&t](const char *name, const QString &v) {
      t.insert(QString::fromLatin1(name).toUpper(), ScriptValue::text(v));
    };
    t.insert(QStringLiteral("TRUE"), ScriptValue::boolean(true));
    t.insert(QStringLiteral("FALSE"), ScriptValue::boolean(false));
    t.insert(QStringLiteral("EMPTY"), ScriptValue());
    t.insert(QStringLiteral("NULL"), ScriptValue::null());
    t.insert(QStringLiteral("NOTHING"), ScriptValue::nothing());
    // Texts.
    str("vbCr", QStringLiteral("\r"));
    str("vbLf", QStringLiteral("\n"));
    str("vbCrLf", QStringLiteral("\r\n"));
    str("vbNewLine", QStringLiteral("\r\n"));
    str("vbTab", QStringLiteral("\t"));
    str("vbFormFeed", QStringLiteral("\f"));
    str("vbVerticalTab", QStringLiteral("\v"));
    str("vbNullChar", QString(QChar(0)));
    str("vbNullString", QString());
    // Comparison.
    lng("vbBinaryCompare", 0);
    lng("vbTextCompare", 1);
    // Days, weeks and date forms.
    const char *days[] = {"vbSunday",   "vbMonday", "vbTuesday", "vbWednesday",
                          "vbThursday", "vbFriday", "vbSaturday"};
    for (int k = 0; k < 7; ++k)
      lng(days[k], k + 1);
    lng("vbUseSystemDayOfWeek", 0);
    lng("vbUseSystem", 0);
    lng("vbFirstJan1", 1);
    lng("vbFirstFourDays", 2);
    lng("vbFirstFullWeek", 3);
    lng("vbGeneralDate", 0);
    lng("vbLongDate", 1);
    lng("vbShortDate", 2);
    lng("vbLongTime", 3);
    lng("vbShortTime", 4);
    // Tristate.
    lng("vbUseDefault", -2);
    lng("vbTrue", -1);
    lng("vbFalse", 0);
    // VarType.
    lng("vbEmpty", 0);
    lng("vbNull", 1);
    lng("vbInteger", 2);
    lng("vbLong", 3);
    lng("vbSingle", 4);
    lng("vbDouble", 5);
    lng("vbCurrency", 6);
    lng("vbDate", 7);
    lng("vbString", 8);
    lng("vbObject", 9);
    lng("vbError", 10);
    lng("vbBoolean", 11);
    lng("vbVariant", 12);
    lng("vbDataObject", 13);
    lng("vbDecimal", 14);
    lng("vbByte", 17);
    lng("vbArray", 8192);
    // Colours.
    lng("vbBlack", 0);
    lng("vbRed", 0xFF);
    lng("vbGreen", 0xFF00);
    lng("vbYellow", 0xFFFF);
    lng("vbBlue", 0xFF0000);
    lng("vbMagenta", 0xFF00FF);
    lng("vbCyan", 0xFFFF00);
    lng("vbWhite", 0xFFFFFF);
    // Message box buttons, icons and answers.
    lng("vbOKOnly", 0);
    lng("vbOKCancel", 1);
    lng("vbAbortRetryIgnore", 2);
    lng("vbYesNoCancel", 3);
    lng("vbYesNo", 4);
    lng("vbRetryCancel", 5);
    lng("vbCritical", 16);
    lng("vbQuestion", 32);
    lng("vbExclamation", 48);
    lng("vbInformation", 64);
    lng("vbDefaultButton1", 0);
    lng("vbDefaultButton2", 256);
    lng("vbDefaultButton3", 512);
    lng("vbDefaultButton4", 768);
    lng("vbApplicationModal", 0);
    lng("vbSystemModal", 4096);
    lng("vbOK", 1);
    lng("vbCancel", 2);
    lng("vbAbort", 3);
    lng("vbRetry", 4);
    lng("vbIgnore", 5);
    lng("vbYes", 6);
    lng("vbNo", 7);
    lng("vbObjectError", qint32(0x80040000u));
    return t;
  }();
  const auto it = table.constFind(upperName);
  if (it == table.constEnd()) return false;
  *value = *it;
  return true;
}

} // namespace zerl::script
