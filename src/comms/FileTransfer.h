#pragma once
// Reading an instrument into a data file and writing a data or configuration file back.
// Window-free: the only window is the progress window; mainWindow (optional) is where it goes.
#include <QString>

class QWidget;

namespace zerl {

// Identifies the instrument on the current device, reads every data block that "zerl.ini"
// lists for it with the "Reading" progress window, asks for a file name and writes the data
// file. Stops without writing on Cancel or when the progress window is closed.
void SaveInstrumentToFile(QWidget *mainWindow = nullptr);

// The "Open File" dialog for a data or configuration file; empty when cancelled.
QString ChooseDataFile();

// Sends a data file to the instrument on the current device after the identity and count
// checks; true when every line was sent without a failure.
bool SetInstrumentFromFile(const QString &path, QWidget *mainWindow = nullptr);

// Sends a configuration file line by line and ends with a message box.
void SendConfigurationFile(const QString &path);

// Filters of the file dialogs.
inline const char *kSaveDataFilter =
    "Data files (*.tav)|*.tav|Old data files (*.txt)|*.txt|All files (*.*)|*.*";
inline const char *kOpenDataFilter =
    "Data files (*.tav)|*.tav|Old data files (*.txt)|*.txt|Configuration data files "
    "(*.tavc)|*.tavc|All files (*.*)|*.*";

} // namespace zerl
