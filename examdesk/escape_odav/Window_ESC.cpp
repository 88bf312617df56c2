/*
 * Runs the dialog that imports candidates from a folder of ESCAPE files. SETUP fills the defaults
 * and calls ZEIGPHLLROLL, which reads the folder, shows the first record's values and opens PSHOK
 * only when every check has passed. The widgets themselves hold the working state: PSHOK builds
 * the import order from the labels and fields, including values replaced during the checks. Three
 * members link the handlers: setzt_ keeps changes made by code from being treated as typing,
 * laeuft_ and abbruch_ let PSHCANCEL stop a run instead of closing its window, and CDATEI_ keeps
 * the last protocol for PSHPROT.
 */
#include "examdesk/escape_odav/Window_ESC.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Berufe.h"
#include "common/tables/Tabellen_Kontext.h"
#include "examdesk/escape_odav/ESC_Import.h"
#include "examdesk/escape_odav/ESC_Ordner.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Icons.h"
#include "platform/ui/ui.h"
#include "ui_ESC_WND.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpressionValidator>

namespace edk::escape
{

namespace
{
const QString CRLF = QStringLiteral("\r\n");
const char* kWeiss = "background-color: white;";
const char* kRot = "background-color: red;";
} // namespace

// Builds and wires the widgets only; no folder is read here, so SETUP has to run before the window
// is shown. dienste is kept as a bare pointer and handed to the import later, so it must outlive
// the window.
ESC_WND::ESC_WND(RunContext& context, QWidget* owner, candidates::Services* dienste)
    : RunWindow(context, owner), ui_(std::make_unique<Ui::ESC_WND>()), dienste_(dienste)
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("ESC_WND"));
    setProperty("helpContext", QStringLiteral("ESCAPE_In"));
    setModal(true);
    ui_->PSHPFAD->setIcon(shell::icons::DATEI());
    ui_->PSHOK->setIcon(shell::icons::OK());
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    for (QWidget* w : {static_cast<QWidget*>(ui_->MLE1), static_cast<QWidget*>(ui_->TXT101),
                       static_cast<QWidget*>(ui_->TXT102), static_cast<QWidget*>(ui_->TXT103),
                       static_cast<QWidget*>(ui_->TXT104), static_cast<QWidget*>(ui_->TXT105),
                       static_cast<QWidget*>(ui_->TXT106), static_cast<QWidget*>(ui_->TXT107),
                       static_cast<QWidget*>(ui_->TXT108)})
        w->setStyleSheet(QString::fromLatin1(kWeiss));
    // The pattern accepts from none up to n digits, so a field may be left empty and then reads as
    // 0 through toInt. Each validator is a child of the window and is deleted with it.
    const auto ziffern = [this](int n) {
        return new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(n)), this);
    };
    ui_->SLE1->setValidator(ziffern(5));
    // One digit is enough here because these fields hold a number of digits, not a number: PSHOK
    // passes them on as autoStellen, nrStellen and gruppeStellen.
    for (QLineEdit* e : {ui_->SLE5, ui_->SLE6, ui_->SLE7})
        e->setValidator(ziffern(1));
    connect(ui_->PSHPFAD, &QPushButton::clicked, this, &ESC_WND::PSHPFAD);
    connect(ui_->PSHOK, &QPushButton::clicked, this, &ESC_WND::PSHOK);
    connect(ui_->PSHPROT, &QPushButton::clicked, this, &ESC_WND::PSHPROT);
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, &ESC_WND::PSHCANCEL);
    // clicked fires for the user's action but not for setChecked, so the ticks set in SETUP do not
    // run chk1Geklickt.
    connect(ui_->CHK1, &QCheckBox::clicked, this, &ESC_WND::chk1Geklickt);
    connect(ui_->SLE1, &QLineEdit::textChanged, this, &ESC_WND::startGeaendert);
}

// Defined here because the unique_ptr member needs the complete Ui::ESC_WND type to delete it, and
// ui_ESC_WND.h supplies that type in this file.
ESC_WND::~ESC_WND() = default;

// Red marks a value that was replaced after a question and no longer matches the file; white is
// the normal state, restored at each new folder check.
void ESC_WND::rot(QWidget* w, bool an)
{
    w->setStyleSheet(QString::fromLatin1(an ? kRot : kWeiss));
}

// Sets the start values and then checks the preset folder. The path must be in MLE1 before
// ZEIGPHLLROLL, which reads it from there.
bool ESC_WND::SETUP()
{
    for (QCheckBox* c : {ui_->CHK1, ui_->CHK2, ui_->CHK3})
        c->setChecked(true);
    // setText emits textChanged before it returns, so the flag has to be up before the call and
    // down right after it. Left up, it would make startGeaendert ignore what the user types.
    setzt_ = true;
    ui_->SLE1->setText(QStringLiteral("1"));
    setzt_ = false;
    ui_->SLE5->setText(QStringLiteral("2"));
    ui_->SLE6->setText(QStringLiteral("2"));
    ui_->SLE7->setText(QStringLiteral("1"));
    // The setting is a code counted from 1 while the list counts from 0: code 3 shows entry 2.
    // Text that is no number gives 0 and, like a code beyond the list, leaves the label empty.
    const int code = context_.settings().Beruf.trimmed().toInt();
    ui_->TXT108->setText(code >= 1 && code <= context_.runTables().BERUFSLISTE.size()
                             ? context_.runTables().BERUFSLISTE.at(code - 1)
                             : QString());
    ui_->MLE1->setPlainText(context_.settings().ImExportPath);
    abbruch_.reset();
    // The result is ignored on purpose: after a failed check the window still opens, with PSHOK
    // locked, so that another folder can be chosen through PSHPFAD.
    ZEIGPHLLROLL();
    return true;
}

// Checks the folder in MLE1 from scratch and returns true only with PSHOK enabled. The order
// matters: files present, file readable, trade area, record count, empty fields, then year and
// season, so later questions are asked only about values that exist. Each refusal leaves through
// sperren.
bool ESC_WND::ZEIGPHLLROLL()
{
    // Clears what an earlier folder left behind, so a check that stops early cannot show old
    // counts, values or red marks beside the new path.
    ui_->TXT101->setText(QStringLiteral("0"));
    for (QLabel* l : {ui_->TXT102, ui_->TXT103, ui_->TXT104, ui_->TXT105, ui_->TXT106, ui_->TXT107})
        l->clear();
    rot(ui_->TXT106, false);
    rot(ui_->TXT107, false);
    // Locks the start button and yields the false that the caller returns. Without the lock, a
    // button enabled by an earlier good folder would stay usable for a rejected one.
    const auto sperren = [this] {
        ui_->PSHOK->setEnabled(false);
        return false;
    };
    const QString ordner = ui_->MLE1->toPlainText().trimmed();

    const QStringList fehlt = fehlendeDateien(ordner, escapeDateien());
    if (!fehlt.isEmpty()) {
        context_.ui().information(
            this, QStringLiteral("Hinweis"),
            QStringLiteral("Im ESCAPE-Import-Ordner") + CRLF + ordner + CRLF +
                QStringLiteral("wurden folgende notwendige Dateien nicht gefunden:") + CRLF +
                fehlt.join(CRLF) + CRLF + CRLF + CRLF +
                QStringLiteral("im nächsten Fenster kann ein alternativer Import-Pfad "
                               "gewählt werden."));
        return sperren();
    }
    // The name is appended without a separator, so the folder text has to end with one.
    const QString pfad = ordner + QStringLiteral("PHPRTEIL.DBF");
    std::vector<PhSatz> teil;
    if (!phLesen(context_, pfad, teil)) {
        context_.ui().error(this, QString(), QStringLiteral("Datei-Öffnungs-Fehler") + CRLF + pfad);
        return sperren();
    }
    const int anzahl = int(teil.size());
    ui_->TXT101->setText(QString::number(anzahl));
    if (anzahl > 0) {
        // The first record alone supplies the circle, type, season and year; the other records are
        // not compared with it here.
        const PhSatz& erster = teil.front();
        ui_->TXT104->setText(erster.t(QStringLiteral("PR_KREIS")));
        ui_->TXT105->setText(erster.t(QStringLiteral("PRUEF_ART")));
        ui_->TXT107->setText(erster.t(QStringLiteral("PERIODE")));
        // The year comes from roh when that holds a JAHR entry; the value from t serves only as
        // the fallback.
        ui_->TXT106->setText(
            erster.roh.value(QStringLiteral("JAHR"), erster.t(QStringLiteral("JAHR"))));
        // An empty trade area of the chamber software counts as another area.
        const QString fach = erster.t(QStringLiteral("FACHRICHT"));
        // The file's text need only occur somewhere in the window's trade area, ignoring case:
        // "bau" matches "Hochbau". The test for empty must come first, because contains reports
        // true for an empty string and the question would be skipped.
        if (fach.isEmpty() || !ui_->TXT108->text().toUpper().contains(fach.toUpper())) {
            if (!context_.ui().askYesNo(
                    this, QStringLiteral("Anderer Fachbereich"),
                    QStringLiteral("Der aktuell im Torvex-Programm gewählte "
                                   "Fachbereich") +
                        CRLF + ui_->TXT108->text() + CRLF +
                        QStringLiteral("ist ungleich dem in ESCAPE eingetragenen "
                                       "Fachbereich") +
                        CRLF + fach + CRLF + CRLF +
                        QStringLiteral("Sollen die Prüflinge dennoch übergeben werden ?"),
                    ui::Reply::Yes))
                return sperren();
        }
    }
    if (anzahl == 0) {
        context_.ui().information(
            this, QStringLiteral("Hinweis"),
            QStringLiteral("Die ESCAPE-Dateien wurden gefunden, aber beinhalten keine "
                           "Datensätze."));
        return sperren();
    }
    // Digits: the start keeps the highest automatic number within five digits.
    const int start = startBegrenzt(ui_->SLE1->text().toInt(), anzahl);
    setzt_ = true;
    if (start != ui_->SLE1->text().toInt())
        ui_->SLE1->setText(QString::number(start));
    setzt_ = false;
    ui_->SLE5->setText(QString::number(stellen(anzahl + start)));
    ui_->SLE6->setText(QString::number(stellen(anzahl)));

    QString leer;
    const std::pair<QLabel*, const char*> felder[] = {
        {ui_->TXT104, "Das Feld 'PRUEFKREIS' in der ESCAPE-Datei hat keinen Inhalt"},
        {ui_->TXT105, "Das Feld 'PRUEFART' in der ESCAPE-Datei hat keinen Inhalt"},
        {ui_->TXT106, "Das Feld 'JAHR' in der ESCAPE-Datei hat keinen Inhalt"},
        {ui_->TXT107, "Das Feld 'PERIODE' Prüfkreis in der ESCAPE-Datei hat keinen Inhalt"}};
    // Collects a line for each empty field, so one box names them all. fromUtf8 is needed because
    // one of the texts contains an umlaut.
    for (const auto& [l, text] : felder)
        if (l->text().trimmed().isEmpty())
            leer += QString::fromUtf8(text) + CRLF;
    if (!leer.isEmpty()) {
        context_.ui().information(this, QStringLiteral("Fehler"), leer);
        return sperren();
    }
    // The period starts with its year, so "2024SO" gives "2024". On No the file's own year stays
    // in TXT106 and is used for the import.
    const QString jahrAktuell = ZEITRAUM().left(4);
    if (ui_->TXT106->text() != jahrAktuell &&
        context_.ui().askYesNo(
            this, QStringLiteral("Umgehung !"),
            QStringLiteral("Im Feld 'JAHR' der ESCAPE-Datei steht >") + ui_->TXT106->text() + CRLF +
                QStringLiteral("Sollen die Daten unter dem aktuellen Prüfungszeitraum ") +
                jahrAktuell + QStringLiteral(" verarbeitet werden?"),
            ui::Reply::Yes)) {
        ui_->TXT106->setText(jahrAktuell);
        rot(ui_->TXT106, true);
    }
    QString vorschlag;
    const SaisonArt art = saisonArt(ui_->TXT107->text(), &vorschlag);
    if (art != SaisonArt::Passt) {
        const QString text = QStringLiteral("Im Feld 'PERIODE' der ESCAPE-Datei steht >") +
                             ui_->TXT107->text() + QStringLiteral("<") + CRLF +
                             QStringLiteral("Im Torvex-Programm kann nur die Periode 'SOMMER' oder "
                                            "'WINTER' verarbeitet werden.") +
                             CRLF;
        // With no season to suggest there is nothing to ask, so the text is shown as a plain
        // notice and the import stays locked.
        if (art == SaisonArt::Unbrauchbar) {
            context_.ui().information(this, QStringLiteral("Hinweis"), text);
            return sperren();
        }
        // Declined, the season stays one the run cannot store: the import stays closed, and
        // the box says why and how to open it.
        if (!context_.ui().askYesNo(this, QStringLiteral("Umgehung !"),
                                    text + QStringLiteral("Soll diese Prüfung jetzt als ") +
                                        vorschlag + QStringLiteral("-Prüfung angelegt werden ?"),
                                    ui::Reply::Yes)) {
            context_.ui().information(
                this, QStringLiteral("Hinweis"),
                QStringLiteral("Der Prüfungszeitraum >") +
                    escZeitraum(ui_->TXT106->text(), ui_->TXT107->text()) +
                    QStringLiteral("< kann im Torvex-Programm nicht verarbeitet werden, der "
                                   "Import ist nicht möglich.") +
                    CRLF + CRLF +
                    QStringLiteral("Wählen Sie über 'Pfadauswahl' den Ordner erneut und "
                                   "beantworten Sie die Frage mit 'Ja', um die Prüfung als ") +
                    vorschlag + QStringLiteral("-Prüfung zu importieren."));
            return sperren();
        }
        ui_->TXT107->setText(vorschlag);
        rot(ui_->TXT107, true);
    }
    // Year and season are tested together last, after both may have been replaced. This also
    // catches a year kept from the file, which until now was only checked for being non-empty.
    const QString zeitraum = escZeitraum(ui_->TXT106->text(), ui_->TXT107->text());
    if (!istZeitraum(zeitraum)) {
        context_.ui().information(
            this, QStringLiteral("Hinweis"),
            QStringLiteral("Aus Jahr >") + ui_->TXT106->text() + QStringLiteral("< und Periode >") +
                ui_->TXT107->text() +
                QStringLiteral("< ergibt sich kein gültiger Prüfungszeitraum."));
        return sperren();
    }
    ui_->PSHOK->setEnabled(true);
    return true;
}

// Without automatic numbers both fields are emptied and locked, and PSHOK then reads them as 0.
// Switching back on restarts at 1 and takes the digits from the candidate count, provided a folder
// has been read.
void ESC_WND::chk1Geklickt(bool an)
{
    ui_->SLE1->setEnabled(an);
    ui_->SLE5->setEnabled(an);
    if (!an) {
        // Clearing also emits textChanged; without the flag startGeaendert would treat the empty
        // field as a typed 0.
        setzt_ = true;
        ui_->SLE1->clear();
        setzt_ = false;
        ui_->SLE5->clear();
        return;
    }
    setzt_ = true;
    ui_->SLE1->setText(QStringLiteral("1"));
    setzt_ = false;
    const int anzahl = ui_->TXT101->text().toInt();
    if (anzahl > 0)
        ui_->SLE5->setText(QString::number(stellen(anzahl)));
}

// Corrects the start number as it is typed and adapts the number of digits to it. The corrected
// text is written under setzt_, so this handler does not call itself again.
void ESC_WND::startGeaendert()
{
    if (setzt_)
        return;
    const int anzahl = ui_->TXT101->text().toInt();
    const int start = startBegrenzt(ui_->SLE1->text().toInt(), anzahl);
    if (start != ui_->SLE1->text().toInt()) {
        setzt_ = true;
        ui_->SLE1->setText(QString::number(start));
        setzt_ = false;
    }
    ui_->SLE5->setText(QString::number(stellen(anzahl + start)));
}

// The check runs again even when the same folder comes back, so choosing it once more repeats the
// questions about trade area, year and season.
void ESC_WND::PSHPFAD()
{
    ui_->MLE1->setPlainText(FOLDER(context_, this,
                                   QStringLiteral("ImPort-Pfad für ESCAPE-Dateien auswählen"),
                                   ui_->MLE1->toPlainText().trimmed(), false));
    ZEIGPHLLROLL();
}

// Locks the window, runs the import with the values on display and then shows the protocol. PSHOK
// stays disabled afterwards; only a new successful folder check enables it again, so a second
// click cannot repeat the import.
void ESC_WND::PSHOK()
{
    if (!shell::requireRight(context_, this, 28776))
        return;
    ui_->PSHOK->setEnabled(false);
    ui_->PSHPROT->setEnabled(false);
    // Nothing in the window may change under the run; Esc still reaches PSHCANCEL.
    const QList<QWidget*> steuer = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QList<QWidget*> gesperrt;
    // Only widgets enabled at this moment are noted, so one that was already locked, such as SLE1
    // with CHK1 off, is not opened by the loop after the run. Disabling a direct child also
    // disables everything inside it.
    for (QWidget* w : steuer)
        if (w != ui_->PSHCANCEL && w->isEnabled()) {
            w->setEnabled(false);
            gesperrt << w;
        }
    EscImportAuftrag a;
    a.ordner = ui_->MLE1->toPlainText().trimmed();
    a.kreis = ui_->TXT104->text();
    a.art = ui_->TXT105->text();
    a.jahr = ui_->TXT106->text();
    a.periode = ui_->TXT107->text();
    a.autoNr = ui_->CHK1->isChecked();
    a.start = ui_->SLE1->text().toInt();
    a.autoStellen = ui_->SLE5->text().toInt();
    a.nrEscape = ui_->CHK2->isChecked();
    a.nrStellen = ui_->SLE6->text().toInt();
    a.gruppe = ui_->CHK3->isChecked();
    a.gruppeStellen = ui_->SLE7->text().toInt();
    a.zusatz = ui_->SLE2->text();
    // laeuft_ and abbruch_ go in by address because PSHCANCEL uses the same two members while this
    // call is still in progress.
    const EscImportErgebnis e = ESCAPEIMPORTLAUF(context_, this, a, &laeuft_, dienste_, &abbruch_);
    // Cleared here in any case, since PSHCANCEL refuses to close the window as long as the flag is
    // set.
    laeuft_ = false;
    for (QWidget* w : gesperrt)
        if (w != ui_->PSHOK && w != ui_->PSHPROT)
            w->setEnabled(true);
    // A run that did not start leaves the counts and the path of the previous protocol untouched.
    if (!e.gestartet)
        return;
    CDATEI_ = e.protokoll;
    ui_->TXT102->setText(QString::number(e.gelesen));
    ui_->TXT103->setText(QString::number(e.zugefuegt));
    ui_->PSHPROT->setEnabled(true);
    PSHPROT();
}

// Called by its button and directly after a run. The file is looked up each time, because it may
// have been removed since it was written.
void ESC_WND::PSHPROT()
{
    if (CDATEI_.isEmpty() || !QFileInfo::exists(CDATEI_))
        return;
    context_.mainWindow().openThroughMainWindow(this, CDATEI_);
}

// Closes the window only when no import is running. During a run a press raises the request, and a
// press while it is still raised takes it back; the window stays open in both cases because the
// run uses it as its owner.
void ESC_WND::PSHCANCEL()
{
    if (!laeuft_ || abbruch_.requested()) {
        abbruch_.reset();
        if (laeuft_)
            return; // the run still needs its window; it ends by itself
        done(QDialog::Rejected);
        return;
    }
    abbruch_.request();
}

// Entry point for other areas: checks the right before anything is built, then prepares the window
// and shows it. The window lives on the stack, so it is gone when this returns. PSHOK checks the
// same right again.
void ESCAPEIMPORT(RunContext& context, QWidget* owner, candidates::Services& dienste)
{
    if (!shell::requireRight(context, owner, 28776))
        return;
    ESC_WND w(context, owner, &dienste);
    if (w.SETUP())
        context.ui().exec(w);
}

} // namespace edk::escape
