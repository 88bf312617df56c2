// SUCH_WND: the buttons that open the side windows, the export, the service copy and the list
// print, and the menu command that opens the window.
#include "examdesk/candidates/Window_PRUEFLING.h"

#include "common/foundation/Datumsfeld.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/tables/Satzfolge.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/candidates/Pruefling_Druck.h"
#include "examdesk/candidates/Pruefling_Export.h"
#include "examdesk/candidates/Pruefling_Liste.h"
#include "examdesk/candidates/Window_MEMO.h"
#include "examdesk/candidates/Window_PRZU.h"
#include "examdesk/candidates/Window_WIEDERHOLUNG.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "platform/ui/ui.h"
#include "ui_Such_wnd.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace edk::candidates
{

// The side window lives on the stack for this call only and is shown only when its SETUP accepts
// the record number; a false result ends the button without a dialog.
void SUCH_WND::PSHZUSATZ()
{
    PRZU_WND w(context_, neighbours_.tools, this);
    if (w.SETUP(nRecno_))
        context_.ui().exec(w);
}

void SUCH_WND::PSHNOTIZ()
{
    MEMO_WND w(context_, this, neighbours_.openFile);
    if (w.SETUP(nRecno_))
        context_.ui().exec(w);
}
void SUCH_WND::PSHWIEDER()
{
    // The repeat window rebuilds this window's list, which empties the form.
    const QString recno = ui_->TXT102->text();
    // The record number is copied out of TXT102 before this question, because dropping the edits
    // empties the form; the repeat window thus gets the record that was shown when the button was
    // pressed.
    if (!eingabeVerwerfen(QStringLiteral("fortfahren")))
        return;
    WIEDER_WND w(context_, this);
    if (w.SETUP(recno))
        context_.ui().exec(w);
}
// Switches the window to the chain view: the list is refilled with the records that FOLGENUMMER
// links to the shown one, and the form is emptied. Declining to drop unsaved edits leaves
// everything as it was.
void SUCH_WND::PSHALLPRUEFLING()
{
    // Copied first, since the question and CLEARSLE below may both reset the form and with it the
    // current record; FOLGENUMMER still needs the old number.
    const uint32_t recno = nRecno_;
    if (!eingabeVerwerfen(QStringLiteral("fortfahren")))
        return;
    ui_->PSHALLPRUEFLING->setEnabled(false);
    CLEARSLE(false, true);
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui_->PSHNEU, ui_->PSHDRUCK, ui_->PSHSAVE, ui_->PSHZUSATZ, ui_->PSHDEL, ui_->PSHEMAIL,
             ui_->PSHWIEDER, ui_->PSHTOOLS, ui_->PSHIMPORT})
        w->setEnabled(false);
    ui_->TXT102->clear();
    ui_->CHK13->setChecked(true);
    // Marks the list as a chain; PSHAUSLAG passes this flag on in the export header.
    lAll_ = true;
    aList_.clear();
    const tables::FolgenErgebnis chain = tables::FOLGENUMMER(context_, this, false, recno);
    if (!chain.folge.empty() && tables::OPENDB(context_, QStringLiteral("PRUEFUNG"))) {
        tables::Db& db = *context_.runTables().SERVER_PRUEFUNG;
        ui_->TXT103->setText(QString::number(db.recordCount()));
        // Links without a record number are dropped and the rest sorted, so the rows follow the
        // record numbers and not the chain: links 12, 0, 7 give the rows 7, 12.
        std::vector<uint32_t> recnos;
        for (const tables::FolgeGlied& g : chain.folge)
            if (g.recno > 0)
                recnos.push_back(g.recno);
        std::sort(recnos.begin(), recnos.end());
        // A number the table cannot go to is skipped, so the list may be shorter than the chain.
        for (uint32_t n : recnos)
            if (db.goTo(n))
                aList_.push_back(listenZeile(context_, db, true));
        db.closeUnchanged();
    }
    if (!aList_.empty()) {
        fillView(aList_);
        ui_->LISTVIEW1->setEnabled(true);
        scrollList();
    } else {
        // The placeholder row goes to the view only. aList_ stays empty, so TXT101 shows 0 and
        // code that walks aList_ never meets a row without a record.
        fillView({platzhalterZeile()});
        for (QWidget* w :
             std::initializer_list<QWidget*>{ui_->LISTVIEW1, ui_->PSHDELVIEW, ui_->PSHAUSLAG})
            w->setEnabled(false);
    }
    ui_->TXT101->setText(QString::number(aList_.size()));
    if (!chain.folge.empty() && !chain.protokoll.trimmed().isEmpty())
        context_.ui().information(this, QStringLiteral("Hinweis"), chain.protokoll);
    // The form no longer holds a record, so the pending-edit and new-record flags and the values
    // remembered from the last record go too; otherwise a later action would ask about edits that
    // no longer exist.
    eingabe_.clear();
    lNeuRec_ = false;
    speichernHinweis();
    cAvnr_.clear();
    cName_.clear();
    cPrnr_.clear();
    cPrnrG_.clear();
}

// Exports the listed rows, reports the result and, after a complete export, offers to delete them.
// Everything up to the folder choice only collects the filter state for the export name, so
// cancelling there leaves no trace.
void SUCH_WND::PSHAUSLAG()
{
    if (!shell::requireRight(context_, this, shell::Right::Candidates))
        return;
    ExportKopf k;
    k.kette = lAll_;
    // The column constants count from 1 and value() from 0, hence the - 1. The empty test has to
    // come first, as front() on an empty vector is undefined.
    k.ersterName = aList_.empty() ? QString() : aList_.front().value(kName - 1);
    k.periodMode = periodMode();
    k.jahr = ui_->DTP3->date().year();
    k.winter = ui_->CHK4->isChecked();
    k.teil2 = GPTEIL();
    k.wiederholer = ui_->CHK9->isChecked();
    k.gruppe = ui_->SLE12->text();
    const QString name = exportName(this, k);
    // The backup folder, or the user's home when it is missing (ui::dialogStartFolder). A
    // cancelled folder choice ends the export.
    const QString parent = context_.ui().folder(
        this, QStringLiteral("Export-Pfad für die Auslagerungs-Datei auswählen"),
        context_.settings().SichPath);
    if (parent.trimmed().isEmpty())
        return;
    const ExportErgebnis r =
        auslagern(context_, neighbours_.groups, this, aList_, name, parent, jetzt());
    if (!r.gelaufen)
        return;
    QStringList lines{
        QStringLiteral("Es wurden %1 Prüflings-Datensätze ausgelagert.").arg(r.saetze),
        QStringLiteral("Es wurden %1 zugehörige Teil1-Tabellen ausgelagert.").arg(r.teil1),
        QStringLiteral("Es wurden %1 zugehörige Teil2-Tabellen ausgelagert.").arg(r.teil2)};
    // The warning lines appear only for counts above zero: with 12 records written and 2 failed,
    // this adds one line naming the 2 below the three totals.
    if (r.fehler)
        lines << QStringLiteral(
                     "ACHTUNG: %1 Prüflings-Datensätze konnten NICHT ausgelagert werden !")
                     .arg(r.fehler);
    if (r.tabellenFehler)
        lines << QStringLiteral("ACHTUNG: %1 Tabellen der Prüflinge konnten NICHT ausgelagert "
                                "werden !")
                     .arg(r.tabellenFehler);
    if (r.abgebrochen)
        lines << QStringLiteral("Der Vorgang wurde abgebrochen: es wurden nicht alle Datensätze "
                                "ausgelagert.");
    if (r.ordner.isEmpty())
        lines << QString() << QStringLiteral("Es wurde kein Ordner angelegt.");
    else
        lines << QString()
              << QStringLiteral("HINWEIS: Bei Export der Daten an einen anderen Rechner muss immer "
                                "der kpl. Ordner (möglichst als ZIP-Datei)")
              << r.ordner << QStringLiteral("übergeben werden.");
    context_.ui().information(this, QStringLiteral("Fertig"), lines.join(kCrLf));
    // Records are offered for deletion only when every listed record and every task table
    // was written: a deletion takes the candidates' tables with it.
    if (!r.vollstaendig())
        return;
    // PSHDELVIEW runs only after an explicit yes to this question, never as an automatic end of
    // the export.
    if (context_.ui().askYesNo(
            this, QStringLiteral("Anfrage"),
            QStringLiteral("Sollen die ausgelagerten Prüflinge jetzt auch in der "
                           "Prüflingsdatenbank gelöscht werden ?") +
                kCrLf +
                QStringLiteral("(NEIN bei Auslagerung zur Punkteerfassung auf anderem "
                               "Rechner)"),
            ui::Reply::No))
        PSHDELVIEW();
}

// Writes a copy of the shown candidate's data to the temp folder, opens that folder and explains
// the file. The AV number selects what is copied, so an empty one ends the action before anything
// is written.
void SUCH_WND::PSHEMAIL()
{
    if (!shell::requireRight(context_, this, shell::Right::Candidates))
        return;
    const QString avnr = sle(1)->text().trimmed(), name = sle(2)->text().trimmed();
    if (avnr.isEmpty()) {
        context_.ui().information(this, QStringLiteral("Export für EMail an Service"),
                                  QStringLiteral("Der Datensatz hat keine AV-Nummer.") + kCrLf +
                                      QStringLiteral("Es wurde nichts exportiert."));
        return;
    }
    // The folder and the name are joined without a separator, so tempFolder() has to end in one.
    // The time down to the second keeps exports from different seconds apart.
    const QString file = context_.tempFolder() + QStringLiteral("Serv_") +
                         jetzt().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                         QStringLiteral(".DBF");
    // The folder is tested before serviceKopie is called, so the copy never starts with a bare
    // file name; a negative result ends the action here.
    if (context_.tempFolder().isEmpty() || serviceKopie(context_, avnr, file) < 0)
        return;
    if (neighbours_.openFile)
        neighbours_.openFile(this, context_.tempFolder());
    // The explanation names the file, so it is shown only when the file really exists.
    if (QFileInfo::exists(file))
        context_.ui().information(this, QStringLiteral("Export für EMail an Service"),
                                  serviceText(avnr, name, file));
}
void SUCH_WND::PSHDRUCK()
{
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    // A new record counts as unsaved even when nothing has been typed into it yet, because
    // lNeuRec_ is tested as well.
    if (ungespeichertVorDruck(context_, this, eingabe_.pending() || lNeuRec_))
        return;
    KandidatenKopf k;
    k.alle = ui_->RB1->isChecked();
    k.nurJahr = ui_->RB2->isChecked();
    k.teil2 = GPTEIL();
    k.winter = ui_->CHK4->isChecked();
    k.wiederholer = ui_->CHK9->isChecked();
    k.jahr = ui_->DTP3->date().year();
    // The print gets the record numbers of aList_ in their present order, not a fresh query, so it
    // matches the rows held by the window.
    std::vector<uint32_t> recnos;
    for (const ListenZeile& z : aList_)
        recnos.push_back(z.value(kRecno - 1).toUInt());
    kandidatenListeDrucken(context_, this, k, recnos);
}

// The tools pointer is tested before the question: without tools the user is not asked and no
// edits are dropped.
void SUCH_WND::PSHTOOLS()
{
    // The tools may rebuild this window's list, which empties the form.
    if (neighbours_.tools && eingabeVerwerfen(QStringLiteral("fortfahren")))
        neighbours_.tools->openDatabaseTools(this);
}

void SUCH_WND::PSHIMPORT()
{
    // The question comes before the chooser because PSHLIST at the end rebuilds the list in every
    // case, even when there is no interface neighbour to open.
    if (!eingabeVerwerfen(QStringLiteral("fortfahren")))
        return;
    if (neighbours_.escape)
        neighbours_.escape->openInterfaceChooser(this);
    // From here the window is in normal mode, in which listDoubleClick returns at once and hands
    // nothing to an owner.
    lModus_ = true;
    PSHLIST();
}

// Opens the window in normal mode with SETUP's defaults for period and filters. If SETUP returns
// false the window is never shown; otherwise it lives until exec returns.
void PRUEFLINGDB(RunContext& context, const Neighbours& neighbours, QWidget* shell)
{
    SUCH_WND w(context, neighbours, shell);
    if (w.SETUP(true))
        context.ui().exec(w);
}

} // namespace edk::candidates
