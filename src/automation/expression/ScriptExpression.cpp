#include "automation/expression/ScriptExpression.h"

#include "automation/expression/ScriptBuiltins.h"
#include "automation/expression/ScriptConvert.h"
#include "automation/expression/ScriptError.h"
#include "automation/expression/ScriptOperators.h"

#include <cmath>
#include <vector>

namespace zerl {

namespace {

using script::BinaryOp;

[[noreturn]] void syntax(int number) { RaiseScriptError(number); }

struct Token {
  enum Kind { End, Number, String, Date, Ident, Op } kind = End;
  ScriptValue value;
  QString text;  // operator, or identifier as written
  QString upper; // identifier in upper case
};

class Lexer {
public:
  Lexer(const QString &src, const std::function<int()> &currentYear)
      : m_src(src), m_year(currentYear) {}

  Token next() {
    const int n = int(m_src.size());
    while (m_pos < n && (m_src[m_pos] == QLatin1Char(' ') || m_src[m_pos] == QLatin1Char('\t')))
      ++m_pos;
    Token t;
    if (m_pos >= n) return t;
    const QChar c = m_src[m_pos];
    if (isDigit(c) || (c == QLatin1Char('.') && m_pos + 1 < n && isDigit(m_src[m_pos + 1])))
      return number();
    if (c == QLatin1Char('&') && m_pos + 1 < n &&
        (m_src[m_pos + 1].toUpper() == QLatin1Char('H') ||
         m_src[m_pos + 1].toUpper() == QLatin1Char('O') || isDigit(m_src[m_pos + 1])))
      return radix();
    if (c == QLatin1Char('"')) return string();
    if (c == QLatin1Char('#')) return date();
    if (c.isLetter()) {
      int i = m_pos;
      while (i < n && (m_src[i].isLetterOrNumber() || m_src[i] == QLatin1Char('_')))
        ++i;
      t.kind = Token::Ident;
      t.text = m_src.mid(m_pos, i - m_pos);
      t.upper = t.text.toUpper();
      m_pos = i;
      return t;
    }
    static const char *ops[] = {"<>", "<=", ">=", "=<", "=>", "+", "-", "*", "/",
                                "\\", "^",  "&",  "=",  "<",  ">", "(", ")", ","};
    for (const char *op : ops) {
      const QLatin1String o(op);
      if (QStringView(m_src).mid(m_pos).startsWith(o)) {
        t.kind = Token::Op;
        t.text = o == QLatin1String("=<")   ? QStringLiteral("<=")
                 : o == QLatin1String("=>") ? QStringLiteral(">=")
                                            : QString(o);
        m_pos += int(o.size());
        return t;
      }
    }
    syntax(ScriptError::InvalidCharacter);
  }

private:
  static bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

  Token number() {
    const int n = int(m_src.size());
    int i = m_pos;
    QString t;
    bool frac = false;
    while (i < n && isDigit(m_src[i]))
      t += m_src[i++];
    if (i < n && m_src[i] == QLatin1Char('.')) {
      frac = true;
      t += m_src[i++];
      while (i < n && isDigit(m_src[i]))
        t += m_src[i++];
    }
    if (i < n && (m_src[i] == QLatin1Char('e') || m_src[i] == QLatin1Char('E'))) {
      int j = i + 1;
      QString e = QStringLiteral("e");
      if (j < n && (m_src[j] == QLatin1Char('+') || m_src[j] == QLatin1Char('-'))) e += m_src[j++];
      if (j >= n || !isDigit(m_src[j])) syntax(ScriptError::InvalidNumber);
      while (j < n && isDigit(m_src[j]))
        e += m_src[j++];
      t += e;
      frac = true;
      i = j;
    }
    m_pos = i;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) syntax(ScriptError::InvalidNumber);
    Token tok;
    tok.kind = Token::Number;
    tok.value = frac ? ScriptValue::dbl(v) : ScriptValue::whole(v);
    return tok;
  }

  Token radix() {
    const int n = int(m_src.size());
    int i = m_pos + 1;
    int base = 8;
    if (m_src[i].toUpper() == QLatin1Char('H'))
      base = 16, ++i;
    else if (m_src[i].toUpper() == QLatin1Char('O'))
      ++i;
    QString digits;
    while (i < n && (base == 16 ? m_src[i].isLetterOrNumber() : isDigit(m_src[i])))
      digits += m_src[i++];
    bool longForm = false;
    if (i < n && m_src[i] == QLatin1Char('&')) longForm = true, ++i;
    bool ok = false;
    const qulonglong v = digits.toULongLong(&ok, base);
    if (digits.isEmpty() || !ok) syntax(ScriptError::InvalidNumber);
    if (v > 0xFFFFFFFFull) RaiseScriptError(ScriptError::Overflow);
    m_pos = i;
    Token tok;
    tok.kind = Token::Number;
    tok.value = !longForm && v <= 0xFFFF ? ScriptValue::integer(qint16(quint16(v)))
                                         : ScriptValue::lng(qint32(quint32(v)));
    return tok;
  }

  Token string() {
    const int n = int(m_src.size());
    QString s;
    int i = m_pos + 1;
    for (;;) {
      if (i >= n) syntax(ScriptError::UnterminatedString);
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
    Token tok;
    tok.kind = Token::String;
    tok.value = ScriptValue::text(s);
    return tok;
  }

  Token date() {
    const int end = int(m_src.indexOf(QLatin1Char('#'), m_pos + 1));
    if (end < 0) syntax(ScriptError::SyntaxError);
    // Date literals are written month first, whatever the region.
    ScriptLocale us = ScriptLocale::english();
    double serial = 0;
    if (!script::parseDate(m_src.mid(m_pos + 1, end - m_pos - 1), us, m_year(), &serial))
      syntax(ScriptError::SyntaxError);
    m_pos = end + 1;
    Token tok;
    tok.kind = Token::Date;
    tok.value = ScriptValue::date(serial);
    return tok;
  }

  const QString &m_src;
  const std::function<int()> &m_year;
  int m_pos = 0;
};

// ---- The tree ----

struct Node {
  enum Kind { Constant, Name, Call, Index, Negate, Not, Binary } kind = Constant;
  ScriptValue value;    // Constant
  bool literal = false; // written as a constant
  QString name, upper;  // Name, Call
  BinaryOp op = BinaryOp::Add;
  int left = -1, right = -1; // operands; Index: the indexed expression
  std::vector<int> args;     // Call, Index; -1 for a left-out argument
  int depth = 1;
};

class Parser {
public:
  Parser(const QString &src, const std::function<int()> &currentYear, std::vector<Node> &nodes)
      : m_lex(src, currentYear), m_nodes(nodes) {
    advance();
  }

  int parseAll() {
    if (m_tok.kind == Token::End) syntax(ScriptError::ExpectedExpression);
    const int root = parseImp();
    if (m_tok.kind != Token::End) syntax(ScriptError::ExpectedEndOfStatement);
    return root;
  }

private:
  Lexer m_lex;
  std::vector<Node> &m_nodes;
  Token m_tok;
  int m_nesting = 0;

  struct Nest {
    int &n;
    explicit Nest(int &nesting) : n(nesting) {
      if (++n > ScriptExpression::kMaxNesting) RaiseScriptError(ScriptError::OutOfStackSpace);
    }
    ~Nest() { --n; }
  };

  void advance() { m_tok = m_lex.next(); }
  bool isOp(const char *op) const {
    return m_tok.kind == Token::Op && m_tok.text == QLatin1String(op);
  }
  bool isWord(const char *w) const {
    return m_tok.kind == Token::Ident && m_tok.upper == QLatin1String(w);
  }

  int add(Node n) {
    int d = 0;
    for (int k : {n.left, n.right})
      if (k >= 0) d = std::max(d, m_nodes[size_t(k)].depth);
    for (int k : n.args)
      if (k >= 0) d = std::max(d, m_nodes[size_t(k)].depth);
    n.depth = d + 1;
    if (n.depth > ScriptExpression::kMaxTreeDepth) RaiseScriptError(ScriptError::OutOfStackSpace);
    m_nodes.push_back(std::move(n));
    return int(m_nodes.size()) - 1;
  }
  int binary(BinaryOp op, int l, int r) {
    Node n;
    n.kind = Node::Binary;
    n.op = op;
    n.left = l;
    n.right = r;
    return add(std::move(n));
  }

  // Lowest precedence first: Imp, Eqv, Xor, Or, And, Not, comparisons, &, + -, Mod, \, * /,
  // unary -, ^.
  template <typename Next> int leftAssoc(const char *word, BinaryOp op, Next next) {
    int a = (this->*next)();
    while (isWord(word)) {
      advance();
      a = binary(op, a, (this->*next)());
    }
    return a;
  }
  int parseImp() { return leftAssoc("IMP", BinaryOp::Imp, &Parser::parseEqv); }
  int parseEqv() { return leftAssoc("EQV", BinaryOp::Eqv, &Parser::parseXor); }
  int parseXor() { return leftAssoc("XOR", BinaryOp::Xor, &Parser::parseOr); }
  int parseOr() { return leftAssoc("OR", BinaryOp::Or, &Parser::parseAnd); }
  int parseAnd() { return leftAssoc("AND", BinaryOp::And, &Parser::parseNot); }
  int parseNot() {
    if (!isWord("NOT")) return parseCompare();
    Nest nest(m_nesting);
    advance();
    Node n;
    n.kind = Node::Not;
    n.left = parseNot();
    return add(std::move(n));
  }
  int parseCompare() {
    int a = parseConcat();
    for (;;) {
      BinaryOp op;
      if (isOp("="))
        op = BinaryOp::Equal;
      else if (isOp("<>"))
        op = BinaryOp::NotEqual;
      else if (isOp("<"))
        op = BinaryOp::Less;
      else if (isOp(">"))
        op = BinaryOp::Greater;
      else if (isOp("<="))
        op = BinaryOp::LessEqual;
      else if (isOp(">="))
        op = BinaryOp::GreaterEqual;
      else if (isWord("IS"))
        op = BinaryOp::Is;
      else
        return a;
      advance();
      a = binary(op, a, parseConcat());
    }
  }
  int parseConcat() {
    int a = parseAdd();
    while (isOp("&")) {
      advance();
      a = binary(BinaryOp::Concat, a, parseAdd());
    }
    return a;
  }
  int parseAdd() {
    int a = parseMod();
    for (;;) {
      const bool plus = isOp("+");
      if (!plus && !isOp("-")) return a;
      advance();
      a = binary(plus ? BinaryOp::Add : BinaryOp::Subtract, a, parseMod());
    }
  }
  int parseMod() { return leftAssoc("MOD", BinaryOp::Mod, &Parser::parseIntDiv); }
  int parseIntDiv() {
    int a = parseMul();
    while (isOp("\\")) {
      advance();
      a = binary(BinaryOp::IntDivide, a, parseMul());
    }
    return a;
  }
  int parseMul() {
    int a = parseUnary();
    for (;;) {
      const bool mul = isOp("*");
      if (!mul && !isOp("/")) return a;
      advance();
      a = binary(mul ? BinaryOp::Multiply : BinaryOp::Divide, a, parseUnary());
    }
  }
  int parseUnary() {
    if (!isOp("-") && !isOp("+")) return parsePow();
    Nest nest(m_nesting);
    const bool minus = isOp("-");
    advance();
    const int v = parseUnary();
    if (!minus) return v;
    Node n;
    n.kind = Node::Negate;
    n.left = v;
    n.literal = m_nodes[size_t(v)].literal;
    return add(std::move(n));
  }
  int parsePow() {
    int a = parsePostfix();
    while (isOp("^")) {
      advance();
      // The exponent may carry its own sign: 2 ^ -1.
      int b;
      if (isOp("-") || isOp("+")) {
        Nest nest(m_nesting);
        const bool minus = isOp("-");
        advance();
        b = parsePostfix();
        if (minus) {
          Node n;
          n.kind = Node::Negate;
          n.left = b;
          n.literal = m_nodes[size_t(b)].literal;
          b = add(std::move(n));
        }
      } else {
        b = parsePostfix();
      }
      a = binary(BinaryOp::Power, a, b);
    }
    return a;
  }
  std::vector<int> arguments() {
    // At "(": a list of expressions, any of them left out ("Left(s, )" is a syntax error, but
    // "FormatNumber(x, , -1)" leaves one out).
    advance();
    std::vector<int> args;
    if (isOp(")")) {
      advance();
      return args;
    }
    for (;;) {
      if (isOp(",")) {
        args.push_back(-1);
      } else {
        args.push_back(parseImp());
      }
      if (isOp(",")) {
        advance();
        if (isOp(")")) syntax(ScriptError::ExpectedExpression);
        continue;
      }
      if (!isOp(")")) syntax(ScriptError::ExpectedCloseParen);
      advance();
      return args;
    }
  }
  int parsePostfix() {
    Nest nest(m_nesting);
    int a = parsePrimary();
    while (isOp("(") &&
           (m_nodes[size_t(a)].kind == Node::Call || m_nodes[size_t(a)].kind == Node::Index)) {
      Node n;
      n.kind = Node::Index;
      n.left = a;
      n.args = arguments();
      a = add(std::move(n));
    }
    return a;
  }
  int parsePrimary() {
    Node n;
    switch (m_tok.kind) {
    case Token::Number:
    case Token::String:
    case Token::Date:
      n.kind = Node::Constant;
      n.value = m_tok.value;
      n.literal = true;
      advance();
      return add(std::move(n));
    case Token::Ident: {
      static const char *reserved[] = {"AND", "OR", "XOR", "EQV", "IMP", "MOD", "NOT", "IS"};
      for (const char *r : reserved)
        if (isWord(r)) syntax(ScriptError::ExpectedExpression);
      n.name = m_tok.text;
      n.upper = m_tok.upper;
      advance();
      if (isOp("(")) {
        n.kind = Node::Call;
        n.args = arguments();
      } else {
        n.kind = Node::Name;
        n.literal = findConstantFlag(n.upper);
      }
      return add(std::move(n));
    }
    case Token::Op:
      if (isOp("(")) { // nesting counted by parsePostfix
        advance();
        const int v = parseImp();
        if (!isOp(")")) syntax(ScriptError::ExpectedCloseParen);
        advance();
        return v;
      }
      syntax(ScriptError::ExpectedExpression);
    default:
      syntax(ScriptError::ExpectedExpression);
    }
  }
  static bool findConstantFlag(const QString &upper) {
    ScriptValue v;
    return script::findConstant(upper, &v);
  }
};

// ---- Evaluation ----

class Evaluator {
public:
  Evaluator(const std::vector<Node> &nodes, script::Context &ctx) : m_nodes(nodes), m_ctx(ctx) {}

  ScriptValue eval(int k) {
    const Node &n = m_nodes[size_t(k)];
    switch (n.kind) {
    case Node::Constant:
      return n.value;
    case Node::Negate:
      return script::negate(eval(n.left), m_ctx.locale);
    case Node::Not:
      return script::logicalNot(eval(n.left), m_ctx.locale);
    case Node::Binary: {
      const ScriptValue a = eval(n.left);
      const ScriptValue b = eval(n.right);
      return script::binary(n.op, a, m_nodes[size_t(n.left)].literal, b,
                            m_nodes[size_t(n.right)].literal, m_ctx.locale);
    }
    case Node::Name:
      return name(n);
    case Node::Call:
      return call(n);
    case Node::Index:
      return index(n);
    }
    return {};
  }

private:
  const std::vector<Node> &m_nodes;
  script::Context &m_ctx;

  ScriptValue name(const Node &n) {
    ScriptValue v;
    if (script::findConstant(n.upper, &v)) return v;
    if (const script::Builtin *b = script::findBuiltin(n.upper)) {
      if (b->minArgs > 0) RaiseScriptError(ScriptError::WrongArgumentCount, n.name);
      return invoke(*b, n, {});
    }
    return ScriptValue(); // a variable never assigned is empty
  }

  script::Args arguments(const Node &n) {
    script::Args args;
    args.reserve(n.args.size());
    for (int k : n.args) {
      if (k < 0) {
        args.push_back(ScriptValue::missing());
        continue;
      }
      args.push_back(eval(k));
    }
    return args;
  }

  ScriptValue invoke(const script::Builtin &b, const Node &n, const script::Args &args) {
    try {
      return b.call(m_ctx, args);
    } catch (ScriptError &e) {
      if (e.number < 1000 && !e.text.endsWith(QLatin1Char('\'')))
        e.text += QStringLiteral(": '") + n.name + QLatin1Char('\'');
      throw;
    }
  }

  ScriptValue call(const Node &n) {
    const script::Builtin *b = script::findBuiltin(n.upper);
    if (!b) RaiseScriptError(ScriptError::TypeMismatch, n.name);
    const script::Args args = arguments(n);
    if (int(args.size()) < b->minArgs || int(args.size()) > b->maxArgs)
      RaiseScriptError(ScriptError::WrongArgumentCount, n.name);
    return invoke(*b, n, args);
  }

  ScriptValue index(const Node &n) {
    const ScriptValue target = eval(n.left);
    const script::Args args = arguments(n);
    if (!target.isArray()) RaiseScriptError(ScriptError::TypeMismatch);
    if (args.size() != 1) RaiseScriptError(ScriptError::SubscriptOutOfRange);
    if (args[0].type == ScriptValue::Type::Missing)
      RaiseScriptError(ScriptError::SubscriptOutOfRange);
    const qint32 i = script::toLong(args[0], m_ctx.locale);
    if (i < 0 || size_t(i) >= target.items->size())
      RaiseScriptError(ScriptError::SubscriptOutOfRange);
    return (*target.items)[size_t(i)];
  }
};

} // namespace

ScriptExpression::ScriptExpression(QChar localeDecimal)
    : m_locale(ScriptLocale::system(localeDecimal)), m_random(&m_ownRandom) {}

ScriptExpression::ScriptExpression(const ScriptLocale &locale, std::function<QDateTime()> clock,
                                   ScriptRandom *random)
    : m_locale(locale), m_clock(std::move(clock)), m_random(random ? random : &m_ownRandom) {}

std::optional<ScriptValue> ScriptExpression::Eval(const QString &expression) {
  m_error.clear();
  m_errorNumber = 0;
  try {
    script::Context ctx{m_locale, m_clock, *m_random};
    const script::TextBudget budget;
    const std::function<int()> year = [&ctx] { return ctx.now().date().year(); };
    std::vector<Node> nodes;
    Parser parser(expression, year, nodes);
    const int root = parser.parseAll();
    return Evaluator(nodes, ctx).eval(root);
  } catch (const ScriptError &e) {
    m_error = e.text;
    m_errorNumber = e.number;
    return std::nullopt;
  }
}

} // namespace zerl
