// The logger-side command families of a simulated instrument: pending test results behind the
// status queries, and the record store with its status, records, recount and erase.
#include "Instrument.h"

namespace zerlsim {

namespace {

class ResultHandler : public CommandHandler {
public:
  std::optional<Reply> handle(Instrument &inst, const Request &req) override {
    if (!req.isQuery() || inst.pendingResults.isEmpty()) return std::nullopt;
    if (req.text == "M000" || req.text == "M001") return Reply::withText(inst.store.value(req.text) + "d1");
    if (req.text == "L001") return Reply::withText(inst.pendingResults.first());
    if (req.text == "L000") {
      inst.pendingResults.removeFirst();
      return Reply::withText("a" + QByteArray::number(inst.pendingResults.size()));
    }
    return std::nullopt;
  }
};

// Makes the results of a running test cycle; answers nothing itself.
class ResultMaker : public CommandHandler {
public:
  std::optional<Reply> handle(Instrument &inst, const Request &req) override {
    if (inst.resultEvery <= 0 || !req.isQuery() || (req.text != "M000" && req.text != "M001"))
      return std::nullopt;
    // A bounded backlog: nobody may be collecting the results.
    constexpr int kMaxPending = 100;
    if (++inst.statusQueries % inst.resultEvery == 0 && inst.pendingResults.size() < kMaxPending) {
      QByteArray r = inst.resultText;
      r.replace("{n}", QByteArray::number(++inst.resultsMade));
      inst.pendingResults.append(r);
    }
    return std::nullopt;
  }
};

class RecordStoreHandler : public CommandHandler {
public:
  std::optional<Reply> handle(Instrument &inst, const Request &req) override {
    Instrument::RecordStore &r = inst.recordStore;
    if (!r.present) return std::nullopt;
    if (req.isQuery() && req.text == "M007") {
      r.next = 0;
      bool standby = r.standby;
      if (!r.standbyAnswers.isEmpty()) standby = r.standbyAnswers.takeFirst();
      return Reply::withText("a0DLb" + r.nearlyFull + "c" + r.percent + "d" +
                             QByteArray::number(r.records.size()) + "e" + r.kind + "f" +
                             (standby ? "1" : "0"));
    }
    if (req.isQuery() && req.text == "U001") {
      if (r.next >= r.records.size()) return Reply::nak();
      return Reply::withText(r.records.at(r.next++));
    }
    if (req.isQuery() && req.text == "M008") {
      r.records += r.addOnRecount;
      r.addOnRecount.clear();
      return Reply::withText("d" + QByteArray::number(r.records.size()));
    }
    if (!req.isQuery() && req.text == "J001") {
      r.records.clear();
      r.next = 0;
      return Reply::ack();
    }
    return std::nullopt;
  }
};

} // namespace

void addLoggerHandlers(Instrument &inst) {
  inst.addHandler(std::make_shared<ResultHandler>());
  inst.addHandler(std::make_shared<RecordStoreHandler>());
  inst.addHandler(std::make_shared<ResultMaker>());
}

} // namespace zerlsim
