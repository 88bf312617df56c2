// Shared helpers of the print tests: a sample list document built the way the lists build theirs,
// and handlers that answer the print dialog like a user.
#pragma once

#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/DOC_TABELLE.h"
#include "common/foundation/print/PrintSettings.h"
#include "platform/printkit/print_dialog.h"
#include "support/temp_env.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QSpinBox>
#include <functional>

namespace printtest
{

// What a user picks in the print dialog.
struct Choice {
    const char* output = "toFile"; // toPrinter, toScreen, toFile
    QString file{};
    const char* range = "rangeAll"; // rangeAll, rangeCurrent, rangeList
    QString pages{};
    int copies = 1;
};

// What the dialog offered when it was shown.
struct Offered {
    bool shown = false;
    bool printer = false, screen = false, file = false;
    QString checkedOutput, checkedRange;
    bool current = false;
    int copies = 0;
    QString title;
};

inline std::function<int(QDialog&)> answer(Choice choice, Offered* offered = nullptr)
{
    return [choice, offered](QDialog& dialog) {
        auto radio = [&dialog](const char* name) {
            return dialog.findChild<QRadioButton*>(QLatin1String(name));
        };
        if (offered) {
            offered->shown = true;
            offered->title = dialog.windowTitle();
            offered->printer = radio("toPrinter")->isEnabled();
            offered->screen = radio("toScreen")->isEnabled();
            offered->file = radio("toFile")->isEnabled();
            offered->current = radio("rangeCurrent")->isEnabled();
            for (const char* n : {"toPrinter", "toScreen", "toFile"})
                if (radio(n)->isChecked())
                    offered->checkedOutput = QLatin1String(n);
            for (const char* n : {"rangeAll", "rangeCurrent", "rangeList"})
                if (radio(n)->isChecked())
                    offered->checkedRange = QLatin1String(n);
            offered->copies = dialog.findChild<QSpinBox*>(QStringLiteral("copies"))->value();
        }
        radio(choice.output)->setChecked(true);
        radio(choice.range)->setChecked(true);
        dialog.findChild<QLineEdit*>(QStringLiteral("fileName"))->setText(choice.file);
        dialog.findChild<QLineEdit*>(QStringLiteral("pageList"))->setText(choice.pages);
        dialog.findChild<QSpinBox*>(QStringLiteral("copies"))->setValue(choice.copies);
        dialog.accept();
        return dialog.result();
    };
}

// The output the print dialog preselects when the caller names none: the printer when one is
// installed, else the PDF file.
inline QString preselectedOutput()
{
    return QPrinterInfo::availablePrinterNames().isEmpty() ? QStringLiteral("toFile")
                                                           : QStringLiteral("toPrinter");
}

inline std::function<int(QDialog&)> cancel()
{
    return [](QDialog& dialog) {
        dialog.reject();
        return dialog.result();
    };
}

inline QString makeLogo(const testsupport::TempDir& dir)
{
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(Qt::black);
    const QString path = dir.file(QStringLiteral("logo.png"));
    image.save(path);
    return path;
}

// A list of `pages` pages the way the lists build one: footer "Seite %s von %g" right-aligned at
// the bottom line, then per page A4 portrait with the settings' margins, the logo, a title, a
// rule across the page, a table of figures and umlaut names.
inline void buildSample(edk::AUSGABE& doc, const edk::PrintSettings& s, const QString& logo,
                        int pages)
{
    doc.DOC_FUSSZEILEN_MODUS();
    doc.WAEHLE_SCHRIFT(s.SName, s.SG3, 48, 0);
    doc.TXT_GERICHTET(-200000 - s.SG3, 2, QStringLiteral("Seite %s von %g"));
    doc.DOC_SEITEN_MODUS();
    for (int p = 1; p <= pages; ++p) {
        edk::beginListPage(doc, s);
        doc.DI_BITMAP_BLT(-200000 - 300, 0, 300, 150, logo);
        doc.WAEHLE_SCHRIFT(s.SName, s.SG1, 48, 1);
        doc.TXT_GERICHTET(0, 1, QStringLiteral("Prüflingsliste Übersicht"));
        doc.GDI_LINE(0, 200, -200000, 200);
        doc.WAEHLE_SCHRIFT(s.SName, s.SG2, 48, 0);
        edk::DOC_TABELLE table(doc, 0, 300, 3, 4);
        table.TAB_SETZE_SPALTENBREITE(1, 800);
        table.TAB_SETZE_SPALTENBREITE(2, 300);
        table.TAB_SETZE_SPALTENBREITE(3, 300);
        table.TAB_ZEILENHOEHE(70);
        table.WAEHLE_FARBE(11);
        table.WAEHLE_FARB_PINSEL();
        table.WAEHLE_FARBE(7);
        table.TAB_RAHMEN(1, 1, 3, 1, 5, 5, 2, 17);
        table.TAB_SETZE_ZELLE(1, 1, 5, QStringLiteral("Name"), 1);
        table.TAB_SETZE_ZELLE(2, 1, 0, QStringLiteral("Punkte"), 3);
        table.TAB_SETZE_ZELLE(3, 1, 0, QStringLiteral("Note"), 3);
        const QString names[] = {QStringLiteral("Jürgen Müller"), QStringLiteral("Änne Weiß"),
                                 QStringLiteral("Ölaf Groß")};
        for (int r = 0; r < 3; ++r) {
            table.TAB_SETZE_ZELLE(1, r + 2, 5, names[r], 1);
            table.TAB_SETZE_ZELLE(2, r + 2, 0, QString::number(p * 10 + r), 3);
            table.TAB_SETZE_ZELLE(3, r + 2, 0, QString::number(r + 1), 3);
        }
        table.TAB_RAHMEN(1, 1, 3, 4, 0, 0, 5, 15);
        doc.GDI_LINE(0, table.TAB_UNTERER_RAND() + 50, -200000, table.TAB_UNTERER_RAND() + 50);
    }
}

} // namespace printtest
