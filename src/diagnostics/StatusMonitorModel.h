#pragma once
// What the instrument status monitor shows, read from the instrument's template: the status
// items and their captions, value texts and units, the display rows and the lamp mode; and the
// texts and lamps that a poll's replies give. No window and no bus here.
#include <QString>
#include <QVector>
#include <array>

namespace zerl {

class clsIni;

struct StatusItem {
  QString tag;          // one character of the "M000" reply
  QString units;        // value of the same key in [Status Units], or empty
  bool usedAsUnits = false;
  QString definition;   // caption[,text for 0,text for 1,...]
  qint16 fieldCount = 0;
  QString value;        // from the last "M000" reply; a quoted value keeps its quotes
};

enum class StatusLampMode { None, Steps, Lamps64x, Lamps62x };
enum class StepLamp { Dark, Pass, Fail };

class StatusMonitorModel {
public:
  static constexpr int kMaxItems = 30;
  static constexpr int kMaxRows = 20;
  static constexpr int kMaxStepLamps = 40;

  // Reads [Status], [Status Units] and the [Zerl Status Monitor] keys other than "SerialNo".
  // `threeLamps` is the setting "SMon3Lamps".
  void load(clsIni &ini, bool threeLamps);
  // The caption text for [Zerl Status Monitor] "SerialNo" and the identity text ("I000" +
  // reply): two blanks, the label, a blank and the field; empty when there is nothing to add.
  static QString serialNoText(clsIni &ini, const QString &identityText);

  // Takes every item's value from an "M000" reply.
  void setValues(const QString &reply);
  // Row 0..19: the item shown there, or nullptr for an empty place.
  const StatusItem *rowItem(int row) const;
  QString labelText(int row) const;
  QString boxText(int row) const;

  // Step results of an "M010" reply: four steps per field (bit k pass, bit k + 4 fail), at most 40.
  // Fields are split at the reply's tags whatever the regional list separator.
  static QVector<StepLamp> stepLamps(const QString &reply);
  static int stepLampCount(const QString &reply);

  QVector<StatusItem> items;
  std::array<int, kMaxRows> rowItems{}; // index into items + 1; 0 = empty place
  int rowCount = 0;
  StatusLampMode lampMode = StatusLampMode::None;

private:
  const StatusItem *itemByTag(const QString &tag) const;
};

// Identity text as the template program wants it: an unquoted name field becomes quoted.
QString QuoteIdentityName(const QString &identityText);

} // namespace zerl
