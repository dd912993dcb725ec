// The expression evaluator of script VAR lines: any text, read in one of three regional forms,
// on a fixed clock and a seeded generator. It must end (no hang, nesting capped), give either a
// value or a numbered error with its text, keep texts and arrays within their bounds, and give
// the same answer twice.
#include "FuzzSupport.h"

#include "automation/expression/ScriptConvert.h"
#include "automation/expression/ScriptError.h"
#include "automation/expression/ScriptExpression.h"

#include <cstdlib>
#include <ctime>

using namespace zerl;

namespace {

QDateTime fixedNow() { return QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 990)); }

const ScriptLocale &localeFor(size_t size) {
  static const ScriptLocale locales[] = {
      ScriptLocale::english(),
      ScriptLocale::fromQLocale(QLocale(QLocale::German, QLocale::Germany)),
      ScriptLocale::fromQLocale(QLocale(QLocale::French, QLocale::France)),
  };
  return locales[size % 3];
}

struct Outcome {
  bool ok = false;
  QString text;
  int number = 0;
};

Outcome evaluate(const QString &expr, const ScriptLocale &locale) {
  ScriptRandom random(12345);
  ScriptExpression e(locale, fixedNow, &random);
  const std::optional<ScriptValue> v = e.Eval(expr);
  Outcome o;
  if (!v) {
    o.number = e.errorNumber();
    o.text = e.error();
    FUZZ_CHECK(o.number > 0);
    FUZZ_CHECK(o.text.startsWith(ScriptErrorText(o.number)));
    return o;
  }
  o.ok = true;
  FUZZ_CHECK(v->type != ScriptValue::Type::Missing);
  if (v->isText()) FUZZ_CHECK(v->s.size() <= script::kMaxTextLength);
  if (v->isArray()) {
    FUZZ_CHECK(v->items && qsizetype(v->items->size()) <= script::kMaxArrayLength);
    for (const ScriptValue &item : *v->items) FUZZ_CHECK(item.type != ScriptValue::Type::Missing);
  }
  o.text = v->toText(locale);
  o.number = int(v->type);
  return o;
}

// However deep an expression nests, inside brackets past the limit it is refused, not followed.
// The parser meets the limit in the brackets before it reads a character of what they hold, so
// the answer is the same for every input: checked once per regional form, not on every run
// (unwinding the thousands of parser frames it takes was most of the time of a run).
void checkNestingLimit() {
  const int deep = ScriptExpression::kMaxNesting + 1;
  for (size_t form = 0; form < 3; ++form) {
    const ScriptLocale &locale = localeFor(form);
    for (const QString &inner : {QStringLiteral("1"), QStringLiteral("x + 1"), QString()}) {
      const Outcome nested = evaluate(QString(deep, QLatin1Char('(')) + inner + QString(deep, QLatin1Char(')')), locale);
      FUZZ_CHECK(!nested.ok && nested.number == ScriptError::OutOfStackSpace);
    }
    // Just inside the limit the brackets are followed.
    const int most = ScriptExpression::kMaxNesting - 1;
    const Outcome inside = evaluate(QString(most, QLatin1Char('(')) + QStringLiteral("1") + QString(most, QLatin1Char(')')), locale);
    FUZZ_CHECK(inside.ok);
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // The machine's own zone, named: with TZ unset the C library looks at /etc/localtime again on
  // every local-time conversion.
  if (!std::getenv("TZ")) setenv("TZ", ":/etc/localtime", 1);
  tzset();
  fuzz::init();
  checkNestingLimit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QString expr = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
  const ScriptLocale &locale = localeFor(size);
  const Outcome first = evaluate(expr, locale);
  const Outcome again = evaluate(expr, locale);
  FUZZ_CHECK(first.ok == again.ok && first.number == again.number && first.text == again.text);
  return 0;
}
