// SUCH_WND: showing one record in the record form (UPDATE), with the take-over of a candidate
// of another trade area and the plausibility notices, and the question before an action drops
// unsaved edits of the record shown.
#include "examdesk/candidates/Window_PRUEFLING.h"

#include "common/foundation/Datumsfeld.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/Importzeile.h"
#include "common/grading/Ergebnis.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Teil1Ergebnis.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/candidates/Pruefling_Liste.h"
#include "examdesk/candidates/Pruefling_Tabelle.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "platform/ui/ui.h"
#include "ui_Such_wnd.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace edk::candidates
{

namespace
{
void setDate(QDateEdit* d, const QDate& date)
{
    const QSignalBlocker b(d);
    datumSetzen(*d, date);
}

// The trade-area take-over of the record the table stands on; true when BERUF was written.
bool uebernehmeBeruf(RunContext& context, QWidget* owner, tables::Db& db)
{
    if (!shell::requireRight(context, owner, 28757))
        return false;
    if (!tables::LOCK(context, owner, &db, QStringLiteral("R"))) {
        context.ui().information(
            owner, QStringLiteral("Hinweis"),
            tables::lockRefusedNote(
                db, QStringLiteral("Der Datensatz ist an einem anderen Arbeitsplatz gesperrt."),
                QStringLiteral("Der Prüfling wurde nicht übernommen.")));
        return false;
    }
    const bool ok = db.putStr(QStringLiteral("BERUF"), tables::beruf(context)) && db.flush();
    // The unlock may be where the record's keys reach the disk: its failure fails the write.
    const bool entsperrt = db.unlockAll();
    return ok && entsperrt;
}
} // namespace

void SUCH_WND::ladeHinweis(const QString& caption, const QString& text)
{
    // In pick mode a modal box between the two clicks of a double-click would swallow the
    // second one: the hints wait until the candidate has been handed over.
    if (!lModus_)
        offeneHinweise_.append({caption, text});
    else
        context_.ui().information(this, caption, text);
}

void SUCH_WND::UPDATE(const QString& recordNumber)
{
    offeneHinweise_.clear();
    CLEARSLE(true, false);
    for (QPushButton* b : {ui_->PSHSAVE, ui_->PSHZUSATZ, ui_->PSHDEL, ui_->PSHWIEDER, ui_->PSHEMAIL,
                           ui_->PSHALLPRUEFLING})
        b->setEnabled(false);
    ui_->TXT102->setText(recordNumber);
    lLoad_ = true;
    for (QCheckBox* c : {ui_->CHK3, ui_->CHK7}) {
        c->setChecked(false);
        c->setEnabled(false);
    }
    QString wiederholung;
    bool gesperrt = false, bestanden = false;
    // The load's own table: its question waits for the user while other windows (the pick
    // list) open and close the table's shared slot.
    if (const std::unique_ptr<tables::Db> eigen =
            tables::openOwn(context_, QStringLiteral("PRUEFUNG"))) {
        tables::Db& db = *eigen;
        nRecno_ = recordNumber.toUInt();
        db.goTo(nRecno_);
        const QString beruf = db.str(QStringLiteral("BERUF")).trimmed();
        if (!beruf.isEmpty() && beruf != tables::beruf(context_)) {
            const bool yes = context_.ui().askYesNo(
                this, QStringLiteral("Hinweis"),
                QStringLiteral("Der Ausbildungsberuf des Prüflings") + kCrLf +
                    berufName(context_, beruf) + kCrLf +
                    QStringLiteral("passt nicht zum gewählten Fachbereich") + kCrLf +
                    berufName(context_, tables::beruf(context_)) + kCrLf + kCrLf +
                    QStringLiteral("Soll dieser Prüfling in den aktuellen Fachbereich übernommen "
                                   "werden ?"),
                ui::Reply::No);
            if (!yes || !uebernehmeBeruf(context_, this, db)) {
                db.closeUnchanged();
                CLEARSLE(false, false);
                ui_->PSHSAVE->setEnabled(false);
                lLoad_ = false;
                eingabe_.clear();
                return;
            }
            db.closeUnchanged();
            context_.ui().information(
                this, QStringLiteral("Achtung !!"),
                QStringLiteral("Der Prüfling wurde aus dem Fachbereich ") +
                    berufName(context_, beruf) + kCrLf +
                    QStringLiteral("in den aktuellen Fachbereich ") +
                    berufName(context_, tables::beruf(context_)) + QStringLiteral(" übernommen.") +
                    kCrLf + QStringLiteral("Bitte prüfen Sie alle Daten auf Plausibilität.") +
                    kCrLf +
                    QStringLiteral("Es kann zu Problemen z.B. mit der Prüfnummer oder anderen "
                                   "Daten in der aktuellen Datenbank kommen.") +
                    kCrLf +
                    QStringLiteral("Falls bereits vorhanden, müssen die Punkte der T1- T2-Tabs, "
                                   "aufgrund anderer Wichtungen, neu berechnet werden."));
            lSetup_ = true;
            lLoad_ = false;
            return;
        }
        auto text = [&](const char* f) { return db.str(QLatin1String(f)).trimmed(); };
        sle(1)->setText(text("AVNR"));
        cAvnr_ = sle(1)->text();
        sle(2)->setText(text("NAME"));
        cName_ = sle(2)->text();
        sle(3)->setText(text("STRASSE"));
        sle(4)->setText(text("PLZ"));
        sle(5)->setText(text("ORT"));
        sle(6)->setText(text("FIRMA"));
        sle(7)->setText(text("ZUSATZ"));
        cTindex_ = db.str(QStringLiteral("TINDEX"));
        geladen_ = tables::Satzstand(db, formFelder());
        ui_->TXT30->setText(QStringLiteral("Prüfung nach: ") + db.str(QStringLiteral("VERSION")));
        // A period is shown as stored: an empty one (or a text that names no year) leaves the
        // year blank; the save keeps it unless the user changes it.
        auto periode = [&](const char* feld, QDateEdit* dtp, const QString& box) {
            const QString j = db.str(QLatin1String(feld)).trimmed();
            bool jahr = false;
            const int y = j.left(4).toInt(&jahr);
            datumZeigen(dtp, jahr && y > 0 ? QDate(y, 1, 1) : QDate());
            setSeason(box, j.right(2) == QLatin1String("WI"));
            return j;
        };
        periode1_ = periode("JAHR", ui_->DTP5, QStringLiteral("CHK5"));
        sle(9)->setText(text("PNR"));
        cPrnr_ = periode1_ + sle(9)->text();
        sle(8)->setText(text("PGRP"));
        periode2_ = periode("JAHR_G", ui_->DTP6, QStringLiteral("CHK6"));
        sle(11)->setText(text("PNR_G"));
        cPrnrG_ = periode2_ + sle(11)->text();
        sle(10)->setText(text("PGRP_G"));
        const bool zu1 = db.log(QStringLiteral("ZU1")), zu2 = db.log(QStringLiteral("ZU2"));
        gesperrt = zu1 && zu2;
        ui_->SLE1->setEnabled(!(zahlWert(db.str(QStringLiteral("PP"))) > 0 ||
                                zahlWert(db.str(QStringLiteral("PP_G"))) > 0 || zu1 || zu2));
        ui_->DTP5->setEnabled(!zu1);
        ui_->CHK5->setEnabled(!zu1);
        ui_->DTP6->setEnabled(!zu2);
        ui_->CHK6->setEnabled(!zu2);
        // The birth date is shown as stored (blank when there is none, or one the field cannot
        // show); the save keeps it unless the user enters another.
        const QDate geb = db.date(QStringLiteral("GEBDATUM"));
        datumZeigen(ui_->DTP1, geb);
        ui_->DTP1->setEnabled(geb.isValid());
        ui_->CHK1->setChecked(geb.isValid());
        gebGewaehlt_ = geb.isValid();
        const QDate datum = db.date(QStringLiteral("DATUM"));
        ui_->DTP2->setEnabled(datum.isValid());
        setDate(ui_->DTP2, datum.isValid() ? datum : ui_->DTP2->minimumDate());
        MACHROT(text("NOTIZ").size() + text("DATEI").size());
        ui_->PSHNOTIZ->setEnabled(true);
        wiederholung = db.str(QStringLiteral("WH")).right(1);
        // Passed as every print says it: decided from the stored parts, not the flag OK (a
        // repeat examination stays open to a candidate whose results do not pass).
        bestanden = gespeichertBestanden(DbSatz(db));
        if (!gesperrt) {
            // The rule every reader holds a birth date to (at least 14 years old).
            const int grenze = spaetestesGeburtsdatum(heute()).year() + 1;
            if (!geb.isValid() || !geburtsdatumBefund(geb, heute()).isEmpty()) {
                ladeHinweis(QStringLiteral("Problem"),
                            QStringLiteral("Das aktuell erfasste Geburtsdatum des Prüflings "
                                           "ist ") +
                                DTOC(geb) + kCrLf +
                                QStringLiteral("Es muss ein gültiges Geburtsdatum vor dem Jahr ") +
                                QString::number(grenze) +
                                QStringLiteral(" (min. 14 Jahre) eingetragen werden."));
                ui_->CHK1->setChecked(true);
                ui_->DTP1->setEnabled(true);
                ui_->DTP1->setFocus();
            }
            QStringList fehlt;
            if (!db.date(QStringLiteral("LZ1DATUM")).isValid() ||
                !db.date(QStringLiteral("LZ2DATUM")).isValid())
                fehlt << QStringLiteral("Es fehlen relevante Daten des Prüflings über den "
                                        "Ausbildungszeitraum.");
            if (text("INNUNG").isEmpty())
                fehlt << QStringLiteral("Es fehlt der Eintrag der ausbildenden Institution.");
            if (context_.settings().InfoErwDaten && !fehlt.isEmpty())
                ladeHinweis(QStringLiteral("Hinweis"),
                            fehlt.join(kCrLf) + kCrLf +
                                QStringLiteral("Bitte vervollständigen Sie die Eintragungen auf "
                                               "dem Dialog *erweiterte Daten*") +
                                kCrLf + kCrLf +
                                QStringLiteral("Dieser Hinweis kann in den Systemeinstellungen "
                                               "abgeschaltet werden (fehlende Daten können zu "
                                               "Fehlern im Formulardruck führen)."));
            if (db.str(QStringLiteral("VERSION")).trimmed() != QLatin1String("VO2021"))
                ladeHinweis(QStringLiteral("Problem"),
                            QStringLiteral("Mit dieser Programmversion können aktuell nur "
                                           "Bewertungen zu Prüflingen mit Ausbildung nach VO2021 "
                                           "bearbeitet werden."));
        }
        db.closeUnchanged();
    }
    lLoad_ = false;
    eingabe_.clear();
    gebGeaendert_ = jahr1Geaendert_ = jahr2Geaendert_ = false;
    ui_->CHK10->setEnabled(true);
    ui_->PSHZUSATZ->setEnabled(
        shell::rightGranted(context_.RECHTESTRING, shell::Right::Candidates));
    if (lModus_) {
        ui_->PSHDEL->setEnabled(true);
        ui_->PSHWIEDER->setEnabled(leadingNumber(wiederholung) < 2 && !gesperrt && !bestanden &&
                                   GPTEIL());
        ui_->PSHEMAIL->setEnabled(true);
        ui_->PSHALLPRUEFLING->setEnabled(!lAll_);
    }
    speichernHinweis();
}

bool SUCH_WND::eingabeVerwerfen(const QString& afterwards)
{
    if (nRecno_ == 0 || !eingabe_.pending())
        return true;
    if (!eingabe_.dropAsked(context_, this, afterwards)) {
        // The edits stay, and so does the mark on their record's row.
        ui_->PSHSAVE->setEnabled(
            shell::rightGranted(context_.RECHTESTRING, shell::Right::Candidates));
        QTreeWidget* lv = ui_->LISTVIEW1;
        for (int i = 0; i < lv->topLevelItemCount(); ++i)
            if (lv->topLevelItem(i)->text(kRecno - 1).toUInt() == nRecno_)
                lv->setCurrentItem(lv->topLevelItem(i));
        return false;
    }
    CLEARSLE(false, true);
    ui_->PSHSAVE->setEnabled(false);
    return true;
}

} // namespace edk::candidates
