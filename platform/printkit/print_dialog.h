// The kit's print dialog "Drucken": printer and its settings, the document name, the output
// (Drucker, Bildschirm, Datei with a file name and a browse button), the range (Alles, Aktuelle
// Seite, Seiten with a page list such as 1;5;10-20) and the number of copies. The caller fills a
// PrintDialogRecord; the dialog reads the fields the record marks as given and writes the choice
// back on OK. Runs through the record's message-box layer (the process-wide one when the record
// names none), so tests answer it with a dialog handler.
//
// "Datei" (a PDF file) is offered in every dialog, since it needs no printer; with no printer
// installed it is the preselected output. OK with "Drucker" on a printer that cannot be found
// shows the kit's error box and keeps the dialog open with every choice as it was, so that the
// user can pick another printer or the file.
#pragma once

#include "platform/printkit/kit.h"
#include "platform/printkit/paper_layout.h"
#include "platform/printkit/preview.h"
#include "platform/ui/ui.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <cstdint>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace printkit
{

// Enable flags: one bit per control of the dialog.
enum EnableFlag : std::uint32_t {
    EnableFile = 1, // kept in the callers' flag words; the file output is always offered
    EnableScreen = 2,
    EnablePrinter = 4,
    EnableAllPages = 8,
    EnableCurrentPage = 16,
    EnablePageList = 32,
    EnablePrinterChoice = 64,
    EnablePrinterSettings = 128,
    EnableHelp = 256,
    EnableCopies = 512,
};

// Given fields: which record fields the dialog takes over as its presets.
enum GivenField : std::uint32_t {
    GivenTarget = 1,
    GivenRange = 2,
    GivenPageList = 4,
    GivenFileName = 8,
    GivenCopies = 16,
};

enum Target : std::int32_t { TargetNone = 0, TargetPrinter = 1, TargetFile = 2, TargetScreen = 3 };
enum Range : std::int32_t { RangeNone = 0, RangeAll = 1, RangeCurrent = 2, RangeList = 3 };

struct PrintDialogRecord {
    QWidget* owner = nullptr;
    DocKey document = 0;
    // The preview whose shown page is "the current page"; page 1 when there is none.
    QPointer<PreviewWidget> preview;
    std::int32_t target = TargetScreen;
    std::int32_t range = RangeNone;
    std::int32_t copies = 0;
    std::uint32_t enableFlags = 0;
    std::uint32_t givenFields = 0;
    QString pageList; // at most 255 characters
    QString fileName; // at most 255 characters
    // The message-box layer of the run; nullptr: the process-wide one.
    ui::Ui* ui = nullptr;
    // The paper and margins the pages will be laid out on. "Eigenschaften..." shows them and the
    // user's change comes back here. Not given (a document whose pages are laid out already, as
    // in a preview): "Eigenschaften..." is not offered, since a change could not reach the pages.
    PaperLayout paper{};
};

// Shows the print dialog for the record; 1 when it was closed with OK (the record then holds the
// choice), 0 otherwise. With the printer chosen, the chosen printer becomes the document's driver.
std::int32_t dlgPrint(PrintDialogRecord& record);

// The dialog itself; object names of its controls are stable for tests and help.
class PrintDialog : public QDialog
{
    Q_OBJECT
  public:
    PrintDialog(const PrintDialogRecord& record, QWidget* parent);
    // Copies the user's choice into the record.
    void writeBack(PrintDialogRecord& record) const;

    void accept() override;

  private:
    ui::Ui& boxes() const;
    // False (after the kit's error box) when "Drucker" is chosen and the printer is missing.
    bool printerFound();
    void updateEnabled();
    void browse();
    void printerSettings();

    PrintDialogRecord preset_;
    QComboBox* printer_ = nullptr;
    QPushButton* settings_ = nullptr;
    QRadioButton* toPrinter_ = nullptr;
    QRadioButton* toScreen_ = nullptr;
    QRadioButton* toFile_ = nullptr;
    QLineEdit* fileName_ = nullptr;
    QPushButton* browse_ = nullptr;
    QRadioButton* all_ = nullptr;
    QRadioButton* current_ = nullptr;
    QRadioButton* list_ = nullptr;
    QLineEdit* pages_ = nullptr;
    QSpinBox* copies_ = nullptr;
    QPushButton* help_ = nullptr;
    PaperLayout paper_;
};

} // namespace printkit
