/*
 * Exports the calculated results of a period and part to a file and reports how it went. CSVEXPORT
 * checks the right and shows the dialog after SETUP; each change of year, season or part makes
 * HOLEDATEN count the candidates again and enable the OK button only if there are some. PSHOK
 * builds the order, blocks both buttons while ERGEBNISEXPORT runs, then opens the file if wanted
 * and shows a closing message. The cancel token is kept between runs, so it is reset after each
 * one.
 */
#include "examdesk/printing/Window_OUT_CSV.h"

#include "common/foundation/Datumsfeld.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/help/HelpKey.h"
#include "common/grading/Tabellenadapter.h"
#include "examdesk/printing/Ergebnisliste.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Icons.h"
#include "platform/ui/ui.h"
#include "ui_Ergeb_wnd.h"

#include <QFileInfo>

namespace edk::printing
{

namespace
{
constexpr int kBefehl = 28780;
}

ERGEB_WND::ERGEB_WND(edk::RunContext& context, QWidget* owner)
    : RunWindow(context, owner), ui_(std::make_unique<Ui::Ergeb_wnd>())
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("CSV_Out"));
    ui_->OCCPSHCANCEL->setIcon(shell::icons::RAUS());
    for (QWidget* w :
         {static_cast<QWidget*>(ui_->ODCTXT1), static_cast<QWidget*>(ui_->ODCTXT102)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, QColor(200, 225, 255));
        w->setPalette(p);
    }
    // The default way to open the finished file. It is a replaceable function, and PSHOK tests
    // that one is set before calling it.
    oeffnen = [this](QWidget* owner, const QString& file) {
        context_.mainWindow().openThroughMainWindow(owner, file);
    };
    connect(ui_->OCCPSHOK, &QPushButton::clicked, this, &ERGEB_WND::PSHOK);
    connect(ui_->OCCPSHCANCEL, &QPushButton::clicked, this, [this] { reject(); });
    connect(ui_->ODCCHK3, &QCheckBox::clicked, this, [this] {
        beschriften();
        HOLEDATEN();
    });
    connect(ui_->ODCCHK4, &QCheckBox::clicked, this, [this] {
        beschriften();
        HOLEDATEN();
    });
    // CHK2 depends on CHK5: switching CHK5 off also clears CHK2, so no hidden choice comes back
    // when CHK5 is ticked again.
    connect(ui_->ODCCHK5, &QCheckBox::clicked, this, [this](bool on) {
        if (!on)
            ui_->ODCCHK2->setChecked(false);
        ui_->ODCCHK2->setEnabled(on);
    });
    connect(ui_->ODCDTP1, &QDateEdit::dateChanged, this, [this] { HOLEDATEN(); });
}

ERGEB_WND::~ERGEB_WND() = default;

QString ERGEB_WND::zeitraum() const
{
    return zeitraumVon(ui_->ODCDTP1->date().year(), ui_->ODCCHK3->isChecked());
}

void ERGEB_WND::beschriften()
{
    ui_->ODCCHK3->setText(saisonText(ui_->ODCCHK3->isChecked()));
    ui_->ODCCHK4->setText(teilText(ui_->ODCCHK4->isChecked()));
}

bool ERGEB_WND::SETUP()
{
    ui_->ODCTXT1->setText(QStringLiteral("Matrix der Prüfungs-Berechnung\r\nAusgabe ohne Gewähr"));
    ui_->ODCCHK1->setChecked(true);
    const QString current = ZEITRAUM();
    {
        // The blocker ends with this block. It keeps setDate from loading a list while the season
        // box still has its old state; HOLEDATEN below loads once, with everything set.
        const QSignalBlocker b(ui_->ODCDTP1);
        ui_->ODCDTP1->setDate(QDate(current.left(4).toInt(), 1, 1));
    }
    ui_->ODCCHK3->setChecked(current.mid(4, 2) == QLatin1String("WI"));
    beschriften();
    HOLEDATEN();
    abbruch_.reset();
    return true;
}

void ERGEB_WND::HOLEDATEN()
{
    // Off until the new list is known, so an export cannot start on the old count. A failed load
    // and an empty period both leave it off.
    ui_->OCCPSHOK->setEnabled(false);
    const std::optional<QList<int>> found = kandidatenDesZeitraums(
        context_, zeitraum(), ui_->ODCCHK4->isChecked(), context_.settings().Beruf, false);
    // A period whose list could not be made leaves no list of another period behind to export.
    liste_ = found.value_or(QList<int>());
    // Blank stands for a list that could not be made, 0 for a period without candidates.
    ui_->ODCTXT102->setText(found ? QString::number(liste_.size()) : QString());
    ui_->OCCPSHOK->setEnabled(!liste_.isEmpty());
}

void ERGEB_WND::PSHOK()
{
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    if (laeuft_ || !shell::requireRight(context_, this, context_.RECHTESTRING, kBefehl))
        return;
    // liste_ does not go into the order: the export is told the period and part, and the list
    // serves this window for the count and the OK button.
    CsvAuftrag a;
    a.zeitraum = zeitraum();
    a.teil2 = ui_->ODCCHK4->isChecked();
    a.komplex = ui_->ODCCHK5->isChecked();
    // Tied to CHK5 once more, so a ticked CHK2 has no effect while CHK5 is clear.
    a.rahmen = a.komplex && ui_->ODCCHK2->isChecked();
    // Set before the export starts, so a repeated PSHOK or a PSHCANCEL during it returns without
    // doing anything.
    laeuft_ = true;
    ui_->OCCPSHOK->setEnabled(false);
    ui_->OCCPSHCANCEL->setEnabled(false);
    Tabellenadapter db(context_, this);
    last_ = ERGEBNISEXPORT(context_, this, db, a, zwischen, &abbruch_);
    // The candidates left out for a stored control character, named in the closing box.
    const QString ausgelassen =
        last_.ausgelassen.isEmpty()
            ? QString()
            : QStringLiteral("\r\n\r\n") +
                  ausgelassenKasten(context_, this,
                                    QStringLiteral("Nicht ausgegeben (ein gespeicherter Wert "
                                                   "enthält ein Steuerzeichen, bitte im Prüfling "
                                                   "korrigieren):"),
                                    last_.ausgelassen);
    if (last_.ok) {
        // Runs before the message box, and also for a cancelled export as long as the result is ok
        // and the file exists.
        if (ui_->ODCCHK1->isChecked() && QFileInfo::exists(last_.datei) && oeffnen)
            oeffnen(this, last_.datei);
        // ok and abgebrochen can both be set; the message then reports the cancel instead of
        // naming the folder.
        if (last_.abgebrochen)
            context_.ui().information(this, QStringLiteral("Abbruch"),
                                      QStringLiteral("Ausgabe-Vorgang abgebrochen") + ausgelassen);
        else
            // The folder the file was written to, in full: the temp folder as found at start.
            context_.ui().information(
                this, QStringLiteral("Fertig"),
                QStringLiteral("Ausgabe-Vorgang beendet\r\nSie finden die Datei ") +
                    QFileInfo(last_.datei).fileName() + QStringLiteral(" im Verzeichnis\r\n") +
                    withSlash(QFileInfo(last_.datei).absolutePath()) + ausgelassen);
    } else if (last_.abgebrochen && last_.anzahl == 0) {
        // Cancelled before the first candidate: no file was written.
        context_.ui().information(this, QStringLiteral("Abbruch"),
                                  QStringLiteral("Ausgabe-Vorgang abgebrochen") + ausgelassen);
    }
    // The next export gets the same token, and a request still raised would count against it.
    abbruch_.reset();
    ui_->OCCPSHOK->setEnabled(true);
    ui_->OCCPSHCANCEL->setEnabled(true);
    laeuft_ = false;
}

void ERGEB_WND::PSHCANCEL()
{
    if (laeuft_)
        return;
    // Names the base class, so the call goes straight to QDialog and past any override of reject.
    QDialog::reject();
}

void CSVEXPORT(edk::RunContext& context, QWidget* owner, const QString& rights)
{
    // The caller's rights decide about opening; PSHOK checks again with the rights held in the
    // context.
    if (!shell::requireRight(context, owner, rights, kBefehl))
        return;
    ERGEB_WND w(context, owner);
    if (w.SETUP())
        context.ui().exec(w);
}

} // namespace edk::printing
