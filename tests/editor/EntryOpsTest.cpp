// Check/Repair over the DL-40 file, and the operations on the shown entry.
#include "EditorWindowFixture.h"

#include "editor/EntryOps.h"
#include "editor/PageView.h"

using namespace zerl;
using namespace zerl::test;

namespace {
// A progress window that the user closes after a number of steps.
class ClosingProgress final : public ProgressSink {
public:
  explicit ClosingProgress(int closeAfter) : m_left(closeAfter) {}
  void begin(int maximum) override { total = maximum; }
  bool isShown() const override { return m_left > 0; }
  void step() override { --m_left; }
  int total = 0;

private:
  int m_left;
};
} // namespace

TEST_F(EditorFileTest, CheckRepairFixesAndLogsThenFindsNothing) {
  openRecorder();
  ClosingProgress progress(1000);
  EXPECT_FALSE(BeginCheckRepair());
  CheckRepairOutcome out = WalkCheckRepair(progress, nullptr, nullptr);
  EndCheckRepair(false);
  EXPECT_EQ(progress.total, 1 + 6 + 4 + 1);
  EXPECT_FALSE(out.aborted);
  EXPECT_EQ(out.logColour, kRepairLogOrange);
  EXPECT_EQ(editorState().RepairLog,
            QStringLiteral("REPAIR LOG\r\n\r\nSetup & Units\r\nTest Data\r\n"
                           " 002: Ramp rate: 20 -> 0\r\nChannels\r\nService\r\n"));
  EXPECT_EQ(tab(2).Entries[2], QStringLiteral("T002t1n\"Ramp\"l0h100d3600s80r0c2w0"));
  EXPECT_TRUE(editorState().DataChanged);

  // A second run, after No to the save question, finds nothing and leaves the mark on.
  dialogs.messageAnswers = {MsgResult::No};
  EXPECT_TRUE(BeginCheckRepair());
  EXPECT_EQ(dialogs.messages(),
            QStringList{QStringLiteral("Do you want to save your changes first?")});
  out = WalkCheckRepair(progress, nullptr, nullptr);
  EndCheckRepair(true);
  EXPECT_EQ(out.logColour, kRepairLogGreen);
  EXPECT_EQ(
      editorState().RepairLog,
      QStringLiteral("REPAIR LOG\r\n\r\nSetup & Units\r\nTest Data\r\nChannels\r\nService\r\n"));
  EXPECT_TRUE(editorState().DataChanged);
  EXPECT_FALSE(editorState().CheckRepairMode);
}

TEST_F(EditorFileTest, ClosingTheProgressWindowAbortsTheRun) {
  openRecorder();
  ClosingProgress progress(3);
  const CheckRepairOutcome out = WalkCheckRepair(progress, nullptr, nullptr);
  EXPECT_TRUE(out.aborted);
  EXPECT_EQ(out.logColour, kRepairLogOrange);
  EXPECT_TRUE(editorState().RepairLog.endsWith(QStringLiteral("\r\nAborted before completion!")));
  EXPECT_EQ(tab(2).Current, 2); // the entry reached
  EndCheckRepair(false);
}

TEST_F(EditorFileTest, CopyToNumbersTheCopyAndMarksItsId) {
  openRecorder();
  editorState().ShownTab = 2;
  tab(2).Current = 2;
  BuildPage(10700);
  ASSERT_TRUE(CopyEntryTo(2, 5));
  EXPECT_TRUE(dialogs.calls.isEmpty()); // empty target: no question
  EXPECT_EQ(tab(2).Entries[5], QStringLiteral("T005t1n\"*amp\"l0h100d3600s80r20c2w0"));
  EXPECT_TRUE(editorState().DataChanged);

  dialogs.messageAnswers = {MsgResult::No};
  EXPECT_FALSE(CopyEntryTo(2, 1));
  EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Overwrite Data\r\nARE YOU SURE?")});
  EXPECT_TRUE(dialogs.calls[0].cautious);
  EXPECT_EQ(tab(2).Entries[1], QStringLiteral("T001t0n\"Warm up\"l-20h120d600s25r5c1w3"));
}

TEST_F(EditorFileTest, DefaultAndDeleteOfTheShownEntry) {
  openRecorder();
  editorState().ShownTab = 3;
  tab(3).Current = 3;
  BuildPage(10700);
  ASSERT_TRUE(editorState().EntryEmpty);
  ASSERT_TRUE(ApplyDefaultData()); // an empty entry: no question
  EXPECT_TRUE(dialogs.calls.isEmpty());
  EXPECT_EQ(tab(3).Entries[3], QStringLiteral("C003n\"Input 3\"y0f10q0j1"));

  BuildPage(10700);
  dialogs.messageAnswers = {MsgResult::No};
  EXPECT_FALSE(ApplyDefaultData());
  EXPECT_EQ(dialogs.calls.last().title, QStringLiteral("Set Channels to Default Values"));

  // Delete keeps entry 1 but still counts as a change; a later entry is emptied.
  editorState().DataChanged = false;
  tab(3).Current = 1;
  dialogs.messageAnswers = {MsgResult::Yes};
  ASSERT_TRUE(DeleteEntryData());
  EXPECT_EQ(dialogs.calls.last().title, QStringLiteral("Delete Channels Data"));
  EXPECT_FALSE(tab(3).Entries[1].isEmpty());
  EXPECT_TRUE(editorState().DataChanged);
  tab(3).Current = 3;
  dialogs.messageAnswers = {MsgResult::Yes};
  ASSERT_TRUE(DeleteEntryData());
  EXPECT_TRUE(tab(3).Entries[3].isEmpty());
}

TEST_F(EditorFileTest, DefaultsOfTheSelectorsTabRescaleItsFollowers) {
  openRecorder();
  // Setup in Fahrenheit; its defaults bring it back to Celsius, and the set point of every
  // Test Data entry follows: 212 F on -58..302 (offset 32) is 100 C.
  tab(1).Entries[0] = QStringLiteral("S000u1a14b194g1i1m5k7o\"Lab 2\"p1q50");
  tab(2).Entries[1] = QStringLiteral("T001t0n\"Warm up\"l-20h120d600s212r5c1w3");
  RefreshAllScales();
  editorState().ShownTab = 1;
  BuildPage(10700);
  dialogs.messageAnswers = {MsgResult::Yes};
  ASSERT_TRUE(ApplyDefaultData());
  EXPECT_TRUE(tab(2).Entries[1].contains(QStringLiteral("s100r5")));
}
