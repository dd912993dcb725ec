#include "automation/ScriptExpression.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <QVector>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace zerl {

namespace {

using T = ScriptValue::Type;

struct EvalError : std::runtime_error {
  explicit EvalError(const QString &what) : std::runtime_error(what.toStdString()) {}
};

[[noreturn]] void fail(const QString &what) { throw EvalError(what); }

struct Token {
  enum Kind { End, Number, String, Ident, Op } kind = End;
  ScriptValue value;
  QString text; // identifier (upper case) or operator
};

double roundHalfEven(double v) { return std::nearbyint(v); }

class Parser {
public:
  Parser(const QString &src, QChar dec) : m_src(src), m_dec(dec) { next(); }

  ScriptValue parseAll() {
    ScriptValue v = parseImp();
    if (m_tok.kind != Token::End) fail(QStringLiteral("Expected end of statement"));
    return v;
  }

private:
  static constexpr int kMaxDepth = 200;
  const QString &m_src;
  QChar m_dec;
  int m_pos = 0;
  int m_depth = 0;
  Token m_tok;

  // ---- Tokens ----
  void next() {
    const int n = int(m_src.size());
    while (m_pos < n && (m_src[m_pos] == QLatin1Char(' ') || m_src[m_pos] == QLatin1Char('\t')))
      ++m_pos;
    m_tok = Token();
    if (m_pos >= n) return;
    const QChar c = m_src[m_pos];
    if (c.isDigit() || (c == QLatin1Char('.') && m_pos + 1 < n && m_src[m_pos + 1].isDigit())) {
      readNumber();
      return;
    }
    if (c == QLatin1Char('&') && m_pos + 1 < n &&
        (m_src[m_pos + 1] == QLatin1Char('H') || m_src[m_pos + 1] == QLatin1Char('h'))) {
      int i = m_pos + 2;
      QString hex;
      while (i < n && std::isxdigit(m_src[i].toLatin1())) hex += m_src[i++];
      if (hex.isEmpty()) fail(QStringLiteral("Syntax error"));
      bool ok = false;
      const qlonglong v = hex.toLongLong(&ok, 16);
      if (!ok || v > 0xFFFFFFFFLL) fail(QStringLiteral("Overflow"));
      m_pos = i;
      m_tok.kind = Token::Number;
      m_tok.value = hex.size() <= 4 ? ScriptValue::integer(qint16(quint16(v)))
                                    : ScriptValue::lng(qint32(quint32(v)));
      return;
    }
    if (c == QLatin1Char('"')) {
      QString s;
      int i = m_pos + 1;
      for (;;) {
        if (i >= n) fail(QStringLiteral("Unterminated string constant"));
        if (m_src[i] == QLatin1Char('"')) {
          if (i + 1 < n && m_src[i + 1] == QLatin1Char('"')) {
            s += QLatin1Char('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        s += m_src[i++];
      }
      m_pos = i;
      m_tok.kind = Token::String;
      m_tok.value = ScriptValue::text(s);
      return;
    }
    if (c.isLetter() || c == QLatin1Char('_')) {
      int i = m_pos;
      while (i < n && (m_src[i].isLetterOrNumber() || m_src[i] == QLatin1Char('_'))) ++i;
      m_tok.kind = Token::Ident;
      m_tok.text = m_src.mid(m_pos, i - m_pos).toUpper();
      m_pos = i;
      return;
    }
    static const char *ops[] = {"<>", "<=", ">=", "+", "-", "*", "/", "\\", "^", "&",
                                "=",  "<",  ">",  "(", ")", ","};
    for (const char *op : ops) {
      const QLatin1String o(op);
      if (QStringView(m_src).mid(m_pos).startsWith(o)) {
        m_tok.kind = Token::Op;
        m_tok.text = o;
        m_pos += int(o.size());
        return;
      }
    }
    fail(QStringLiteral("Invalid character"));
  }

  void readNumber() {
    const int n = int(m_src.size());
    int i = m_pos;
    QString t;
    bool frac = false;
    while (i < n && m_src[i].isDigit()) t += m_src[i++];
    if (i < n && m_src[i] == QLatin1Char('.')) {
      frac = true;
      t += m_src[i++];
      while (i < n && m_src[i].isDigit()) t += m_src[i++];
    }
    if (i < n && (m_src[i] == QLatin1Char('e') || m_src[i] == QLatin1Char('E'))) {
      int j = i + 1;
      QString e = QStringLiteral("e");
      if (j < n && (m_src[j] == QLatin1Char('+') || m_src[j] == QLatin1Char('-'))) e += m_src[j++];
      if (j < n && m_src[j].isDigit()) {
        while (j < n && m_src[j].isDigit()) e += m_src[j++];
        t += e;
        frac = true;
        i = j;
      }
    }
    m_pos = i;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) fail(QStringLiteral("Overflow"));
    m_tok.kind = Token::Number;
    m_tok.value = frac ? ScriptValue::dbl(v) : ScriptValue::whole(v);
  }

  bool isOp(const char *op) const {
    return m_tok.kind == Token::Op && m_tok.text == QLatin1String(op);
  }
  bool isWord(const char *w) const {
    return m_tok.kind == Token::Ident && m_tok.text == QLatin1String(w);
  }
  void expectOp(const char *op) {
    if (!isOp(op)) fail(QStringLiteral("Expected '%1'").arg(QLatin1String(op)));
    next();
  }

  // ---- Conversions ----
  ScriptValue numeric(const ScriptValue &v) const {
    switch (v.type) {
    case T::Empty:
      return ScriptValue::integer(0);
    case T::Boolean:
      return ScriptValue::integer(qint16(v.i));
    case T::String: {
      double d = 0;
      if (!ParseNumericText(v.s, m_dec, &d)) fail(QStringLiteral("Type mismatch"));
      return ScriptValue::dbl(d);
    }
    default:
      return v;
    }
  }
  static double num(const ScriptValue &v) { return v.type == T::Double ? v.d : double(v.i); }
  // +, - and *: whole numbers stay whole and widen when they overflow.
  static ScriptValue arith(const ScriptValue &a, const ScriptValue &b, double r) {
    if (a.type == T::Double || b.type == T::Double) return ScriptValue::dbl(r);
    if (a.type == T::Integer && b.type == T::Integer) return ScriptValue::whole(r);
    if (r >= -2147483648.0 && r <= 2147483647.0) return ScriptValue::lng(qint32(r));
    return ScriptValue::dbl(r);
  }
  qint32 toLong(const ScriptValue &v) const {
    const double d = roundHalfEven(num(numeric(v)));
    if (d < -2147483648.0 || d > 2147483647.0) fail(QStringLiteral("Overflow"));
    return qint32(d);
  }
  QString text(const ScriptValue &v) const { return v.toText(m_dec); }

  // ---- Grammar, lowest precedence first ----
  ScriptValue parseImp() {
    ScriptValue a = parseEqv();
    while (isWord("IMP")) {
      next();
      a = logic(a, parseEqv(), [](qint32 x, qint32 y) { return ~x | y; });
    }
    return a;
  }
  ScriptValue parseEqv() {
    ScriptValue a = parseXor();
    while (isWord("EQV")) {
      next();
      a = logic(a, parseXor(), [](qint32 x, qint32 y) { return ~(x ^ y); });
    }
    return a;
  }
  ScriptValue parseXor() {
    ScriptValue a = parseOr();
    while (isWord("XOR")) {
      next();
      a = logic(a, parseOr(), [](qint32 x, qint32 y) { return x ^ y; });
    }
    return a;
  }
  ScriptValue parseOr() {
    ScriptValue a = parseAnd();
    while (isWord("OR")) {
      next();
      a = logic(a, parseAnd(), [](qint32 x, qint32 y) { return x | y; });
    }
    return a;
  }
  ScriptValue parseAnd() {
    ScriptValue a = parseNot();
    while (isWord("AND")) {
      next();
      a = logic(a, parseNot(), [](qint32 x, qint32 y) { return x & y; });
    }
    return a;
  }
  ScriptValue logic(const ScriptValue &a, const ScriptValue &b,
                    const std::function<qint32(qint32, qint32)> &op) {
    const qint32 r = op(toLong(a), toLong(b));
    if (a.type == T::Boolean && b.type == T::Boolean) return ScriptValue::boolean(r != 0);
    return (a.type == T::Long || b.type == T::Long || r < -32768 || r > 32767)
               ? ScriptValue::lng(r)
               : ScriptValue::integer(qint16(r));
  }
  ScriptValue parseNot() {
    if (isWord("NOT")) {
      next();
      if (++m_depth > kMaxDepth) fail(QStringLiteral("Out of stack space"));
      const ScriptValue v = parseNot();
      --m_depth;
      if (v.type == T::Boolean) return ScriptValue::boolean(v.i == 0);
      const qint32 r = ~toLong(v);
      return v.type == T::Long ? ScriptValue::lng(r) : ScriptValue::whole(r);
    }
    return parseCompare();
  }
  ScriptValue parseCompare() {
    ScriptValue a = parseConcat();
    for (;;) {
      const char *ops[] = {"=", "<>", "<", ">", "<=", ">="};
      int which = -1;
      for (int k = 0; k < 6; ++k)
        if (isOp(ops[k])) which = k;
      if (which < 0) return a;
      next();
      const ScriptValue b = parseConcat();
      const int c = compare(a, b);
      bool r = false;
      switch (which) {
      case 0: r = c == 0; break;
      case 1: r = c != 0; break;
      case 2: r = c < 0; break;
      case 3: r = c > 0; break;
      case 4: r = c <= 0; break;
      case 5: r = c >= 0; break;
      }
      a = ScriptValue::boolean(r);
    }
  }
  int compare(const ScriptValue &a, const ScriptValue &b) const {
    auto textCmp = [](const QString &x, const QString &y) {
      const int c = QString::compare(x, y, Qt::CaseSensitive);
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    };
    if (a.isText() && b.isText()) return textCmp(a.s, b.s);
    if (a.isText() || b.isText()) {
      const ScriptValue &t = a.isText() ? a : b;
      const ScriptValue &o = a.isText() ? b : a;
      if (o.type == T::Empty) return textCmp(a.isText() ? a.s : QString(), b.isText() ? b.s : QString());
      double d = 0;
      if (!ParseNumericText(t.s, m_dec, &d)) return a.isText() ? 1 : -1; // a number sorts first
      const double x = a.isText() ? d : num(numeric(a));
      const double y = b.isText() ? d : num(numeric(b));
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    const double x = num(numeric(a)), y = num(numeric(b));
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  ScriptValue parseConcat() {
    ScriptValue a = parseAdd();
    while (isOp("&")) {
      next();
      const ScriptValue b = parseAdd();
      a = ScriptValue::text(text(a) + text(b));
    }
    return a;
  }
  ScriptValue parseAdd() {
    ScriptValue a = parseMod();
    for (;;) {
      const bool plus = isOp("+");
      if (!plus && !isOp("-")) return a;
      next();
      const ScriptValue b = parseMod();
      if (plus && (a.isText() || a.type == T::Empty) && (b.isText() || b.type == T::Empty) &&
          (a.isText() || b.isText())) {
        a = ScriptValue::text(a.s + b.s);
        continue;
      }
      const ScriptValue x = numeric(a), y = numeric(b);
      a = arith(x, y, plus ? num(x) + num(y) : num(x) - num(y));
    }
  }
  ScriptValue parseMod() {
    ScriptValue a = parseIntDiv();
    while (isWord("MOD")) {
      next();
      const ScriptValue b = parseIntDiv();
      const qint32 x = toLong(a), y = toLong(b);
      if (y == 0) fail(QStringLiteral("Division by zero"));
      const qint64 r = qint64(x) % qint64(y);
      a = (numeric(a).type == T::Integer && numeric(b).type == T::Integer) ? ScriptValue::whole(double(r))
                                                                           : ScriptValue::lng(qint32(r));
    }
    return a;
  }
  ScriptValue parseIntDiv() {
    ScriptValue a = parseMul();
    while (isOp("\\")) {
      next();
      const ScriptValue b = parseMul();
      const qint32 x = toLong(a), y = toLong(b);
      if (y == 0) fail(QStringLiteral("Division by zero"));
      const qint64 r = qint64(x) / qint64(y);
      a = (numeric(a).type == T::Integer && numeric(b).type == T::Integer) ? ScriptValue::whole(double(r))
                                                                           : ScriptValue::whole(double(r));
    }
    return a;
  }
  ScriptValue parseMul() {
    ScriptValue a = parseNeg();
    for (;;) {
      const bool mul = isOp("*");
      if (!mul && !isOp("/")) return a;
      next();
      const ScriptValue b = parseNeg();
      const ScriptValue x = numeric(a), y = numeric(b);
      if (mul) {
        a = arith(x, y, num(x) * num(y));
      } else {
        if (num(y) == 0) fail(QStringLiteral("Division by zero"));
        a = ScriptValue::dbl(num(x) / num(y));
      }
    }
  }
  ScriptValue negate(const ScriptValue &v) {
    const ScriptValue x = numeric(v);
    if (x.type == T::Double) return ScriptValue::dbl(-x.d);
    return x.type == T::Integer ? ScriptValue::whole(-double(x.i)) : arith(x, x, -double(x.i));
  }
  ScriptValue parseNeg() {
    if (isOp("-") || isOp("+")) {
      const bool minus = isOp("-");
      next();
      if (++m_depth > kMaxDepth) fail(QStringLiteral("Out of stack space"));
      const ScriptValue v = parseNeg();
      --m_depth;
      return minus ? negate(v) : v;
    }
    return parsePow();
  }
  ScriptValue parsePow() {
    ScriptValue a = parsePrimary();
    while (isOp("^")) {
      next();
      ScriptValue b;
      if (isOp("-")) {
        next();
        b = negate(parsePrimary());
      } else {
        b = parsePrimary();
      }
      const double r = std::pow(num(numeric(a)), num(numeric(b)));
      if (!std::isfinite(r)) fail(QStringLiteral("Invalid procedure call or argument"));
      a = ScriptValue::dbl(r);
    }
    return a;
  }
  ScriptValue parsePrimary() {
    // Nesting is bounded so that no expression can exhaust the stack.
    struct Depth {
      int &d;
      explicit Depth(int &depth) : d(depth) {
        if (++d > kMaxDepth) fail(QStringLiteral("Out of stack space"));
      }
      ~Depth() { --d; }
    } depth(m_depth);
    if (m_tok.kind == Token::Number || m_tok.kind == Token::String) {
      const ScriptValue v = m_tok.value;
      next();
      return v;
    }
    if (isOp("(")) {
      next();
      const ScriptValue v = parseImp();
      expectOp(")");
      return v;
    }
    if (m_tok.kind == Token::Ident) {
      const QString name = m_tok.text;
      next();
      QVector<ScriptValue> args;
      bool call = false;
      if (isOp("(")) {
        call = true;
        next();
        if (!isOp(")")) {
          args.append(parseImp());
          while (isOp(",")) {
            next();
            args.append(parseImp());
          }
        }
        expectOp(")");
      }
      return callFunction(name, args, call);
    }
    fail(QStringLiteral("Syntax error"));
  }

  // ---- Built-ins ----
  ScriptValue callFunction(const QString &name, const QVector<ScriptValue> &a, bool call) {
    auto argc = [&](int lo, int hi) {
      if (a.size() < lo || a.size() > hi)
        fail(QStringLiteral("Wrong number of arguments or invalid property assignment: '%1'").arg(name));
    };
    auto d = [&](int k) { return num(numeric(a[k])); };
    auto s = [&](int k) { return text(a[k]); };
    auto count = [&](int k) {
      const qint32 v = toLong(a[k]);
      if (v < 0) fail(QStringLiteral("Invalid procedure call or argument"));
      return v;
    };
    auto keepType = [&](double r) {
      const ScriptValue x = numeric(a[0]);
      if (x.type == T::Double) return ScriptValue::dbl(r);
      return x.type == T::Integer ? ScriptValue::whole(r) : ScriptValue::lng(qint32(r));
    };
    auto ranged = [&](double v, double lo, double hi) {
      if (v < lo || v > hi) fail(QStringLiteral("Overflow"));
      return v;
    };
    const QString n = name;
    if (!call) {
      if (n == QLatin1String("TRUE")) return ScriptValue::boolean(true);
      if (n == QLatin1String("FALSE")) return ScriptValue::boolean(false);
      if (n == QLatin1String("EMPTY") || n == QLatin1String("NULL") || n == QLatin1String("NOTHING"))
        return ScriptValue();
      if (n == QLatin1String("VBCR")) return ScriptValue::text(QStringLiteral("\r"));
      if (n == QLatin1String("VBLF")) return ScriptValue::text(QStringLiteral("\n"));
      if (n == QLatin1String("VBCRLF") || n == QLatin1String("VBNEWLINE"))
        return ScriptValue::text(QStringLiteral("\r\n"));
      if (n == QLatin1String("VBTAB")) return ScriptValue::text(QStringLiteral("\t"));
      if (n == QLatin1String("VBNULLSTRING")) return ScriptValue::text(QString());
    }
    if (n == QLatin1String("TIMER")) {
      argc(0, 0);
      return ScriptValue::dbl(QTime::currentTime().msecsSinceStartOfDay() / 1000.0);
    }
    if (n == QLatin1String("NOW")) {
      argc(0, 0);
      return ScriptValue::text(QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    }
    if (n == QLatin1String("DATE")) {
      argc(0, 0);
      return ScriptValue::text(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    }
    if (n == QLatin1String("TIME")) {
      argc(0, 0);
      return ScriptValue::text(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    }
    if (!call) return ScriptValue(); // an undeclared variable is empty
    if (n == QLatin1String("ABS")) { argc(1, 1); return keepType(std::fabs(d(0))); }
    if (n == QLatin1String("INT")) { argc(1, 1); return keepType(std::floor(d(0))); }
    if (n == QLatin1String("FIX")) { argc(1, 1); return keepType(std::trunc(d(0))); }
    if (n == QLatin1String("SGN")) {
      argc(1, 1);
      const double v = d(0);
      return ScriptValue::integer(v > 0 ? 1 : (v < 0 ? -1 : 0));
    }
    if (n == QLatin1String("SQR")) {
      argc(1, 1);
      if (d(0) < 0) fail(QStringLiteral("Invalid procedure call or argument"));
      return ScriptValue::dbl(std::sqrt(d(0)));
    }
    if (n == QLatin1String("EXP")) { argc(1, 1); return ScriptValue::dbl(std::exp(d(0))); }
    if (n == QLatin1String("LOG")) {
      argc(1, 1);
      if (d(0) <= 0) fail(QStringLiteral("Invalid procedure call or argument"));
      return ScriptValue::dbl(std::log(d(0)));
    }
    if (n == QLatin1String("SIN")) { argc(1, 1); return ScriptValue::dbl(std::sin(d(0))); }
    if (n == QLatin1String("COS")) { argc(1, 1); return ScriptValue::dbl(std::cos(d(0))); }
    if (n == QLatin1String("TAN")) { argc(1, 1); return ScriptValue::dbl(std::tan(d(0))); }
    if (n == QLatin1String("ATN")) { argc(1, 1); return ScriptValue::dbl(std::atan(d(0))); }
    if (n == QLatin1String("ROUND")) {
      argc(1, 2);
      const int places = a.size() > 1 ? int(count(1)) : 0;
      const double f = std::pow(10.0, places);
      const double r = roundHalfEven(d(0) * f) / f;
      return numeric(a[0]).type == T::Double ? ScriptValue::dbl(r) : keepType(r);
    }
    if (n == QLatin1String("CINT")) {
      argc(1, 1);
      return ScriptValue::integer(qint16(ranged(roundHalfEven(d(0)), -32768, 32767)));
    }
    if (n == QLatin1String("CLNG")) {
      argc(1, 1);
      return ScriptValue::lng(qint32(ranged(roundHalfEven(d(0)), -2147483648.0, 2147483647.0)));
    }
    if (n == QLatin1String("CBYTE")) {
      argc(1, 1);
      return ScriptValue::integer(qint16(ranged(roundHalfEven(d(0)), 0, 255)));
    }
    if (n == QLatin1String("CDBL")) { argc(1, 1); return ScriptValue::dbl(d(0)); }
    if (n == QLatin1String("CSNG")) { argc(1, 1); return ScriptValue::dbl(double(float(d(0)))); }
    if (n == QLatin1String("CSTR")) { argc(1, 1); return ScriptValue::text(s(0)); }
    if (n == QLatin1String("CBOOL")) { argc(1, 1); return ScriptValue::boolean(d(0) != 0); }
    if (n == QLatin1String("ISNUMERIC")) { argc(1, 1); return ScriptValue::boolean(a[0].isNumeric(m_dec)); }
    if (n == QLatin1String("ISEMPTY")) { argc(1, 1); return ScriptValue::boolean(a[0].type == T::Empty); }
    if (n == QLatin1String("LEN")) { argc(1, 1); return ScriptValue::lng(qint32(s(0).size())); }
    if (n == QLatin1String("LEFT")) { argc(2, 2); return ScriptValue::text(s(0).left(count(1))); }
    if (n == QLatin1String("RIGHT")) { argc(2, 2); return ScriptValue::text(s(0).right(count(1))); }
    if (n == QLatin1String("MID")) {
      argc(2, 3);
      const qint32 start = count(1);
      if (start < 1) fail(QStringLiteral("Invalid procedure call or argument"));
      return ScriptValue::text(a.size() > 2 ? s(0).mid(start - 1, count(2)) : s(0).mid(start - 1));
    }
    if (n == QLatin1String("UCASE")) { argc(1, 1); return ScriptValue::text(s(0).toUpper()); }
    if (n == QLatin1String("LCASE")) { argc(1, 1); return ScriptValue::text(s(0).toLower()); }
    if (n == QLatin1String("TRIM")) {
      argc(1, 1);
      QString t = s(0);
      while (t.startsWith(QLatin1Char(' '))) t.remove(0, 1);
      while (t.endsWith(QLatin1Char(' '))) t.chop(1);
      return ScriptValue::text(t);
    }
    if (n == QLatin1String("LTRIM")) {
      argc(1, 1);
      QString t = s(0);
      while (t.startsWith(QLatin1Char(' '))) t.remove(0, 1);
      return ScriptValue::text(t);
    }
    if (n == QLatin1String("RTRIM")) {
      argc(1, 1);
      QString t = s(0);
      while (t.endsWith(QLatin1Char(' '))) t.chop(1);
      return ScriptValue::text(t);
    }
    if (n == QLatin1String("INSTR")) {
      argc(2, 3);
      qint32 start = 1;
      QString hay, needle;
      if (a.size() == 3) {
        start = count(0);
        if (start < 1) fail(QStringLiteral("Invalid procedure call or argument"));
        hay = s(1);
        needle = s(2);
      } else {
        hay = s(0);
        needle = s(1);
      }
      if (start > hay.size()) return ScriptValue::lng(0);
      return ScriptValue::lng(qint32(hay.indexOf(needle, start - 1)) + 1);
    }
    if (n == QLatin1String("INSTRREV")) {
      argc(2, 2);
      return ScriptValue::lng(qint32(s(0).lastIndexOf(s(1))) + 1);
    }
    if (n == QLatin1String("REPLACE")) {
      argc(3, 3);
      if (s(1).isEmpty()) return ScriptValue::text(s(0));
      return ScriptValue::text(QString(s(0)).replace(s(1), s(2)));
    }
    if (n == QLatin1String("SPACE")) {
      argc(1, 1);
      const qint32 k = count(0);
      if (k > 65535) fail(QStringLiteral("Out of memory"));
      return ScriptValue::text(QString(k, QLatin1Char(' ')));
    }
    if (n == QLatin1String("STRING")) {
      argc(2, 2);
      const qint32 k = count(0);
      if (k > 65535) fail(QStringLiteral("Out of memory"));
      const QChar c = a[1].isText() ? (a[1].s.isEmpty() ? QChar() : a[1].s[0])
                                    : QChar(ushort(toLong(a[1]) & 0xFF));
      if (c.isNull() && a[1].isText()) fail(QStringLiteral("Invalid procedure call or argument"));
      return ScriptValue::text(QString(k, c));
    }
    if (n == QLatin1String("STRREVERSE")) {
      argc(1, 1);
      QString t = s(0);
      std::reverse(t.begin(), t.end());
      return ScriptValue::text(t);
    }
    if (n == QLatin1String("CHR")) {
      argc(1, 1);
      const qint32 c = toLong(a[0]);
      if (c < 0 || c > 255) fail(QStringLiteral("Invalid procedure call or argument"));
      return ScriptValue::text(QString(QChar(ushort(c))));
    }
    if (n == QLatin1String("ASC")) {
      argc(1, 1);
      const QString t = s(0);
      if (t.isEmpty()) fail(QStringLiteral("Invalid procedure call or argument"));
      return ScriptValue::integer(qint16(t[0].unicode()));
    }
    if (n == QLatin1String("HEX")) {
      argc(1, 1);
      const qint32 v = toLong(a[0]);
      const bool small = numeric(a[0]).type == T::Integer;
      return ScriptValue::text(QString::number(small ? quint16(v) : quint32(v), 16).toUpper());
    }
    if (n == QLatin1String("OCT")) {
      argc(1, 1);
      const qint32 v = toLong(a[0]);
      const bool small = numeric(a[0]).type == T::Integer;
      return ScriptValue::text(QString::number(small ? quint16(v) : quint32(v), 8));
    }
    if (n == QLatin1String("STRCOMP")) {
      argc(2, 2);
      const int c = QString::compare(s(0), s(1), Qt::CaseSensitive);
      return ScriptValue::integer(c < 0 ? -1 : (c > 0 ? 1 : 0));
    }
    if (n == QLatin1String("FORMATNUMBER")) {
      argc(1, 2);
      const int places = a.size() > 1 ? int(count(1)) : 2;
      QLocale loc;
      QString t = loc.toString(d(0), 'f', qMin(places, 15));
      return ScriptValue::text(t);
    }
    fail(QStringLiteral("Type mismatch: '%1'").arg(name));
  }
};

} // namespace

std::optional<ScriptValue> ScriptExpression::Eval(const QString &expression) {
  m_error.clear();
  try {
    Parser p(expression, m_decimal);
    return p.parseAll();
  } catch (const EvalError &e) {
    m_error = QString::fromStdString(e.what());
    return std::nullopt;
  }
}

} // namespace zerl
