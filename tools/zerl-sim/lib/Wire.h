#pragma once
// Framing of the simulated instrument, kept apart from the program's own link code so that a
// mistake on one side cannot hide itself on the other.
#include <QByteArray>
#include <QString>

namespace zerlsim {

constexpr char NUL = 0x00;
constexpr char ETX = 0x03;
constexpr char EOT = 0x04;
constexpr char ENQ = 0x05;
constexpr char ACK = 0x06;
constexpr char NAK = 0x15;
constexpr char CR = 0x0D;
constexpr char LF = 0x0A;

// XOR of every byte of `bytes`.
char xorOf(const QByteArray &bytes);

// The two address characters an instrument with this bus ID answers to: the last two digits
// of the ID, so 1 -> "01", 123 -> "23".
QByteArray addressOf(int busId);

// A complete request frame: EOT, address, command (ending ENQ or ETX), check byte.
QByteArray requestFrame(int busId, const QByteArray &command);

// Reply forms.
QByteArray textReply(const QByteArray &text); // text + ETX + check byte

// A request as taken off the line.
struct Request {
  QByteArray frame;   // EOT through check byte
  QByteArray address; // two characters
  QByteArray text;    // command text without its ENQ/ETX
  char terminator = 0; // ENQ (query) or ETX (setting)
  char check = 0;      // the check byte received
  bool checkOk = false;
  bool isQuery() const { return terminator == ENQ; }
};

// Byte-at-a-time request parser: anything before EOT is ignored, an EOT always starts a frame.
class FrameParser {
public:
  enum class Result { None, Frame };
  Result feed(char c);
  const Request &request() const { return m_req; }
  bool inFrame() const { return m_state != State::Idle; }
  void reset() { m_state = State::Idle; }

private:
  enum class State { Idle, Address, Text, Check };
  State m_state = State::Idle;
  Request m_req;
  static constexpr int MaxText = 8192;
};

// Control-channel notation for bytes: \r \n \t \\ \xHH, and <ENQ>-style names of the control
// characters; everything else stands for itself (Latin-1).
QByteArray decodeEscapes(const QString &text);
QString encodeEscapes(const QByteArray &bytes);

} // namespace zerlsim
