/*
 * Shows and changes the program's system settings: paths, helper programs, page values, earliest
 * periods and switches. Values are stored in two ways. The handlers of folders, programs, periods
 * and switches write to the settings and the store at once, whereas the data path, the trade area
 * and the page values wait for PSHSAVE. The save button's enabled state therefore doubles as the
 * mark for pending input, which PSHCANCEL reads. While the code itself fills fields, lTurn_
 * silences the handlers that react to changed text or dates. SETUP loads everything and runs again
 * after a save.
 */
#include "examdesk/admin/Window_PFAD.h"

#include "common/foundation/Datumsfeld.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/help/HelpKey.h"
#include "common/tables/Berufe.h"
#include "common/tables/DataPathChecks.h"
#include "common/tables/Datenpfad.h"
#include "examdesk/admin/Sicherung_Datei.h"
#include "examdesk/admin/Systemeinstellungen.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Icons.h"
#include "examdesk/shell/Login_Benutzer.h"
#include "platform/ui/ui.h"
#include "ui_Pfad_wnd.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIntValidator>
#include <QStyleFactory>

namespace edk::admin
{

namespace
{
QString zahl(QLineEdit* e)
{
    return e->text();
}

// The four margin fields of the lower block show `m`.
void zeigeRaender(Ui::Pfad_wnd& ui, const PageMargins& m)
{
    ui.SLE16->setText(QString::number(m.OSR));
    ui.SLE17->setText(QString::number(m.USR));
    ui.SLE18->setText(QString::number(m.LSR));
    ui.SLE19->setText(QString::number(m.RSR));
}
} // namespace

PFAD_WND::PFAD_WND(RunContext& context, QWidget* owner)
    : QDialog(owner), context_(context), ui_(new Ui::Pfad_wnd)
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("System"));
    setModal(true);
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    ui_->PSHSAVE->setIcon(shell::icons::SAFE());
    // The validators restrict typing, not setText, and they still let a field be emptied. PSHSAVE
    // makes no range check of its own and reads an empty field as 0.
    for (QLineEdit* e : {ui_->SLE20, ui_->SLE21, ui_->SLE22})
        e->setValidator(new QIntValidator(0, 99, e));
    for (QLineEdit* e : {ui_->SLE16, ui_->SLE17, ui_->SLE18, ui_->SLE19})
        e->setValidator(new QIntValidator(0, 999, e));
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, [this] { PSHCANCEL(); });
    connect(ui_->PSHSAVE, &QPushButton::clicked, this, [this] { PSHSAVE(); });
    connect(ui_->PSHPFAD1, &QPushButton::clicked, this, [this] { PSHPFAD1(); });
    connect(ui_->PSHRESETSERVER, &QPushButton::clicked, this, [this] { PSHRESETSERVER(); });
    connect(ui_->PSHVORGABE, &QPushButton::clicked, this, [this] { PSHVORGABE(); });
    // `activated` reports a choice by the user and not a change by code, so filling the list in
    // SETUP does not bring up the warning of LISTBOXSELECT.
    connect(ui_->CB1, &QComboBox::activated, this, [this](int i) { LISTBOXSELECT(i); });
    connect(ui_->PSHPFAD3, &QPushButton::clicked, this, [this] { ordnerWahl(3); });
    connect(ui_->PSHPFAD2, &QPushButton::clicked, this, [this] { ordnerWahl(2); });
    connect(ui_->PSHPFAD5, &QPushButton::clicked, this, [this] { ordnerWahl(5); });
    connect(ui_->PSHPFAD4, &QPushButton::clicked, this, [this] { programmWahl(4); });
    connect(ui_->PSHPFAD6, &QPushButton::clicked, this, [this] { programmWahl(6); });
    // dateChanged also fires when code sets the date, which is why jahrGewaehlt tests lTurn_. The
    // check boxes below use `clicked`, which setChecked does not emit, so their handlers need no
    // such test.
    connect(ui_->DTP4, &QDateEdit::dateChanged, this, [this] { jahrGewaehlt(1); });
    connect(ui_->DTP5, &QDateEdit::dateChanged, this, [this] { jahrGewaehlt(2); });
    connect(ui_->CHK4, &QCheckBox::clicked, this, [this] { saisonGeklickt(1); });
    connect(ui_->CHK5, &QCheckBox::clicked, this, [this] { saisonGeklickt(2); });
    const std::pair<QCheckBox*, int> schalterListe[] = {
        {ui_->CHK1, 1}, {ui_->CHK2, 2},   {ui_->CHK7, 7},  {ui_->CHK8, 8},
        {ui_->CHK9, 9}, {ui_->CHK10, 10}, {ui_->CHK11, 11}};
    // The number is copied into the lambda under its own name, because a structured binding cannot
    // be captured directly before C++20. The array can then go out of scope without harm to the
    // connection.
    for (const auto& [box, n] : schalterListe)
        connect(box, &QCheckBox::clicked, this, [this, n = n] { schalter(n); });
    // textChanged fires with every edit of the text, so these two fields are checked and stored
    // while the user types, not on leaving them.
    connect(ui_->SLE23, &QLineEdit::textChanged, this, [this] { stellenzahlGeaendert(1); });
    connect(ui_->SLE24, &QLineEdit::textChanged, this, [this] { stellenzahlGeaendert(2); });
    // These are the page values that wait for "Speichern". SLE1 is not among them: whoever changes
    // the data path sets the button's state directly.
    for (QLineEdit* e : {ui_->SLE10, ui_->SLE16, ui_->SLE17, ui_->SLE18, ui_->SLE19, ui_->SLE20,
                         ui_->SLE21, ui_->SLE22})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!lTurn_)
                ui_->PSHSAVE->setEnabled(true);
        });
    connect(ui_->PSHEXPLORERSETUP, &QPushButton::clicked, this, [this] { explorer(124); });
    connect(ui_->PSHEXPLORER, &QPushButton::clicked, this, [this] { explorer(126); });
    connect(ui_->PSHEXPLORERIMEX, &QPushButton::clicked, this, [this] { explorer(103); });
    connect(ui_->PSHEXPLORERTEMP, &QPushButton::clicked, this, [this] { explorer(106); });
}

PFAD_WND::~PFAD_WND() = default;

// Loads the stored values into the window; it also runs at the end of PSHSAVE, so the window then
// shows what was really stored. lTurn_ stays set until all fields are filled, since the setText
// and date calls would otherwise trigger messages and write values back.
bool PFAD_WND::SETUP()
{
    lTurn_ = true;
    // Must come first: the fields below are filled from the settings that this call reads in.
    REGDATENAUSLESEN(context_, this, QStringLiteral("Pfad"));
    Settings& s = context_.settings();
    ui_->TXT101->setText(s.InstallPath);
    ui_->CB1->clear();
    ui_->CB1->addItems(context_.runTables().BERUFSLISTE);
    // The trade area is stored as a number from 1, while the list counts from 0: "3" selects index
    // 2. An empty or non-numeric code gives 0 and thus index -1, which selects nothing.
    ui_->CB1->setCurrentIndex(s.Beruf.toInt() - 1);
    ui_->SLE1->setText(context_.settings().UserPath);
    ui_->SLE2->setText(s.TabPath);
    ui_->SLE3->setText(s.SichPath);
    ui_->SLE4->setText(s.TabellenProg);
    ui_->SLE5->setText(context_.tempFolder());
    ui_->SLE6->setText(s.TextProg);
    ui_->TXT102->setText(s.ImExportPath);
    ui_->SLE10->setText(s.SName);
    zeigeRaender(*ui_, s.margins);
    ui_->SLE20->setText(QString::number(s.SG1));
    ui_->SLE21->setText(QString::number(s.SG2));
    ui_->SLE22->setText(QString::number(s.SG3));
    // Copying is offered anew for each choice of a data path; PSHPFAD1 decides whether the box
    // becomes available.
    ui_->CHK6->setChecked(false);
    ui_->CHK6->setEnabled(false);

    const QString frueheste = ZEITSTART(context_.settings().UserPath).left(6);
    // The year fields run from 1 January of the earliest period's year to today: with "2018WI" as
    // the earliest period they begin at 1 January 2018.
    for (QDateEdit* d : {ui_->DTP4, ui_->DTP5})
        d->setDateRange(QDate(frueheste.left(4).toInt(), 1, 1), jetzt().date());
    // A limit before the first existing period is raised to that period: "2015WI" becomes "2018WI"
    // when the folders start there. This changes the settings in memory; writing them is left to
    // jahrGewaehlt and saisonGeklickt.
    if (frueheste > s.ZeitGP1)
        s.ZeitGP1 = frueheste;
    if (frueheste > s.ZeitGP2)
        s.ZeitGP2 = frueheste;
    zeigeZeitraum(1, s.ZeitGP1);
    zeigeZeitraum(2, s.ZeitGP2);
    for (auto [edit, name] :
         {std::pair{ui_->SLE23, "PruefNrLaengeT1"}, std::pair{ui_->SLE24, "PruefNrLaengeT2"}}) {
        // The two number lengths are fetched singly from the store, and a missing entry shows as
        // 2. Setting the text fires stellenzahlGeaendert, which returns at once because lTurn_ is
        // set.
        const QString v = GETREG_EINZELWERT(context_, this, QStringLiteral("HKCU"), QString(),
                                            QLatin1String(name), false);
        edit->setText(v.isEmpty() ? QStringLiteral("2") : v);
    }
    ui_->CHK1->setChecked(s.StartInfo);
    ui_->CHK2->setChecked(s.DisplayNull);
    ui_->CHK7->setChecked(s.Visual);
    visualControl(s.Visual);
    ui_->CHK8->setChecked(context_.settings().WarnGrDat);
    ui_->CHK9->setChecked(s.WndMove);
    ui_->CHK10->setChecked(s.PWStart);
    ui_->CHK11->setChecked(s.InfoErwDaten);
    tables::PRUEFUSERDATE(context_, this, context_.settings().UserPath, s.UserDate);
    // Going back to the installation folder has a purpose only while the data path differs from
    // it.
    if (ui_->TXT101->text() != ui_->SLE1->text()) {
        ui_->PSHRESETSERVER->setEnabled(true);
        ui_->PSHEXPLORER->setEnabled(true);
    }
    // Loaded values are not pending input, and PSHCANCEL would ask about them if the button were
    // left enabled.
    ui_->PSHSAVE->setEnabled(false);
    lTurn_ = false;
    return true;
}

// Splits a period name over the two controls of one part: "2018WI" gives 1 January 2018 and a
// ticked box. Of the date only the year carries meaning.
void PFAD_WND::zeigeZeitraum(int teil, const QString& zeitraum)
{
    QDateEdit* d = teil == 1 ? ui_->DTP4 : ui_->DTP5;
    QCheckBox* c = teil == 1 ? ui_->CHK4 : ui_->CHK5;
    // The former state is put back instead of a plain false. SETUP calls this with lTurn_ already
    // set and still has fields to fill, whereas jahrGewaehlt calls it with lTurn_ clear.
    const bool alt = lTurn_;
    lTurn_ = true;
    datumSetzen(*d, QDate(zeitraum.left(4).toInt(), 1, 1));
    c->setChecked(zeitraum.endsWith(QLatin1String("WI")));
    c->setText(c->isChecked() ? QStringLiteral("WINTER [S]") : QStringLiteral("SOMMER [W]"));
    lTurn_ = alt;
}

void PFAD_WND::visualControl(bool an)
{
    for (QLabel* l : {ui_->TXT101, ui_->TXT102})
        l->setFrameShape(an ? QFrame::Box : QFrame::NoFrame);
}

// Returns the folder to use, and the caller takes it without learning how it came about. An empty
// result means that the user agreed to clear the entry; `start` means that the old folder stays,
// either by choice or because the new one was refused.
QString PFAD_WND::FOLDER(const QString& start)
{
    const QString wahl =
        context_.ui().folder(this, QStringLiteral("Daten-Pfad auswählen"), start).trimmed();
    // A cancelled folder dialog ends up here too, so it leads to the question and not straight to
    // an empty entry.
    if (wahl.isEmpty()) {
        // The setting is stored at once: only a deliberate "Ja" clears it, Return keeps it.
        const bool loeschen = context_.ui().askYesNo(
            this, QStringLiteral("Anfrage"),
            QStringLiteral(
                "Sie haben einen leeren oder unzulässigen Ordner ausgewählt.\r\nMöchten Sie "
                "den Eintrag löschen [JA] oder den vorherigen Ordner übernehmen [NEIN] ?"),
            ui::Reply::No);
        return loeschen ? QString() : start;
    }
    // Refuses a folder that still bears the default name of a newly made one, in whatever case it
    // is written. The rule applies to all callers, although the message speaks of the data path.
    if (letzterOrdner(wahl).toUpper() == QLatin1String("NEUER ORDNER")) {
        ui_->PSHSAVE->setEnabled(false);
        context_.ui().information(
            this, QStringLiteral("Problem"),
            letzterOrdner(wahl) +
                QStringLiteral("\r\nist ein ungültiger Pfadname für den Datenpfad!"));
        return start;
    }
    return BACKSLASH2PFAD(wahl);
}

void PFAD_WND::PSHPFAD1()
{
    // Remembers the text from before the choice. It is put back when the new name is refused, and
    // PSHSAVE uses it as the source of the copy and as the text to return to.
    oldDatenPath_ = ui_->SLE1->text();
    ui_->SLE1->setText(FOLDER(ui_->SLE1->text().trimmed()));
    ui_->PSHSAVE->setEnabled(true);
    const QString neu = ui_->SLE1->text();
    // The check runs on the text already shown, so a refusal has to undo both the text and the
    // button.
    if (!tables::PRUEFDATENPFADNAME(context_, this, neu)) {
        ui_->SLE1->setText(oldDatenPath_);
        ui_->PSHSAVE->setEnabled(false);
        return;
    }
    // A target counts as empty when it holds neither of these two tables; other files in it do not
    // matter.
    const bool leer = fileNoCase(neu, QStringLiteral("PRUEFUNG.DBF")).isEmpty() &&
                      fileNoCase(neu, QStringLiteral("PRUEFER.DBF")).isEmpty();
    // Copying is offered, and ticked in advance, for a different folder without tables. If the
    // folder already holds PRUEFER.DBF, the box is cleared and locked, and saving merely switches
    // to the data found there.
    const bool kopieren = neu != oldDatenPath_ && leer;
    ui_->CHK6->setEnabled(kopieren);
    ui_->CHK6->setChecked(kopieren);
}

// Only enters the installation folder as the new path. The switch itself happens in PSHSAVE, which
// notices that the text differs from UserPath.
void PFAD_WND::PSHRESETSERVER()
{
    ui_->SLE1->setText(ui_->TXT101->text());
    ui_->PSHSAVE->setEnabled(true);
    ui_->PSHRESETSERVER->setEnabled(false);
}

// One press does one of two jobs: if the path text differs from the current data path, it switches
// the path; otherwise it stores the trade area and the page values. Both ways end in SETUP, except
// when the switch is refused, given up or ends the program.
void PFAD_WND::PSHSAVE()
{
    // Stops before anything is changed when the date fields are not accepted.
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    ui_->PSHSAVE->setEnabled(false);
    const QString neu = ui_->SLE1->text().trimmed();
    if (neu != context_.settings().UserPath) {
        const bool kopieren = ui_->CHK6->isChecked();
        if (kopieren) {
            // Checked before the question, so that the user is not asked to confirm a copy that
            // has nothing to copy.
            if (!quelleHatDaten(oldDatenPath_)) {
                context_.ui().information(
                    this, QStringLiteral("Fehler"),
                    QStringLiteral("Der Quellpfad enthält keine gültigen Daten!\r\nBitte "
                                   "zuerst auf einen gültigen Pfad wechseln."));
                ui_->SLE1->setText(oldDatenPath_);
                return;
            }
            if (!context_.ui().askYesNo(
                    this, QStringLiteral("Hinweis"),
                    QStringLiteral("Alle Dateien des ursprünglichen Datenpfades\r\n") +
                        oldDatenPath_ +
                        QStringLiteral("\r\nmitsamt den Unterverzeichnissen und deren Inhalt "
                                       "werden in den Pfad\r\n") +
                        neu +
                        QStringLiteral("\r\nkopiert.\r\nDer benutzte XCopy-Befehl achtet nicht "
                                       "auf das Volumen der Dateien.\r\n\r\nVorgang "
                                       "ausführen ?"),
                    ui::Reply::No)) {
                // Declining puts the former path back and leaves the save button locked. Setting
                // SLE1 does not enable it, because that field has no change handler here.
                ui_->SLE1->setText(oldDatenPath_);
                return;
            }
        }
        const Wechsel w =
            DATENPFAD_WECHSELN(context_, this, ui_->TXT101->text(), neu, oldDatenPath_, kopieren);
        // In these two cases nothing was stored, so the window goes back to the path in the
        // settings and the method ends before the title changes. The copy box keeps its state.
        if (w == Wechsel::KopieFehler || w == Wechsel::Verschachtelt) {
            context_.ui().information(
                this, QStringLiteral("Fehler"),
                (w == Wechsel::KopieFehler
                     ? QStringLiteral("Die Daten konnten nicht vollständig in den neuen Datenpfad "
                                      "kopiert werden; was kopiert war, wurde wieder entfernt.")
                     : QStringLiteral("Der neue Datenpfad darf nicht im bisherigen liegen und der "
                                      "bisherige nicht im neuen.")) +
                    QStringLiteral("\r\nEs wurde nichts gespeichert; der Datenpfad bleibt\r\n") +
                    context_.settings().UserPath);
            ui_->SLE1->setText(context_.settings().UserPath);
            return;
        }
        // From here on the switch has taken place, so the offer to copy is used up, even if the
        // table check has failed.
        ui_->CHK6->setEnabled(false);
        ui_->CHK6->setChecked(false);
        if (w == Wechsel::TabellenFehler) {
            context_.ui().information(
                this, QStringLiteral("Hinweis"),
                QStringLiteral("Der Server-Pfad wurde gewechselt !\r\nDas Programm wird jetzt "
                               "beendet, weil die Datei-Integritätsprüfung Fehler ermittelt "
                               "hat.\r\nBitte starten Sie das Programm neu."));
            // The order matters: the main window is first told to skip its questions, then this
            // dialog closes, and then the program ends. The base class reject is called directly
            // because the override would go through PSHCANCEL and could ask about pending input.
            context_.mainWindow().endWithoutQuestions();
            QDialog::reject();
            context_.mainWindow().endProgram();
            return;
        }
        // The title carries the data path, so it has to follow a successful switch.
        context_.mainWindow().setTitle(
            context_.PROGRAMMTITEL + QStringLiteral(" * Version ") + context_.VERSIONSDATUM +
            QStringLiteral(" * aktueller Pfad = ") + context_.settings().UserPath);
    } else {
        Seitenwerte w;
        w.sname = ui_->SLE10->text();
        // toInt turns an empty field into 0, so a cleared margin is stored as 0. The order is the
        // one zeigeRaender uses: OSR, USR, LSR, RSR.
        w.margins = {zahl(ui_->SLE16).toInt(), zahl(ui_->SLE17).toInt(), zahl(ui_->SLE18).toInt(),
                     zahl(ui_->SLE19).toInt()};
        w.sg1 = zahl(ui_->SLE20).toInt();
        w.sg2 = zahl(ui_->SLE21).toInt();
        w.sg3 = zahl(ui_->SLE22).toInt();
        // The counterpart to SETUP: list index 2 is stored as "3".
        w.beruf = QString::number(ui_->CB1->currentIndex() + 1);
        SEITENWERTE_SPEICHERN(context_, this, ui_->TXT101->text(), ui_->SLE2->text(), w);
    }
    // Reads the stored values back into the window, which also locks the save button again.
    SETUP();
    ui_->PSHSAVE->setEnabled(false);
}

// Warns and unlocks the save button; the new trade area is not stored before PSHSAVE. The message
// comes after the choice, and the list keeps the new entry.
void PFAD_WND::LISTBOXSELECT(int index)
{
    QString text =
        QStringLiteral("Wechseln Sie niemals den Fachbereich, wenn Sie bereits Prüflinge "
                       "erfasst und bewertet haben.\r\nDie Gruppendefinitionsdateien mit ihren "
                       "unterschiedlichen Wichtungen passen nicht mehr zu den Daten der "
                       "Prüflinge.\r\nInstallieren Sie das Programm für jeden Fachbereich in "
                       "einem eigenen Verzeichnis !");
    // The index counts from 0, so the additional text begins with the sixth entry: index 4 gives 5
    // and adds nothing, index 5 gives 6 and adds it.
    if (index + 1 > 5)
        text +=
            QStringLiteral("\r\n\r\nDas Programm ist für den Fachbereich '") +
            ui_->CB1->itemText(index) +
            QStringLiteral("' nur eingeschränkt geeignet.\r\nFür diesen Fachbereich gibt es keine "
                           "gestreckte Gesellenprüfung !");
    context_.ui().information(this, QStringLiteral("Wichtiger Hinweis"), text);
    ui_->PSHSAVE->setEnabled(true);
}

void PFAD_WND::PSHVORGABE()
{
    // The page values are entered with the change handlers active, so a default that differs from
    // the text shown unlocks the save button. Where all of them already match, textChanged does
    // not fire and the button keeps its state.
    const Seitenwerte v = seitenVorgaben(context_);
    ui_->SLE10->setText(v.sname);
    zeigeRaender(*ui_, v.margins);
    ui_->SLE20->setText(QString::number(v.sg1));
    ui_->SLE21->setText(QString::number(v.sg2));
    ui_->SLE22->setText(QString::number(v.sg3));
    // The upper block's controls show defaults too; they are stored only by their own handlers.
    const bool alt = lTurn_;
    lTurn_ = true;
    ui_->SLE3->setText(QDir::homePath() + QStringLiteral("/TorvexSicherung/"));
    ui_->CHK1->setChecked(true);
    for (QCheckBox* c : {ui_->CHK2, ui_->CHK4, ui_->CHK5, ui_->CHK6})
        c->setChecked(false);
    // Without lTurn_ these two calls would run jahrGewaehlt, which checks for the period folder
    // and stores the limit.
    ui_->DTP4->setDate(QDate(2018, 1, 1));
    ui_->DTP5->setDate(QDate(2018, 1, 1));
    lTurn_ = alt;
}

// The number is that of the button: 3 for the backup folder, 2 for import and export, and 5, the
// remaining case, for temporary files. Each choice goes to the field, the store and the running
// program at once, so the save button has no part in it.
void PFAD_WND::ordnerWahl(int nummer)
{
    Settings& s = context_.settings();
    if (nummer == 3) {
        QString pfad = FOLDER(ui_->SLE3->text().trimmed());
        // An empty path is let through, since the user cleared it on purpose in FOLDER. A folder
        // that can be neither found nor made is treated like a cleared one: the empty text is then
        // shown and stored.
        if (!pfad.isEmpty() && !PFADPRUEF(context_, this, pfad)) {
            context_.ui().information(
                this, QStringLiteral("Warnung"),
                QStringLiteral("Sicherungs-Pfad konnte nicht gefunden, bzw. angelegt werden !"));
            pfad.clear();
        }
        ui_->SLE3->setText(pfad);
        einzelwertSpeichern(context_, this, QStringLiteral("SichPath"), pfad);
        s.SichPath = pfad;
    } else if (nummer == 2) {
        const QString pfad = FOLDER(ui_->TXT102->text().trimmed());
        ui_->TXT102->setText(pfad);
        einzelwertSpeichern(context_, this, QStringLiteral("IMExportPath"), pfad);
        s.ImExportPath = pfad;
    } else {
        const QString pfad = FOLDER(context_.tempFolder());
        ui_->SLE5->setText(pfad);
        einzelwertSpeichern(context_, this, QStringLiteral("TempPath"), pfad);
        // The running program takes its temporary folder from the context, so the new one is
        // handed over there and not through the settings.
        context_.setTempFolder(pfad);
    }
}

// Button 4 selects the table program, and the other caller, button 6, the text program. Field,
// setting and stored name must all follow the same choice.
void PFAD_WND::programmWahl(int nummer)
{
    const bool tabelle = nummer == 4;
    QLineEdit* feld = tabelle ? ui_->SLE4 : ui_->SLE6;
    // A reference to the setting itself: the file dialog starts from its old value, and the last
    // line of the method writes the new one through it.
    QString& wert = tabelle ? context_.settings().TabellenProg : context_.settings().TextProg;
    const QString vorher = feld->text();
    const QString datei =
        context_.ui().openFileName(this,
                                   tabelle ? QStringLiteral("Tabellen-Programm auswählen")
                                           : QStringLiteral("Text-Programm auswählen"),
                                   wert, QStringLiteral("Programme (*)"));
    // The choice has to be an existing, executable file. A folder fails isFile, and a document
    // fails isExecutable.
    if (!datei.isEmpty() && QFileInfo(datei).isFile() && QFileInfo(datei).isExecutable()) {
        feld->setText(datei);
    } else {
        if (!datei.isEmpty())
            context_.ui().information(this, QStringLiteral("Hinweis"),
                                      datei +
                                          QStringLiteral("\r\nist kein ausführbares Programm."));
        // Reached after a cancelled dialog as well as after an unusable file; only the latter gets
        // the message above first. "Nein", the default, keeps the former entry.
        const bool loeschen = context_.ui().askYesNo(
            this, QStringLiteral("Anfrage"),
            (tabelle ? QStringLiteral("Sie kein Programm zum Öffnen der Tabllen ausgewählt.")
                     : QStringLiteral(
                           "Sie kein Programm zum Öffnen der Texte oder Protokolle ausgewählt.")) +
                QStringLiteral(
                    "\r\nMöchten Sie den Eintrag löschen [JA] oder den vorherigen Ordner "
                    "übernehmen [NEIN] ?"),
            ui::Reply::No);
        feld->setText(loeschen ? QString() : vorher);
    }
    einzelwertSpeichern(context_, this,
                        tabelle ? QStringLiteral("TabellenProg") : QStringLiteral("TextProg"),
                        feld->text());
    wert = feld->text();
}

void PFAD_WND::jahrGewaehlt(int teil)
{
    // The date also changes when code shows a period; without this return, merely loading the
    // window would write the limits.
    if (lTurn_)
        return;
    QDateEdit* d = teil == 1 ? ui_->DTP4 : ui_->DTP5;
    QCheckBox* c = teil == 1 ? ui_->CHK4 : ui_->CHK5;
    QString& wert = teil == 1 ? context_.settings().ZeitGP1 : context_.settings().ZeitGP2;
    const QString zeitraum = zeitraumAus(d->date().year(), c->isChecked());
    // A period is accepted as a limit when its folder holds this file, looked up without regard to
    // case.
    if (fileNoCase(context_.settings().UserPath + zeitraum, QStringLiteral("Liesmich.Txt"))
            .isEmpty()) {
        // Puts the controls back to the limit still held in `wert`. The method then runs on to the
        // lines below, which depend on this step having come first.
        zeigeZeitraum(teil, wert);
        context_.ui().information(
            this, QStringLiteral("Einstellung der Zeiträume"),
            QStringLiteral("Der Pfad für GP%1 ist nicht vorhanden oder enthält keine "
                           "Wichtungen.")
                .arg(teil));
    }
    // Worked out afresh because the controls may just have been put back. With "2018WI" set and no
    // usable folder for 2016, choosing 2016 returns the fields to 2018, and "2018WI" is stored
    // again; `zeitraum` would still name the refused period.
    wert = zeitraumAus(d->date().year(), c->isChecked());
    einzelwertSpeichern(context_, this,
                        teil == 1 ? QStringLiteral("ZeitGP1") : QStringLiteral("ZeitGP2"), wert);
}

void PFAD_WND::saisonGeklickt(int teil)
{
    QDateEdit* d = teil == 1 ? ui_->DTP4 : ui_->DTP5;
    QCheckBox* c = teil == 1 ? ui_->CHK4 : ui_->CHK5;
    // The click has already changed the box, so the caption and the period below both follow its
    // new state.
    c->setText(c->isChecked() ? QStringLiteral("WINTER [S]") : QStringLiteral("SOMMER [W]"));
    QString& wert = teil == 1 ? context_.settings().ZeitGP1 : context_.settings().ZeitGP2;
    wert = zeitraumAus(d->date().year(), c->isChecked());
    einzelwertSpeichern(context_, this,
                        teil == 1 ? QStringLiteral("ZeitGP1") : QStringLiteral("ZeitGP2"), wert);
}

// The number is that of the check box. `clicked` arrives after the box has changed, so isChecked
// gives the state the user wants. Most cases copy it to the settings and then store it; case 10
// can refuse the change and put the box back.
void PFAD_WND::schalter(int nummer)
{
    Settings& s = context_.settings();
    switch (nummer) {
    case 1:
        s.StartInfo = ui_->CHK1->isChecked();
        einzelwertSpeichern(context_, this, QStringLiteral("StartInfo"), wahrText(s.StartInfo));
        break;
    case 2:
        s.DisplayNull = ui_->CHK2->isChecked();
        einzelwertSpeichern(context_, this, QStringLiteral("DisplayNull"), wahrText(s.DisplayNull));
        break;
    case 7: {
        s.Visual = ui_->CHK7->isChecked();
        einzelwertSpeichern(context_, this, QStringLiteral("Visual"), wahrText(s.Visual));
        // The same switch of the toolkit's style as at start-up.
        const QString stil = s.Visual ? QStringLiteral("Fusion") : QStringLiteral("Windows");
        // A style that this Qt installation does not offer is skipped, and the present one stays.
        // The frames of the path labels change in either case.
        if (QStyleFactory::keys().contains(stil, Qt::CaseInsensitive))
            QApplication::setStyle(stil);
        visualControl(s.Visual);
        break;
    }
    case 8:
        context_.settings().WarnGrDat = ui_->CHK8->isChecked();
        // The stored text is formed with today's date, because switching the warning off is meant
        // for the current day, as the message says.
        einzelwertSpeichern(context_, this, QStringLiteral("WarnGrDat"),
                            warnGrDatText(context_.settings().WarnGrDat, jetzt().date()));
        if (!context_.settings().WarnGrDat)
            context_.ui().information(
                this, QStringLiteral("Hinweis"),
                QStringLiteral("Die Warnanzeige für zu alte Gewichtungsdaten wurde für den "
                               "heutigen Tag ausgeschaltet.\r\nBedenken Sie, alle gespeicherten "
                               "Werte der Erfassungsdialoge werden ggf. falsch berechnet."));
        break;
    case 9:
        s.WndMove = ui_->CHK9->isChecked();
        einzelwertSpeichern(context_, this, QStringLiteral("WndMove"), wahrText(s.WndMove));
        break;
    case 10: {
        // Holds the wanted state, since the box itself may be reset below.
        const bool an = ui_->CHK10->isChecked();
        // Password protection guards the rights of every user: only an administrator changes it.
        if (!shell::requireRight(context_, this, context_.RECHTESTRING,
                                 shell::Right::Administrator)) {
            // Undoes the click. setChecked does not emit `clicked`, so this does not call the
            // handler again, and the return skips the storing at the end of the case.
            ui_->CHK10->setChecked(!an);
            return;
        }
        if (an) {
            // Switching protection on only prepares it: the values are stored here, and the login
            // is set up at the next start. Declining resets the box and the setting.
            if (context_.ui().askYesNo(
                    this, QStringLiteral("Achtung !!"),
                    QStringLiteral("Wenn Sie diese Checkbox markieren wird beim nächsten "
                                   "Programmstart ein Passwort-Zugang eingerichtet.\r\nDer erste "
                                   "dort eingetragene Nutzer erhält alle Rechte der "
                                   "Programmausführung (ADMIN).\r\nBei unsachgemäßer Handhabung "
                                   "können alle Zugriffe verbaut werden.\r\n\r\nVorgang wirklich "
                                   "ausführen ?"),
                    ui::Reply::Yes)) {
                einzelwertSpeichern(context_, this, QStringLiteral("Ident"),
                                    QStringLiteral("ADMIN"));
                context_.ui().information(
                    this, QStringLiteral("Hinweis"),
                    QStringLiteral("Der Passwortschutz des Programms Wird beim nächsten Start "
                                   "des Programms eingerichtet."));
                s.PWStart = true;
            } else {
                ui_->CHK10->setChecked(false);
                s.PWStart = false;
            }
        } else {
            if (context_.ui().askYesNo(
                    this, QStringLiteral("Achtung !!"),
                    QStringLiteral("Wenn Sie diese Checkbox leeren wird beim nächsten "
                                   "Programmstart der Passwort-Zugang entfernt.\r\nJeder Nutzer "
                                   "erhält alle Rechte der Programmausführung (ADMIN).\r\nDie "
                                   "Nutzer-Zugangsdaten werden entfernt.\r\n\r\nVorgang wirklich "
                                   "ausführen ?"),
                    ui::Reply::No)) {
                // Taken before the table is moved, as the path is needed afterwards to see whether
                // the file is still there.
                const QString tabelle = shell::zugang::tableFile(context_);
                // A data path protected in the machine's installation values keeps its login:
                // without its table nobody could start on it any more.
                if (shell::zugang::protectedDataPath(context_)) {
                    context_.ui().information(
                        this, QStringLiteral("Hinweis"),
                        QStringLiteral("Der Passwortschutz dieses Datenpfades ist in den "
                                       "Installationswerten des Rechners vermerkt und kann nur "
                                       "dort vom Systemverwalter aufgehoben werden.\r\nDie "
                                       "Nutzer-Daten ZUGANG.DBF bleiben bestehen."));
                    // The box returns to ticked and the setting stays on. This break leaves the
                    // whole switch, so the stored value is not written.
                    ui_->CHK10->setChecked(true);
                    s.PWStart = true;
                    break;
                }
                // setTableAside then has three possible results: a copy's name means the accounts
                // were moved, an empty name with the table still present leads to the message
                // about missing rights, and an empty name without a table passes silently. The
                // cleared setting is stored in each of them.
                s.PWStart = false;
                // The accounts are kept in a dated copy beside the data path's tables.
                if (const QString kopie = shell::zugang::setTableAside(context_);
                    !kopie.isEmpty()) {
                    // With the accounts set aside, the stored identity and user name no longer
                    // belong to anything and are emptied as well.
                    einzelwertSpeichern(context_, this, QStringLiteral("Ident"), QString());
                    einzelwertSpeichern(context_, this, QStringLiteral("Benutzer"), QString());
                    context_.ui().information(
                        this, QStringLiteral("Hinweis"),
                        QStringLiteral("Der Passwortschutz des Programms wurde aufgehoben, die "
                                       "Nutzer-Daten wurden als ") +
                            kopie + QStringLiteral(" im Datenpfad aufbewahrt."));
                } else if (QFileInfo::exists(tabelle)) {
                    // The file server leaves the user table to those who may write it; while it
                    // holds an administrator, every start asks for the login.
                    context_.ui().information(
                        this, QStringLiteral("Hinweis"),
                        QStringLiteral("Die Nutzer-Daten ZUGANG.DBF können an diesem "
                                       "Arbeitsplatz nicht gelöscht werden.\r\nDer "
                                       "Passwortschutz bleibt bestehen, bis ein Benutzer mit "
                                       "Schreibrecht auf die Datei ihn aufhebt."));
                }
            } else {
                ui_->CHK10->setChecked(true);
                s.PWStart = true;
            }
        }
        // Reached after a confirmed or declined question in both directions, but not after a
        // missing right or on a protected data path.
        einzelwertSpeichern(context_, this, QStringLiteral("PWStart"), wahrText(s.PWStart));
        break;
    }
    case 11:
        s.InfoErwDaten = ui_->CHK11->isChecked();
        einzelwertSpeichern(context_, this, QStringLiteral("InfoErwDaten"),
                            wahrText(s.InfoErwDaten));
        context_.ui().information(
            this, QStringLiteral("Hinweis"),
            QStringLiteral("Die Warnanzeige für fehlende Prüflingsdaten wurde ") +
                (s.InfoErwDaten ? QStringLiteral("ein") : QStringLiteral("aus")) +
                QStringLiteral("geschaltet.") +
                (s.InfoErwDaten ? QString()
                                : QStringLiteral("\r\nBedenken Sie, fehlende Daten können in "
                                                 "Formularausgaben Fehler verursachen.")));
        break;
    default:
        break;
    }
}

// Checks and stores the length of the examination numbers for one part. The first message shows
// the text as typed; the value stored is the one that stellenzahl returns.
void PFAD_WND::stellenzahlGeaendert(int teil)
{
    if (lTurn_)
        return;
    QLineEdit* feld = teil == 1 ? ui_->SLE23 : ui_->SLE24;
    context_.ui().information(
        this, QStringLiteral("Wichtiger Hinweis"),
        QStringLiteral("Die neue Eingabe >") + feld->text() +
            QStringLiteral("< wird für Teil %1 als Standard gespeichert.\r\nBei erneuter "
                           "Speicherung eines Prüflings wird die zugehörige Prüfnummer auf "
                           "diese Länge gesetzt.")
                .arg(teil));
    bool korrigiert = false;
    const QString wert = stellenzahl(feld->text(), &korrigiert);
    if (korrigiert) {
        context_.ui().information(this, QStringLiteral("Hinweis"),
                                  QStringLiteral("nur 1 bis 5 erlaubt"));
        // Silenced so that putting in the corrected text does not run this method a second time
        // with the same messages. Plain false is right afterwards, because the method does not get
        // this far with lTurn_ set.
        lTurn_ = true;
        feld->setText(wert);
        lTurn_ = false;
    }
    einzelwertSpeichern(
        context_, this,
        teil == 1 ? QStringLiteral("PruefNrLaengeT1") : QStringLiteral("PruefNrLaengeT2"), wert);
}

void PFAD_WND::explorer(int nummer)
{
    // Maps the button's number to the path shown in the window, so a data path chosen but not yet
    // saved is opened as well. The number 106 falls to the last branch, the temporary folder.
    QString ordner = nummer == 124   ? ui_->TXT101->text()
                     : nummer == 126 ? ui_->SLE1->text()
                     : nummer == 103 ? ui_->TXT102->text()
                                     : ui_->SLE5->text();
    // A path left blank leads to the program's own folder instead of an empty request.
    if (ordner.trimmed().isEmpty())
        ordner = context_.PROGRAMMPFAD;
    context_.mainWindow().openThroughMainWindow(this, ordner);
}

void PFAD_WND::PSHCANCEL()
{
    // The lower block's changes wait for "Speichern", whose button is ready exactly then.
    eingabe_.set(ui_->PSHSAVE->isEnabled());
    // False means that the user wants to keep the input, and the dialog then stays open.
    if (!eingabe_.dropAsked(context_, this))
        return;
    // The base class has to be named: a plain reject() would call the override below, which calls
    // this method again without end.
    QDialog::reject();
}

void PFAD_WND::reject()
{
    // Escape and the window's close button reach a QDialog through reject, so they get the same
    // question as the cancel button.
    PSHCANCEL();
}

void PFAD_IN(RunContext& context, QWidget* owner, const QString& rights)
{
    // Tested before the window is built, because loading it in SETUP already reads the settings
    // and may adjust the period limits.
    if (!shell::requireRight(context, owner, rights, 28796))
        return;
    PFAD_WND dialog(context, owner);
    if (dialog.SETUP())
        context.ui().exec(dialog);
}

} // namespace edk::admin
