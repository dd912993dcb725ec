#include "SimClients.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace simtest {

namespace {
speed_t speedOf(int baud) {
  switch (baud) {
  case 1200: return B1200;
  case 2400: return B2400;
  case 4800: return B4800;
  case 19200: return B19200;
  case 38400: return B38400;
  case 57600: return B57600;
  case 115200: return B115200;
  default: return B9600;
  }
}
} // namespace

PtyClient::PtyClient(const QString &path, int baud, char parity, int dataBits) {
  m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (m_fd < 0) return;
  termios t{};
  tcgetattr(m_fd, &t);
  cfmakeraw(&t);
  cfsetispeed(&t, speedOf(baud));
  cfsetospeed(&t, speedOf(baud));
  t.c_cflag &= ~(CSIZE | PARENB | PARODD);
  t.c_cflag |= dataBits == 7 ? CS7 : CS8;
  if (parity == 'E') t.c_cflag |= PARENB;
  if (parity == 'O') t.c_cflag |= PARENB | PARODD;
  tcsetattr(m_fd, TCSANOW, &t);
}

PtyClient::~PtyClient() { close(); }

void PtyClient::close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

bool PtyClient::send(const QByteArray &b) {
  qsizetype done = 0;
  while (done < b.size()) {
    const ssize_t n = ::write(m_fd, b.constData() + done, size_t(b.size() - done));
    if (n > 0) done += n;
    else if (n < 0 && errno != EINTR && errno != EAGAIN) return false;
  }
  return true;
}

Received PtyClient::collect(int idleMs, int maxMs) {
  Received r;
  QElapsedTimer t;
  t.start();
  qint64 last = 0;
  for (;;) {
    const qint64 left = std::min<qint64>(maxMs - t.elapsed(), idleMs - (t.elapsed() - last));
    if (left <= 0) break;
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, int(left)) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::read(m_fd, buf, sizeof buf);
    if (n <= 0) continue;
    if (r.firstMs < 0) r.firstMs = t.elapsed();
    r.data.append(buf, int(n));
    ++r.reads;
    last = r.lastMs = t.elapsed();
  }
  return r;
}

} // namespace simtest
