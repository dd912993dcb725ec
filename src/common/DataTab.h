#pragma once
// One data section of an instrument's settings, shared by the bus side and the editor.
#include <QString>
#include <array>

namespace zerl {

constexpr int kDataTabCount = 26;   // slots 0..25; 0 is the editor's header page
constexpr int kMaxEntries = 999;    // entries 1..999; 0 holds a single-entry line

struct DataTab {
  QString Section;
  QString MenuCode;
  qint16 Count = 0;
  qint16 Current = 0;
  std::array<QString, kMaxEntries + 1> Entries;
  bool IsDiagnostic = false;
  bool IsOptional = false;

  // As a fresh tab. Only the entries in use are touched: a whole new array of a thousand texts
  // per tab made resetting the tabs cost more than reading a file into them.
  void reset();
};

using DataTabArray = std::array<DataTab, kDataTabCount>;

DataTabArray &DataTabs();
void resetDataTabs();

} // namespace zerl
