/*
 * Drives the ESCAPE export dialog from opening to protocol. ESCAPEOUT checks the right and calls
 * SETUP, which loads the piece codes, presets year and season, gathers the candidates (HOLEDATEN)
 * and prepares the folder (ZEIGPZPR). Both write their findings into the form's fields and then
 * call VERGLEICH, which reads the fields back and decides whether OK is open. PSHOK hands the
 * fields, the candidate list and the codes to the export run. Events are still processed during
 * that run, so laeuft_ keeps the list from being rebuilt and turns a cancel into a close that
 * PSHOK carries out afterwards.
 */
#include "examdesk/escape_odav/Window_ESCOUT.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Datumsfeld.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "examdesk/escape_odav/ESC_Export.h"
#include "examdesk/escape_odav/ESC_Ordner.h"
#include "examdesk/escape_odav/ODAV_Export.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Icons.h"
#include "platform/ui/ui.h"
#include "ui_ESCOUT_WND.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace edk::escape
{

namespace
{
const QString CRLF = QStringLiteral("\r\n");

// ZEIGPZPR both demands these names in the folder and makes its copies from them, so a name added
// here becomes required and copied at once.
const QStringList& exportDateien()
{
    static const QStringList n = {"PHPRBETE.DBF", "PHPRBETE.FPT", "PHPRNIED.DBF",
                                  "PHPRTEIL.DBF", "PHPRNIED.FPT", "PHPRTEIL.FPT"};
    return n;
}
} // namespace

ESCOUT_WND::ESCOUT_WND(RunContext& context, QWidget* owner)
    : RunWindow(context, owner), ui_(std::make_unique<Ui::ESCOUT_WND>())
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("ESCOUT_WND"));
    setProperty("helpContext", QStringLiteral("ESCAPE_Out"));
    setModal(true);
    ui_->PSHPFAD->setIcon(shell::icons::DATEI());
    ui_->PSHPFAD->setText(QString()); // the folder button shows its icon alone
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    connect(ui_->PSHPFAD, &QPushButton::clicked, this, &ESCOUT_WND::PSHPFAD);
    connect(ui_->PSHOK, &QPushButton::clicked, this, &ESCOUT_WND::PSHOK);
    connect(ui_->PSHPROT, &QPushButton::clicked, this, &ESCOUT_WND::PSHPROT);
    connect(ui_->PSHPARA, &QPushButton::clicked, this, &ESCOUT_WND::PSHPARA);
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, &ESCOUT_WND::PSHCANCEL);
    // clicked, unlike toggled, fires only on a user's click. SETUP can therefore set the box
    // without starting HOLEDATEN, but has to set the caption itself.
    connect(ui_->CHK3, &QCheckBox::clicked, this, [this](bool an) {
        ui_->CHK3->setText(an ? QStringLiteral("WINTER [S]") : QStringLiteral("SOMMER [W]"));
        HOLEDATEN();
    });
    connect(ui_->CHK4, &QCheckBox::clicked, this, [this](bool an) {
        ui_->CHK4->setText(an ? QStringLiteral("Gesellenprüfung Teil 2  [1]")
                              : QStringLiteral("Gesellenprüfung Teil 1  [2]"));
        HOLEDATEN();
    });
    // The box only waives the year test in VERGLEICH, so the candidates need not be gathered
    // again.
    connect(ui_->CHK5, &QCheckBox::clicked, this, [this] { VERGLEICH(); });
    connect(ui_->DTP1, &QDateEdit::dateChanged, this, [this] { HOLEDATEN(); });
}

ESCOUT_WND::~ESCOUT_WND() = default;

// Joins the year of the date field, whose day and month do not count, with the season: any date in
// 2024 gives 2024WI with CHK3 checked and 2024SO without.
QString ESCOUT_WND::zeitraum() const
{
    return QString::number(ui_->DTP1->date().year()) +
           (ui_->CHK3->isChecked() ? QStringLiteral("WI") : QStringLiteral("SO"));
}

// Returns true even when ZEIGPZPR fails, so that the window still opens and another folder can be
// chosen.
bool ESCOUT_WND::SETUP()
{
    HOLEESCPARA();
    if (!escParaVollstaendig()) {
        paraMeldung();
        context_.ui().information(
            this, QStringLiteral("ESCAPE-Parameter"),
            QStringLiteral("Bitte erfassen Sie zuerst die Parameter für ESCAPE !"));
        // Leaving the dialog without saving does not stop SETUP; VERGLEICH then keeps OK closed
        // because the lists are still incomplete.
        PSHPARA();
    }
    ui_->MLE1->setPlainText(context_.settings().ImExportPath);
    // The first six characters carry year and season: 2025SO gives 2025 and, as it does not end in
    // WI, the summer setting.
    const QString z = ZEITRAUM().left(6);
    {
        // dateChanged also fires on setDate. Unblocked, it would gather the candidates before the
        // season box is set, perhaps for the wrong half of the year.
        const QSignalBlocker b(ui_->DTP1);
        ui_->DTP1->setDate(QDate(z.left(4).toInt(), 1, 1));
    }
    ui_->CHK3->setChecked(z.endsWith(QLatin1String("WI")));
    ui_->CHK3->setText(ui_->CHK3->isChecked() ? QStringLiteral("WINTER [S]")
                                              : QStringLiteral("SOMMER [W]"));
    abbruch_.reset();
    HOLEDATEN();
    // Replaces the text of the comparison HOLEDATEN has just made, which came before the folder
    // was read. It stays visible if ZEIGPZPR stops early; otherwise the comparison there
    // overwrites it.
    ui_->TXT1->setText(QStringLiteral("Wählen Sie den ESCAPE-Datenpfad mit den Import-Dateien zur "
                                      "rechts einzustellenden Prüfung."));
    ZEIGPZPR();
    return true;
}

// Also called by the parameter dialog after a save. The blank default trims to an empty text and
// splits into one empty entry, too few for either list.
void ESCOUT_WND::HOLEESCPARA()
{
    const RegWerte w = GETREGISTRY(context_, this, QString(),
                                   {{QStringLiteral("Escape1"), QString(255, QLatin1Char(' '))},
                                    {QStringLiteral("Escape2"), QString(255, QLatin1Char(' '))}});
    const auto teile = [](const QString& t) { return t.trimmed().split(QLatin1Char(';')); };
    APARA1_ = teile(w.at(0).text);
    APARA2_ = teile(w.at(1).text);
    // A short list is emptied whole, so that no half set of codes is used. The test is for at
    // least five because a saved Escape1 ends in a semicolon: 111;112;113;114;115; splits into six
    // entries, the last one empty.
    if (APARA1_.size() < 5)
        APARA1_.clear();
    if (APARA2_.size() < 8)
        APARA2_.clear();
}

bool ESCOUT_WND::escParaVollstaendig()
{
    return APARA1_.size() >= 5 && APARA2_.size() >= 8;
}

// HOLEESCPARA has emptied lists that were too short, so such a list is reported as 0, however many
// codes it held.
void ESCOUT_WND::paraMeldung()
{
    context_.ui().information(this, QStringLiteral("Fehlerhafte ESC-Parameter"),
                              QStringLiteral("GP1 = ") + QString::number(APARA1_.size()) +
                                  QStringLiteral(" von 5") + CRLF + QStringLiteral("GP2 = ") +
                                  QString::number(APARA2_.size()) + QStringLiteral(" von 8"));
}

void ESCOUT_WND::PSHPARA()
{
    // The window must be the dialog's parent: after a save the dialog looks for an EscParaBesitzer
    // in parentWidget() and calls its HOLEESCPARA.
    ESCPARA_WND w(context_, this);
    if (w.SETUP(APARA1_, APARA2_))
        context_.ui().exec(w);
}

void ESCOUT_WND::PSHPFAD()
{
    ui_->MLE1->setPlainText(FOLDER(context_, this,
                                   QStringLiteral("Export-Pfad für die ESCAPE-Dateien "
                                                  "auswählen"),
                                   ui_->MLE1->toPlainText().trimmed(), true));
    ZEIGPZPR();
}

// Goes from harmless steps to lasting ones: look for the files, ask about the result copy, test
// that the targets may be replaced, and only then copy. Afterwards it reads the participants from
// the fresh copy and shows the first one's examination. File names are appended directly to the
// folder text, which therefore has to end in a separator.
bool ESCOUT_WND::ZEIGPZPR()
{
    const QString ordner = ui_->MLE1->toPlainText().trimmed();
    ui_->TXT101->clear();
    ui_->TXT103->clear();
    const QStringList fehlt = fehlendeDateien(ordner, exportDateien());
    if (!fehlt.isEmpty()) {
        context_.ui().information(
            this, QStringLiteral("Hinweis"),
            QStringLiteral("Der Datenpfad mit den ESCAPE-Dateien wurde nicht gefunden,") + CRLF +
                QStringLiteral("oder folgende notwendige Dateien für den Export "
                               "fehlen im Ordner ") +
                CRLF + ordner + CRLF + fehlt.join(CRLF) + CRLF);
        ui_->PSHOK->setEnabled(false);
        return false;
    }
    // The run writes its results into the copy of the piece-result table: a copy that no longer
    // equals its ESCAPE file may hold results not yet handed over and is replaced only when the
    // user agrees. The other copies are only read and are always made fresh.
    const QStringList ergebnis = {QStringLiteral("PHPRNIED.DBF"), QStringLiteral("PHPRNIED.FPT")};
    // The question comes only when the copies differ, since || stops at the first true. After a No
    // both PHPRNIED files are left out, so four files are renewed instead of six, table and memo
    // file stay a pair, and the method goes on with the kept copy.
    const bool ergebnisErsetzen =
        kopienUnveraendert(ordner, ergebnis) ||
        context_.ui().askYesNo(
            this, QStringLiteral("Achtung"),
            QStringLiteral("Die Arbeitskopie ") + ordner + arbeitskopie(ergebnis.at(0)) + CRLF +
                QStringLiteral("weicht von der ESCAPE-Datei ") + ergebnis.at(0) +
                QStringLiteral(" ab und kann exportierte Ergebnisse enthalten, die noch nicht "
                               "übergeben wurden.") +
                CRLF +
                QStringLiteral("Soll sie durch eine neue Kopie ersetzt werden ? "
                               "(Die Ergebnisse gehen dabei verloren.)"),
            ui::Reply::No);
    QStringList erneuern;
    for (const QString& n : exportDateien())
        if (!ergebnis.contains(n) || ergebnisErsetzen)
            erneuern << n;
    // A copy this user may not replace (in a folder with the sticky bit one of another owner)
    // stops the run before any copy is renewed, so that the copies stay one set.
    for (const QString& n : erneuern) {
        const QString ziel = ordner + arbeitskopie(n);
        // exists() follows links and is false for one whose target is missing; the second test
        // keeps such a link in the check. Where there is nothing under the name, nothing has to be
        // replaced.
        if (!QFileInfo::exists(ziel) && !QFileInfo(ziel).isSymLink())
            continue;
        if (const QString warum = umbenennenVerweigert(ziel, QStringLiteral("Die ESCAPE-Ausgabe"));
            !warum.isEmpty()) {
            context_.ui().error(this, QString(),
                                warum + CRLF +
                                    QStringLiteral("Der Export-Vorgang wird abgebrochen !"));
            return false;
        }
    }
    // Each copy is written aside, brought to the disk and renamed over its target, and its name
    // brought to the disk (dateiKopieren), so no half copy is ever left, also after a power cut.
    // The copy takes the rights and group of the copy it replaces, or of its folder: in a group's
    // exchange folder every member may write the results into it.
    for (const QString& n : erneuern) {
        const QString ziel = ordner + arbeitskopie(n);
        if (!dateiKopieren(ordner + n, ziel, true)) {
            context_.ui().error(this, QString(),
                                QStringLiteral("Datei ") + ziel +
                                    QStringLiteral(" konnte nicht generiert werden !") + CRLF +
                                    QStringLiteral("Der Export-Vorgang wird abgebrochen !"));
            return false;
        }
    }
    // The working copy of PHPRTEIL.DBF made above is read here, not ESCAPE's own file.
    const QString pfad = ordner + QStringLiteral("PZPRTEIL.DBF");
    std::vector<PhSatz> teil;
    if (!phLesen(context_, pfad, teil)) {
        context_.ui().error(this, QString(), QStringLiteral("Datei-Öffnungs-Fehler") + CRLF + pfad);
        return false;
    }
    ui_->TXT101->setText(QString::number(teil.size()));
    // Stands in when the table has no records, so that the fields are filled from a blank record
    // instead of calling front() on an empty vector. Otherwise the first record speaks for the
    // whole table; the later ones are only counted.
    const PhSatz leer;
    const PhSatz& erster = teil.empty() ? leer : teil.front();
    ui_->TXT104->setText(erster.t(QStringLiteral("PR_KREIS")));
    ui_->TXT105->setText(erster.t(QStringLiteral("PRUEF_ART")));
    // The raw entry for JAHR goes first; the value from t() serves only when roh has none.
    ui_->TXT106->setText(
        erster.roh.value(QStringLiteral("JAHR"), erster.t(QStringLiteral("JAHR"))));
    ui_->TXT107->setText(erster.t(QStringLiteral("PERIODE")));
    // Takes back the red VERGLEICH may have set for an earlier folder, as the field now shows the
    // table's own value again.
    ui_->TXT107->setStyleSheet(QStringLiteral("background-color: white;"));
    VERGLEICH();
    return true;
}

void ESCOUT_WND::HOLEDATEN()
{
    if (laeuft_)
        return; // the run walks the list
    std::vector<int> l;
    // A period whose list could not be made leaves no list of another period behind.
    const bool gelesen = odavListe(context_, zeitraum(), ui_->CHK4->isChecked(), QString(), l);
    ALIST_ = std::move(l);
    // Left empty rather than 0 after a failed read, so that it can be told from a period without
    // candidates.
    ui_->TXT102->setText(gelesen ? QString::number(ALIST_.size()) : QString());
    VERGLEICH();
}

// Works on the displayed fields, not on the tables. Part, year and season can each close OK, but a
// differing number of candidates only adds a warning: 24 against 23 leaves passt true.
bool ESCOUT_WND::VERGLEICH()
{
    QString text;
    bool passt = true;
    if (istTeil2Art(ui_->TXT105->text()) != ui_->CHK4->isChecked()) {
        text += QStringLiteral("Die Prüfungsart in den ESCAPE-Datenbanken stimmt nicht mit der "
                               "Prüfungsart aus der Programm-Datenbank überein !") +
                CRLF;
        passt = false;
    }
    if (ui_->TXT101->text() != ui_->TXT102->text())
        text += QStringLiteral("Die Menge der Prüflinge in den ESCAPE-Datenbanken stimmt nicht mit "
                               "der Menge der Prüflinge aus der Programm-Datenbank überein !") +
                CRLF;
    if (!ui_->CHK5->isChecked() &&
        ui_->TXT106->text() != QString::number(ui_->DTP1->date().year())) {
        text += QStringLiteral("Das Jahr in den ESCAPE-Datenbanken stimmt nicht mit dem Jahr aus "
                               "der Programm-Datenbank überein !") +
                CRLF;
        passt = false;
    }
    // The season is tested last and only if the rest fits, so that nobody is asked to convert the
    // season of data that is refused anyway.
    if (passt) {
        // The season normalised as the import does: SOMMER or WINTER contained, FRÜHJAHR counts
        // as SOMMER, HERBST as WINTER; anything else, or another season, does not fit.
        const QString gewaehlt =
            ui_->CHK3->isChecked() ? QStringLiteral("WINTER") : QStringLiteral("SOMMER");
        const QString p = ui_->TXT107->text().trimmed().toUpper();
        QString esc;
        const SaisonArt sa = saisonArt(p, &esc);
        if (sa == SaisonArt::Passt)
            esc = p.contains(QLatin1String("WINTER")) ? QStringLiteral("WINTER")
                                                      : QStringLiteral("SOMMER");
        const QString satz = QStringLiteral("Der Zeitraum (Periode) in den ESCAPE-Datenbanken "
                                            "stimmt nicht mit dem Zeitraum aus der "
                                            "Programm-Datenbank überein !") +
                             CRLF;
        if (sa == SaisonArt::Unbrauchbar || esc != gewaehlt) {
            text += satz;
            passt = false;
        } else if (sa == SaisonArt::Umwandeln) {
            // Example: HERBST counts as WINTER, so with CHK3 checked the user is asked, and a Yes
            // writes WINTER into the field. PSHOK passes on that field and later comparisons read
            // it; the red marks that it no longer shows the table's own value.
            if (context_.ui().askYesNo(
                    nullptr, QStringLiteral("Umgehung !"),
                    QStringLiteral("Der Zeitraum (Periode) '") + ui_->TXT107->text() +
                        QStringLiteral("' in den ESCAPE-Datenbanken stimmt nicht ") +
                        QStringLiteral("mit dem Zeitraum aus der Programm-Datenbank "
                                       "überein !") +
                        CRLF + CRLF + QStringLiteral("Sollen die Export-Daten jetzt aus der ") +
                        esc + QStringLiteral("-Prüfung ") + ui_->TXT106->text() +
                        QStringLiteral(" generiert werden ?"),
                    ui::Reply::Yes)) {
                ui_->TXT107->setText(esc);
                ui_->TXT107->setStyleSheet(QStringLiteral("background-color: red;"));
            } else {
                text += satz;
                passt = false;
            }
        }
    }
    if (text.isEmpty())
        text = QStringLiteral("Das könnte passen ! Klicken Sie den OK-Button !");
    if (!escParaVollstaendig()) {
        paraMeldung();
        passt = false;
    }
    // A comparison made while the run is active must not open OK again.
    ui_->PSHOK->setEnabled(passt && !laeuft_);
    ui_->TXT1->setText(text);
    return passt;
}

void ESCOUT_WND::PSHOK()
{
    // Both tests come before any widget is closed, so that a refusal can simply return.
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    if (!shell::requireRight(context_, this, 28781))
        return;
    // Remembers only what was enabled at this moment; controls that were already closed stay
    // closed when the list is opened again.
    QList<QWidget*> gesperrt;
    for (QWidget* w : findChildren<QWidget*>())
        if (w->isEnabled()) {
            w->setEnabled(false);
            gesperrt << w;
        }
    EscExportAuftrag a;
    a.ordner = ui_->MLE1->toPlainText().trimmed();
    a.zeitraum = zeitraum();
    a.teil2 = ui_->CHK4->isChecked();
    a.liste = ALIST_;
    a.para1 = APARA1_;
    a.para2 = APARA2_;
    a.kreis = ui_->TXT104->text();
    a.art = ui_->TXT105->text();
    a.jahr = ui_->TXT106->text();
    a.periode = ui_->TXT107->text();
    // Must be set before the run, whose callback lets events through: from here on HOLEDATEN
    // returns at once and PSHCANCEL only leaves its request.
    laeuft_ = true;
    const EscExportErgebnis e = ESCAPEEXPORTLAUF(
        context_, this, a, [this] { context_.ui().processEvents(); },
        [this](int n) { ui_->TXT103->setText(QString::number(n)); }, &abbruch_);
    laeuft_ = false;
    // A run that did not complete gives the window back as it was, so that the export can be
    // started again once the cause is mended; a complete one is not offered twice.
    for (QWidget* w : gesperrt)
        if (w != ui_->PSHPROT && (w != ui_->PSHOK || !e.fertig))
            w->setEnabled(true);
    if (e.gestartet) {
        CDATEI_ = e.protokoll;
        ui_->PSHPROT->setEnabled(true);
        PSHPROT();
    }
    // A cancel during the run takes effect only here, after the run has returned and its protocol
    // has been opened.
    if (schliessen_)
        done(QDialog::Rejected);
}

void ESCOUT_WND::PSHPROT()
{
    if (CDATEI_.isEmpty() || !QFileInfo::exists(CDATEI_))
        return;
    context_.mainWindow().openThroughMainWindow(this, CDATEI_);
}

void ESCOUT_WND::PSHCANCEL()
{
    // An active run still uses this window as its parent and writes its count into TXT103, so the
    // window is not closed under it; schliessen_ passes the wish on to PSHOK.
    abbruch_.request();
    if (laeuft_) {
        schliessen_ = true;
        return;
    }
    done(QDialog::Rejected);
}

void ESCAPEOUT(RunContext& context, QWidget* owner)
{
    // Tested before SETUP, because SETUP already replaces working copies in the exchange folder.
    if (!shell::requireRight(context, owner, 28781))
        return;
    ESCOUT_WND w(context, owner);
    if (w.SETUP())
        context.ui().exec(w);
}

} // namespace edk::escape
