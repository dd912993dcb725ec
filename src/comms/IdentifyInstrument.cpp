// The identity query on the bus and the "Instrument Info" box.
#include "comms/CommsState.h"
#include "comms/Identification.h"
#include "comms/ZerlRoutines.h"
#include "platform/Dialogs.h"

namespace zerl {

void IdentifyInstrument() {
  InstrumentState &s = instrumentState();
  s.InstrumentIdentity.clear();
  ClearIdentityCells(s);
  CommsState &c = commsState();
  c.CommandText = QStringLiteral("I000") + QChar(ENQ);
  qint16 device = kCurrentDeviceArg;
  // The call's own result: a refused call leaves the running exchange's result in CommsError.
  const qint32 result = ZerlTransact(device);
  if (result != CommsOk) {
    ShowCommsErrorFor(result, false, false);
    return;
  }
  // Older instruments' replies lose their last character in the rewrite, so the check for
  // control characters comes after it.
  const QString reply = RewriteLegacyIdentity(c.ReplyText);
  // The identity is written into data files as one line: a reply with control characters
  // (an ACK alone, line breaks) is no identity.
  for (QChar ch : reply) {
    if (ch.unicode() < 32) {
      MsgBox(QStringLiteral("The instrument's identity reply is not valid."), MsgButtons::Ok,
             MsgIcon::Critical);
      return;
    }
  }
  s.InstrumentIdentity = QStringLiteral("I000") + reply;
  ParseInstrumentIdentity();
}

void ShowInstrumentInfo() {
  IdentifyInstrument();
  if (instrumentState().InstrumentIdentity.isEmpty()) return;
  MsgBox(InstrumentInfoText(), MsgButtons::Ok, MsgIcon::None, QStringLiteral("Instrument Info"));
}

} // namespace zerl
