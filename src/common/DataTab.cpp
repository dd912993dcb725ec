#include "common/DataTab.h"

#include <memory>

namespace zerl {

static DataTabArray &storage() {
  // 26 x 1000 strings: kept on the heap, made once.
  static auto tabs = std::make_unique<DataTabArray>();
  return *tabs;
}

void DataTab::reset() {
  Section = QString();
  MenuCode = QString();
  Count = 0;
  Current = 0;
  for (QString &e : Entries)
    if (!e.isNull()) e = QString();
  IsDiagnostic = false;
  IsOptional = false;
}

DataTabArray &DataTabs() { return storage(); }
void resetDataTabs() {
  for (DataTab &t : storage()) t.reset();
}

} // namespace zerl
