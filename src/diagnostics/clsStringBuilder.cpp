#include "diagnostics/clsStringBuilder.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

namespace zerl {

namespace {
constexpr qint64 kInitialBytes = 1048576;
}

qint64 clsStringBuilder::RoundUpToMultiple(qint64 value, qint64 unit) {
  if (unit <= 0) return value;
  return ((value + unit - 1) / unit) * unit;
}

clsStringBuilder::clsStringBuilder() {
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page <= 0) throw StringBuilderError(5, "Cannot obtain page size");
  m_unit = RoundUpToMultiple(kInitialBytes, page);
  SetCapacity(m_unit);
  m_data[0] = 0;
}

clsStringBuilder::~clsStringBuilder() { std::free(m_data); }

void clsStringBuilder::Destroy() {
  std::free(m_data);
  m_data = nullptr;
  m_length = 0;
  m_capacity = 0;
  m_destroyed = true;
}

void clsStringBuilder::alive() const {
  if (m_destroyed) throw StringBuilderError(17, "Class is about to be destroyed");
}

void clsStringBuilder::SetCapacity(qint64 bytes) {
  // realloc keeps the old block when it cannot supply the new one, so the text survives.
  void *p = std::realloc(m_data, size_t(bytes));
  if (!p) {
    if (!m_data) throw StringBuilderError(5, "Cannot create new heap");
    throw std::bad_alloc();
  }
  m_data = static_cast<char16_t *>(p);
  m_capacity = bytes;
}

void clsStringBuilder::ensure(qint64 bytesNeeded, qint64 bytesOfText) {
  if (bytesNeeded <= m_capacity) return;
  qint64 cap = RoundUpToMultiple(std::llround(double(m_capacity) * 1.6 + double(bytesOfText)), m_unit);
  if (cap < bytesNeeded) cap = RoundUpToMultiple(bytesNeeded, m_unit);
  SetCapacity(cap);
}

QString clsStringBuilder::ToString() const {
  alive();
  return view().toString();
}

void clsStringBuilder::setStringData(const QString &text) {
  Clear();
  Append(text);
}

QStringView clsStringBuilder::ToStringPtr() const {
  alive();
  return m_length ? view() : QStringView();
}

QString clsStringBuilder::ToStringLeft(qint32 n) const {
  alive();
  if (m_length == 0 || n <= 0) return QString();
  return view().left(qMin(n, m_length)).toString();
}

QString clsStringBuilder::ToStringMid(qint32 start, qint32 n) const {
  alive();
  if (m_length == 0 || start > m_length || n <= 0) return QString();
  if (start < 1) start = 1;
  const qint32 count = qMin(n, m_length - start + 1);
  return view().mid(start - 1, count).toString();
}

QString clsStringBuilder::ToStringRight(qint32 n) const {
  alive();
  if (m_length == 0 || n <= 0) return QString();
  return view().right(qMin(n, m_length)).toString();
}

void clsStringBuilder::Clear() {
  alive();
  if (m_length == 0) return;
  m_length = 0;
  SetCapacity(m_unit);
  m_data[0] = 0;
}

void clsStringBuilder::Append(QStringView text) {
  alive();
  if (text.isEmpty()) return;
  const qint64 bytes = qint64(text.size()) * 2;
  ensure(bytes + qint64(m_length) * 2 + 2, bytes);
  std::memcpy(m_data + m_length, text.utf16(), size_t(bytes));
  m_length += qint32(text.size());
  m_data[m_length] = 0;
}

void clsStringBuilder::AppendLine(QStringView text) {
  alive();
  const qint64 bytes = qint64(text.size()) * 2;
  ensure(bytes + qint64(m_length) * 2 + 6, bytes);
  if (!text.isEmpty()) std::memcpy(m_data + m_length, text.utf16(), size_t(bytes));
  m_length += qint32(text.size());
  m_data[m_length++] = u'\r';
  m_data[m_length++] = u'\n';
  m_data[m_length] = 0;
}

void clsStringBuilder::Insert(qint32 pos, QStringView text) {
  alive();
  if (text.isEmpty() || pos < 1 || pos > m_length + 1) return;
  const qint64 bytes = qint64(text.size()) * 2;
  ensure(bytes + qint64(m_length) * 2 + 2, bytes);
  const qint32 at = pos - 1;
  // The rest moves up with its terminating zero.
  std::memmove(m_data + at + text.size(), m_data + at, size_t(m_length - at + 1) * 2);
  std::memcpy(m_data + at, text.utf16(), size_t(bytes));
  m_length += qint32(text.size());
}

void clsStringBuilder::Overwrite(qint32 pos, QStringView text) {
  alive();
  if (text.isEmpty() || pos < 1 || pos > m_length + 1) return;
  const qint64 bytes = qint64(text.size()) * 2;
  ensure(bytes + 2 * qint64(pos - 1) + 2, bytes);
  const qint32 at = pos - 1;
  std::memcpy(m_data + at, text.utf16(), size_t(bytes));
  const qint32 end = at + qint32(text.size());
  if (end > m_length) {
    m_length = end;
    m_data[m_length] = 0;
  }
}

void clsStringBuilder::Remove(qint32 pos, qint32 n) {
  alive();
  if (n < 1 || pos < 1 || pos > m_length + 1) return;
  const qint32 at = pos - 1;
  n = qMin(n, m_length - at);
  if (n <= 0) return;
  std::memmove(m_data + at, m_data + at + n, size_t(m_length - at - n) * 2);
  m_length -= n;
  m_data[m_length] = 0;
}

qint32 clsStringBuilder::Length() const {
  alive();
  return m_length;
}

int clsStringBuilder::CompareSpan(const char16_t *a, const char16_t *b, qint32 n, int compare) {
  return QStringView(a, n).compare(QStringView(b, n),
                                   compare == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

qint32 clsStringBuilder::FindFrom(qint32 start, QStringView search, int compare) const {
  if (start < 1) start = 1;
  if (start > m_length) return 0;
  const qsizetype i = view().indexOf(search, start - 1,
                                     compare == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive);
  return i < 0 ? 0 : qint32(i + 1);
}

qint32 clsStringBuilder::Find(qint32 start, QStringView search, QStringView delimiter,
                              int compare) const {
  alive();
  if (start - 1 > m_length) return 0;
  const qint32 sl = qint32(search.size()), dl = qint32(delimiter.size());
  const auto beginsWith = [&](QStringView what) {
    return m_length >= what.size() && CompareSpan(m_data, what.utf16(), qint32(what.size()), compare) == 0;
  };
  const auto endsWith = [&](QStringView what) {
    return m_length >= what.size() &&
           CompareSpan(m_data + m_length - what.size(), what.utf16(), qint32(what.size()), compare) == 0;
  };
  if (sl > 0) {
    if (m_length == 0) return 0;
    if (dl == 0) return FindFrom(start, search, compare);
    if (start == 1 && m_length == sl && CompareSpan(m_data, search.utf16(), sl, compare) == 0) return 1;
    const QString head = search.toString() + delimiter.toString();
    if (start == 1 && m_length >= sl + dl && beginsWith(head)) return 1;
    const QString inner = delimiter.toString() + head;
    if (const qint32 p = FindFrom(start, inner, compare); p > 0) return p + dl;
    const QString tail = delimiter.toString() + search.toString();
    if (m_length >= dl + (start - 1) + sl && endsWith(tail)) return m_length - sl + 1;
    return 0;
  }
  if (dl == 0) return 1;
  if (m_length == 0) return 0;
  if (start == 1 && beginsWith(delimiter)) return 1;
  if (const qint32 p = FindFrom(start, delimiter.toString() + delimiter.toString(), compare); p > 0)
    return p + dl;
  if (m_length >= dl + (start - 1) && endsWith(delimiter)) return m_length + 1;
  return 0;
}

} // namespace zerl
