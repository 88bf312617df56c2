/*
 * Runs the dialog that carries a candidate's points and task tables over to a record with a new
 * number. PSHPRUEFLALT reads the old side into alt_ and the window's fields, PSHPRUEFLNEU or
 * PSHMANUELL settles the new side, and PSHOK hands both to uebernehmen. PSHMERGE and PSHDATEN
 * branch off for linking records and for copying points alone. The steps share nrecno1_, nrecno2_,
 * nmodus_ and lneu_, but labels and check boxes are state too: later steps read names, numbers and
 * ticks back from them. The order of steps is kept by enabling and disabling buttons.
 */
#include "examdesk/tools/Window_AVNRDAT.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Globals.h"
#include "common/foundation/Icons.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/help/HelpKey.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/ui.h"
#include "ui_AVNRDAT_WND.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace edk::tools
{

namespace
{

const QString kCrLf = QStringLiteral("\r\n");
const QString kOkHinweis =
    QStringLiteral("Die Daten-Übernahme kann jetzt mit Klick auf den OK-Button ausgeführt werden.");
// TXT201 switches between this hint and kOkHinweis as the typed number crosses four characters,
// see EDITCHANGE.
const QString kAvnrHinweis = QStringLiteral(
    "Tragen Sie die neue AV-Nummer (min. 4 stellig) in das Feld AVNR (gelbes Control) ein.");
const QString kNichtAusfuehrbar =
    QStringLiteral("Eine Daten-Übernahme für eine neue AV-Nummer kann nicht ausgeführt werden.");

} // namespace

void AVNRWECHSEL(RunContext& context, candidates::Services& candidates, groups::Services& groups,
                 QWidget* shell)
{
    AVNRDAT_WND w(context, &candidates, groups, shell);
    if (w.SETUP())
        context.ui().exec(w);
}

AVNRDAT_WND::AVNRDAT_WND(RunContext& context, candidates::Services* candidates,
                         groups::Services& groups, QWidget* owner)
    : QDialog(owner), context_(context), candidates_(candidates), groups_(groups),
      ui_(new Ui::AVNRDAT_WND)
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("AVNRWechsel"));
    setModal(true);
    ui_->PSHOK->setIcon(icons::OK());
    ui_->PSHCANCEL->setIcon(icons::RAUS());
    ui_->PSHMERGE->setToolTip(
        QStringLiteral("verknüpft Prüflinge nach Wechsel von Name, Adresse, AVNr"));
    ui_->PSHDATEN->setToolTip(
        QStringLiteral("übernimmt bei bereits verkoppelten Datensätzen nur die Punkte"));
    // Step 1 has to come first, so the buttons that need an old record start disabled; the steps
    // enable them as their data arrives.
    for (QPushButton* b : {ui_->PSHPRUEFLNEU, ui_->PSHMANUELL, ui_->PSHOK, ui_->PSHMERGE,
                           ui_->PSHMERGEDIALOG, ui_->PSHDATEN})
        b->setEnabled(false);
    connect(ui_->PSHPRUEFLALT, &QPushButton::clicked, this, &AVNRDAT_WND::PSHPRUEFLALT);
    connect(ui_->PSHPRUEFLNEU, &QPushButton::clicked, this, &AVNRDAT_WND::PSHPRUEFLNEU);
    connect(ui_->PSHMANUELL, &QPushButton::clicked, this, &AVNRDAT_WND::PSHMANUELL);
    connect(ui_->PSHOK, &QPushButton::clicked, this, &AVNRDAT_WND::PSHOK);
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, &AVNRDAT_WND::PSHCANCEL);
    connect(ui_->PSHMERGE, &QPushButton::clicked, this, &AVNRDAT_WND::PSHMERGE);
    connect(ui_->PSHMERGEDIALOG, &QPushButton::clicked, this, &AVNRDAT_WND::PSHMERGEDIALOG);
    connect(ui_->PSHDATEN, &QPushButton::clicked, this, &AVNRDAT_WND::PSHDATEN);
    // textEdited fires for the user's typing but not for setText or clear, so numbers filled in by
    // UPDATE1 or PSHPRUEFLNEU do not run EDITCHANGE and cannot enable PSHOK through it.
    connect(ui_->SLE1, &QLineEdit::textEdited, this, &AVNRDAT_WND::EDITCHANGE);
    // Needs setupUi to have run, since the boxes exist as children from then on. clicked, unlike
    // toggled, stays silent on setChecked, so the ticks set by the steps themselves do not reach
    // BUTTONCLICK.
    for (QCheckBox* c : findChildren<QCheckBox*>())
        connect(c, &QCheckBox::clicked, this, [this, c] { BUTTONCLICK(c); });
}

// Defaulted here and not in the header, because unique_ptr needs the complete Ui::AVNRDAT_WND to
// delete it and the header has just a forward declaration.
AVNRDAT_WND::~AVNRDAT_WND() = default;

bool AVNRDAT_WND::SETUP()
{
    sle1Bearbeitbar(false);
    ui_->SLE1->clear();
    ui_->TXT201->setText(
        QStringLiteral("Wählen Sie zuerst den Prüflings-Datensatz mit der alten AV-Nummer."));
    return true;
}

// The yellow background goes with the editable state because the hints send the user to the yellow
// control; changing one without the other would make those texts wrong.
void AVNRDAT_WND::sle1Bearbeitbar(bool ja)
{
    ui_->SLE1->setReadOnly(!ja);
    ui_->SLE1->setEnabled(ja);
    ui_->SLE1->setStyleSheet(ja ? QStringLiteral("background: yellow;")
                                : QStringLiteral("background: white;"));
}

// Receives name, number and record number from the pick and files them by nmodus_: 1 fills the old
// side, any other value the new one. The caller must therefore set nmodus_ before it starts the
// pick.
void AVNRDAT_WND::UPDATE1(const QStringList& nameAvnrRecno)
{
    // A short list is ignored whole, so the side keeps its cleared fields and the caller treats
    // the pick as empty.
    if (nameAvnrRecno.size() < 3)
        return;
    // Text that is no number gives 0, the value that nrecno2_ uses for "nothing chosen yet".
    const uint32_t recno = nameAvnrRecno[2].trimmed().toUInt();
    if (nmodus_ == 1) {
        ui_->TXT1->setText(nameAvnrRecno[0]);
        ui_->TXT2->setText(nameAvnrRecno[1]);
        nrecno1_ = recno;
    } else {
        ui_->TXT3->setText(nameAvnrRecno[0]);
        ui_->SLE1->setText(nameAvnrRecno[1]);
        nrecno2_ = recno;
    }
}

// Takes a new side whose record number is already known. Setting nrecno2_ before the call makes
// PSHPRUEFLNEU skip the pick list and fill name and number from the record; a 0 would open the
// list as usual.
void AVNRDAT_WND::FOLGESATZ(uint32_t recordNumber)
{
    nrecno2_ = recordNumber;
    PSHPRUEFLNEU();
}

// Not a plain on/off switch: false locks the inputs of a takeover before it runs, while true gives
// back just PSHPRUEFLALT, so that the next takeover starts again at step 1. The merge buttons and
// PSHDATEN keep their state either way.
void AVNRDAT_WND::BUTTONSET(bool alt)
{
    if (alt) {
        ui_->PSHPRUEFLALT->setEnabled(true);
        return;
    }
    sle1Bearbeitbar(false);
    // The element type is spelled out because a braced list mixing QPushButton and QCheckBox
    // pointers has no common type to deduce.
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui_->PSHPRUEFLNEU, ui_->PSHPRUEFLALT, ui_->PSHMANUELL,
                                         ui_->PSHOK, ui_->CHK2, ui_->CHK4, ui_->CHK6})
        w->setEnabled(false);
}

// Starts from the record as read by step 1 and lays the displayed name, number and periods over
// it, so checks and table searches work with what the user sees. The periods stay untrimmed, as
// leseSeite delivers them.
AvnrSeite AVNRDAT_WND::alteSeite() const
{
    AvnrSeite s = alt_;
    s.name = ui_->TXT1->text().trimmed();
    s.avnr = ui_->TXT2->text().trimmed();
    s.jahr = ui_->TXT11->text();
    s.jahrG = ui_->TXT12->text();
    return s;
}

// Counts the task tables of the old side over both periods; a file that turns up under both counts
// once. The name and period labels must be filled before the call.
int AVNRDAT_WND::TABELLENFIND()
{
    const int n = int(tools::TABELLENFIND(groups_, alteSeite()).size());
    ui_->TXT13->setText(QString::number(n));
    return n;
}

// Returns how many files were really copied. Without a valid new number in SLE1 the model copies
// nothing and returns 0.
int AVNRDAT_WND::TABELLENCOPY()
{
    return tools::TABELLENCOPY(groups_, alteSeite(), ui_->SLE1->text());
}

void AVNRDAT_WND::auswahl(bool alle)
{
    if (candidates_)
        candidates_->pickCandidate(this, alle ? 1 : 3, ZEITRAUM().left(6), !alle);
}

// Judges the pick by the fields UPDATE1 fills, so the caller must clear TXT3 and SLE1 first or an
// old entry would pass for a new choice. A cancelled pick leaves both empty and ends in the
// problem box, with both ways to a new side open again.
bool AVNRDAT_WND::neueAuswahl(bool alle)
{
    auswahl(alle);
    ui_->PSHOK->setEnabled(false);
    if (!ui_->TXT3->text().isEmpty() && !ui_->SLE1->text().isEmpty())
        return true;
    problemOhneAuswahl(ui_->TXT3->text(), ui_->SLE1->text());
    ui_->PSHPRUEFLNEU->setEnabled(true);
    ui_->PSHMANUELL->setEnabled(true);
    return false;
}

void AVNRDAT_WND::problemOhneAuswahl(const QString& name, const QString& avnr)
{
    QString text = QStringLiteral("Der ausgewählte Prüfling hat") + kCrLf;
    if (name.isEmpty())
        text += QStringLiteral("keinen Namenseintrag") + kCrLf;
    if (avnr.isEmpty())
        text += QStringLiteral("keine Ausbildungsvertragsnummer") + kCrLf;
    context_.ui().information(this, QStringLiteral("Problem"),
                              text + QStringLiteral("Der Vorgang kann nicht ausgeführt werden."));
}

// Step 1: wipes both sides, lets the user pick the old record, reads it and decides which further
// steps open up. Even a record that cannot be taken over is shown in full, and linking it or
// viewing its chain can still be possible.
void AVNRDAT_WND::PSHPRUEFLALT()
{
    for (QLabel* l :
         {ui_->TXT1, ui_->TXT2, ui_->TXT3, ui_->TXT4, ui_->TXT5, ui_->TXT10, ui_->TXT11, ui_->TXT12,
          ui_->TXT14, ui_->TXT15, ui_->TXT20, ui_->TXT21, ui_->TXT22, ui_->TXT13})
        l->clear();
    ui_->SLE1->clear();
    ui_->PSHPRUEFLNEU->setEnabled(false);
    for (QCheckBox* c :
         {ui_->CHK1, ui_->CHK2, ui_->CHK3, ui_->CHK4, ui_->CHK5, ui_->CHK6, ui_->CHK7}) {
        c->setChecked(false);
        c->setEnabled(false);
    }
    context_.ui().processEvents();
    // Must precede auswahl: UPDATE1 runs during the pick and would otherwise write the old record
    // into the new side.
    nmodus_ = 1;
    nrecno1_ = 0;
    alt_ = {};
    auswahl(false);
    if (ui_->TXT1->text().isEmpty() || ui_->TXT2->text().isEmpty()) {
        problemOhneAuswahl(ui_->TXT1->text(), ui_->TXT2->text());
        return;
    }
    // Forgets the new side of an earlier run; a leftover number would make PSHPRUEFLNEU reread
    // that record instead of offering the pick list.
    nrecno2_ = 0;
    bool offen = true;
    ui_->PSHMERGE->setEnabled(false);
    // The window's own table: its notices wait for the user while other windows (the pick
    // list) open and close the table's shared slot.
    if (const std::unique_ptr<tables::Db> eigen =
            tables::openOwn(context_, QStringLiteral("PRUEFUNG"))) {
        tables::Db& db = *eigen;
        alt_ = leseSeite(context_, db, nrecno1_);
        ui_->TXT4->setText(alt_.persnr);
        ui_->TXT10->setText(alt_.beruf);
        ui_->TXT11->setText(alt_.jahr);
        ui_->TXT12->setText(alt_.jahrG);
        ui_->TXT14->setText(QString::number(nrecno1_));
        ui_->CHK7->setChecked(alt_.wiederholer);
        ui_->PSHMERGEDIALOG->setEnabled(true);
        // A record without points in either part needs no successor, since its number can be
        // changed in place. This closes step 2 but lets the reading below go on.
        if (!alt_.teil1 && !alt_.teil2) {
            context_.ui().information(
                this, QStringLiteral("Hinweis"),
                QStringLiteral("Es wurden im aktuell gewählten Datensatz noch keine Punkte erfasst "
                               "und gespeichert.") +
                    kCrLf +
                    QStringLiteral("Erhält ein Prüfling eine neue Ausbildungsvertragsnummer, so "
                                   "kann diese direkt im ursprünglichen Datensatz geändert "
                                   "werden.") +
                    kCrLf + kCrLf +
                    QStringLiteral("Wären Punkte vorhanden, muss zur Übernahme ein neuer Datensatz "
                                   "mit der neuen AV-Nummer angelegt werden."));
            offen = false;
        }
        // The old side is refused only when both parts are closed; with ZU1 set and ZU2 clear it
        // still passes. paarPruefen is stricter with the new side and refuses it if either flag is
        // set.
        if (alt_.zu1 && alt_.zu2) {
            context_.ui().information(
                this, QStringLiteral("Problem"),
                QStringLiteral("Der gewählte Datensatz ist im Teil 1 und Teil 2 "
                               "bereits gegen weitere Bearbeitung gesperrt!") +
                    kCrLf + kNichtAusfuehrbar + kCrLf + kCrLf +
                    QStringLiteral("Möglicherweise existiert bereits ein Folgesatz, "
                                   "bzw. Wiederholersatz."));
            offen = false;
        }
        ui_->CHK1->setChecked(alt_.teil1);
        ui_->CHK3->setChecked(alt_.teil2);
        db.closeUnchanged();
        // TABELLENFIND goes through alteSeite, so TXT11 and TXT12 have to hold the periods by now.
        ui_->CHK5->setChecked(TABELLENFIND() > 0);
        // VRECNO holds the number of the record before this one. Linking is offered just for a
        // record with 0 there, one that is not itself marked as a successor.
        ui_->PSHMERGE->setEnabled(alt_.vrecno == 0);
    }
    if (!offen)
        return;
    ui_->PSHPRUEFLNEU->setEnabled(true);
    ui_->PSHMANUELL->setEnabled(true);
    const QString hinweis = QStringLiteral(
        "Wählen jetzt, wenn vorhanden, den vorbereiteten Prüflings-Datensatz mit der neuen "
        "AV-Nummer. Ohne vorhandenen Satz klicken Sie den Button -Manuell neuen Datensatz "
        "erzeugen-.");
    ui_->TXT201->setText(hinweis);
    context_.ui().information(this, QStringLiteral("Hinweis"), hinweis);
}

// Step 2 with an existing record: picks it or takes the one set by FOLGESATZ, compares it with the
// old side and prepares the ticks for PSHOK. Nothing is written to the table here.
void AVNRDAT_WND::PSHPRUEFLNEU()
{
    for (QLabel* l : {ui_->TXT3, ui_->TXT20, ui_->TXT21, ui_->TXT22})
        l->clear();
    ui_->PSHPRUEFLNEU->setEnabled(false);
    ui_->PSHMANUELL->setEnabled(false);
    // PSHOK then writes into the record nrecno2_ and does not append one, even if PSHMANUELL was
    // used before.
    lneu_ = false;
    for (QCheckBox* c : {ui_->CHK2, ui_->CHK4, ui_->CHK6}) {
        c->setChecked(false);
        c->setEnabled(false);
    }
    sle1Bearbeitbar(false);
    ui_->SLE1->clear();
    nmodus_ = 2;
    const bool gewaehlt = nrecno2_ == 0;
    // nmodus_ is already 2 here and TXT3 and SLE1 are empty, as neueAuswahl requires. It has
    // re-enabled the buttons itself when it returns false.
    if (gewaehlt && !neueAuswahl(false))
        return;
    const auto ende = [&] {
        ui_->PSHPRUEFLNEU->setEnabled(true);
        if (gewaehlt)
            ui_->PSHMANUELL->setEnabled(true);
    };
    if (!tables::OPENDB(context_, QStringLiteral("PRUEFUNG"))) {
        ende();
        return;
    }
    tables::Db& db = *context_.runTables().SERVER_PRUEFUNG;
    AvnrSeite neu = leseSeite(context_, db, nrecno2_);
    // The shared table slot is closed before the first message box below, because other windows
    // may open and close that slot while a box waits for the user.
    db.closeUnchanged();
    if (!gewaehlt) {
        ui_->TXT3->setText(neu.name);
        ui_->TXT5->setText(neu.persnr);
        ui_->TXT15->setText(QString::number(nrecno2_));
        ui_->SLE1->setText(neu.avnr);
        ui_->PSHOK->setEnabled(false);
    } else {
        ui_->TXT5->setText(neu.persnr);
        ui_->TXT15->setText(QString::number(nrecno2_));
    }
    // The checks compare what the window shows of both sides.
    neu.name = ui_->TXT3->text().trimmed();
    neu.avnr = ui_->SLE1->text().trimmed();
    AvnrSeite alt = alteSeite();
    alt.beruf = ui_->TXT10->text();
    // Takes neu by reference and may change it: a new period of "2000SO" is replaced by the old
    // side's period and does not count as a difference. TXT21 and TXT22 are therefore filled after
    // this call and show the adopted value.
    const PaarPruefung p = paarPruefen(alt, neu);
    ui_->TXT20->setText(neu.beruf);
    ui_->TXT21->setText(neu.jahr);
    ui_->TXT22->setText(neu.jahrG);
    if (p.verweigert) {
        context_.ui().information(this, QStringLiteral("Problem"),
                                  p.grund + kCrLf + kCrLf + kNichtAusfuehrbar);
        ui_->PSHPRUEFLNEU->setEnabled(true);
        ui_->PSHMANUELL->setEnabled(true);
        return;
    }
    // An empty target takes over exactly what the old side has: with CHK1 ticked and CHK3 clear,
    // CHK2 gets ticked and CHK4 stays clear. A target with points needs the user's consent, and
    // the answer then sets all three ticks alike.
    if (!neu.teil1 && !neu.teil2) {
        ui_->CHK2->setChecked(ui_->CHK1->isChecked());
        ui_->CHK4->setChecked(ui_->CHK3->isChecked());
        ui_->CHK6->setChecked(ui_->CHK5->isChecked());
    } else {
        const bool ja = context_.ui().askYesNo(
            this, QStringLiteral("Anfrage"),
            QStringLiteral("Der Übernahme-Datensatz mit der neuen AVNR >") + neu.avnrGespeichert +
                QStringLiteral("< enthält bereits Daten.") + kCrLf + kCrLf +
                QStringLiteral("Wünschen Sie dennoch eine Kopie der Punkte-Daten und Tabellen aus "
                               "dem alten Datensatz in den neuen ?"),
            ui::Reply::No);
        // Ticking a part the old record lacks does no harm: teileKopieren skips a part whose GGW
        // or GGW_G is empty in the old record.
        for (QCheckBox* c : {ui_->CHK2, ui_->CHK4, ui_->CHK6})
            c->setChecked(ja);
    }
    ui_->PSHOK->setEnabled(true);
    if (ui_->CHK1->isChecked() || ui_->CHK3->isChecked() || ui_->CHK5->isChecked())
        ui_->PSHDATEN->setEnabled(true);
    ui_->TXT201->setText(kOkHinweis);
    context_.ui().information(
        this, QStringLiteral("Ausführen"),
        QStringLiteral("Prüfen Sie noch einmal den angezeigten Inhalt der gewählten "
                       "Datensätze.") +
            kCrLf + kCrLf + kOkHinweis);
    ende();
}

// Step 2 without an existing record: shows the old side's data as the new side and waits for a
// typed number. Unlike after a pick, the ticks can be changed by the user here, but just for parts
// the old record has.
void AVNRDAT_WND::PSHMANUELL()
{
    ui_->PSHMANUELL->setEnabled(false);
    ui_->PSHPRUEFLNEU->setEnabled(true);
    ui_->TXT3->setText(ui_->TXT1->text());
    ui_->TXT20->setText(ui_->TXT10->text());
    ui_->TXT21->setText(ui_->TXT11->text());
    ui_->TXT22->setText(ui_->TXT12->text());
    const std::pair<QCheckBox*, QCheckBox*> paare[] = {
        {ui_->CHK1, ui_->CHK2}, {ui_->CHK3, ui_->CHK4}, {ui_->CHK5, ui_->CHK6}};
    for (const auto& [von, nach] : paare)
        if (von->isChecked()) {
            nach->setChecked(true);
            nach->setEnabled(true);
        }
    sle1Bearbeitbar(true);
    ui_->SLE1->clear();
    // Tells PSHOK to check the typed number and uebernehmen to append a full copy of the old
    // record under it.
    lneu_ = true;
    ui_->TXT201->setText(kAvnrHinweis);
    ui_->SLE1->setFocus();
}

void AVNRDAT_WND::EDITCHANGE()
{
    // Tests length alone, to guide the user while typing. "12 34" has five characters and enables
    // PSHOK, yet avnrEingabeFehler refuses it there because of the space.
    const bool genug = ui_->SLE1->text().trimmed().size() >= 4;
    ui_->PSHOK->setEnabled(genug);
    ui_->TXT201->setText(genug ? kOkHinweis : kAvnrHinweis);
}

// Keeps PSHOK tied to the points: with neither CHK2 nor CHK4 ticked there is no part to take over,
// and CHK6 for the tables alone is not enough.
void AVNRDAT_WND::BUTTONCLICK(QObject* box)
{
    if ((box == ui_->CHK2 && ui_->CHK2->isChecked()) ||
        (box == ui_->CHK4 && ui_->CHK4->isChecked()))
        ui_->PSHOK->setEnabled(true);
    if (!ui_->CHK2->isChecked() && !ui_->CHK4->isChecked())
        ui_->PSHOK->setEnabled(false);
}

// Carries out the takeover after the user's consent. A number that is taken or could not be
// checked leaves the window ready for another try; the other outcomes run through to the end and
// reset it for a new step 1.
void AVNRDAT_WND::PSHOK()
{
    const QString typed = ui_->SLE1->text().trimmed();
    // Only a typed number is checked here, since it goes into a new record and into the file names
    // of the copied tables; a picked record brings its own.
    if (lneu_) {
        if (const QString fehler = avnrEingabeFehler(typed); !fehler.isEmpty()) {
            context_.ui().information(this, QStringLiteral("Fehler"), fehler);
            ui_->SLE1->setFocus();
            return;
        }
    }
    if (!context_.ui().askYesNo(
            this, QStringLiteral("Sicherheits-Anfrage"),
            QStringLiteral("Mit JA bestätigen Sie die Übernahme der Daten in den ") +
                (lneu_ ? QStringLiteral("neu generierten") : QStringLiteral("ausgewählten")) +
                QStringLiteral(" Datensatz mit der neuen AV-Nummer.") + kCrLf +
                QStringLiteral("Der vorherige Datensatz wird für die weitere Bearbeitung "
                               "gesperrt.") +
                kCrLf + kCrLf + QStringLiteral("Vorgang ausführen ?"),
            ui::Reply::No))
        return;
    // Locks the inputs before the call, because waits and questions about table locks can come up
    // while uebernehmen runs and the values passed in must not change meanwhile.
    BUTTONSET(false);
    // With lneu_ set, the check for duplicates, the appended copy and the closing of the old
    // record share one file lock. Otherwise nrecno2_ is first linked to the old record, then gets
    // the ticked parts, and the old record is closed if at least one part was copied.
    const UebernahmeErgebnis r = uebernehmen(context_, this, nrecno1_, nrecno2_, lneu_, typed,
                                             ui_->CHK2->isChecked(), ui_->CHK4->isChecked());
    // The number belongs to another record and nothing was written. PSHOK stays disabled until
    // EDITCHANGE sees four characters of a new number.
    if (r.vorhanden) {
        context_.ui().information(
            this, QStringLiteral("Fehler"),
            QStringLiteral("Die neu vergebene AV-Nummer ist bereits vorhanden."));
        sle1Bearbeitbar(true);
        ui_->SLE1->clear();
        ui_->TXT201->setText(QStringLiteral("Tragen Sie eine andere neue AV-Nummer (min. 4 "
                                            "stellig) in das Feld AVNR (gelbes Control) ein."));
        ui_->SLE1->setFocus();
        return;
    }
    if (!r.ungeprueft.isEmpty()) {
        // Nobody could tell whether the number is taken: nothing was written, the typed number
        // stays for another try once the index files were built anew.
        context_.ui().information(this, QStringLiteral("Problem"),
                                  r.ungeprueft + kCrLf +
                                      QStringLiteral("Es wurde kein neuer Datensatz angelegt."));
        sle1Bearbeitbar(true);
        // Enabled directly, because the typed number stays in the field and no edit would come to
        // trigger EDITCHANGE.
        ui_->PSHOK->setEnabled(true);
        ui_->SLE1->setFocus();
        return;
    }
    if (!r.angehaengt)
        context_.ui().information(
            this, QStringLiteral("Fehler"),
            QStringLiteral("Es konnte kein neuer Datensatz generiert werden."));
    if (r.geoeffnet)
        context_.ui().information(this, QStringLiteral("Hinweis"), r.persnr + kCrLf + r.tindex);
    // Without the table nothing was written: no task table is copied either.
    const bool fertig = r.geoeffnet && r.fertig;
    int tabellen = 0;
    // The tables follow the record: they are copied under the new number only once the record
    // itself is complete, so a failed takeover leaves no table files for it.
    if (fertig && ui_->CHK6->isChecked())
        tabellen = TABELLENCOPY();
    if (fertig)
        context_.ui().information(this, QStringLiteral("Hinweis"),
                                  abschlussText(r.teil1, r.teil2, tabellen));
    else
        context_.ui().information(
            this, QStringLiteral("Fehler"),
            QStringLiteral("Die Daten aus dem vorherigen Datensatz konnten nicht in "
                           "den neuen Datensatz übernommen werden."));
    BUTTONSET(true);
    for (QCheckBox* c : {ui_->CHK1, ui_->CHK2, ui_->CHK3, ui_->CHK4})
        c->setChecked(false);
    ui_->TXT201->setText(QStringLiteral(
        "Neuer Vorgang. Wählen Sie zuerst den Prüflings-Datensatz mit der alten AV-Nummer."));
}

void AVNRDAT_WND::PSHCANCEL()
{
    // 2 differs from both QDialog::Rejected (0) and QDialog::Accepted (1). done does not call
    // reject, so routing reject through here cannot loop.
    done(2);
}

void AVNRDAT_WND::reject()
{
    PSHCANCEL();
}

// Links a later record to the chain of the old one. The new side is picked from all periods,
// checked by verknuepfungPruefen and, after consent, given its place in the chain by verknuepfen.
void AVNRDAT_WND::PSHMERGE()
{
    ui_->PSHMERGE->setEnabled(false);
    ui_->PSHPRUEFLNEU->setEnabled(false);
    ui_->PSHMANUELL->setEnabled(false);
    const QString hinweis = QStringLiteral("Wählen jetzt den Prüflings-Datensatz welchen Sie mit "
                                           "dem oben aufgeführten Prüfling verknüpfen möchten.");
    ui_->TXT201->setText(hinweis);
    context_.ui().information(this, QStringLiteral("Hinweis"), hinweis);
    nmodus_ = 2;
    ui_->TXT3->clear();
    ui_->SLE1->clear();
    if (!neueAuswahl(true))
        return;
    const uint32_t oben = ui_->TXT14->text().toUInt();
    const Verknuepfung v = verknuepfungPruefen(context_, oben, nrecno2_);
    // A recno of 0 means the lower record could not be read; its fields stay empty and the check
    // below ends in FalscheReihe.
    if (v.unten.recno != 0) {
        ui_->TXT5->setText(v.unten.persnr);
        ui_->TXT20->setText(v.unten.beruf);
        ui_->TXT21->setText(v.unten.jahr);
        ui_->TXT22->setText(v.unten.jahrG);
        ui_->TXT15->setText(QString::number(v.unten.recno));
    }
    // The lower record's VRECNO already names the upper one, for example upper 120 and lower 345
    // with VRECNO 120. There is nothing left to link, but if the lower one has no points yet,
    // PSHDATEN may fill it.
    if (v.stand == Verknuepfung::Stand::SchonVerkoppelt) {
        ui_->TXT201->clear();
        QString text = QStringLiteral(" Diese Satzfolge ist bereits verkoppelt !");
        if (v.unten.teil1)
            text += kCrLf + QStringLiteral("Es sind bereits Punkte-Daten in Teil 1 vorhanden.");
        if (v.unten.teil2)
            text += kCrLf + QStringLiteral("Es sind bereits Punkte-Daten in Teil 2 vorhanden.");
        context_.ui().information(this, QStringLiteral("Problem"), text);
        if (!v.unten.teil1 && !v.unten.teil2) {
            ui_->CHK2->setChecked(ui_->CHK1->isChecked());
            ui_->CHK4->setChecked(ui_->CHK3->isChecked());
            ui_->CHK6->setChecked(ui_->CHK5->isChecked());
            ui_->TXT201->setText(QStringLiteral(
                "Es können Punkte-Daten aus dem Quell- in den Zielsatz übernommen werden."));
            ui_->PSHDATEN->setEnabled(true);
        }
        return;
    }
    // A successor must have the higher record number: 120 above 345 is accepted, 345 above 120 or
    // twice the same number is not.
    if (v.stand == Verknuepfung::Stand::FalscheReihe) {
        context_.ui().information(
            this, QStringLiteral("Problem"),
            QStringLiteral(" Diese Satzfolge kann nicht verkoppelt werden !") + kCrLf +
                QStringLiteral("Die obere Satz-Nummer muss kleiner als die untere "
                               "sein."));
        ui_->PSHMERGE->setEnabled(true);
        return;
    }
    if (!context_.ui().askYesNo(
            this, QStringLiteral("Sicherheits-Anfrage"),
            QStringLiteral("Mit JA bestätigen Sie die Verkopplung des unteren an den "
                           "oberen Datensatz.") +
                kCrLf + kCrLf + QStringLiteral("Vorgang ausführen ?"),
            ui::Reply::No))
        return;
    // Derives PERSNR from the first record of the chain and the chain's length: a chain of one
    // record with "4711" gives "4711_001". A record that already has the same stem keeps its
    // PERSNR, and TINDEX is rewritten in both cases.
    const VerknuepfungsErgebnis r = verknuepfen(context_, this, oben, nrecno2_);
    // Also set when the record could not be reached, not just when its lock was refused.
    if (r.gesperrt) {
        context_.ui().information(
            this, QStringLiteral("Fehler"),
            QStringLiteral("Der Datensatz %1 ist gesperrt; die Verknüpfung wurde "
                           "nicht geschrieben.")
                .arg(nrecno2_));
        return;
    }
    if (r.geschrieben)
        ui_->TXT5->setText(r.persnr);
}

void AVNRDAT_WND::PSHMERGEDIALOG()
{
    ui_->PSHMERGEDIALOG->setEnabled(false);
    EDIT_PERSNR_WND w(context_, this);
    if (!w.SETUP(ui_->TXT14->text().toUInt()))
        return;
    context_.ui().exec(w);
    ui_->PSHMERGEDIALOG->setEnabled(true);
}

// Copies points and tables between nrecno1_ and nrecno2_ without touching the link or closing the
// old record, which sets it apart from PSHOK.
void AVNRDAT_WND::PSHDATEN()
{
    ui_->PSHDATEN->setEnabled(false);
    QString was;
    if (ui_->CHK1->isChecked())
        was += QStringLiteral("- Teil1");
    if (ui_->CHK3->isChecked())
        was += QStringLiteral("- Teil2");
    if (ui_->CHK5->isChecked())
        was += QStringLiteral("- Tabellen");
    if (!context_.ui().askYesNo(
            this, QStringLiteral("Anfrage"),
            QStringLiteral("Soll die Kopie der Punkte-Daten ") + was + kCrLf +
                QStringLiteral("aus dem alten Datensatz in den neuen durchgeführt "
                               "werden ?"),
            ui::Reply::No))
        return;
    const UebernahmeErgebnis r = punkteUebernehmen(context_, this, nrecno1_, nrecno2_,
                                                   ui_->CHK2->isChecked(), ui_->CHK4->isChecked());
    if (!r.geoeffnet)
        return;
    int tabellen = 0;
    // fertig is cleared as soon as one ticked part fails, even if the other was copied; the tables
    // are then left out and the error box appears.
    if (r.fertig && ui_->CHK6->isChecked())
        tabellen = TABELLENCOPY();
    if (r.fertig) {
        // Passing both record numbers makes the text name them, as in >120< and >345<; PSHOK
        // leaves them out and gets the wording without numbers.
        context_.ui().information(this, QStringLiteral("Hinweis"),
                                  abschlussText(r.teil1, r.teil2, tabellen, nrecno1_, nrecno2_));
        for (QCheckBox* c : {ui_->CHK2, ui_->CHK4, ui_->CHK6})
            c->setChecked(false);
    } else {
        context_.ui().information(
            this, QStringLiteral("Fehler"),
            QStringLiteral("Die Daten aus dem vorherigen Datensatz konnten nicht in "
                           "den neuen Datensatz übernommen werden."));
    }
    ui_->TXT201->clear();
}

} // namespace edk::tools
