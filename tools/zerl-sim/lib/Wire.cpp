#include "Wire.h"

namespace zerlsim {

char xorOf(const QByteArray &bytes) {
  unsigned char x = 0;
  for (char c : bytes) x ^= static_cast<unsigned char>(c);
  return static_cast<char>(x);
}

QByteArray addressOf(int busId) {
  const int v = ((busId % 100) + 100) % 100;
  QByteArray a = QByteArray::number(v);
  if (a.size() < 2) a.prepend('0');
  return a;
}

QByteArray requestFrame(int busId, const QByteArray &command) {
  const QByteArray body = addressOf(busId) + command;
  return QByteArray(1, EOT) + body + xorOf(body);
}

QByteArray textReply(const QByteArray &text) {
  const QByteArray body = text + ETX;
  return body + xorOf(body);
}

FrameParser::Result FrameParser::feed(char c) {
  if (c == EOT) {
    m_req = Request{};
    m_req.frame.append(c);
    m_state = State::Address;
    return Result::None;
  }
  switch (m_state) {
  case State::Idle: return Result::None;
  case State::Address:
    m_req.frame.append(c);
    m_req.address.append(c);
    if (m_req.address.size() == 2) m_state = State::Text;
    return Result::None;
  case State::Text:
    m_req.frame.append(c);
    if (c == ENQ || c == ETX) {
      m_req.terminator = c;
      m_state = State::Check;
    } else if (m_req.text.size() >= MaxText) {
      m_state = State::Idle; // runaway line noise, not a frame
    } else {
      m_req.text.append(c);
    }
    return Result::None;
  case State::Check: {
    m_req.frame.append(c);
    m_req.check = c;
    m_req.checkOk = xorOf(m_req.frame.mid(1, m_req.frame.size() - 2)) == c;
    m_state = State::Idle;
    return Result::Frame;
  }
  }
  return Result::None;
}

namespace {
const char *const kNames[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                              "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                              "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                              "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
}

QByteArray decodeEscapes(const QString &text) {
  const QByteArray in = text.toLatin1();
  QByteArray out;
  for (int i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '\\' && i + 1 < in.size()) {
      const char n = in[i + 1];
      if (n == 'r') { out.append(CR); ++i; continue; }
      if (n == 'n') { out.append(LF); ++i; continue; }
      if (n == 't') { out.append('\t'); ++i; continue; }
      if (n == '\\') { out.append('\\'); ++i; continue; }
      if (n == 's') { out.append(' '); ++i; continue; }
      if (n == 'x' && i + 3 < in.size()) {
        bool ok = false;
        const int v = in.mid(i + 2, 2).toInt(&ok, 16);
        if (ok) { out.append(static_cast<char>(v)); i += 3; continue; }
      }
    }
    if (c == '<') {
      const int close = in.indexOf('>', i);
      if (close > i) {
        const QByteArray name = in.mid(i + 1, close - i - 1).toUpper();
        bool found = false;
        for (int k = 0; k < 32; ++k)
          if (name == kNames[k]) { out.append(static_cast<char>(k)); found = true; break; }
        if (found) { i = close; continue; }
      }
    }
    out.append(c);
  }
  return out;
}

QString encodeEscapes(const QByteArray &bytes) {
  QString out;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 32) out += QLatin1Char('<') + QLatin1String(kNames[c]) + QLatin1Char('>');
    else if (c == '\\') out += QLatin1String("\\\\");
    else if (c >= 0x7F) out += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
    else out += QLatin1Char(static_cast<char>(c));
  }
  return out;
}

} // namespace zerlsim
