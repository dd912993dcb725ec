#pragma once
// The Zerl link layer: addresses, opening and closing device links, the exchange engine.
#include <QString>

#include "comms/CommsState.h"

namespace zerl {

QString FormatAddress(qint16 id);
QString ZeroPadNumber(qint32 value, int digits);
QString PortSettingsString(qint16 device);
float CharTimeMs(qint16 device);

void ApplyDeviceSettings(qint16 device);
bool OpenDevice(qint16 device);
void CloseDevice(qint16 device);
void CloseSocket(qint16 device);
bool DetectFlashLoader(qint16 device);

// One framed exchange of CommandText with a device (9999 = CurrentDevice, replaced in place).
void ZerlTransact(qint16 &device);
// Feeds one received character to the receive state machine.
void ProcessRxChar(QChar ch);
// Shows the box for CommsError; returns 1 (OK), 2 (Cancel) or 0 when no box was shown.
int ShowCommsError(bool nakDetail, bool okCancel);
QString NakDetailText();
// An exchange for tools: the reply, or "Error : " + a short word.
QString ZerlQuery(const QString &text, qint16 &device, bool showError);
void ResetCommsCounters();
void ResetTransactionStats();

} // namespace zerl
