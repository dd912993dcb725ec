#pragma once
// The editor's model cells: the loaded template, the tab strip as the model sees it, the scale
// links, the parameter table of the shown section and the editor's flags. The editor window is a
// view over these; tests and the benchmark drive them without a window.
#include "common/DataTab.h"
#include "config/clsIni.h"

#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <memory>
#include <unordered_map>

namespace zerl {

constexpr int kScaleLinkCount = 16;
constexpr int kParamSlots = 57;
constexpr int kMaxConditionTests = 14;

// Parameter types of a template definition.
enum ParamTypeCode : quint16 {
  TypeEnter = 0,
  TypeIdList = 1, // also a linked Enter
  TypeSelect = 2,
  TypeList = 3,
  TypeBin4 = 4,
  TypeBin8 = 5,
  TypeSTime = 6,
  TypeText = 7,
  TypeScale = 8,
  TypeNoData = 9,
};

// A value of a data line: a quoted text (quotes kept), a number, or a number the rescaling left
// as its text form.
struct DataValue {
  bool IsText = false;
  QString Text;
  float Number = 0.0f;

  static DataValue number(float v) { return DataValue{false, QString(), v}; }
  static DataValue text(const QString &t) { return DataValue{true, t, 0.0f}; }
  bool isQuoted() const { return IsText && Text.startsWith(QLatin1Char('"')); }
  // The number the value stands for; a quoted text reads 0.
  double numeric() const;
  // The value as it stands in a data line.
  QString lineText() const;
};

struct ParamDef {
  QString ParamTag;
  QString ParamLabel;
  QString ParamUnits;
  quint16 ParamType = TypeEnter;
  bool IsDisabled = false;
  bool IsMissing = false;
  bool IsDecimalScale = false;
  DataValue ParamValue;
  float ParamMin = 0.0f;
  float ParamMax = 0.0f;
  qint16 LinkedTab = 0;
  QString IdTag;
};

struct ScaleLink {
  QString SelectorSection;
  qint16 SelectorTab = 0;
  QString SelectorTag; // empty: link unused
  QString ScaleSection;
  qint16 AppliedScale = 0;
  std::array<bool, kDataTabCount> UsedByTab{};

  bool inUse() const { return !SelectorTag.isEmpty(); }
};

// One tab of the strip as the window shows it.
struct TabView {
  QString Caption; // "&" doubled, as the strip holds it
  bool Visible = false;
  bool Enabled = false;
};

// Placement of the tab strip for a number of visible tabs (twips).
struct TabStripLayout {
  int TabsPerRow = 0;
  int StripHeight = 7580;
  int StripTop = 900;
  int HeaderTop = 660;
  int PageTop = 1520;
  int PageLeft = 600;
  bool operator==(const TabStripLayout &) const = default;
};

// What the model asks of the window. Every member has a do-nothing default so that the model
// runs without one.
class IEditorView {
public:
  virtual ~IEditorView() = default;
  // The strip was reset: tab 0 selected (after the switch handling of a previously shown tab),
  // every tab disabled, the parameter page hidden.
  virtual void tabStripReset(int previousTab) {}
  // A template load finished (tabs, captions, layout and TemplateInvalid are set).
  virtual void templateLoaded() {}
  // The rescaling progress bar: shown with a range, stepped, hidden.
  virtual void rescaleProgressShown(int minimum, int maximum, int value) {}
  virtual void rescaleProgressStep(int value) {}
  virtual void rescaleProgressHidden() {}
  // The time picker was set by the program.
  virtual void timePickerSet(int hours, int minutes, int seconds) {}

  // The editor window's parts that the file operations drive.
  // The information line (lblConfigInfo) changed.
  virtual void infoLineChanged() {}
  // The caption changed (EditorCaption).
  virtual void captionChanged() {}
  // Description and comments were read from a file or emptied: show them.
  virtual void headerTextsChanged() {}
  // The description and comments boxes are unlocked (Open and New).
  virtual void headerTextsUnlocked() {}
  // Before Save, Export and Print: the window puts the boxes' texts into the model.
  virtual void collectHeaderTexts() {}
  // The repair log is to be shown (text in RepairLog) or hidden.
  virtual void repairLogShown(bool shown, quint32 backColour) {}
  // While the template program runs the window takes no further commands.
  virtual void setWorking(bool working) {}
  // The copy frame's entry boxes go back to "1" (disabled while that happens).
  virtual void copyBoxesReset() {}
  // Tab 0 is selected and the tab switch runs for it (New).
  virtual void showHeaderTab() {}
};

// A key of a template section: its name (the tag), its value (the definition) and the first
// fields of the value as GetCsvField gives them.
struct TemplateDefinition {
  static constexpr int kKeptFields = 6;
  QString Name;
  QString Definition;
  std::array<QString, kKeptFields> Fields;
  QString field(int n) const; // 1-based
};

// What has been read of one section of the loaded template.
struct TemplateSectionReads {
  bool HaveDefinitions = false;
  QList<TemplateDefinition> Definitions;
  std::array<bool, 128> KeyTags{}; // the one-character key names, by character
  QStringList SortedNames;         // to tell quickly that no key begins with a text
  QHash<QString, QString> Values;  // by key name as asked
  // For a tab's section, per key in file order: its [Skip2] and [Skip3] condition lists.
  bool HaveConditions = false;
  QStringList Skip2, Skip3;
};

struct EditorState {
  std::unique_ptr<clsIni> TemplateIni = std::make_unique<clsIni>();
  qint16 TabCount = 0;
  bool TemplateInvalid = true;
  qint16 PageOffset = 0;

  std::array<TabView, kDataTabCount> Tabs;
  qint16 ShownTab = 0;      // the tab the strip shows
  bool PageVisible = false; // the parameter page
  TabStripLayout StripLayout;
  int VisibleTabCount = 0;

  std::array<ScaleLink, kScaleLinkCount> ScaleLinks;

  std::array<ParamDef, kParamSlots> ParamDefs;
  qint16 ParamCount = 0; // keys of the section last loaded (at most kParamSlots)
  QString ParamSection;  // the section last loaded
  // The entry ParamDefs were loaded from: its tab (-1 when they describe no entry any more) and
  // its number. A page is only ever stored back into that entry.
  qint16 ParamTab = -1;
  qint16 ParamEntry = 0;

  bool EntryEmpty = true;
  bool DataChanged = false;
  bool ShowAllErrors = true;
  bool CheckRepairMode = false;
  QString RepairLog; // the repair log's text

  QString InstrumentLine;

  // The editor window's file state.
  std::array<QString, 16> CommentLines; // slots 1..15 of the kept ";" lines
  QString LanguageTag;
  QString DataFilePath;
  QString Caption;
  QString InfoLine;    // lblConfigInfo; a CR between its two parts
  QString Description; // txtDescription as the model last saw it
  QString CommentsRtf; // txtComments' RTF source as the model last saw it
  bool ShowTags = false;

  // The time picker holds the times of one day.
  int PickerHours = 0;
  int PickerMinutes = 0;
  int PickerSeconds = 0;

  // Reads of the loaded template by section name, each made once: the template is loaded
  // read-only and the editor never changes it.
  std::unordered_map<QString, TemplateSectionReads> TemplateReads; // nodes stay put

  IEditorView *View = nullptr; // not owned
  IEditorView &view();
};

EditorState &editorState();
void resetEditorState();

} // namespace zerl
