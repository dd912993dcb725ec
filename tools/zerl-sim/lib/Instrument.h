#pragma once
// One simulated instrument: its identity, its settings store and the command families it serves.
#include "Wire.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

namespace zerlsim {

struct Reply {
  enum class Kind { Silence, Ack, Nak, Text };
  Kind kind = Kind::Silence;
  QByteArray text;
  static Reply silence() { return {}; }
  static Reply ack() { return {Kind::Ack, {}}; }
  static Reply nak() { return {Kind::Nak, {}}; }
  static Reply withText(const QByteArray &t) { return {Kind::Text, t}; }
  QByteArray bytes() const; // what goes on the wire
};

// A setting is refused (NAK) when the value of `tag` lies outside [min, max] or is not a number,
// for every line whose head begins with `headPrefix` (empty: every head).
struct ValidationRule {
  QByteArray headPrefix;
  char tag = 0;
  double min = 0;
  double max = 0;
};

class Instrument;

// One command family. Handlers are asked in order; the first that answers wins.
class CommandHandler {
public:
  virtual ~CommandHandler() = default;
  virtual std::optional<Reply> handle(Instrument &inst, const Request &req) = 0;
};

bool isTagChar(char c);
// The value of `tag` in a tagged reply text: a quoted text (quotes kept) or the characters up to
// the next tag character. Empty optional when the tag is absent.
std::optional<QByteArray> taggedValue(const QByteArray &text, char tag);
// Letter or symbol tag followed by three digits.
bool isHead(const QByteArray &text);

class Instrument;
// The command families of the logger tools (LoggerHandlers.cpp), in front of the store.
void addLoggerHandlers(Instrument &inst);
// The front-panel families (PanelHandlers.cpp).
void addPanelHandlers(Instrument &inst);

class Instrument {
public:
  Instrument();

  int busId = 1;
  QByteArray identity;         // reply text of "I000"
  bool legacyIdentity = false; // answer with the older unquoted model form
  bool silentUnknown = false;  // unknown query: no answer instead of NAK
  int lineBaud = 0;            // on a pty, answers only at this baud (0: any)
  QList<QByteArray> heads;     // store heads in file order
  QMap<QByteArray, QByteArray> store; // head -> reply text behind the head
  QList<QByteArray> otherSettings;    // settings outside the store, verbatim, in order received
  QList<ValidationRule> rules;
  QByteArray lastRejectedTag; // one tag character, or empty

  // Test-cycle results (the data logger's status and result queries): while one is pending,
  // the status queries "M000" and "M001" answer their stored text + "d1"; "L001" answers the
  // first pending result and "L000" acknowledges it (drops it).
  QList<QByteArray> pendingResults;
  // A test cycle that keeps running: every `resultEvery`-th status query ("M000"/"M001") leaves
  // one more pending result, `resultText` with "{n}" replaced by a running number. 0: never.
  int resultEvery = 0;
  QByteArray resultText;
  int statusQueries = 0;
  int resultsMade = 0;

  // The instrument's own record store, served when `present`: "M007" status (and a fresh read
  // from the first record), "U001" the next record (NAK after the last), "M008" recount,
  // "J001" erase.
  struct RecordStore {
    bool present = false;
    QList<QByteArray> records;
    int next = 0;
    QByteArray kind = "1";     // tag e: "2" enhanced, "3" read/erase only at standby
    QByteArray percent = "12.5"; // tag c
    QByteArray nearlyFull = "1"; // tag b
    bool standby = true;       // tag f
    QList<bool> standbyAnswers; // consumed one per "M007" before `standby` applies
    QList<QByteArray> addOnRecount; // appended to the records by the next "M008"
  } recordStore;

  // The remote front panel, served when `kind` is set: the 64x screen (status "M100" with the
  // changed-line mask H, LED byte A and bitmap flag P; lines "M101".."M108"; bitmap "M200") or
  // the 62x screen (change query "M101", screen "M100"). Keys and "Z102" are recorded in `keys`.
  struct FrontPanel {
    enum class Kind { None, P64x, P62x };
    Kind kind = Kind::None;
    QList<QByteArray> lines = QList<QByteArray>(8);   // 64x "a" texts (40 columns); 62x: lines 1, 2
    QList<QByteArray> lines20 = QList<QByteArray>(8); // 64x "b" texts (20 columns)
    int leds = 0;
    QByteArray bitmap;     // the "M200" reply
    int changedLines = 0;  // 64x: H of the next status reply (then cleared)
    bool bitmapChanged = false;
    bool changed = true;   // 62x: "a1" until the screen is read
    QByteArray format = "2x16"; // 62x: tag b
    QList<QByteArray> keys;
  } panel;

  QByteArray identityReply() const;
  void setEntry(const QByteArray &head, const QByteArray &text);
  // The store as data-file lines (head + text), in order.
  QList<QByteArray> storeLines() const;

  Reply answer(const Request &req);
  // Later families (front panel, logger, record store, ...) go in front of the built-in ones.
  void addHandler(std::shared_ptr<CommandHandler> h) { m_handlers.prepend(std::move(h)); }

  // Loads a description file (key = value lines, see README) or a data file (".tav") directly.
  static std::optional<Instrument> load(const QString &path, QString *error = nullptr);
  // Reads the identity and store of a data file's text into this instrument.
  bool readDataFile(const QByteArray &content);

private:
  QList<std::shared_ptr<CommandHandler>> m_handlers;
};

} // namespace zerlsim
