#include "Simulator.h"
#include "FlashLoader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace zerlsim {

QString LineSettings::text() const {
  if (!known) return {};
  return QStringLiteral("%1,%2,%3,%4").arg(baud).arg(QLatin1Char(parity)).arg(dataBits).arg(stopBits);
}

namespace {

const std::pair<FaultKind, const char *> kFaultNames[] = {
    {FaultKind::Silence, "silence"},
    {FaultKind::Nak, "nak"},
    {FaultKind::WrongCheck, "wrong-check"},
    {FaultKind::NoCheck, "no-check"},
    {FaultKind::NoEtx, "no-etx"},
    {FaultKind::LeadingNuls, "leading-nul"},
    {FaultKind::CharDelay, "char-delay"},
    {FaultKind::LateReply, "late"},
    {FaultKind::Garbage, "garbage"},
    {FaultKind::EchoRequest, "echo-request"},
    {FaultKind::SplitReply, "split"},
    {FaultKind::CloseAfterRequest, "close-after-request"},
    {FaultKind::CloseMidReply, "close-mid-reply"},
    {FaultKind::Stream, "stream"},
};

constexpr qint64 kFloodLineLength = 64;

// Flood line k: its number and a fixed text, 64 bytes with CR LF.
QByteArray floodLine(qint64 k) {
  QByteArray line = QByteArray::number(k).rightJustified(10, '0');
  line += " flood text from the simulated instrument ";
  while (line.size() < kFloodLineLength - 2) line += char('a' + (line.size() % 26));
  return line + "\r\n";
}

int baudOf(speed_t s) {
  static const std::pair<speed_t, int> table[] = {
      {B50, 50},         {B75, 75},         {B110, 110},         {B134, 134},
      {B150, 150},       {B200, 200},       {B300, 300},         {B600, 600},
      {B1200, 1200},     {B1800, 1800},     {B2400, 2400},       {B4800, 4800},
      {B9600, 9600},     {B19200, 19200},   {B38400, 38400},     {B57600, 57600},
      {B115200, 115200}, {B230400, 230400}, {B460800, 460800},   {B500000, 500000},
      {B576000, 576000}, {B921600, 921600}, {B1000000, 1000000}, {B1152000, 1152000},
      {B1500000, 1500000}, {B2000000, 2000000}, {B2500000, 2500000}, {B3000000, 3000000},
      {B3500000, 3500000}, {B4000000, 4000000}};
  for (const auto &[k, v] : table)
    if (k == s) return v;
  return 0;
}

LineSettings readLine(int fd) {
  LineSettings ls;
  termios t{};
  if (fd < 0 || tcgetattr(fd, &t) != 0) return ls;
  ls.known = true;
  ls.baud = baudOf(cfgetospeed(&t));
  ls.parity = (t.c_cflag & PARENB) ? ((t.c_cflag & PARODD) ? 'O' : 'E') : 'N';
  switch (t.c_cflag & CSIZE) {
  case CS5: ls.dataBits = 5; break;
  case CS6: ls.dataBits = 6; break;
  case CS7: ls.dataBits = 7; break;
  default: ls.dataBits = 8; break;
  }
  ls.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
  return ls;
}

} // namespace

bool parseFaultKind(const QString &name, FaultKind *kind) {
  for (const auto &[k, n] : kFaultNames)
    if (name == QLatin1String(n)) {
      *kind = k;
      return true;
    }
  return false;
}

QString faultKindName(FaultKind kind) {
  for (const auto &[k, n] : kFaultNames)
    if (k == kind) return QLatin1String(n);
  return {};
}

// Lives on the simulator's thread. Shared state sits behind `mu`; sockets, descriptors and
// timers are touched on the simulator's thread only.
class Engine : public QObject {
public:
  struct Piece {
    qint64 dueNs = 0;
    QByteArray bytes;
    bool close = false;
  };
  struct Link {
    bool tcp = true;
    QString name;
    QTcpSocket *sock = nullptr;
    int master = -1;
    int slave = -1;
    QString path;
    QSocketNotifier *notifier = nullptr;
    QTimer *timer = nullptr;
    FrameParser parser;
    FlashLoader loader;
    std::deque<Piece> out;
    qint64 busyUntilNs = 0;
    qint64 rxBusyUntilNs = 0; // a throttled line: when the last byte received has crossed it
    bool closed = false;
    // An endless reply (Stream fault) and the flood: what is still to go out of each.
    QByteArray streamData;
    int streamIntervalMs = -1; // -1: no stream
    qint64 floodOffset = 0;    // flood bytes this link has written
    qint64 floodStartNs = 0;
    QTimer *floodTimer = nullptr;
  };
  struct Server {
    QTcpServer *server = nullptr;
    quint16 port = 0;
  };
  struct Plan {
    QByteArray bytes;
    int initialDelayMs = 0;
    int charDelayMs = -1;
    int pieces = 1;
    bool close = false;
    qint64 notBeforeNs = 0; // a reply cannot start before its request has crossed the line
    bool stream = false;
    QByteArray streamData;
    int streamIntervalMs = 0;
  };

  // The simulator's thread: a std::thread with an event loop of its own. Its join orders all
  // it did before what the caller does next in a way ThreadSanitizer sees (QThread::wait()
  // it does not, so freeing the engine after one looked like a race).
  std::thread worker;
  std::thread::id workerId; // set before the constructor returns, never changed
  QEventLoop *loop = nullptr; // simulator thread only
  QElapsedTimer clock;

  mutable std::mutex mu;
  mutable std::condition_variable cv;
  std::map<int, Instrument> instruments;
  QList<Fault> faults;
  QList<FrameRecord> records;
  QByteArray rx;
  bool mute = false, echo = false, loaderMode = false, throttle = false, refuse = false;
  int throttleBits = 0;
  int accepted = 0;
  bool flood = false;
  qint64 floodRate = 0;
  QByteArray floodData;
  qint64 floodSent = 0;

  // Simulator thread only.
  std::vector<std::unique_ptr<Link>> links;
  std::vector<Server> servers;

  Engine() { clock.start(); }

  // Calls from other threads: queued here and run by the simulator thread, which a byte on
  // a pipe wakes. The queue's mutex orders the caller's work before the call and the call
  // before the caller goes on in a way ThreadSanitizer sees (Qt's own locks it does not).
  struct Call {
    std::function<void()> fn;
    bool *done = nullptr;
  };
  std::mutex callMu;
  std::condition_variable callDone;
  std::deque<Call> calls;
  int wakeFds[2] = {-1, -1};
  bool running = false; // under callMu: calls are taken
  std::condition_variable startedCv;

  // The simulator thread's whole life: it takes the engine over, serves calls and transports
  // until stopped, then lets go of everything it made.
  void serve() {
    moveToThread(QThread::currentThread());
    QEventLoop events;
    auto *wake = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read);
    connect(wake, &QSocketNotifier::activated, this, [this] { runCalls(); });
    {
      std::lock_guard<std::mutex> lock(callMu);
      loop = &events;
      workerId = std::this_thread::get_id();
      running = true;
      startedCv.notify_all();
    }
    events.exec();
    delete wake;
    // What was handed to deleteLater (closed connections) goes now, while its thread lives.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void runCalls() {
    char buf[64];
    while (::read(wakeFds[0], buf, sizeof buf) > 0) {
    }
    for (;;) {
      Call c;
      {
        std::lock_guard<std::mutex> lock(callMu);
        if (calls.empty()) return;
        c = std::move(calls.front());
        calls.pop_front();
      }
      c.fn();
      std::lock_guard<std::mutex> lock(callMu);
      *c.done = true;
      callDone.notify_all(); // under the lock: the caller cannot return and go before it
    }
  }

  template <class F> auto run(F f) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    if (std::this_thread::get_id() == workerId) return f();
    bool done = false;
    bool taken = true;
    auto call = [&](std::function<void()> fn) {
      std::unique_lock<std::mutex> lock(callMu);
      if (!running) { // stopped: the transports are gone
        taken = false;
        return;
      }
      calls.push_back(Call{std::move(fn), &done});
      const char wake = 1;
      (void)!::write(wakeFds[1], &wake, 1);
      callDone.wait(lock, [&] { return done; });
    };
    if constexpr (std::is_void_v<R>) {
      call([&] { f(); });
      (void)taken;
    } else {
      R r{};
      call([&] { r = f(); });
      return taken ? r : R{};
    }
  }

  qint64 nowNs() const { return clock.nsecsElapsed(); }

  Instrument *instrumentAt(const QByteArray &address) {
    for (auto &[id, inst] : instruments)
      if (addressOf(id) == address) return &inst;
    return nullptr;
  }

  // --- transports ---
  quint16 listen(quint16 port) {
    auto *s = new QTcpServer(this);
    if (!s->listen(QHostAddress::LocalHost, port)) {
      delete s;
      return 0;
    }
    QObject::connect(s, &QTcpServer::newConnection, this, [this, s] { accept(s); });
    servers.push_back({s, s->serverPort()});
    if (refuse) s->close();
    return servers.back().port;
  }

  void accept(QTcpServer *s) {
    while (QTcpSocket *sock = s->nextPendingConnection()) {
      sock->setParent(this); // outlives a server closed by "refuse"
      sock->setSocketOption(QAbstractSocket::LowDelayOption, 1);
      auto link = std::make_unique<Link>();
      link->tcp = true;
      link->sock = sock;
      link->name = QStringLiteral("tcp:%1").arg(s->serverPort());
      Link *l = link.get();
      setupTimer(l);
      QObject::connect(sock, &QTcpSocket::readyRead, this, [this, l] {
        if (!l->closed) onBytes(*l, l->sock->readAll());
      });
      QObject::connect(sock, &QTcpSocket::disconnected, this, [this, l] { closeLink(*l); });
      links.push_back(std::move(link));
      std::lock_guard g(mu);
      ++accepted;
    }
  }

  QString openPty() {
    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return {};
    // Raw from the start, so that nothing is echoed or translated before the program opens it.
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    tcsetattr(slave, TCSANOW, &t);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    auto link = std::make_unique<Link>();
    link->tcp = false;
    link->master = master;
    link->slave = slave; // kept open: the program's close and reopen cause no hang-up
    link->path = QString::fromLocal8Bit(name);
    link->name = QStringLiteral("pty:") + link->path;
    Link *l = link.get();
    setupTimer(l);
    link->notifier = new QSocketNotifier(master, QSocketNotifier::Read, this);
    QObject::connect(link->notifier, &QSocketNotifier::activated, this, [this, l] { readPty(*l); });
    links.push_back(std::move(link));
    return l->path;
  }

  void setupTimer(Link *l) {
    l->timer = new QTimer(this);
    l->timer->setSingleShot(true);
    l->timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(l->timer, &QTimer::timeout, this, [this, l] { pump(*l); });
    l->floodTimer = new QTimer(this);
    l->floodTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(l->floodTimer, &QTimer::timeout, this, [this, l] {
      if (l->streamIntervalMs > 0) streamTick(*l);
      floodTick(*l);
    });
    if (l->sock)
      // Queued: the socket reports from inside writes made under the simulator's lock.
      QObject::connect(
          l->sock, &QTcpSocket::bytesWritten, this,
          [this, l] {
            const bool alive = std::any_of(links.begin(), links.end(),
                                           [l](const auto &u) { return u.get() == l; });
            if (alive) floodTick(*l);
          },
          Qt::QueuedConnection);
    bool on = false;
    {
      std::lock_guard g(mu);
      on = flood;
    }
    if (on) startFlood(*l);
  }

  // --- endless text: the Stream fault and the flood ---
  // A link takes at most this much queued text from us; the rest waits for it to drain, so a
  // receiver that stops reading holds us back as a real sender's window would.
  static constexpr qint64 kMaxQueued = 256 * 1024;

  qint64 queuedOn(const Link &l) const {
    if (l.tcp) return l.sock ? l.sock->bytesToWrite() : 0;
    int q = 0;
    return ::ioctl(l.master, TIOCOUTQ, &q) == 0 ? q : 0;
  }

  // Writes as much of `bytes` as the link takes now, without queueing; returns the count.
  qint64 writeSome(Link &l, const QByteArray &bytes) {
    if (l.closed || bytes.isEmpty()) return 0;
    if (l.tcp) {
      const qint64 room = kMaxQueued - l.sock->bytesToWrite();
      if (room <= 0) return 0;
      const qint64 n = std::min<qint64>(room, bytes.size());
      return l.sock->write(bytes.constData(), n);
    }
    for (;;) {
      const ssize_t n = ::write(l.master, bytes.constData(), size_t(bytes.size()));
      if (n >= 0) return n;
      if (errno == EINTR) continue;
      return 0;
    }
  }

  void startFlood(Link &l) {
    l.floodStartNs = nowNs();
    l.floodOffset = 0;
    l.floodTimer->start(1);
    floodTick(l);
  }

  void floodTick(Link &l) {
    if (l.closed) return;
    if (l.streamIntervalMs == 0) streamTick(l);
    qint64 rate = 0;
    QByteArray data;
    {
      std::lock_guard g(mu);
      if (!flood) return;
      rate = floodRate;
      data = floodData;
    }
    qint64 want = 64 * 1024;
    if (rate > 0) {
      const qint64 due = (nowNs() - l.floodStartNs) * rate / 1000000000LL;
      want = std::min<qint64>(want, due - l.floodOffset);
    }
    while (want > 0) {
      QByteArray chunk;
      if (data.isEmpty()) {
        chunk = Simulator::floodText(l.floodOffset, want);
      } else {
        const qint64 at = l.floodOffset % data.size();
        while (chunk.size() < want) chunk += data;
        chunk = (data.mid(at) + chunk).left(want);
      }
      const qint64 n = writeSome(l, chunk);
      if (n <= 0) break;
      l.floodOffset += n;
      want -= n;
      std::lock_guard g(mu);
      floodSent += n;
    }
  }

  void streamTick(Link &l) {
    if (l.closed || l.streamIntervalMs < 0) return;
    if (queuedOn(l) < kMaxQueued) writeSome(l, l.streamData);
  }

  void startStream(Link &l, const QByteArray &data, int intervalMs) {
    l.streamData = data.isEmpty() ? QByteArray("0123456789") : data;
    l.streamIntervalMs = std::max(0, intervalMs);
    l.floodTimer->start(std::max(1, l.streamIntervalMs));
    streamTick(l);
  }

  void stopStreams() {
    for (auto &l : links) {
      l->streamIntervalMs = -1;
      bool on = false;
      {
        std::lock_guard g(mu);
        on = flood;
      }
      if (!on) l->floodTimer->stop();
    }
  }

  void setFlood(bool on, qint64 rate, const QByteArray &data) {
    {
      std::lock_guard g(mu);
      flood = on;
      floodRate = rate;
      floodData = data;
      if (on) floodSent = 0;
    }
    for (auto &l : links) {
      if (l->closed) continue;
      if (on) startFlood(*l);
      else if (l->streamIntervalMs < 0) l->floodTimer->stop();
    }
  }

  void readPty(Link &l) {
    char buf[4096];
    for (;;) {
      const ssize_t n = ::read(l.master, buf, sizeof buf);
      if (n > 0) {
        onBytes(l, QByteArray(buf, int(n)));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;
    }
  }

  void closeLink(Link &l) {
    if (l.closed) return;
    l.closed = true;
    l.out.clear();
    l.timer->stop();
    l.floodTimer->stop();
    l.streamIntervalMs = -1;
    if (l.sock) {
      l.sock->disconnectFromHost();
      // Removed later: we may be inside one of its signals.
      QTimer::singleShot(0, this, [this, p = &l] { removeLink(p); });
    }
  }

  void removeLink(Link *p, bool now = false) {
    auto it = std::find_if(links.begin(), links.end(), [p](const auto &u) { return u.get() == p; });
    if (it == links.end()) return;
    if (now) {
      delete p->sock;
      delete p->timer;
      delete p->floodTimer;
      delete p->notifier;
    } else {
      if (p->sock) p->sock->deleteLater();
      p->timer->deleteLater();
      p->floodTimer->deleteLater();
      if (p->notifier) p->notifier->deleteLater();
    }
    if (p->master >= 0) ::close(p->master);
    if (p->slave >= 0) ::close(p->slave);
    links.erase(it);
  }

  void shutdown() {
    while (!links.empty()) {
      Link *p = links.back().get();
      p->closed = true;
      if (p->sock) p->sock->abort();
      removeLink(p, true);
    }
    for (auto &s : servers) delete s.server;
    servers.clear();
  }

  void setRefuse(bool on) {
    {
      std::lock_guard g(mu);
      refuse = on;
    }
    for (auto &s : servers) {
      if (on) s.server->close();
      else if (!s.server->isListening()) s.server->listen(QHostAddress::LocalHost, s.port);
    }
  }

  // --- receiving ---
  void onBytes(Link &l, const QByteArray &data) {
    std::unique_lock g(mu);
    rx.append(data);
    const LineSettings ls = l.tcp ? LineSettings{} : readLine(l.slave);
    // A pseudo-terminal hands the request over at once; a real line takes its wire time.
    const qint64 charNs = throttledCharNs(l, ls);
    if (charNs > 0) l.rxBusyUntilNs = std::max(nowNs(), l.rxBusyUntilNs) + charNs * data.size();
    if (echo && !mute) schedule(l, Plan{data}, false);
    for (char c : data) {
      if (loaderMode) {
        const QByteArray back = l.loader.feed(c, ls);
        if (!back.isEmpty() && !mute) schedule(l, Plan{back}, false);
        continue;
      }
      if (l.parser.feed(c) == FrameParser::Result::Frame) onFrame(l, l.parser.request(), ls);
    }
  }

  void onFrame(Link &l, const Request &req, const LineSettings &ls) {
    FrameRecord rec;
    rec.timeMs = clock.elapsed();
    rec.transport = l.name;
    rec.bytes = req.frame;
    rec.address = req.address;
    rec.command = req.text + req.terminator;
    rec.checkOk = req.checkOk;
    rec.line = ls;
    records.append(rec);
    cv.notify_all();
    if (!req.checkOk) return; // a damaged frame is not answered
    Instrument *inst = instrumentAt(req.address);
    if (!inst || mute) return;
    if (inst->lineBaud > 0 && ls.known && ls.baud != inst->lineBaud) return; // garbled at that speed
    const Reply reply = inst->answer(req);
    Plan plan{reply.bytes()};
    plan.notBeforeNs = l.rxBusyUntilNs;
    applyFaults(plan, reply, req, inst->busId);
    schedule(l, plan, true);
    if (plan.stream) startStream(l, plan.streamData, plan.streamIntervalMs);
  }

  void applyFaults(Plan &plan, const Reply &reply, const Request &req, int busId) {
    const QByteArray command = req.text + req.terminator;
    QList<Fault> hit;
    for (int i = 0; i < faults.size();) {
      Fault &f = faults[i];
      if ((f.busId < 0 || f.busId == busId) && command.startsWith(f.command)) {
        hit.append(f);
        if (f.count > 0 && --f.count == 0) {
          faults.removeAt(i);
          continue;
        }
      }
      ++i;
    }
    const bool text = reply.kind == Reply::Kind::Text;
    auto has = [&](FaultKind k) {
      return std::any_of(hit.begin(), hit.end(), [k](const Fault &f) { return f.kind == k; });
    };
    for (const Fault &f : hit) {
      switch (f.kind) {
      case FaultKind::Nak: plan.bytes = QByteArray(1, NAK); break;
      default: break;
      }
    }
    const bool nakked = has(FaultKind::Nak);
    for (const Fault &f : hit) {
      switch (f.kind) {
      case FaultKind::WrongCheck:
        if (text && !nakked) plan.bytes.back() = char(plan.bytes.back() ^ 0x5A);
        break;
      case FaultKind::NoCheck:
        if (text && !nakked) plan.bytes.chop(1);
        break;
      case FaultKind::NoEtx:
        if (text && !nakked) plan.bytes.chop(plan.bytes.endsWith(ETX) ? 1 : 2);
        break;
      default: break;
      }
    }
    for (const Fault &f : hit) {
      switch (f.kind) {
      case FaultKind::LeadingNuls: plan.bytes.prepend(QByteArray(f.value > 0 ? f.value : 1, NUL)); break;
      case FaultKind::Garbage: plan.bytes.append(f.data.isEmpty() ? QByteArray("#?!") : f.data); break;
      case FaultKind::LateReply: plan.initialDelayMs = std::max(plan.initialDelayMs, f.value); break;
      case FaultKind::CharDelay: plan.charDelayMs = std::max(0, f.value); break;
      case FaultKind::SplitReply: plan.pieces = f.value > 1 ? f.value : 3; break;
      default: break;
      }
    }
    if (has(FaultKind::EchoRequest)) plan.bytes.prepend(req.frame);
    if (has(FaultKind::CloseMidReply)) {
      plan.bytes = plan.bytes.left(std::max<qsizetype>(1, plan.bytes.size() / 2));
      plan.close = true;
    }
    for (const Fault &f : hit)
      if (f.kind == FaultKind::Stream) {
        plan.bytes.clear();
        plan.stream = true;
        plan.streamData = f.data;
        plan.streamIntervalMs = f.value;
      }
    if (has(FaultKind::Silence)) plan.bytes.clear();
    if (has(FaultKind::CloseAfterRequest)) {
      plan.bytes.clear();
      plan.close = true;
    }
  }

  // --- sending ---
  // Replies leave in order, each after the one before it has gone, as on a real line.
  void schedule(Link &l, const Plan &plan, bool serial) {
    if (l.closed) return;
    const qint64 now = nowNs();
    qint64 t = (serial ? std::max({now, l.busyUntilNs, plan.notBeforeNs}) : now) +
               qint64(plan.initialDelayMs) * 1000000;
    std::vector<Piece> pieces;
    const qint64 charNs = l.tcp ? 0 : throttledCharNs(l, readLine(l.slave));
    const QByteArray &b = plan.bytes;
    if (plan.charDelayMs >= 0 && b.size() > 1) {
      for (int i = 0; i < b.size(); ++i)
        pieces.push_back({t + qint64(i) * plan.charDelayMs * 1000000 + charNs, b.mid(i, 1)});
    } else if (plan.pieces > 1 && b.size() > 1) {
      const int k = std::min<int>(plan.pieces, int(b.size()));
      int from = 0;
      for (int i = 0; i < k; ++i) {
        const int to = int(b.size() * (i + 1) / k);
        pieces.push_back({t + qint64(i) * 20000000, b.mid(from, to - from)});
        from = to;
      }
    } else if (charNs > 0) {
      for (int i = 0; i < b.size(); ++i) pieces.push_back({t + (i + 1) * charNs, b.mid(i, 1)});
    } else if (!b.isEmpty()) {
      pieces.push_back({t, b});
    }
    if (plan.close) pieces.push_back({pieces.empty() ? t : pieces.back().dueNs, {}, true});
    if (pieces.empty()) return;
    if (serial) l.busyUntilNs = pieces.back().dueNs;
    for (Piece &p : pieces) {
      auto pos = std::upper_bound(l.out.begin(), l.out.end(), p.dueNs,
                                  [](qint64 due, const Piece &q) { return due < q.dueNs; });
      l.out.insert(pos, std::move(p));
    }
    pump(l);
  }

  // The character time of a throttled pty line, 0 when not throttled.
  qint64 throttledCharNs(const Link &l, const LineSettings &ls) const {
    if (!throttle || l.tcp || ls.baud <= 0) return 0;
    const int bits = throttleBits > 0 ? throttleBits : ls.bitsPerChar();
    return qint64(bits) * 1000000000LL / ls.baud;
  }

  // Timers count in whole milliseconds; a piece due within the next one is waited for here, so
  // a throttled reply ends at its wire time rather than up to a millisecond later.
  static constexpr qint64 kFineWaitNs = 1500000;

  void pump(Link &l) {
    const bool fine = throttle && !l.tcp;
    for (;;) {
      if (l.closed || l.out.empty()) break;
      const qint64 waitNs = l.out.front().dueNs - nowNs();
      if (waitNs > (fine ? kFineWaitNs : 0)) break;
      if (waitNs > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(waitNs));
      Piece p = std::move(l.out.front());
      l.out.pop_front();
      if (!p.bytes.isEmpty() && !write(l, p.bytes)) break;
      if (p.close) {
        if (l.tcp) closeLink(l);
        else l.out.clear(); // a line cannot be hung up: the rest is simply not sent
      }
    }
    if (!l.closed && !l.out.empty()) {
      const qint64 waitNs = l.out.front().dueNs - nowNs();
      const qint64 ms = fine ? (waitNs - kFineWaitNs / 2) / 1000000 : (waitNs + 999999) / 1000000;
      l.timer->start(int(std::max<qint64>(0, ms)));
    }
  }

  bool write(Link &l, const QByteArray &bytes) {
    if (l.tcp) {
      l.sock->write(bytes);
      l.sock->flush();
      return true;
    }
    qsizetype done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(l.master, bytes.constData() + done, size_t(bytes.size() - done));
      if (n > 0) {
        done += n;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // Full: try the rest again shortly.
      l.out.push_front({nowNs() + 1000000, bytes.mid(done)});
      return false;
    }
    return true;
  }
};

Simulator::Simulator() : m_engine(std::make_unique<Engine>()) {
  Engine *e = m_engine.get();
  if (::pipe2(e->wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) e->wakeFds[0] = e->wakeFds[1] = -1;
  // The engine belongs to no thread until the simulator thread takes it (moveToThread may only
  // push an object away from the thread it is on, so it is pushed to none first).
  e->moveToThread(nullptr);
  e->worker = std::thread([e] { e->serve(); });
  std::unique_lock<std::mutex> lock(e->callMu);
  e->startedCv.wait(lock, [e] { return e->running; });
}

Simulator::~Simulator() {
  stop();
  for (int &fd : m_engine->wakeFds)
    if (fd >= 0) ::close(fd);
}

void Simulator::stop() {
  Engine &e = *m_engine;
  if (!e.worker.joinable()) return;
  e.run([&e] {
    e.shutdown();
    e.loop->quit();
    // From here on callers get nothing: the transports are gone.
    std::lock_guard<std::mutex> lock(e.callMu);
    e.running = false;
  });
  e.worker.join();
}

void Simulator::addInstrument(const Instrument &inst) {
  std::lock_guard g(m_engine->mu);
  m_engine->instruments.insert_or_assign(inst.busId, inst);
}

bool Simulator::addInstrumentFile(const QString &path, int busId, QString *error) {
  auto inst = Instrument::load(path, error);
  if (!inst) return false;
  if (busId >= 0) inst->busId = busId;
  addInstrument(*inst);
  return true;
}

bool Simulator::withInstrument(int busId, const std::function<void(Instrument &)> &fn) {
  std::lock_guard g(m_engine->mu);
  auto it = m_engine->instruments.find(busId);
  if (it == m_engine->instruments.end()) return false;
  fn(it->second);
  return true;
}

QList<int> Simulator::busIds() const {
  std::lock_guard g(m_engine->mu);
  QList<int> out;
  for (const auto &[id, inst] : m_engine->instruments) out.append(id);
  return out;
}

QByteArray Simulator::storeEntry(int busId, const QByteArray &head) {
  QByteArray out;
  withInstrument(busId, [&](Instrument &i) { out = i.store.value(head); });
  return out;
}

void Simulator::setStoreEntry(int busId, const QByteArray &head, const QByteArray &text) {
  withInstrument(busId, [&](Instrument &i) { i.setEntry(head, text); });
}

QList<QByteArray> Simulator::otherSettings(int busId) {
  QList<QByteArray> out;
  withInstrument(busId, [&](Instrument &i) { out = i.otherSettings; });
  return out;
}

quint16 Simulator::listenTcp(quint16 port) {
  Engine &e = *m_engine;
  return e.run([&e, port] { return e.listen(port); });
}

QString Simulator::openPty() {
  Engine &e = *m_engine;
  return e.run([&e] { return e.openPty(); });
}

QList<quint16> Simulator::tcpPorts() const {
  Engine &e = *m_engine;
  return e.run([&e] {
    QList<quint16> out;
    for (const auto &s : e.servers) out.append(s.port);
    return out;
  });
}

QStringList Simulator::ptyPaths() const {
  Engine &e = *m_engine;
  return e.run([&e] {
    QStringList out;
    for (const auto &l : e.links)
      if (!l->tcp) out.append(l->path);
    return out;
  });
}

LineSettings Simulator::lineSettings(const QString &ptyPath) const {
  Engine &e = *m_engine;
  return e.run([&e, ptyPath] {
    for (const auto &l : e.links)
      if (!l->tcp && (ptyPath.isEmpty() || l->path == ptyPath)) return readLine(l->slave);
    return LineSettings{};
  });
}

void Simulator::setThrottle(bool on, int bitsPerChar) {
  std::lock_guard g(m_engine->mu);
  m_engine->throttle = on;
  m_engine->throttleBits = bitsPerChar;
}

void Simulator::discardUnread(const QString &ptyPath) {
  Engine &e = *m_engine;
  e.run([&e, ptyPath] {
    for (const auto &l : e.links)
      if (!l->tcp && (ptyPath.isEmpty() || l->path == ptyPath)) {
        l->out.clear();
        tcflush(l->slave, TCIFLUSH);
      }
  });
}

void Simulator::injectFault(const Fault &f) {
  std::lock_guard g(m_engine->mu);
  m_engine->faults.append(f);
}

void Simulator::clearFaults() {
  {
    std::lock_guard g(m_engine->mu);
    m_engine->faults.clear();
  }
  Engine &e = *m_engine;
  e.run([&e] { e.stopStreams(); });
}

void Simulator::setFlood(bool on, qint64 rate, const QByteArray &data) {
  Engine &e = *m_engine;
  e.run([&e, on, rate, data] { e.setFlood(on, rate, data); });
}

qint64 Simulator::floodSent() const {
  std::lock_guard g(m_engine->mu);
  return m_engine->floodSent;
}

QByteArray Simulator::floodText(qint64 offset, qint64 n) {
  QByteArray out;
  out.reserve(n + kFloodLineLength);
  qint64 k = offset / kFloodLineLength;
  out += floodLine(k).mid(offset % kFloodLineLength);
  while (out.size() < n) out += floodLine(++k);
  out.truncate(n);
  return out;
}

int Simulator::pendingFaults() const {
  std::lock_guard g(m_engine->mu);
  return int(m_engine->faults.size());
}

void Simulator::setRefuseConnections(bool on) {
  Engine &e = *m_engine;
  e.run([&e, on] { e.setRefuse(on); });
}

void Simulator::setMute(bool on) {
  std::lock_guard g(m_engine->mu);
  m_engine->mute = on;
}

void Simulator::dropConnections() {
  Engine &e = *m_engine;
  e.run([&e] {
    for (const auto &l : e.links)
      if (l->tcp) e.closeLink(*l);
  });
}

int Simulator::tcpConnections() const {
  Engine &e = *m_engine;
  return e.run([&e] {
    return int(std::count_if(e.links.begin(), e.links.end(), [](const auto &l) { return l->tcp && !l->closed; }));
  });
}

qint64 Simulator::clockMs() const { return m_engine->clock.elapsed(); }

int Simulator::tcpConnectionsAccepted() const {
  std::lock_guard g(m_engine->mu);
  return m_engine->accepted;
}

void Simulator::sendRaw(const QByteArray &bytes) {
  Engine &e = *m_engine;
  e.run([&e, bytes] {
    std::lock_guard g(e.mu);
    for (const auto &l : e.links) e.schedule(*l, Engine::Plan{bytes}, true);
  });
}

void Simulator::setEcho(bool on) {
  std::lock_guard g(m_engine->mu);
  m_engine->echo = on;
}

void Simulator::setLoaderMode(bool on) {
  std::lock_guard g(m_engine->mu);
  m_engine->loaderMode = on;
}

QByteArray Simulator::loaderBanner() { return FlashLoader::banner(); }

QList<FrameRecord> Simulator::frames() const {
  std::lock_guard g(m_engine->mu);
  return m_engine->records;
}

QByteArray Simulator::received() const {
  std::lock_guard g(m_engine->mu);
  return m_engine->rx;
}

void Simulator::clearRecord() {
  std::lock_guard g(m_engine->mu);
  m_engine->records.clear();
  m_engine->rx.clear();
}

bool Simulator::waitForFrames(int count, int timeoutMs) const {
  std::unique_lock g(m_engine->mu);
  return m_engine->cv.wait_for(g, std::chrono::milliseconds(timeoutMs),
                               [&] { return m_engine->records.size() >= count; });
}

} // namespace zerlsim
