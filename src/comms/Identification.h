#pragma once
// Who the instrument on the current device is: the identity query "I000", its look-up in the
// instrument definition file "zerl.ini" and the "Instrument Info" box.
#include <QString>
#include <QStringList>
#include <array>

namespace zerl {

class clsIni;

constexpr int kMaxBlockEntries = 999; // entries 1..999 of a data block

struct InstrumentState {
  QString InstrumentIdentity; // "I000" + the identity reply (or a data file's identity line)
  QString InstrumentModel;
  QString InstrumentSection;
  qint16 InstrumentTests = 0;
  qint16 InstrumentSequences = 0;
  std::array<QString, 6> InstrumentOptions; // 1..5 used
  QString InstrumentGuiVersion;
  QString InstrumentSerialNo;

  // Counts that were out of 0..999 and clamped, in words for the user (shown by the reader).
  QStringList CountNotes;

  // Where "zerl.ini" is read from; empty means beside the program. Tests point it elsewhere.
  QString ZerlIniPath;
};

InstrumentState &instrumentState();
void resetInstrumentState();

// Clears every cell derived from an identity (not the identity itself).
void ClearIdentityCells(InstrumentState &s);

// The path of "zerl.ini" in force.
QString ZerlIniFilePath();
// Loads "zerl.ini" read-only; false, after the critical box "The ZERL.INI file is invalid",
// when it cannot be read or its [MAIN] section holds no keys.
bool LoadZerlIni(clsIni &ini);

// Older instruments answer with the model unquoted; this gives the reply in today's form.
QString RewriteLegacyIdentity(const QString &reply);

// A field of the identity: searched behind the four-character head "I000".
QString IdentityField(const QString &identity, QChar tag);

// One "DataN" definition of "zerl.ini", applied to an identity.
struct BlockDefinition {
  QString command;       // letter + three digits
  int count = 1;         // entries, 0..999
  bool leftOut = false;  // the leave-out condition holds for this instrument
  bool diagnostic = false;
  bool optional = false;
  QString countNote;     // set when the count was outside 0..999 and clamped
};
BlockDefinition ParseBlockDefinition(const QString &definition, const QString &identity);

// Clamps a count to 0..999; when it had to, appends a note naming what it counts.
qint16 ClampCount(double value, const QString &what, QStringList *notes);

// Sends "I000"+ENQ to the current device and parses the answer. On a comms failure the error
// box is shown and InstrumentIdentity stays empty.
void IdentifyInstrument();
// Derives every identity cell from InstrumentIdentity and "zerl.ini".
void ParseInstrumentIdentity();
// The same against an already loaded "zerl.ini".
void ParseInstrumentIdentity(clsIni &ini);
// The text of the "Instrument Info" box for the identity cells in force.
QString InstrumentInfoText();
// Identifies the instrument and shows the "Instrument Info" box.
void ShowInstrumentInfo();

} // namespace zerl
