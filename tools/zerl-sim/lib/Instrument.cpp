#include "Instrument.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>

namespace zerlsim {

QByteArray Reply::bytes() const {
  switch (kind) {
  case Kind::Silence: return {};
  case Kind::Ack: return QByteArray(1, ACK);
  case Kind::Nak: return QByteArray(1, NAK);
  case Kind::Text: return textReply(text);
  }
  return {};
}

bool isTagChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '#' && c <= '*');
}

bool isHead(const QByteArray &text) {
  if (text.size() < 4 || !isTagChar(text[0])) return false;
  for (int i = 1; i < 4; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

std::optional<QByteArray> taggedValue(const QByteArray &text, char tag) {
  int i = 0;
  while (i < text.size()) {
    const char t = text[i];
    int j = i + 1;
    if (j < text.size() && text[j] == '"') {
      const int close = text.indexOf('"', j + 1);
      j = close < 0 ? text.size() : close + 1;
    } else {
      while (j < text.size() && !isTagChar(text[j])) ++j;
    }
    if (t == tag) return text.mid(i + 1, j - i - 1);
    i = j > i ? j : i + 1;
  }
  return std::nullopt;
}

namespace {

QByteArray unquoted(QByteArray v) {
  if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) return v.mid(1, v.size() - 2);
  return v;
}

class IdentityHandler : public CommandHandler {
public:
  std::optional<Reply> handle(Instrument &inst, const Request &req) override {
    if (!req.isQuery() || req.text != "I000") return std::nullopt;
    return Reply::withText(inst.identityReply());
  }
};

class RejectDetailHandler : public CommandHandler {
public:
  std::optional<Reply> handle(Instrument &inst, const Request &req) override {
    if (!req.isQuery() || req.text != "M002") return std::nullopt;
    return Reply::withText(inst.lastRejectedTag);
  }
};

class StoreQueryHandler : public CommandHandler {
public:
  std::optional<Reply> handle(Instrument &inst, const Request &req) override {
    if (!req.isQuery()) return std::nullopt;
    const auto it = inst.store.constFind(req.text);
    if (it != inst.store.constEnd()) return Reply::withText(it.value());
    return inst.silentUnknown ? Reply::silence() : Reply::nak();
  }
};

class StoreSettingHandler : public CommandHandler {
public:
  std::optional<Reply> handle(Instrument &inst, const Request &req) override {
    if (req.isQuery() || !isHead(req.text)) return std::nullopt;
    const QByteArray head = req.text.left(4);
    if (!inst.store.contains(head)) return std::nullopt;
    const QByteArray fields = req.text.mid(4);
    for (const ValidationRule &r : inst.rules) {
      if (!head.startsWith(r.headPrefix)) continue;
      const auto v = taggedValue(fields, r.tag);
      if (!v) continue;
      bool ok = false;
      const double d = unquoted(*v).toDouble(&ok);
      if (!ok || d < r.min || d > r.max) {
        inst.lastRejectedTag = QByteArray(1, r.tag);
        return Reply::nak();
      }
    }
    inst.setEntry(head, fields);
    return Reply::ack();
  }
};

class OtherSettingHandler : public CommandHandler {
public:
  std::optional<Reply> handle(Instrument &inst, const Request &req) override {
    if (req.isQuery()) return std::nullopt;
    inst.otherSettings.append(req.text);
    return Reply::ack();
  }
};

} // namespace

Instrument::Instrument() {
  m_handlers = {std::make_shared<IdentityHandler>(), std::make_shared<RejectDetailHandler>(),
                std::make_shared<StoreQueryHandler>(), std::make_shared<StoreSettingHandler>(),
                std::make_shared<OtherSettingHandler>()};
  addLoggerHandlers(*this);
  addPanelHandlers(*this);
}

QByteArray Instrument::identityReply() const {
  if (!legacyIdentity) return identity;
  // Older firmware: the model unquoted right after "a", padded to a fixed width, and one
  // trailing character that the program drops.
  const auto model = taggedValue(identity, 'a');
  if (!model || !identity.startsWith('a')) return identity;
  const QByteArray bare = unquoted(*model);
  const QByteArray rest = identity.mid(1 + model->size());
  return "a" + bare.leftJustified(bare.size() <= 7 ? 7 : 8, ' ') + rest + " ";
}

void Instrument::setEntry(const QByteArray &head, const QByteArray &text) {
  if (!store.contains(head)) heads.append(head);
  store.insert(head, text);
}

QList<QByteArray> Instrument::storeLines() const {
  QList<QByteArray> out;
  for (const QByteArray &h : heads) out.append(h + store.value(h));
  return out;
}

Reply Instrument::answer(const Request &req) {
  for (const auto &h : m_handlers)
    if (auto r = h->handle(*this, req)) return *r;
  return Reply::silence();
}

namespace {
QList<QByteArray> splitLines(const QByteArray &content) {
  QByteArray s = content;
  s.replace("\r\n", "\n");
  s.replace('\r', '\n');
  return s.split('\n');
}
} // namespace

bool Instrument::readDataFile(const QByteArray &content) {
  bool seenIdentity = false;
  for (const QByteArray &line : splitLines(content)) {
    if (!seenIdentity) {
      if (line.startsWith("I000a") && line.size() > 9) {
        identity = line.mid(4);
        seenIdentity = true;
      }
      continue;
    }
    if (isHead(line)) setEntry(line.left(4), line.mid(4));
  }
  return seenIdentity;
}

std::optional<Instrument> Instrument::load(const QString &path, QString *error) {
  auto fail = [&](const QString &why) -> std::optional<Instrument> {
    if (error) *error = path + QStringLiteral(": ") + why;
    return std::nullopt;
  };
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return fail(f.errorString());
  const QByteArray content = f.readAll();
  Instrument inst;
  if (path.endsWith(QLatin1String(".tav"), Qt::CaseInsensitive) ||
      path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) {
    if (!inst.readDataFile(content)) return fail(QStringLiteral("no identity line"));
    return inst;
  }
  const QDir base = QFileInfo(path).absoluteDir();
  int n = 0;
  for (const QByteArray &raw : splitLines(content)) {
    ++n;
    const QByteArray line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
    const int eq = line.indexOf('=');
    if (eq < 0) return fail(QStringLiteral("line %1: expected key = value").arg(n));
    const QByteArray key = line.left(eq).trimmed().toLower();
    const QByteArray value = line.mid(eq + 1).trimmed();
    const bool yes = value == "yes" || value == "1" || value == "true" || value == "on";
    if (key == "store") {
      QFile s(base.filePath(QString::fromLatin1(value)));
      if (!s.open(QIODevice::ReadOnly)) return fail(s.fileName() + QStringLiteral(": ") + s.errorString());
      if (!inst.readDataFile(s.readAll())) return fail(s.fileName() + QStringLiteral(": no identity line"));
    } else if (key == "identity") {
      inst.identity = value;
    } else if (key == "entry") {
      if (!isHead(value)) return fail(QStringLiteral("line %1: entry needs a head").arg(n));
      inst.setEntry(value.left(4), value.mid(4));
    } else if (key == "bus-id") {
      bool ok = false;
      inst.busId = value.toInt(&ok);
      if (!ok) return fail(QStringLiteral("line %1: bus-id is not a number").arg(n));
    } else if (key == "baud") {
      bool ok = false;
      inst.lineBaud = value.toInt(&ok);
      if (!ok || inst.lineBaud < 0) return fail(QStringLiteral("line %1: baud is not a number").arg(n));
    } else if (key == "legacy-identity") {
      inst.legacyIdentity = yes;
    } else if (key == "unknown-query") {
      if (value != "nak" && value != "silence")
        return fail(QStringLiteral("line %1: unknown-query is nak or silence").arg(n));
      inst.silentUnknown = value == "silence";
    } else if (key == "rule") {
      const QList<QByteArray> w = value.simplified().split(' ');
      bool ok1 = false, ok2 = false;
      if (w.size() != 4 || w[1].size() != 1) return fail(QStringLiteral("line %1: rule HEAD TAG MIN MAX").arg(n));
      ValidationRule r{w[0] == "*" ? QByteArray() : w[0], w[1][0], w[2].toDouble(&ok1), w[3].toDouble(&ok2)};
      if (!ok1 || !ok2) return fail(QStringLiteral("line %1: rule limits must be numbers").arg(n));
      inst.rules.append(r);
    } else if (key == "pending-result") {
      inst.pendingResults.append(decodeEscapes(QString::fromLatin1(value)));
    } else if (key == "result-every") {
      // "N TEXT": one more pending result every N status queries.
      const int sp = value.indexOf(' ');
      bool ok = false;
      const int every = value.left(sp < 0 ? value.size() : sp).toInt(&ok);
      if (!ok || every < 1 || sp < 0)
        return fail(QStringLiteral("line %1: result-every N TEXT, N 1 or more").arg(n));
      inst.resultEvery = every;
      inst.resultText = decodeEscapes(QString::fromLatin1(value.mid(sp + 1)));
    } else if (key == "record-store") {
      inst.recordStore.present = yes;
    } else if (key == "record") {
      inst.recordStore.present = true;
      inst.recordStore.records.append(decodeEscapes(QString::fromLatin1(value)));
    } else if (key == "record-percent") {
      inst.recordStore.percent = value;
    } else if (key == "panel") {
      if (value == "64x") inst.panel.kind = FrontPanel::Kind::P64x;
      else if (value == "62x") inst.panel.kind = FrontPanel::Kind::P62x;
      else return fail(QStringLiteral("line %1: panel is 64x or 62x").arg(n));
    } else if (key == "panel-line" || key == "panel-line20") {
      // "K TEXT": line K (1..8), TEXT in the control notation (attribute codes as \xHH).
      const int sp = value.indexOf(' ');
      bool ok = false;
      const int k = value.left(sp < 0 ? value.size() : sp).toInt(&ok);
      if (!ok || k < 1 || k > 8) return fail(QStringLiteral("line %1: %2 K TEXT, K 1..8").arg(n).arg(QString::fromLatin1(key)));
      const QByteArray text = sp < 0 ? QByteArray() : decodeEscapes(QString::fromLatin1(value.mid(sp + 1)));
      (key == "panel-line" ? inst.panel.lines : inst.panel.lines20)[k - 1] = text;
      inst.panel.changedLines |= 1 << (k - 1);
    } else if (key == "panel-leds") {
      bool ok = false;
      inst.panel.leds = value.toInt(&ok);
      if (!ok) return fail(QStringLiteral("line %1: panel-leds is not a number").arg(n));
    } else if (key == "panel-bitmap") {
      inst.panel.bitmap = decodeEscapes(QString::fromLatin1(value));
      inst.panel.bitmapChanged = true;
    } else if (key == "records") {
      // A record store of N numbered records (the record download's "M007"/"U001").
      bool ok = false;
      const int count = value.toInt(&ok);
      if (!ok || count < 0) return fail(QStringLiteral("line %1: records is a count").arg(n));
      inst.recordStore.present = true;
      inst.recordStore.records.clear();
      for (int i = 1; i <= count; ++i)
        inst.recordStore.records << "a" + QByteArray::number(i) + "b20.5c\"OK\"";
    } else {
      return fail(QStringLiteral("line %1: unknown key %2").arg(n).arg(QString::fromLatin1(key)));
    }
  }
  if (inst.identity.isEmpty()) return fail(QStringLiteral("no identity"));
  return inst;
}

} // namespace zerlsim
