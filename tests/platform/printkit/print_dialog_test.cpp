// The kit's print dialog: enable flags, given fields as presets, the written-back record, and
// the checks that keep the dialog open.
#include "platform/printkit/print_dialog.h"
#include "platform/ui/scripted_ui.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace printkit;

namespace
{

template <class T> T* child(QDialog& d, const char* name)
{
    auto* w = d.findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(w) << name;
    return w;
}

struct Doc {
    DocKey key = newDocument(QStringLiteral("Prüfer"));
    Doc()
    {
        pageMode(key);
        for (int i = 0; i < 3; ++i)
            newPage(key);
    }
    ~Doc() { freeDocument(key); }
};

TEST(PrintDialog, EnableFlagsSwitchEachControl)
{
    const struct {
        std::uint32_t flag;
        const char* control;
    } controls[] = {
        {EnableScreen, "toScreen"},
        {EnablePrinter, "toPrinter"},
        {EnableAllPages, "rangeAll"},
        {EnableCurrentPage, "rangeCurrent"},
        {EnablePageList, "rangeList"},
        {EnablePrinterChoice, "printer"},
        {EnablePrinterSettings, "printerSettings"},
        {EnableHelp, "help"},
        {EnableCopies, "copies"},
    };
    Doc doc;
    for (const auto& c : controls) {
        SCOPED_TRACE(c.control);
        PrintDialogRecord on{nullptr, doc.key, {}, 0, 0, 0, 1023u, 0, {}, {}};
        on.paper = {2100, 2970, 200, 100, 100, 150};
        PrintDialog all(on, nullptr);
        EXPECT_TRUE(child<QWidget>(all, c.control)->isEnabled());
        PrintDialogRecord off = on;
        off.enableFlags = 1023u & ~c.flag;
        PrintDialog without(off, nullptr);
        EXPECT_FALSE(child<QWidget>(without, c.control)->isEnabled());
    }
    // Pages laid out already (no paper given): "Eigenschaften..." could change nothing of them.
    PrintDialogRecord laidOut{nullptr, doc.key, {}, 0, 0, 0, 1023u, 0, {}, {}};
    PrintDialog withoutPaper(laidOut, nullptr);
    EXPECT_FALSE(child<QWidget>(withoutPaper, "printerSettings")->isEnabled());
    // The PDF file needs no printer: it is offered also where the caller's flags leave it out.
    PrintDialogRecord noFileFlag{nullptr, doc.key, {}, 0, 0, 0, 1023u & ~EnableFile, 0, {}, {}};
    PrintDialog dialog(noFileFlag, nullptr);
    EXPECT_TRUE(child<QWidget>(dialog, "toFile")->isEnabled());
}

TEST(PrintDialog, GivenFieldsPresetTheDialogAndOthersAreIgnored)
{
    Doc doc;
    PrintDialogRecord record{nullptr,
                             doc.key,
                             {},
                             TargetFile,
                             RangeList,
                             4,
                             1023u,
                             0,
                             QStringLiteral("1;3"),
                             QStringLiteral("/tmp/x.pdf")};
    {
        // Nothing given: the printer when one is installed, else the file; all pages.
        PrintDialog dialog(record, nullptr);
        const bool printers = !QPrinterInfo::availablePrinterNames().isEmpty();
        EXPECT_TRUE(child<QRadioButton>(dialog, printers ? "toPrinter" : "toFile")->isChecked());
        EXPECT_TRUE(child<QRadioButton>(dialog, "rangeAll")->isChecked());
        EXPECT_EQ(child<QSpinBox>(dialog, "copies")->value(), 1);
        EXPECT_TRUE(child<QLineEdit>(dialog, "pageList")->text().isEmpty());
        EXPECT_TRUE(child<QLineEdit>(dialog, "fileName")->text().isEmpty());
    }
    record.givenFields = GivenTarget | GivenRange | GivenPageList | GivenFileName | GivenCopies;
    PrintDialog dialog(record, nullptr);
    EXPECT_TRUE(child<QRadioButton>(dialog, "toFile")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(dialog, "rangeList")->isChecked());
    EXPECT_EQ(child<QSpinBox>(dialog, "copies")->value(), 4);
    EXPECT_EQ(child<QLineEdit>(dialog, "pageList")->text(), QStringLiteral("1;3"));
    EXPECT_EQ(child<QLineEdit>(dialog, "fileName")->text(), QStringLiteral("/tmp/x.pdf"));
    PrintDialogRecord back;
    dialog.writeBack(back);
    EXPECT_EQ(back.target, TargetFile);
    EXPECT_EQ(back.range, RangeList);
    EXPECT_EQ(back.copies, 4);
    EXPECT_EQ(back.pageList, QStringLiteral("1;3"));

    // A given target that is not enabled falls back to the first allowed one.
    record.target = TargetScreen;
    record.enableFlags = 1023u & ~EnableScreen;
    PrintDialog noScreen(record, nullptr);
    EXPECT_FALSE(child<QRadioButton>(noScreen, "toScreen")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(noScreen, "toPrinter")->isChecked() ||
                child<QRadioButton>(noScreen, "toFile")->isChecked());
}

// With no printer installed the file is preselected unless the caller asks for the screen, and
// OK with "Drucker" shows the kit's error box and keeps the dialog open with every choice kept.
TEST(PrintDialog, WithoutPrinterTheFileIsTheDefaultAndThePrinterErrorKeepsTheDialog)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "a printer is installed on this machine; these cases need none";
    Doc doc;
    const struct {
        const char* what;
        std::int32_t target;
        std::uint32_t given;
        const char* checked;
    } presets[] = {
        {"nothing given", TargetPrinter, 0, "toFile"},
        {"printer given", TargetPrinter, GivenTarget, "toFile"},
        {"screen given", TargetScreen, GivenTarget, "toScreen"},
        {"file given", TargetFile, GivenTarget, "toFile"},
    };
    for (const auto& c : presets) {
        SCOPED_TRACE(c.what);
        PrintDialogRecord record{nullptr, doc.key, {}, c.target, 0, 0, 1022u, c.given, {}, {}};
        PrintDialog dialog(record, nullptr);
        EXPECT_TRUE(child<QRadioButton>(dialog, c.checked)->isChecked());
        EXPECT_TRUE(child<QLineEdit>(dialog, "fileName")->isEnabled() ==
                    (QLatin1String(c.checked) == QLatin1String("toFile")));
        // The printer list is not left empty: it says why the file is preselected.
        auto* printer = child<QComboBox>(dialog, "printer");
        ASSERT_EQ(printer->count(), 1);
        EXPECT_EQ(printer->currentText(),
                  QStringLiteral("(kein Drucker eingerichtet – Ausgabe als Datei)"));
    }

    // The printer error: one box with the kit's text; nothing closes, nothing is reset. The
    // boxes go through the message-box layer the record names.
    ui::ScriptedUi boxes;
    PrintDialogRecord record{nullptr, doc.key, {}, 0, 0, 0, 1023u, 0, {}, {}};
    record.ui = &boxes;
    loadDriver(doc.key, QStringLiteral("Kein Drucker 4711"));
    PrintDialog dialog(record, nullptr);
    child<QRadioButton>(dialog, "toPrinter")->setChecked(true);
    child<QRadioButton>(dialog, "rangeList")->setChecked(true);
    child<QLineEdit>(dialog, "pageList")->setText(QStringLiteral("2-3"));
    child<QSpinBox>(dialog, "copies")->setValue(3);
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].kind, ui::Kind::Error);
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("Fehler"));
    EXPECT_EQ(boxes.boxes[0].text,
              QStringLiteral("Angegebener Drucker wurde nicht gefunden Fehler:Nr.:0000000008"));
    EXPECT_TRUE(child<QRadioButton>(dialog, "toPrinter")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(dialog, "rangeList")->isChecked());
    EXPECT_EQ(child<QLineEdit>(dialog, "pageList")->text(), QStringLiteral("2-3"));
    EXPECT_EQ(child<QSpinBox>(dialog, "copies")->value(), 3);
    // The user turns to the file: the dialog closes with it.
    child<QRadioButton>(dialog, "toFile")->setChecked(true);
    child<QLineEdit>(dialog, "fileName")->setText(QStringLiteral("/tmp/liste.pdf"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    freeDriver(doc.key);
}

TEST(PrintDialog, ChecksKeepTheDialogOpen)
{
    Doc doc;
    struct Case {
        const char* what;
        const char* output;
        const char* range;
        QString pages;
        QString file;
        bool accepted;
    };
    const Case cases[] = {
        {"file without name", "toFile", "rangeAll", {}, {}, false},
        {"bad page list", "toScreen", "rangeList", QStringLiteral("1;x"), {}, false},
        {"descending range", "toScreen", "rangeList", QStringLiteral("5-2"), {}, false},
        {"empty page list", "toScreen", "rangeList", {}, {}, false},
        {"good page list", "toScreen", "rangeList", QStringLiteral("1;5;10-20"), {}, true},
        {"file with name", "toFile", "rangeAll", {}, QStringLiteral("/tmp/a.pdf"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::ScopedUi ui;
        PrintDialogRecord record{nullptr, doc.key, {}, 0, 0, 0, 1023u, 0, {}, {}};
        PrintDialog dialog(record, nullptr);
        child<QRadioButton>(dialog, c.output)->setChecked(true);
        child<QRadioButton>(dialog, c.range)->setChecked(true);
        child<QLineEdit>(dialog, "pageList")->setText(c.pages);
        child<QLineEdit>(dialog, "fileName")->setText(c.file);
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(ui->boxes.size(), c.accepted ? 0u : 1u);
    }
}

TEST(PrintDialog, BrowseFillsTheFileNameAndTheRecordComesBack)
{
    Doc doc;
    ui::ScopedUi ui;
    ui->paths.push_back(QStringLiteral("/tmp/gewählt.pdf"));
    ui->dialogHandlers.push_back([](QDialog& d) {
        child<QRadioButton>(d, "toFile")->setChecked(true);
        child<QPushButton>(d, "browse")->click();
        child<QRadioButton>(d, "rangeCurrent")->setChecked(true);
        child<QSpinBox>(d, "copies")->setValue(2);
        d.accept();
        return d.result();
    });
    PrintDialogRecord record{nullptr, doc.key, {}, TargetScreen, 0, 0, 1023u, 0, {}, {}};
    ASSERT_EQ(dlgPrint(record), 1);
    EXPECT_EQ(record.target, TargetFile);
    EXPECT_EQ(record.fileName, QStringLiteral("/tmp/gewählt.pdf"));
    EXPECT_EQ(record.range, RangeCurrent);
    EXPECT_EQ(record.pageList, QStringLiteral("1")); // no preview: page 1
    EXPECT_EQ(record.copies, 2);
    EXPECT_EQ(ui->dialogs, std::vector<QString>{QStringLiteral("Drucken")});

    // Cancelled: 0, and the record keeps what the caller put in.
    ui->dialogHandlers.push_back([](QDialog& d) {
        d.reject();
        return d.result();
    });
    PrintDialogRecord untouched{nullptr, doc.key, {}, TargetScreen, 0, 0, 1023u, 0, {}, {}};
    EXPECT_EQ(dlgPrint(untouched), 0);
    EXPECT_EQ(untouched.target, TargetScreen);
    EXPECT_EQ(untouched.copies, 0);
}

} // namespace
