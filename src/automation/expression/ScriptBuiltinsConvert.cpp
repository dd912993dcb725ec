// Conversion (the C... functions, character codes) and inspection (Is..., TypeName, VarType).
#include "automation/expression/ScriptBuiltins.h"
#include "automation/expression/ScriptConvert.h"
#include "automation/expression/ScriptError.h"
#include "platform/AnsiText.h"

#include <cmath>
#include <limits>

namespace zerl::script {

namespace {

using T = ScriptValue::Type;

ScriptValue fCBool(Context &c, const Args &a) {
  return ScriptValue::boolean(toBoolean(required(a, 0), c.locale));
}
ScriptValue fCByte(Context &c, const Args &a) {
  const double r = roundHalfEven(toDouble(required(a, 0), c.locale));
  if (!(r >= 0 && r <= 255)) RaiseScriptError(ScriptError::Overflow);
  return ScriptValue::byte(quint8(r));
}
ScriptValue fCCur(Context &c, const Args &a) {
  return ScriptValue::currency(toCurrency(required(a, 0), c.locale));
}
ScriptValue fCDbl(Context &c, const Args &a) {
  return ScriptValue::dbl(toDouble(required(a, 0), c.locale));
}
ScriptValue fCInt(Context &c, const Args &a) {
  return ScriptValue::integer(toInteger(required(a, 0), c.locale));
}
ScriptValue fCLng(Context &c, const Args &a) {
  return ScriptValue::lng(toLong(required(a, 0), c.locale));
}
ScriptValue fCSng(Context &c, const Args &a) {
  const double v = toDouble(required(a, 0), c.locale);
  if (std::fabs(v) > double(std::numeric_limits<float>::max()))
    RaiseScriptError(ScriptError::Overflow);
  return ScriptValue::sng(float(v));
}
ScriptValue fCStr(Context &c, const Args &a) {
  return ScriptValue::text(toString(required(a, 0), c.locale));
}

QString nonEmptyText(Context &c, const Args &a) {
  const QString t = textArg(c, a, 0);
  if (t.isEmpty()) invalidCall();
  return t;
}

// The character code of the first character: a byte as the program holds one (0 to 255), and
// the Windows-1252 code of the characters that set places at 128 to 159.
ScriptValue fAsc(Context &c, const Args &a) {
  const char16_t ch = nonEmptyText(c, a)[0].unicode();
  if (ch <= 0xFF) return ScriptValue::integer(qint16(ch));
  return ScriptValue::integer(qint16(AnsiCharToByte(QChar(ch)))); // "?" when the set has none
}
ScriptValue fAscW(Context &c, const Args &a) {
  return ScriptValue::integer(qint16(nonEmptyText(c, a)[0].unicode()));
}
// Chr gives the character of a byte as the program keeps bytes in texts (byte n is U+00nn),
// so that a text made of Chr(...) reaches an instrument as exactly those bytes.
ScriptValue fChr(Context &c, const Args &a) {
  const qint32 n = toLong(required(a, 0), c.locale);
  if (n < 0 || n > 255) invalidCall();
  return ScriptValue::text(QString(QChar(char16_t(n))));
}
ScriptValue fChrW(Context &c, const Args &a) {
  const qint32 n = toLong(required(a, 0), c.locale);
  if (n < -32768 || n > 65535) invalidCall();
  return ScriptValue::text(QString(QChar(char16_t(n & 0xFFFF))));
}

ScriptValue fIsEmpty(Context &, const Args &a) {
  return ScriptValue::boolean(a[0].type == T::Empty);
}
ScriptValue fIsNull(Context &, const Args &a) { return ScriptValue::boolean(a[0].type == T::Null); }
ScriptValue fIsArray(Context &, const Args &a) { return ScriptValue::boolean(a[0].isArray()); }
ScriptValue fIsObject(Context &, const Args &a) {
  return ScriptValue::boolean(a[0].type == T::Nothing);
}
ScriptValue fIsNumeric(Context &c, const Args &a) {
  const ScriptValue &v = a[0];
  if (v.isText()) {
    double d = 0;
    return ScriptValue::boolean(parseNumber(v.s, c.locale, &d));
  }
  return ScriptValue::boolean(v.isNumberType() || v.type == T::Boolean || v.type == T::Empty);
}

ScriptValue fTypeName(Context &, const Args &a) {
  static const char *names[] = {"Empty",  "Null",    "Boolean",   "Byte",     "Integer",
                                "Long",   "Single",  "Double",    "Currency", "Date",
                                "String", "Nothing", "Variant()", "Error"};
  return ScriptValue::text(QString::fromLatin1(names[int(a[0].type)]));
}
ScriptValue fVarType(Context &, const Args &a) {
  static const qint16 codes[] = {0, 1, 11, 17, 2, 3, 4, 5, 6, 7, 8, 9, 8204, 10};
  return ScriptValue::integer(codes[int(a[0].type)]);
}

const Builtin kConvert[] = {
    {"CBool", 1, 1, fCBool},     {"CByte", 1, 1, fCByte},       {"CCur", 1, 1, fCCur},
    {"CDbl", 1, 1, fCDbl},       {"CInt", 1, 1, fCInt},         {"CLng", 1, 1, fCLng},
    {"CSng", 1, 1, fCSng},       {"CStr", 1, 1, fCStr},         {"Asc", 1, 1, fAsc},
    {"AscW", 1, 1, fAscW},       {"Chr", 1, 1, fChr},           {"ChrW", 1, 1, fChrW},
    {"IsEmpty", 1, 1, fIsEmpty}, {"IsNull", 1, 1, fIsNull},     {"IsNumeric", 1, 1, fIsNumeric},
    {"IsArray", 1, 1, fIsArray}, {"IsObject", 1, 1, fIsObject}, {"TypeName", 1, 1, fTypeName},
    {"VarType", 1, 1, fVarType},
};

} // namespace

std::span<const Builtin> conversionBuiltins() { return kConvert; }

} // namespace zerl::script
