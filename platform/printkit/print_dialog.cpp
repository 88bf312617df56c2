#include "platform/printkit/print_dialog.h"
#include "platform/printkit/preview.h"
#include "platform/ui/ui.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace printkit
{

namespace
{
constexpr int kTextLimit = 255;

QRadioButton* radio(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QRadioButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// The message-box layer the record names, else the process-wide one.
ui::Ui& boxesOf(const PrintDialogRecord& record)
{
    return record.ui ? *record.ui : ui::current();
}
} // namespace

PrintDialog::PrintDialog(const PrintDialogRecord& record, QWidget* parent)
    : QDialog(parent), preset_(record), paper_(record.paper)
{
    setWindowTitle(QStringLiteral("Drucken"));
    setObjectName(QStringLiteral("printDialog"));
    const std::uint32_t on = record.enableFlags;
    const std::uint32_t given = record.givenFields;

    auto* printerBox = new QGroupBox(QStringLiteral("Drucker"), this);
    printer_ = new QComboBox(printerBox);
    printer_->setObjectName(QStringLiteral("printer"));
    const QString current = chosenPrinter(record.document).isEmpty()
                                ? driverName(record.document)
                                : chosenPrinter(record.document);
    const QString fallback = QPrinterInfo::defaultPrinterName();
    // Each entry carries the printer's name as its data; the entry of a machine without printer
    // carries none, so that it is never taken for a printer.
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        printer_->addItem(name, name);
    const int index = printer_->findData(current.isEmpty() ? fallback : current);
    if (index >= 0)
        printer_->setCurrentIndex(index);
    const bool noPrinter = printer_->count() == 0;
    if (noPrinter)
        printer_->addItem(QStringLiteral("(kein Drucker eingerichtet – Ausgabe als Datei)"));
    printer_->setEnabled(on & EnablePrinterChoice);
    settings_ = new QPushButton(QStringLiteral("Eigenschaften..."), printerBox);
    settings_->setObjectName(QStringLiteral("printerSettings"));
    settings_->setEnabled((on & EnablePrinterSettings) && record.paper.given());
    connect(settings_, &QPushButton::clicked, this, &PrintDialog::printerSettings);
    auto* docName = new QLabel(documentName(record.document), printerBox);
    docName->setObjectName(QStringLiteral("documentName"));
    auto* printerForm = new QFormLayout(printerBox);
    auto* printerRow = new QHBoxLayout;
    printerRow->addWidget(printer_, 1);
    printerRow->addWidget(settings_);
    printerForm->addRow(QStringLiteral("Name:"), printerRow);
    printerForm->addRow(QStringLiteral("Dokument:"), docName);

    auto* outputBox = new QGroupBox(QStringLiteral("Ausgabe"), this);
    toPrinter_ = radio(QStringLiteral("Drucker"), "toPrinter", outputBox);
    toScreen_ = radio(QStringLiteral("Bildschirm"), "toScreen", outputBox);
    toFile_ = radio(QStringLiteral("Datei"), "toFile", outputBox);
    toPrinter_->setEnabled(on & EnablePrinter);
    toScreen_->setEnabled(on & EnableScreen);
    // The PDF file needs no printer: it is offered whatever the caller's flags say.
    toFile_->setEnabled(true);
    fileName_ = new QLineEdit(outputBox);
    fileName_->setObjectName(QStringLiteral("fileName"));
    fileName_->setMaxLength(kTextLimit);
    browse_ = new QPushButton(QStringLiteral("..."), outputBox);
    browse_->setObjectName(QStringLiteral("browse"));
    connect(browse_, &QPushButton::clicked, this, &PrintDialog::browse);
    auto* outputGroup = new QButtonGroup(this);
    outputGroup->addButton(toPrinter_, TargetPrinter);
    outputGroup->addButton(toScreen_, TargetScreen);
    outputGroup->addButton(toFile_, TargetFile);
    auto* outputGrid = new QGridLayout(outputBox);
    outputGrid->addWidget(toPrinter_, 0, 0);
    outputGrid->addWidget(toScreen_, 1, 0);
    outputGrid->addWidget(toFile_, 2, 0);
    outputGrid->addWidget(fileName_, 2, 1);
    outputGrid->addWidget(browse_, 2, 2);

    auto* rangeBox = new QGroupBox(QStringLiteral("Bereich"), this);
    all_ = radio(QStringLiteral("Alles"), "rangeAll", rangeBox);
    current_ = radio(QStringLiteral("Aktuelle Seite"), "rangeCurrent", rangeBox);
    list_ = radio(QStringLiteral("Seiten"), "rangeList", rangeBox);
    all_->setEnabled(on & EnableAllPages);
    current_->setEnabled(on & EnableCurrentPage);
    list_->setEnabled(on & EnablePageList);
    pages_ = new QLineEdit(rangeBox);
    pages_->setObjectName(QStringLiteral("pageList"));
    pages_->setMaxLength(kTextLimit);
    pages_->setPlaceholderText(QStringLiteral("1;5;10-20"));
    auto* rangeGroup = new QButtonGroup(this);
    rangeGroup->addButton(all_, RangeAll);
    rangeGroup->addButton(current_, RangeCurrent);
    rangeGroup->addButton(list_, RangeList);
    auto* rangeGrid = new QGridLayout(rangeBox);
    rangeGrid->addWidget(all_, 0, 0);
    rangeGrid->addWidget(current_, 1, 0);
    rangeGrid->addWidget(list_, 2, 0);
    rangeGrid->addWidget(pages_, 2, 1);

    copies_ = new QSpinBox(this);
    copies_->setObjectName(QStringLiteral("copies"));
    copies_->setRange(1, 999);
    copies_->setEnabled(on & EnableCopies);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    help_ = buttons->addButton(QStringLiteral("Hilfe"), QDialogButtonBox::HelpRole);
    help_->setObjectName(QStringLiteral("help"));
    help_->setEnabled(on & EnableHelp);
    connect(help_, &QPushButton::clicked, this, [this] {
        boxes().information(
            this, QStringLiteral("Drucken"),
            QStringLiteral("Wählen Sie Drucker, Ausgabe, Bereich und Anzahl der "
                           "Exemplare.\r\nSeiten werden mit \";\" getrennt, Bereiche "
                           "mit \"-\" angegeben (z.B. 1;5;10-20)."));
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &PrintDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PrintDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(printerBox);
    layout->addWidget(outputBox);
    layout->addWidget(rangeBox);
    auto* copiesRow = new QFormLayout;
    copiesRow->addRow(QStringLiteral("Anzahl Exemplare:"), copies_);
    layout->addLayout(copiesRow);
    layout->addWidget(buttons);

    // Presets: a field is taken over only when the record marks it as given.
    QRadioButton* target = nullptr;
    if (given & GivenTarget) {
        target = record.target == TargetPrinter  ? toPrinter_
                 : record.target == TargetFile   ? toFile_
                 : record.target == TargetScreen ? toScreen_
                                                 : nullptr;
        if (target && !target->isEnabled())
            target = nullptr;
    }
    // With no printer installed the file is the preselected output, also where the caller
    // named the printer.
    if (noPrinter && (!target || target == toPrinter_))
        target = toFile_;
    for (QRadioButton* b : {toPrinter_, toScreen_, toFile_})
        if (!target && b->isEnabled())
            target = b;
    if (target)
        target->setChecked(true);

    QRadioButton* range = nullptr;
    if (given & GivenRange) {
        range = record.range == RangeAll       ? all_
                : record.range == RangeCurrent ? current_
                : record.range == RangeList    ? list_
                                               : nullptr;
        if (range && !range->isEnabled())
            range = nullptr;
    }
    for (QRadioButton* b : {all_, current_, list_})
        if (!range && b->isEnabled())
            range = b;
    if (range)
        range->setChecked(true);

    if (given & GivenPageList)
        pages_->setText(record.pageList.left(kTextLimit));
    if (given & GivenFileName)
        fileName_->setText(record.fileName.left(kTextLimit));
    copies_->setValue((given & GivenCopies) && record.copies > 0 ? record.copies : 1);

    connect(outputGroup, &QButtonGroup::idToggled, this, [this] { updateEnabled(); });
    connect(rangeGroup, &QButtonGroup::idToggled, this, [this] { updateEnabled(); });
    updateEnabled();
}

ui::Ui& PrintDialog::boxes() const
{
    return boxesOf(preset_);
}

bool PrintDialog::printerFound()
{
    if (!toPrinter_->isChecked())
        return true;
    // The printer the output will use: the one picked here, else the document's, else the
    // system's default printer.
    QString name = printer_->currentData().toString();
    if (name.isEmpty())
        name = chosenPrinter(preset_.document);
    if (name.isEmpty())
        name = driverName(preset_.document);
    const QPrinterInfo info =
        name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
    if (!info.isNull())
        return true;
    boxes().error(this, QStringLiteral("Fehler"),
                  errorReport(PrinterNotFound, errorMessage(PrinterNotFound)));
    return false;
}

void PrintDialog::updateEnabled()
{
    fileName_->setEnabled(toFile_->isChecked());
    browse_->setEnabled(toFile_->isChecked());
    pages_->setEnabled(list_->isChecked());
}

void PrintDialog::browse()
{
    const QString file =
        boxes().saveFileName(this, QStringLiteral("Drucken in Datei"), fileName_->text(),
                             QStringLiteral("PDF-Dateien (*.pdf)"));
    if (!file.isEmpty())
        fileName_->setText(file.left(kTextLimit));
}

void PrintDialog::printerSettings()
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer_->currentData().toString());
    QPrinter printer(info);
    // The dialog starts from the paper and margins the pages will be laid out on, and what the
    // user confirms there is what they are laid out on.
    applyPaper(paper_, printer);
    QPageSetupDialog dialog(&printer, this);
    if (boxes().exec(dialog) == QDialog::Accepted)
        paper_ = paperOf(printer);
}

void PrintDialog::accept()
{
    if (toFile_->isChecked() && fileName_->text().trimmed().isEmpty()) {
        boxes().warning(this, QStringLiteral("Drucken"),
                        QStringLiteral("Bitte geben Sie einen Dateinamen an."));
        return;
    }
    if (list_->isChecked() && (pages_->text().trimmed().isEmpty() ||
                               checkPageString(preset_.document, pages_->text()) != Ok)) {
        boxes().warning(this, QStringLiteral("Drucken"),
                        QStringLiteral("Die Seitenangabe ist ungültig.\r\nBeispiel: 1;5;10-20"));
        return;
    }
    if (!printerFound())
        return;
    QDialog::accept();
}

void PrintDialog::writeBack(PrintDialogRecord& record) const
{
    record.target = toPrinter_->isChecked()  ? TargetPrinter
                    : toFile_->isChecked()   ? TargetFile
                    : toScreen_->isChecked() ? TargetScreen
                                             : TargetNone;
    record.range = all_->isChecked()       ? RangeAll
                   : current_->isChecked() ? RangeCurrent
                   : list_->isChecked()    ? RangeList
                                           : RangeNone;
    record.copies = copies_->value();
    record.paper = paper_;
    record.fileName = fileName_->text().left(kTextLimit);
    if (record.range == RangeList)
        record.pageList = pages_->text().left(kTextLimit);
    else if (record.range == RangeCurrent)
        record.pageList = QString::number(record.preview ? record.preview->currentPage() : 1);
    else
        record.pageList.clear(); // every page
}

std::int32_t dlgPrint(PrintDialogRecord& record)
{
    PrintDialog dialog(record, record.owner);
    if (boxesOf(record).exec(dialog) != QDialog::Accepted)
        return 0;
    dialog.writeBack(record);
    const QString printer =
        dialog.findChild<QComboBox*>(QStringLiteral("printer"))->currentData().toString();
    if (record.target == TargetPrinter && !printer.isEmpty())
        choosePrinter(record.document, printer);
    return 1;
}

} // namespace printkit
