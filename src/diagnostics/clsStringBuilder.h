#pragma once
// A growable text buffer for text that is appended to often and cut at the front (the
// terminal's display queue and review text). Appending is amortised constant time, cutting
// moves the rest in one block copy, and the buffer grows in whole units of 1 MiB so that a
// queue of tens of thousands of characters is never reallocated while in use.
// Positions are 1-based. compare == 1 ignores case; any other value compares exactly.
#include <QString>
#include <QStringView>
#include <stdexcept>

namespace zerl {

// Raised as the run-time errors of the buffer: 5 (page size, heap) and 17 (used after Destroy).
class StringBuilderError : public std::runtime_error {
public:
  StringBuilderError(int number, const char *text) : std::runtime_error(text), m_number(number) {}
  int number() const { return m_number; }

private:
  int m_number;
};

class clsStringBuilder {
public:
  clsStringBuilder();
  ~clsStringBuilder();
  clsStringBuilder(const clsStringBuilder &) = delete;
  clsStringBuilder &operator=(const clsStringBuilder &) = delete;

  QString ToString() const;
  void setStringData(const QString &text); // StringData: Clear, then Append
  // A read-only view of the text (empty when the buffer is empty), valid until the next change.
  QStringView ToStringPtr() const;
  QString ToStringLeft(qint32 n) const;
  QString ToStringMid(qint32 start, qint32 n) const;
  QString ToStringRight(qint32 n) const;

  void Clear();
  void Append(QStringView text);
  void AppendLine(QStringView text);
  void Insert(qint32 pos, QStringView text);
  void Overwrite(qint32 pos, QStringView text);
  void Remove(qint32 pos, qint32 n);

  qint32 Length() const;
  qint32 Find(qint32 start, QStringView search, QStringView delimiter = {},
              int compare = 0) const;

  // Bytes reserved, the terminating zero included, and the unit capacities are multiples of.
  qint64 Capacity() const { return m_capacity; }
  qint64 Unit() const { return m_unit; }
  // Releases the buffer; every member used afterwards raises error 17.
  void Destroy();

  static qint64 RoundUpToMultiple(qint64 value, qint64 unit);

private:
  void alive() const;
  void ensure(qint64 bytesNeeded, qint64 bytesOfText);
  void SetCapacity(qint64 bytes);
  qint32 FindFrom(qint32 start, QStringView search, int compare) const;
  static int CompareSpan(const char16_t *a, const char16_t *b, qint32 n, int compare);
  QStringView view() const { return QStringView(m_data, m_length); }

  char16_t *m_data = nullptr;
  qint32 m_length = 0;   // characters
  qint64 m_capacity = 0; // bytes
  qint64 m_unit = 0;
  bool m_destroyed = false;
};

} // namespace zerl
