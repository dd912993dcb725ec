// The remote front panels of a simulated instrument: the screen queries the panels poll and the
// keys they send.
#include "Instrument.h"

namespace zerlsim {

namespace {

using Panel = Instrument::FrontPanel;

bool isKey(const QByteArray &text) {
  return text == "Z102" || (text.size() == 4 && text.startsWith("M1") && isHead(text));
}

QByteArray quoted(const QByteArray &t) { return '"' + t + '"'; }

class Panel64xHandler : public CommandHandler {
public:
  std::optional<Reply> handle(Instrument &inst, const Request &req) override {
    Panel &p = inst.panel;
    if (p.kind != Panel::Kind::P64x) return std::nullopt;
    if (!req.isQuery()) {
      if (!isKey(req.text)) return std::nullopt;
      p.keys.append(req.text);
      // A refresh request: the whole screen counts as changed.
      if (req.text == "Z102") {
        p.changedLines = 0xFF;
        p.bitmapChanged = !p.bitmap.isEmpty();
      }
      return Reply::ack();
    }
    if (req.text == "M100") {
      const QByteArray r = "H" + QByteArray::number(p.changedLines) + "A" + QByteArray::number(p.leds) +
                           "P" + (p.bitmapChanged ? "1" : "0");
      p.changedLines = 0;
      p.bitmapChanged = false;
      return Reply::withText(r);
    }
    if (req.text.size() == 4 && req.text.startsWith("M10") && req.text[3] >= '1' && req.text[3] <= '8') {
      const int k = req.text[3] - '1';
      QByteArray r = "a" + quoted(p.lines.value(k));
      if (!p.lines20.value(k).isEmpty()) r += "b" + quoted(p.lines20.value(k));
      return Reply::withText(r);
    }
    if (req.text == "M200") return Reply::withText(p.bitmap);
    return std::nullopt;
  }
};

class Panel62xHandler : public CommandHandler {
public:
  std::optional<Reply> handle(Instrument &inst, const Request &req) override {
    Panel &p = inst.panel;
    if (p.kind != Panel::Kind::P62x) return std::nullopt;
    if (!req.isQuery()) {
      if (!isKey(req.text)) return std::nullopt;
      p.keys.append(req.text);
      return Reply::ack();
    }
    if (req.text == "M101") return Reply::withText(p.changed ? "a1" : "a0");
    if (req.text == "M100") {
      p.changed = false;
      return Reply::withText("b" + quoted(p.format) + "c" + quoted(p.lines.value(0)) + "d" +
                             quoted(p.lines.value(1)) + "e" + QByteArray::number(p.leds));
    }
    return std::nullopt;
  }
};

} // namespace

void addPanelHandlers(Instrument &inst) {
  inst.addHandler(std::make_shared<Panel64xHandler>());
  inst.addHandler(std::make_shared<Panel62xHandler>());
}

} // namespace zerlsim
