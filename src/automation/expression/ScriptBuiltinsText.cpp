// Text: searching with the optional compare argument (0 by character codes, 1 without regard
// to case), parts, case, blanks, repeats and replacing.
#include "automation/expression/ScriptBuiltins.h"
#include "automation/expression/ScriptConvert.h"
#include "automation/expression/ScriptError.h"
#include "automation/expression/ScriptOperators.h"

#include <algorithm>

namespace zerl::script {

namespace {

Qt::CaseSensitivity cs(bool textCompare) {
  return textCompare ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

ScriptValue fLen(Context &c, const Args &a) {
  if (a[0].isNull()) return a[0];
  return ScriptValue::lng(qint32(toString(a[0], c.locale).size()));
}
ScriptValue fLeft(Context &c, const Args &a) {
  const qint32 n = wholeArg(c, a, 1, 0, 0);
  if (a[0].isNull()) return a[0];
  return ScriptValue::text(textArg(c, a, 0).left(n));
}
ScriptValue fRight(Context &c, const Args &a) {
  const qint32 n = wholeArg(c, a, 1, 0, 0);
  if (a[0].isNull()) return a[0];
  return ScriptValue::text(textArg(c, a, 0).right(n));
}
ScriptValue fMid(Context &c, const Args &a) {
  const qint32 start = wholeArg(c, a, 1, 1, 1);
  const qint32 len = wholeArg(c, a, 2, -1, 0);
  required(a, 1);
  if (a[0].isNull()) return a[0];
  const QString s = textArg(c, a, 0);
  return ScriptValue::text(given(a, 2) ? s.mid(start - 1, len) : s.mid(start - 1));
}
template <typename F> ScriptValue mapText(Context &c, const Args &a, F f) {
  if (a[0].isNull()) return a[0];
  return ScriptValue::text(f(textArg(c, a, 0)));
}
QString trimLeft(QString t) {
  qsizetype k = 0;
  while (k < t.size() && t[k] == QLatin1Char(' '))
    ++k;
  return t.mid(k);
}
QString trimRight(QString t) {
  qsizetype k = t.size();
  while (k > 0 && t[k - 1] == QLatin1Char(' '))
    --k;
  return t.left(k);
}
// Case is changed one character at a time, so the length stays ("ß" is no "SS").
template <bool Upper> QString changeCase(QString t) {
  for (QChar &ch : t)
    ch = Upper ? ch.toUpper() : ch.toLower();
  return t;
}
ScriptValue fLCase(Context &c, const Args &a) { return mapText(c, a, changeCase<false>); }
ScriptValue fUCase(Context &c, const Args &a) { return mapText(c, a, changeCase<true>); }
ScriptValue fLTrim(Context &c, const Args &a) { return mapText(c, a, trimLeft); }
ScriptValue fRTrim(Context &c, const Args &a) { return mapText(c, a, trimRight); }
ScriptValue fTrim(Context &c, const Args &a) {
  return mapText(c, a, [](const QString &s) { return trimLeft(trimRight(s)); });
}
ScriptValue fStrReverse(Context &c, const Args &a) {
  QString t = textArg(c, a, 0);
  std::reverse(t.begin(), t.end());
  return ScriptValue::text(t);
}
ScriptValue fSpace(Context &c, const Args &a) {
  const qint32 n = wholeArg(c, a, 0, 0, 0);
  checkLength(n);
  return ScriptValue::text(QString(n, QLatin1Char(' ')));
}
ScriptValue fString(Context &c, const Args &a) {
  const qint32 n = wholeArg(c, a, 0, 0, 0);
  const ScriptValue &ch = required(a, 1);
  if (ch.isNull()) return ch;
  QChar k;
  if (ch.isText()) {
    if (ch.s.isEmpty()) invalidCall();
    k = ch.s[0];
  } else {
    const qint32 code = toLong(ch, c.locale);
    if (code < 0) invalidCall();
    k = QChar(char16_t(code % 256));
  }
  checkLength(n);
  return ScriptValue::text(QString(n, k));
}
ScriptValue fStrComp(Context &c, const Args &a) {
  const bool text = compareArg(c, a, 2);
  if (a[0].isNull() || a[1].isNull()) return ScriptValue::null();
  return ScriptValue::integer(qint16(compareText(textArg(c, a, 0), textArg(c, a, 1), text)));
}

// InStr([start, ]string1, string2[, compare])
ScriptValue fInStr(Context &c, const Args &a) {
  const bool withStart = a.size() >= 3;
  const qint32 start = withStart ? wholeArg(c, a, 0, 1, 1) : 1;
  if (withStart) required(a, 0);
  const size_t k = withStart ? 1 : 0;
  const bool text = a.size() == 4 && compareArg(c, a, 3);
  if (required(a, k).isNull() || required(a, k + 1).isNull()) return ScriptValue::null();
  const QString hay = textArg(c, a, k), needle = textArg(c, a, k + 1);
  if (start > hay.size()) return ScriptValue::lng(0);
  if (needle.isEmpty()) return ScriptValue::lng(start);
  return ScriptValue::lng(qint32(hay.indexOf(needle, start - 1, cs(text))) + 1);
}

// InStrRev(string1, string2[, start[, compare]])
ScriptValue fInStrRev(Context &c, const Args &a) {
  const qint32 start = wholeArg(c, a, 2, -1);
  if (start == 0 || start < -1) invalidCall();
  const bool text = compareArg(c, a, 3);
  if (a[0].isNull() || a[1].isNull()) return ScriptValue::null();
  const QString hay = textArg(c, a, 0), needle = textArg(c, a, 1);
  const qint32 from = start == -1 ? qint32(hay.size()) : start;
  if (from > hay.size()) return ScriptValue::lng(0);
  if (needle.isEmpty()) return ScriptValue::lng(from);
  const qsizetype last = from - needle.size(); // the match must end at or before `from`
  if (last < 0) return ScriptValue::lng(0);
  return ScriptValue::lng(qint32(hay.lastIndexOf(needle, last, cs(text))) + 1);
}

// Replace(expression, find, replacewith[, start[, count[, compare]]]): the text from `start`
// on, with up to `count` (-1: every) occurrences replaced.
ScriptValue fReplace(Context &c, const Args &a) {
  const QString expr = textArg(c, a, 0), find = textArg(c, a, 1), with = textArg(c, a, 2);
  const qint32 start = wholeArg(c, a, 3, 1, 1);
  const qint32 count = wholeArg(c, a, 4, -1, -1);
  const Qt::CaseSensitivity sens = cs(compareArg(c, a, 5));
  if (start > expr.size()) return ScriptValue::text(QString());
  const QString s = expr.mid(start - 1);
  if (find.isEmpty() || count == 0) return ScriptValue::text(s);
  // Find the places first: the result's length is known before any of it is built.
  std::vector<qsizetype> at;
  for (qsizetype p = s.indexOf(find, 0, sens); p >= 0 && (count < 0 || qint32(at.size()) < count);
       p = s.indexOf(find, p + find.size(), sens))
    at.push_back(p);
  checkLength(s.size() + qsizetype(at.size()) * (with.size() - find.size()));
  QString out;
  out.reserve(s.size() + qsizetype(at.size()) * (with.size() - find.size()));
  qsizetype from = 0;
  for (qsizetype p : at) {
    out += QStringView(s).mid(from, p - from);
    out += with;
    from = p + find.size();
  }
  out += QStringView(s).mid(from);
  return ScriptValue::text(out);
}

const Builtin kText[] = {
    {"InStr", 2, 4, fInStr},     {"InStrRev", 2, 4, fInStrRev}, {"LCase", 1, 1, fLCase},
    {"UCase", 1, 1, fUCase},     {"Left", 2, 2, fLeft},         {"Right", 2, 2, fRight},
    {"Mid", 2, 3, fMid},         {"Len", 1, 1, fLen},           {"LTrim", 1, 1, fLTrim},
    {"RTrim", 1, 1, fRTrim},     {"Trim", 1, 1, fTrim},         {"Space", 1, 1, fSpace},
    {"String", 2, 2, fString},   {"StrComp", 2, 3, fStrComp},   {"StrReverse", 1, 1, fStrReverse},
    {"Replace", 3, 6, fReplace},
};

} // namespace

std::span<const Builtin> textBuiltins() { return kText; }

} // namespace zerl::script
