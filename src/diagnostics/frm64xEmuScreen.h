#pragma once
// The remote front panels' window-free parts: the 64x screen model (40-column lines with
// attributes, 20-column lines, the run-length coded bitmap), the blink timing, the key maps and
// the drawing of the LCD pictures.
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QString>
#include <array>
#include <optional>

class QMimeData;

namespace zerl {

// Windows key codes, as the panels' key tables name them.
namespace vk {
constexpr int Enter = 13, Escape = 27, End = 35, Home = 36, Left = 37, Up = 38, Right = 39,
              Down = 40, F1 = 112, F2 = 113, F4 = 115, Equals = 187, Slash = 191;
}
// The key code of a Qt key (0 for keys no table names).
int VirtualKeyOf(int qtKey);

enum class PanelShift { None, Other, ShiftCtrl, Alt };

struct PanelKey {
  QString command;     // empty: no command
  bool close = false;  // Alt+F4
};
// Key-down of the 64x panel for the instrument's model code ("64", "33").
PanelKey Panel64xKey(int vkey, PanelShift shift, const QString &modelCode);
// Key-down and key-up of the 62x panel.
PanelKey Panel62xKey(int vkey, PanelShift shift);
QString Panel62xKeyUp(int vkey);

// A drop is offered only for exactly one file whose name ends in ".tav" (any case).
bool PanelAcceptsDrop(const QMimeData *data, QString *path = nullptr);

class Lcd64xScreen {
public:
  static constexpr int kLines = 8, kColumns = 40, kRowBytes = 32, kRows = 64;
  static constexpr int kBitmapBytes = kRows * kRowBytes;
  static constexpr int kStartAttribute = 28;

  Lcd64xScreen() { reset(); }
  // Opening: 42 blanks a line, attributes 0, 20-column lines blank, bitmap clear.
  void reset();
  // An empty status reply: everything blank, 20-column mode.
  void blank();
  // Line k (1..8) from the "a" and "b" texts of its reply (quotes already removed).
  void applyLine(int k, const QString &a, const QString &b);
  // Line k from the reply to its query: the quoted "a" and "b" texts. An unquoted value counts
  // as none; an unterminated quote runs to the end of the reply.
  void applyLineReply(int k, const QString &reply);
  // The reply to the bitmap query.
  void decodeBitmap(const QString &reply);

  QString line(int k) const { return m_lines[size_t(k - 1)]; }
  QString line20(int k) const { return m_lines20[size_t(k - 1)]; }
  int attribute(int k, int column) const { return m_attr[size_t(k - 1)][size_t(column - 1)]; }
  bool attributeMode() const { return m_attributeMode; }
  const std::array<quint8, kBitmapBytes> &bitmap() const { return m_bitmap; }
  bool pixel(int x, int y) const {
    return m_bitmap[size_t(y * kRowBytes + x / 8)] & (0x80 >> (x % 8));
  }

  // The LCD picture (460 x 140 pixels): lines, inverse boxes and bitmap, XOR-combined as the
  // instrument's display does. `charBlinkPhase` blanks blinking characters.
  QImage paint(const QString &modelCode, bool charBlinkPhase) const;

private:
  // The screen's fonts and what is measured of them, worked out again only when the model
  // changes (the picture's size and resolution never do).
  struct Faces {
    QString modelCode;
    QFont font40, font20;
    QFontMetrics metrics40, metrics20;
    double scaleX20 = 1, scaleY20 = 1; // the 330's stand-in face fitted to its cells
  };
  const Faces &faces(const QString &modelCode) const;

  std::array<QString, kLines> m_lines, m_lines20;
  std::array<std::array<quint8, 45>, kLines> m_attr{};
  std::array<quint8, kBitmapBytes> m_bitmap{};
  bool m_attributeMode = false;
  mutable std::optional<Faces> m_faces;
};

// The 64x panel's blink timer (every 100 ms): LEDs with bit 8 blink at 200 ms phases,
// blinking characters at 400 ms phases.
struct Panel64xBlink {
  int BlinkTickCount = 0;
  int LedBlinkPhase = 0; // 0 or all bits set
  bool CharBlinkPhase = false;
  // One tick; true when the LCD wants a repaint.
  bool tick(int ledState);
  // Which lit LEDs show: bit 1 N-fail, 2 pass, 4 P-fail.
  int litLeds(int ledState) const { return ledState & ~LedBlinkPhase & 7; }
};

// What the 62x panel's screen query gives: the two LCD lines and the LED byte, taken only when
// the reply's "b" field names a 2x16 display.
struct Lcd62xReply {
  bool valid = false;
  QString line1, line2;
  int leds = 0;
};
Lcd62xReply ReadLcd62xReply(const QString &reply);

// The 62x panel's two LCD lines drawn on its picture (341 x 86 pixels).
QImage PaintLcd62x(const QString &line1, const QString &line2);

// The LCD fonts: the face the instrument's panel software asks for, a fixed-pitch face when it
// is not installed. The 40-column screen uses a font 20 pixels high; the 20-column screen the
// picture's 14-point font enlarged 2.23 times on a "33" model and 2.22 times otherwise; the 62x
// screen 27.75 points. Points are taken at 96 dots per inch, as the panels were drawn.
QFont Lcd40ColumnFont();
QFont Lcd20ColumnFont(const QString &modelCode);
QFont Lcd62xFont();
// An LCD picture of the given size at 96 dots per inch, filled with the LCD's blue.
QImage NewLcdImage(int width, int height);

} // namespace zerl
