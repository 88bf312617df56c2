/*
 * Drives the dialog around a print run. HOLEDATEN loads the rows of the chosen period and part
 * into ALIST_, and FILLLISTVIEW copies them into the list widget in the same order, so a row index
 * means the same candidate in both. Clicks arrive in BUTTONCLICK; PSHDRUCK checks the input, locks
 * the controls, calls the FORMULARDRUCK slot and then shows the collected messages. Requests to
 * close go through PSHCANCEL, which puts them off while LTURN_ is true. SETUP must follow
 * construction, since it makes the columns and loads the first rows.
 */
#include "certdesk/Window_DRUCK.h"

#include "certdesk/Context.h"
#include "common/foundation/Datumsfeld.h"
#include "common/foundation/Kastenliste.h"

#include "certdesk/Einstellungen_Druck.h"
#include "certdesk/Funktionen_Druck.h"
#include "certdesk/Kandidatensatz.h"
#include "certdesk/Window_VORLAGEN.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/Icons.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/dialogs/HELPABOUT.h"
#include "common/foundation/dialogs/Systempruefung.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Tabellenadapter.h"
#include "common/tables/Berufe.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/ui.h"
#include "ui_CERTDESK_DRUCK_WND.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QRegularExpressionValidator>

namespace edk::certdesk
{

namespace
{

// The list's columns: caption, width in characters, alignment, sort column.
struct Spalte {
    const char* titel;
    int breite;
    Qt::Alignment ausrichtung;
    Sortierspalte sortierung;
};
// The order has to match the array werte in FILLLISTVIEW, and LISTVIEWCOLUMNCLICK finds the sort
// column by the same index.
const Spalte kSpalten[] = {
    {"Jahr", 6, Qt::AlignLeft, Sortierspalte::Jahr},
    {"PrüfNr.", 6, Qt::AlignRight, Sortierspalte::PrNr},
    {"Name", 16, Qt::AlignLeft, Sortierspalte::Name},
    {"Gruppe", 5, Qt::AlignRight, Sortierspalte::Gruppe},
    {"WH", 4, Qt::AlignHCenter, Sortierspalte::Keine},
    {"Teil", 4, Qt::AlignHCenter, Sortierspalte::Keine},
};

void hintergrund(QWidget* w, const QBrush& pinsel, QPalette::ColorRole rolle)
{
    // Works on a copy of the palette, so the widget's other colour roles stay as they are.
    QPalette p = w->palette();
    p.setBrush(rolle, pinsel);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QString saisonText(bool winter)
{
    return winter ? QStringLiteral("WINTER [S]") : QStringLiteral("SOMMER [W]");
}

QString teilText(bool teil2)
{
    return teil2 ? QStringLiteral("Gesellenprüfung Teil 2  [1]")
                 : QStringLiteral("Gesellenprüfung Teil 1  [2]");
}

} // namespace

DRUCK_WND::DRUCK_WND(Context& kontext, QWidget* owner)
    : QDialog(owner), kontext_(kontext), context_(kontext.run()), ui_(new Ui::CERTDESK_DRUCK_WND)
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("DRUCK_WND"));
    setWindowTitle(kFenstertitel);

    // Two groups let the row choice (RDB1, RDB2) and the form kind (RDB3 to RDB6) exclude each
    // other separately; ungrouped radio buttons under one parent would allow a single choice among
    // all six.
    auto* auswahl = new QButtonGroup(this);
    auswahl->addButton(ui_->RDB1);
    auswahl->addButton(ui_->RDB2);
    auto* art = new QButtonGroup(this);
    for (QAbstractButton* b : {ui_->RDB3, ui_->RDB4, ui_->RDB5, ui_->RDB6})
        art->addButton(b);

    QTableWidget* liste = ui_->LISTVIEW1;
    liste->setSelectionMode(QAbstractItemView::ExtendedSelection);
    liste->setSelectionBehavior(QAbstractItemView::SelectRows);
    liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    liste->setShowGrid(true);
    liste->verticalHeader()->hide();
    liste->verticalHeader()->setDefaultSectionSize(liste->fontMetrics().height() + 6);
    // Mouse events of a table go to its viewport, so a filter on the table itself would not see
    // them.
    liste->viewport()->installEventFilter(this);

    // The two image buttons show their image; the text stays their accessible name.
    for (auto [knopf, bild] :
         {std::pair{ui_->PSHDRUCK, icons::DRUCKEN()}, std::pair{ui_->PSHCANCEL, icons::RAUS()}}) {
        // Taken first, because the next line empties the text.
        knopf->setAccessibleName(knopf->text());
        knopf->setText(QString());
        knopf->setIcon(bild);
        knopf->setIconSize(QSize(32, 32));
    }
    // None to two digits pass, so gruppenFeld gives an empty text or one such as "7" or "12".
    ui_->SLE1->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), this));
    // Edits on the edit brush, counters white, the bar green on blue.
    hintergrund(ui_->SLE1, context_.PINSEL_EINGABE, QPalette::Base);
    hintergrund(ui_->SLE2, context_.PINSEL_EINGABE, QPalette::Base);
    for (QWidget* zaehler : {ui_->TXT102, ui_->TXT103, ui_->TXT104})
        hintergrund(zaehler, QBrush(Qt::white), QPalette::Window);
    hintergrund(ui_->BAR1, QBrush(Qt::blue), QPalette::Base);
    // Fetched after hintergrund has run, so the blue Base set there is kept when the palette is
    // written back.
    QPalette balken = ui_->BAR1->palette();
    balken.setColor(QPalette::Highlight, Qt::green);
    ui_->BAR1->setPalette(balken);
    ui_->SLE2->installEventFilter(this);

    // This finds only buttons that exist already, so it has to follow setupUi. The signal clicked
    // is not sent by setChecked, so SETUP and HOLEDATEN can set boxes without setting off
    // BUTTONCLICK.
    for (QAbstractButton* b : findChildren<QAbstractButton*>())
        connect(b, &QAbstractButton::clicked, this, [this, b] { BUTTONCLICK(b); });
    // Unlike clicked, dateChanged is also sent when code sets a new date; SETUP blocks it for that
    // reason.
    connect(ui_->DTP1, &QDateEdit::dateChanged, this, [this] { DATETIMESELECTIONCHANGED(); });
    connect(ui_->DTP2, &QDateEdit::dateChanged, this, [this] { DATETIMESELECTIONCHANGED(); });
    connect(liste->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int spalte) { LISTVIEWCOLUMNCLICK(spalte); });

    // The print-run side of the program.
    FORMULARDRUCK = [](DRUCK_WND& w) { certdesk::FORMULARDRUCK(w, laufEinstellungen(w.kontext_)); };
    PSHFORM = [](DRUCK_WND& w) {
        certdesk::PSHFORM(w.context_, &w, tables::dataPath(w.context_),
                          w.context_.runTables().BERUFSLISTE, w.context_.settings().Beruf,
                          w.ui().CHK4->isChecked());
    };
    HELPABOUT = [](DRUCK_WND& w) { certdesk::HELPABOUT(w.context_, &w)->show(); };
    EDITFOCUSCHANGE = [](DRUCK_WND& w) { PRUEFORT_VERLASSEN(w.context_, w.ui().SLE2->text()); };
    // Comes after the slots are filled. The print button still stays disabled, since
    // zeilenVorhanden_ is false until HOLEDATEN has found rows.
    slotsGeaendert();
    POSTINIT();
}

// Defined here because deleting ui_ needs the complete Ui class, which the header only declares.
DRUCK_WND::~DRUCK_WND() = default;

// Printing needs rows, no run under way and a filled slot, all at once. Whoever changes one of
// these has to call this afterwards, as HOLEDATEN and laufSperre do; the same goes for code that
// replaces a slot.
void DRUCK_WND::slotsGeaendert()
{
    ui_->PSHDRUCK->setEnabled(zeilenVorhanden_ && !LTURN_ && FORMULARDRUCK != nullptr);
    ui_->PSHFORM->setEnabled(PSHFORM != nullptr);
    ui_->PSHHELPABOUT->setEnabled(HELPABOUT != nullptr);
}

void DRUCK_WND::POSTINIT()
{
    // F1 in every window of certdesk, for as long as its main window lives.
    edk::setHelpTopic(this, QStringLiteral("Formular-Druck"));
    hilfe_ = std::make_unique<edk::HelpKey>(context_, context_.PROGRAMMPFAD + edk::kHelpFolderName +
                                                          QLatin1Char('/'));
    ui_->MLE1->setPlainText(QStringLiteral("Die Formulare 'Niederschrift' und 'Zeugnis' sind an "
                                           "die Vorgaben des DHKT-Formularausschusses angelehnt."));
    ui_->MLE1->document()->setDefaultTextOption(QTextOption(Qt::AlignCenter));
    raise();
}

// Brings the window into its starting state and returns true on every path. The controls that make
// up the period and part are set before the list is loaded, as the loading reads them.
bool DRUCK_WND::SETUP()
{
    const QString caption = kFenstertitel + QStringLiteral(" * Version ") + context_.VERSIONSDATUM +
                            QStringLiteral(" * aktueller Datenpfad = ") +
                            context_.settings().UserPath;
    setWindowTitle(caption);
    SETHAUPTFENSTERTITEL(caption);
    LNEU_ = false;
    LTURN_ = false;
    CREATELISTVIEW();

    const QDate heuteDatum = heute();
    // Read as a four-digit year followed by the season: "1998WI" sets DTP1 to the year 1998 and
    // ticks CHK1.
    const QString periode = ZEITRAUM(heuteDatum);
    // Without an earliest period the years go back to 1990.
    bool ok = false;
    const int ab = context_.settings().ZeitGP1.left(4).toInt(&ok);
    {
        // Each date set here would otherwise reload the list, while CHK1 and CHK2 still hold old
        // values. The braces end the blocking before HOLEDATEN is called once for all.
        const QSignalBlocker sperre1(ui_->DTP1);
        const QSignalBlocker sperre2(ui_->DTP2);
        ui_->DTP1->setDateRange(QDate(ok && ab > 0 ? ab : 1990, 1, 1), heuteDatum);
        ui_->DTP1->setDate(QDate(periode.left(4).toInt(), 1, 1));
        plausibelBegrenzen(*ui_->DTP2, context_.settings());
        ui_->DTP2->setDate(heuteDatum);
    }
    ui_->CHK1->setChecked(periode.mid(4, 2) == QLatin1String("WI"));
    ui_->CHK1->setText(saisonText(ui_->CHK1->isChecked()));
    ui_->CHK2->setChecked(false);
    ui_->CHK2->setText(teilText(false));
    ui_->CHK4->setChecked(kontext_.einstellungen().Office_DOCX);
    ui_->CHK5->setChecked(true);
    // Has to stand after DTP1, CHK1 and CHK2 are set, because zeitraum() and teil2() read them.
    HOLEDATEN();
    ui_->RDB1->setEnabled(false);
    // Checking RDB5 by code is no click, so BUTTONCLICK does not clear CHK3 as it would for the
    // user; that is done separately below.
    ui_->RDB5->setChecked(true);
    ui_->CHK3->setChecked(false);
    ui_->SLE2->setText(context_.settings().PruefOrt);
    ui_->SLE1->clear();
    return true;
}

QString DRUCK_WND::zeitraum() const
{
    return matrixZeitraum(ui_->DTP1->date().year(), ui_->CHK1->isChecked());
}

bool DRUCK_WND::teil2() const
{
    return ui_->CHK2->isChecked();
}

// Queries the candidates of the given period and part, and tells whether any came back.
// periodeGewechselt ignores the answer and calls this just for the check of the weighting data.
bool DRUCK_WND::WECHSLEGRUPPE(const QString& periode, bool zweiterTeil)
{
    Tabellenadapter tabellen(context_, this);
    bool abbruch = false;
    GruppenAbfrage abfrage;
    abfrage.gruppe = QStringLiteral("1");
    abfrage.alle = true;
    abfrage.zeitraum = periode;
    abfrage.teil2 = zweiterTeil;
    abfrage.beruf = context_.settings().Beruf;
    const bool zeilen =
        !HOLEGRUPPE(context_, tabellen, gradingSettings(context_), abbruch, abfrage).empty();
    // Missing weighting data have been reported; like every such report it asks the run to stop.
    cancel.requestIf(abbruch);
    return zeilen;
}

void DRUCK_WND::CREATELISTVIEW()
{
    QTableWidget* liste = ui_->LISTVIEW1;
    liste->clear();
    liste->setColumnCount(7);
    const QFontMetrics fm = liste->fontMetrics();
    QStringList titel;
    for (size_t i = 0; i < std::size(kSpalten); ++i) {
        titel << QString::fromUtf8(kSpalten[i].titel);
        // The width is the character count times the width of "0", but at least that of the
        // caption, plus 12 pixels. With a zero 8 pixels wide, "Jahr" gets 6 * 8 + 12 = 60 unless
        // its caption needs more than 48.
        const int breite = std::max(kSpalten[i].breite * fm.horizontalAdvance(QLatin1Char('0')),
                                    fm.horizontalAdvance(titel.back()));
        liste->setColumnWidth(static_cast<int>(i), breite + 12);
    }
    titel << QString();
    liste->setHorizontalHeaderLabels(titel);
    // The seventh column carries the record number unseen.
    liste->setColumnHidden(6, true);
}

void DRUCK_WND::FILLLISTVIEW(const Zeilen& zeilen)
{
    // An empty list changes nothing and leaves the former rows in view, so HOLEDATEN passes a
    // placeholder row when there are no candidates.
    if (zeilen.empty())
        return;
    QTableWidget* liste = ui_->LISTVIEW1;
    liste->clearContents();
    liste->setRowCount(static_cast<int>(zeilen.size()));
    for (int r = 0; r < static_cast<int>(zeilen.size()); ++r) {
        const Listenzeile& z = zeilen[static_cast<size_t>(r)];
        const QString werte[] = {
            z.jahr.trimmed(), z.pnr.trimmed(),        z.name.trimmed(), z.gruppe.trimmed(), z.wh,
            z.teil,           QString::number(z.satz)};
        for (int c = 0; c < 7; ++c) {
            // The table takes ownership of the item in setItem and deletes it when it is cleared
            // or replaced.
            auto* item = new QTableWidgetItem(werte[c]);
            // The hidden column 6 has no entry in kSpalten; reading one would run past the array's
            // end.
            if (c < 6)
                item->setTextAlignment(kSpalten[c].ausrichtung | Qt::AlignVCenter);
            liste->setItem(r, c, item);
        }
    }
}

void DRUCK_WND::HOLEDATEN()
{
    ui_->TXT102->clear();
    ui_->TXT104->clear();
    // TXT102 follows the walk through the table by this callback, while TXT104 gets the number of
    // rows kept, once the walk is over.
    Ladeergebnis e =
        ladeZeilen(context_, zeitraum(), teil2(), context_.settings().Beruf,
                   [this](int anzahl) { ui_->TXT102->setText(QString::number(anzahl)); });
    // A period whose list could not be read leaves no list of another period behind.
    ALIST_ = std::move(e.zeilen);
    // A "0" in TXT104 thus stands for a period without candidates, a blank field for a list that
    // could not be read.
    if (e.geoeffnet)
        ui_->TXT104->setText(QString::number(ALIST_.size()));
    else
        ui_->TXT102->clear(); // the count of a walk that did not end
    // The former selection belonged to rows that are gone, so the choice falls back from RDB1 to
    // RDB2.
    ui_->RDB1->setEnabled(false);
    ui_->RDB2->setChecked(true);
    zeilenVorhanden_ = !ALIST_.empty();
    if (zeilenVorhanden_) {
        FILLLISTVIEW(ALIST_);
    } else {
        // This row exists in the widget only: the widget then has one row and ALIST_ none. Code
        // that turns a row index into a candidate therefore has to test it against ALIST_.size().
        Listenzeile leer;
        leer.name = QStringLiteral("kein Eintrag");
        FILLLISTVIEW({leer});
    }
    ui_->LISTVIEW1->clearSelection();
    ui_->LISTVIEW1->setEnabled(zeilenVorhanden_);
    slotsGeaendert();
}

void DRUCK_WND::LISTVIEWCOLUMNCLICK(int spalte)
{
    if (LTURN_ || ALIST_.size() < 2 || spalte < 0 ||
        spalte >= static_cast<int>(std::size(kSpalten)))
        return;
    // ALIST_ itself is sorted and the widget filled again from it. Sorting just the widget would
    // break the match of row indexes that auswahl and zeileAusgewaehlt build on.
    sortiere(ALIST_, kSpalten[spalte].sortierung);
    FILLLISTVIEW(ALIST_);
    // Selection goes by row position and would now cover other candidates.
    ui_->LISTVIEW1->clearSelection();
}

// Called by eventFilter on the release of the button, when the press has already changed the
// selection. Selected rows switch the choice to RDB1; a click that left none selected switches it
// back to RDB2 and shows a hint.
void DRUCK_WND::LISTVIEWMOUSEBUTTONDOWN()
{
    if (!ui_->LISTVIEW1->isEnabled() || ui_->LISTVIEW1->rowCount() == 0)
        return;
    if (ui_->LISTVIEW1->selectionModel()->selectedRows().isEmpty()) {
        ui_->RDB1->setEnabled(false);
        ui_->RDB2->setChecked(true);
        context_.ui().information(this, QStringLiteral("Hinweis"),
                                  QStringLiteral("Warum klicken Sie in ein leeres Feld ?"));
    } else {
        ui_->RDB1->setEnabled(true);
        ui_->RDB1->setChecked(true);
    }
}

// Gives one flag for each row of ALIST_: with four rows, of which the second and the last are
// selected, the result is false, true, false, true.
std::vector<bool> DRUCK_WND::auswahl() const
{
    std::vector<bool> gewaehlt(ALIST_.size(), false);
    for (const QModelIndex& i : ui_->LISTVIEW1->selectionModel()->selectedRows())
        if (i.row() < static_cast<int>(gewaehlt.size()))
            gewaehlt[static_cast<size_t>(i.row())] = true;
    return gewaehlt;
}

void DRUCK_WND::BUTTONCLICK(QAbstractButton* b)
{
    // Every click starts the progress display afresh (before a button's own action, so that a
    // finished run keeps its figures in view).
    ui_->BAR1->setRange(1, 100);
    ui_->BAR1->setValue(1);
    // reset puts the value below the minimum, so the bar is empty and shows no percentage, which a
    // value of 1 would.
    ui_->BAR1->reset();
    ui_->TXT103->clear();

    if (b == ui_->PSHDRUCK) {
        PSHDRUCK();
    } else if (b == ui_->PSHCANCEL) {
        PSHCANCEL();
    } else if (b == ui_->PSHFORM) {
        // Calling an empty std::function throws, so the slot is tested even though its button is
        // disabled then.
        if (PSHFORM)
            PSHFORM(*this);
    } else if (b == ui_->PSHHELPABOUT) {
        if (HELPABOUT)
            HELPABOUT(*this);
    } else if (b == ui_->RDB2) {
        ui_->LISTVIEW1->clearSelection();
        // RDB1 becomes available again when rows are selected with the mouse, in
        // LISTVIEWMOUSEBUTTONDOWN.
        ui_->RDB1->setEnabled(false);
    } else if (b == ui_->RDB3 || b == ui_->RDB4) {
        // The two forms start with place and date switched on, the two table kinds below with them
        // off. The user can still change CHK3 afterwards, as PSHDRUCK reads the box and not the
        // form kind.
        ui_->CHK3->setChecked(true);
    } else if (b == ui_->RDB5 || b == ui_->RDB6) {
        ui_->CHK3->setChecked(false);
    } else if (b == ui_->CHK1 || b == ui_->CHK2) {
        if (LTURN_)
            return;
        ui_->CHK1->setText(saisonText(ui_->CHK1->isChecked()));
        ui_->CHK2->setText(teilText(ui_->CHK2->isChecked()));
        periodeGewechselt();
    } else if (b == ui_->CHK4) {
        // Kept in two places: the settings object, from which SETUP fills the box, and the stored
        // value, written as the text TRUE or FALSE.
        kontext_.einstellungen().Office_DOCX = ui_->CHK4->isChecked();
        SAVEREG_EINZELWERT(
            context_, this, QStringLiteral("HKCU"), QString(), QStringLiteral("Office_DOCX"),
            ui_->CHK4->isChecked() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    }
}

void DRUCK_WND::DATETIMESELECTIONCHANGED()
{
    if (LTURN_)
        return;
    periodeGewechselt();
}

void DRUCK_WND::periodeGewechselt()
{
    // Has to come first, as it sets zeilenVorhanden_, on which the check below depends.
    HOLEDATEN();
    // A period without candidates needs no weighting: browsing through it raises no box; the run
    // reports a missing weighting when it needs one.
    if (zeilenVorhanden_)
        WECHSLEGRUPPE(zeitraum(), teil2());
}

void DRUCK_WND::laufSperre(bool aktiv)
{
    // Set before slotsGeaendert is called below, which reads it to disable the print button and so
    // keeps a second run from starting inside the first. PSHCANCEL is not locked, as it is the way
    // to stop the run.
    LTURN_ = aktiv;
    for (QWidget* w : {static_cast<QWidget*>(ui_->CHK1), static_cast<QWidget*>(ui_->CHK2),
                       static_cast<QWidget*>(ui_->DTP1), static_cast<QWidget*>(ui_->DTP2)})
        w->setEnabled(!aktiv);
    ui_->LISTVIEW1->horizontalHeader()->setSectionsClickable(!aktiv);
    slotsGeaendert();
}

void DRUCK_WND::PSHDRUCK()
{
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    // Stored before the checks, so the place stays in the settings even when one of them sends the
    // user back to the window.
    context_.settings().PruefOrt = ui_->SLE2->text();
    if (ui_->CHK3->isChecked()) {
        if (ui_->SLE2->text().trimmed().isEmpty()) {
            context_.ui().information(this, QStringLiteral("Fehler"),
                                      QStringLiteral("Bitte geben Sie den Prüfungsort ein !"));
            ui_->SLE2->setFocus();
            return;
        }
        // SETUP presets DTP2 with today's date, so an untouched field leads to the question; any
        // other date goes through without it.
        if (ui_->DTP2->date() == heute() &&
            !context_.ui().askYesNo(
                this, QStringLiteral("Anfrage"),
                QStringLiteral("Ist der Eintrag ORT und DATUM TAG DER PRÜFUNG korrekt ?"),
                ui::Reply::Yes)) {
            ui_->DTP2->setFocus();
            return;
        }
    }
    if (!FORMULARDRUCK)
        return;
    fehlmeldungen_.clear();
    // A stop request can be left from browsing, since WECHSLEGRUPPE raises one for missing
    // weighting data outside a run too. Without the reset it would still stand when the new run
    // starts.
    cancel.reset();
    laufSperre(true);
    FORMULARDRUCK(*this);
    // The document was saved and handed over, or discarded: the layer is not needed any more.
    OWORD_.reset();
    laufSperre(false);
    zeigeFehlmeldungen();
    // A close asked for during the run happens now that the run has returned.
    if (schliessenNachLauf_) {
        // Cleared first, so the request counts once. Closing stands last because the messages
        // above have to be shown while the dialog is still there.
        schliessenNachLauf_ = false;
        schliessen();
    }
}

void DRUCK_WND::zeigeFehlmeldungen()
{
    if (fehlmeldungen_.empty())
        return;
    // A form without bookmarks misses its values and its place: each candidate is named once.
    QStringList texte, namen;
    for (const Fehlmeldung& m : fehlmeldungen_) {
        // Messages for A, B and A again leave two lines; the first message for a name is the one
        // kept.
        if (namen.contains(m.name))
            continue;
        namen << m.name;
        texte << m.text;
    }
    // The caption of the first message heads the box for all of them, even if later ones carry
    // another.
    context_.ui().information(this, fehlmeldungen_.front().caption,
                              kastenListe(context_, this, QStringLiteral("Formulardruck"),
                                          fehlmeldungen_.front().caption, texte));
    fehlmeldungen_.clear();
}

void DRUCK_WND::PSHCANCEL()
{
    // A press can arrive here while FORMULARDRUCK is still on the call stack and working with this
    // window, so the dialog must not end yet.
    if (LTURN_) {
        // The first press asks the run to stop; a further one closes once the run has returned.
        if (!cancel.requested())
            cancel.request();
        else
            schliessenNachLauf_ = true;
        return;
    }
    schliessen();
}

void DRUCK_WND::schliessen()
{
    TEMPDATEIENLOESCHEN(context_, this, context_.tempFolder(), context_.settings().UserPath,
                        kontext_.tempDateien());
    ERFASSUNGSPROGRAMMSTARTEN(context_, this, context_.PROGRAMMPFAD, starter);
    // Set before done, so a close event from here on is accepted instead of being sent to
    // PSHCANCEL again.
    beendet_ = true;
    // The result 2 differs from Qt's Rejected (0) and Accepted (1). done is called directly
    // because reject leads back to PSHCANCEL.
    done(2);
}

void DRUCK_WND::reject()
{
    PSHCANCEL();
}

void DRUCK_WND::closeEvent(QCloseEvent* event)
{
    if (beendet_) {
        event->accept();
        return;
    }
    // The event itself never closes an active dialog: PSHCANCEL either ends it through schliessen
    // or, during a run, just notes the request.
    event->ignore();
    PSHCANCEL();
}

bool DRUCK_WND::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->LISTVIEW1->viewport() && event->type() == QEvent::MouseButtonRelease)
        LISTVIEWMOUSEBUTTONDOWN();
    else if (watched == ui_->SLE2 && event->type() == QEvent::FocusOut && EDITFOCUSCHANGE)
        EDITFOCUSCHANGE(*this);
    // The event is passed on in both cases, so the filter only watches and the widgets react as
    // usual.
    return QDialog::eventFilter(watched, event);
}

bool DRUCK_WND::fuelleFormular(tables::Db& db, bool zeugnis, QString& name)
{
    const Kandidatensatz satz(db);
    name = satz.text(QStringLiteral("NAME"));
    // The part comes from LGP_, which the run sets, but the period from the controls; these stay
    // fixed during a run because laufSperre disables them.
    const Ergebnismatrix m = kandidatenMatrix(context_, this, satz, LGP_, zeitraum());
    const Formulardaten d{
        satz, m, LGP_, LBESTANDEN_, context_.settings().Beruf, context_.runTables().BERUFSLISTE};
    // True is the bad case here: the callers then use name for a message, and on false they drop
    // it.
    return TEXTMARKE(zeugnis ? zeugnisWerte(d) : niederschriftWerte(d));
}

void DRUCK_WND::DRUCK_ZEUGNIS(tables::Db& satz)
{
    QString name;
    if (fuelleFormular(satz, true, name))
        fehlmeldungen_.push_back(zeugnisFehlmeldung(name));
}

void DRUCK_WND::DRUCK_NIEDERSCHRIFT(tables::Db& satz)
{
    QString name;
    if (fuelleFormular(satz, false, name))
        fehlmeldungen_.push_back(niederschriftFehlmeldung(name));
}

FormularArt DRUCK_WND::formularArt() const
{
    if (ui_->RDB3->isChecked())
        return FormularArt::Niederschrift;
    if (ui_->RDB4->isChecked())
        return FormularArt::Zeugnis;
    // RDB5 is not tested: TabelleCsv is the fallback, also if no button of the group were checked.
    return ui_->RDB6->isChecked() ? FormularArt::TabelleEscape : FormularArt::TabelleCsv;
}

bool DRUCK_WND::nurAusgewaehlte() const
{
    return ui_->RDB1->isChecked();
}

QString DRUCK_WND::gruppenFeld() const
{
    return ui_->SLE1->text();
}

bool DRUCK_WND::ortUndDatum() const
{
    return ui_->CHK3->isChecked();
}

QString DRUCK_WND::ortText() const
{
    return ui_->SLE2->text();
}

QDate DRUCK_WND::pruefungsTag() const
{
    return ui_->DTP2->date();
}

bool DRUCK_WND::druckVorlage() const
{
    return ui_->CHK5->isChecked();
}

bool DRUCK_WND::zeileAusgewaehlt(int i) const
{
    // The bounds come first, so a negative index or the placeholder row of an empty list counts as
    // not selected.
    return i >= 0 && i < static_cast<int>(ALIST_.size()) &&
           ui_->LISTVIEW1->selectionModel()->isRowSelected(i, QModelIndex());
}

int DRUCK_WND::anzahlAusgewaehlt() const
{
    // selectedRows names a fully selected row once, so this counts candidates and not cells.
    return static_cast<int>(ui_->LISTVIEW1->selectionModel()->selectedRows().size());
}

// Zero or less empties the bar, and 130 is shown as 100, because QProgressBar ignores values
// outside the range of 1 to 100 set in BUTTONCLICK. The counter text is written in either case.
void DRUCK_WND::fortschritt(int position, const QString& zaehler)
{
    if (position <= 0)
        ui_->BAR1->reset();
    else
        ui_->BAR1->setValue(std::min(position, 100));
    ui_->TXT103->setText(zaehler);
}

void DRUCK_WND::oeffne(const QString& file)
{
    CALLEXPLORER(kontext_, this, file);
}

void DRUCK_WND::formularUnvollstaendig(const QString& name)
{
    // Goes into the same list as the messages of DRUCK_ZEUGNIS and DRUCK_NIEDERSCHRIFT, so a
    // candidate reported by both ways still appears once, with the earlier message.
    fehlmeldungen_.push_back(formularFehlmeldung(name));
}

} // namespace edk::certdesk
