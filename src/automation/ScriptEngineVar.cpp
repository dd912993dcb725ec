// VAR (variable assignment) and SEND (raw text to the current device).
#include "automation/ScriptEngine.h"

#include "automation/expression/ScriptExpression.h"
#include "common/AppState.h"
#include "common/Utilities.h"
#include "comms/LinkHost.h"
#include "comms/ZerlRoutines.h"
#include "config/DeviceTable.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"

#include <cmath>

namespace zerl {

namespace {
CommsState &cs() { return commsState(); }

bool isCommandWord(const QString &w) {
  return w.size() == 4 && IsLetterOrSymbol(w.left(1)) && w[3].isDigit() && w[3].unicode() < 128;
}

// A 16-bit field number; false for a word that is none or lies beyond the range.
bool fieldNumber(const QString &w, qint16 *out) {
  bool found = false;
  const double v = ReadLeadingNumber(w, &found);
  if (!found || v > 32767 || v < -32768) return false;
  *out = ToInt16(v);
  return true;
}
} // namespace

void ScriptEngine::ExecuteVar() {
  const int n = wordCount();
  if (n < 4 || word(3) != QLatin1String("=")) {
    ScriptError = true;
    return;
  }
  ScriptVariable *target = findVariable(word(2).toUpper());
  if (!target) {
    // Not registered by the pre-scan (an indented line, a tab after VAR).
    ScriptError = true;
    return;
  }
  const QString w4 = word(4), up4 = w4.toUpper();
  CommsState &c = cs();

  if (up4 == QLatin1String("LAST") || isCommandWord(w4)) {
    const bool last = up4 == QLatin1String("LAST");
    if (!last && !exchange(w4 + QStringLiteral("^E"))) {
      ScriptError = true;
      return;
    }
    const QString w5 = word(5);
    QString picked;
    if (last && ReadLeadingNumber(w5) > 0) {
      qint16 field = 0;
      if (!fieldNumber(w5, &field)) {
        ScriptError = true;
        return;
      }
      picked = GetCsvField(c.ReplyText, field, false);
    } else if (w5.size() == 1) {
      picked = GetTaggedValue(c.ReplyText, w5[0]);
    } else {
      picked = c.ReplyText;
    }
    const QString text = StripQuotes(picked);
    double v = 0;
    target->VarValue = ParseNumericText(text, LocaleDecimal, &v) ? ScriptValue::dbl(v) : ScriptValue::text(text);
    return;
  }
  if (up4 == QLatin1String("KEYBOARD")) {
    const QString prompt = StripQuotes(word(5)).replace(QStringLiteral("^M"), QStringLiteral("\r\n"));
    const std::optional<QString> answer = InputBox(prompt, Caption, StripQuotes(word(6)));
    if (!answer) {
      StopRequested = true;
      return;
    }
    double v = 0;
    target->VarValue = ParseNumericText(*answer, QLatin1Char('.'), &v) ? ScriptValue::dbl(v)
                                                                      : ScriptValue::text(StripQuotes(*answer));
    return;
  }
  if (up4 == QLatin1String("ELAPSED")) {
    UpdateElapsedClock();
    target->VarValue = ScriptValue::dbl(std::nearbyint(ElapsedSeconds * 100) / 100);
    return;
  }
  if (up4 == QLatin1String("MODEM")) {
    const qint16 d = CurrentDevice();
    if (!OpenDevice(d) || Devices()[size_t(d)].UseTcp) {
      ScriptError = true;
      return;
    }
    MSComm &m = linkHost().MSComm1(deviceState().CurrentComPort);
    target->VarValue = ScriptValue::integer(qint16((m.CDHolding() ? 1 : 0) + (m.DSRHolding() ? 2 : 0) +
                                                   (m.CTSHolding() ? 4 : 0)));
    return;
  }
  if (up4 == QLatin1String("TRANSACTIONTIME")) {
    target->VarValue = ScriptValue::lng(c.TxnLastMs);
    return;
  }
  if (up4 == QLatin1String("XCSV")) {
    qint16 field = 0;
    if (n < 6 || !fieldNumber(word(6), &field)) {
      ScriptError = true;
      return;
    }
    target->VarValue = ScriptValue::text(GetCsvField(word(5), field, false));
    return;
  }

  // An expression: its line ends travel as characters 30 and 31 through the evaluator.
  QStringList parts;
  for (int k = 4; k <= n; ++k) parts << word(k);
  QString expr = parts.join(QLatin1Char(' '));
  expr.replace(QLatin1Char('\r'), QChar(30));
  expr.replace(QLatin1Char('\n'), QChar(31));
  ScriptExpression eval(ScriptLocale::system(LocaleDecimal), [this] { return nowLocal(); }, &Random);
  const std::optional<ScriptValue> result = eval.Eval(expr);
  // An array has no text form a later line could use: storing one is refused as the language
  // refuses to print it.
  if (!result || result->isArray()) {
    ScriptError = true;
    return;
  }
  ScriptValue v = *result;
  const QString t = v.toText(LocaleDecimal);
  if (t.contains(QChar(30)) || t.contains(QChar(31))) {
    QString back = t;
    back.replace(QChar(30), QLatin1Char('\r'));
    back.replace(QChar(31), QLatin1Char('\n'));
    v = ScriptValue::text(back);
  }
  target->VarValue = v;
}

void ScriptEngine::ExecuteSend() {
  const int n = wordCount();
  if (n < 2) {
    ScriptError = true;
    return;
  }
  const qint16 d = CurrentDevice();
  if (!OpenDevice(d)) {
    ScriptError = true;
    return;
  }
  FlushReceive();
  CommsState &c = cs();
  if (word(2).toUpper() == QLatin1String("VAR")) {
    ScriptVariable *v = findVariable(word(3).toUpper());
    c.CommandText = v ? v->VarValue.toText(LocaleDecimal) : QString();
  } else {
    QStringList parts;
    for (int k = 2; k <= n; ++k) parts << word(k);
    TextToCommand(parts.join(QLatin1Char(' ')), QStringLiteral("0"));
  }
  if (!c.CommandText.isEmpty() && !WriteRawToDevice(d, c.CommandText.toLatin1())) {
    ScriptError = true;
    return;
  }
  // Its reply is the RECEIVE's that follows: no other window's exchange meanwhile.
  RawSent = true;
  holdLine();
}

} // namespace zerl
