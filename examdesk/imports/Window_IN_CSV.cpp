/*
 * Runs the dialog in which a CSV file is chosen, its columns are linked to table fields and the
 * import is started. A typical user step copies the controls into the model, lets the model act
 * and then paints the model back, so the model stays the single source of what the form shows. The
 * constructor only wires the form; SETUP() prepares the model and fills the right-hand list.
 * During a run laeuft_ is set, which turns the cancel button from closing the window into a
 * request to stop. The rows kept in the preview come back through CSVDATEN() into adatendb_, which
 * PSHOK() hands to the run.
 */
#include "examdesk/imports/Window_IN_CSV.h"

#include "common/foundation/Datumsfeld.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/dialogs/Listenansicht.h"
#include "common/foundation/help/HelpKey.h"
#include "common/tables/Tabellen_Kontext.h"
#include "examdesk/imports/Csvimport_Lauf.h"
#include "examdesk/imports/Importfelder.h"
#include "examdesk/imports/Listenansicht.h"
#include "examdesk/shell/Icons.h"
#include "platform/ui/ui.h"
#include "ui_CSVIn_wnd.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QHeaderView>
#include <QIntValidator>
#include <QMouseEvent>
#include <QTreeWidget>

namespace edk::imports
{

namespace
{

// One list column: the title is read as UTF-8, and the width is a measure that spaltenBreite()
// converts, not a pixel count.
struct LvSpalte {
    const char* titel;
    int breite;
    Qt::Alignment ausrichtung;
};

void spaltenAnlegen(QTreeWidget* lv, std::initializer_list<LvSpalte> spalten)
{
    QStringList titel;
    for (const LvSpalte& s : spalten)
        titel << QString::fromUtf8(s.titel);
    // The columns must exist before the loop below, which addresses them by index to set width and
    // alignment.
    lv->setColumnCount(int(titel.size()));
    lv->setHeaderLabels(titel);
    int c = 0;
    for (const LvSpalte& s : spalten) {
        lv->setColumnWidth(c, edk::spaltenBreite(*lv, *lv->header(), c, s.breite));
        // The index moves on only here, after the width call has used it, so four columns are
        // handled as 0 to 3.
        lv->headerItem()->setTextAlignment(c++, s.ausrichtung);
    }
    // With fixed sections the shown order stays the order of the cells in each row.
    lv->header()->setSectionsMovable(false);
}

// Replaces all rows of a list. Each cell takes the alignment of its header, so spaltenAnlegen()
// must have run on the list before. clear() deletes the old items and with them the selection; the
// tree owns the new ones.
void fuellen(QTreeWidget* lv, const std::vector<QStringList>& zeilen)
{
    lv->clear();
    QList<QTreeWidgetItem*> items;
    for (const QStringList& z : zeilen) {
        auto* it = new QTreeWidgetItem(z);
        for (int c = 0; c < lv->columnCount(); ++c)
            it->setTextAlignment(c, Qt::Alignment(lv->headerItem()->textAlignment(c)));
        items << it;
    }
    lv->addTopLevelItems(items);
}

// Gives the position of the first selected row, or -1 when none is selected. It can serve as an
// index into the model's vector because fuellen() adds the rows in that order: the third row gives
// 2.
int gewaehlt(const QTreeWidget* lv)
{
    const QList<QTreeWidgetItem*> s = lv->selectedItems();
    return s.isEmpty() ? -1 : lv->indexOfTopLevelItem(s.first());
}

} // namespace

CSVIN_WND::CSVIN_WND(RunContext& context, QWidget* owner, candidates::Services* dienste)
    : RunWindow(context, owner), ui_(std::make_unique<Ui::CSVIn_wnd>()), dienste_(dienste),
      m_(context)
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("CSVImport"));
    setModal(true);
    ui_->PSHDATEI->setIcon(shell::icons::DATEI());
    ui_->PSHOK->setIcon(shell::icons::OK());
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    // The validator belongs to the edit and is deleted with it. It keeps out letters and numbers
    // above 99999, but an emptied edit remains possible.
    ui_->SLE1->setValidator(new QIntValidator(0, 99999, ui_->SLE1));
    ui_->SLE5->setValidator(new QIntValidator(0, 9, ui_->SLE5));
    weissHinterlegen({ui_->MLE1, ui_->TXT102, ui_->TXT103, ui_->TXT104, ui_->TXT105});
    spaltenAnlegen(ui_->LISTVIEW1, {{"FNr.", 4, Qt::AlignCenter},
                                    {"CSV-Spalten-Name", 15, Qt::AlignLeft},
                                    {"FNr.", 4, Qt::AlignCenter},
                                    {"XBase-Feld", 9, Qt::AlignLeft}});
    spaltenAnlegen(ui_->LISTVIEW2, {{"FNr.", 4, Qt::AlignCenter},
                                    {"XBase-Feldname", 9, Qt::AlignLeft},
                                    {"TYP", 4, Qt::AlignCenter},
                                    {"Lg", 4, Qt::AlignCenter}});
    connect(ui_->PSHDATEI, &QPushButton::clicked, this, &CSVIN_WND::PSHDATEI);
    connect(ui_->PSHOPENDATEI, &QPushButton::clicked, this, &CSVIN_WND::PSHOPENDATEI);
    connect(ui_->PSHFELDER, &QPushButton::clicked, this, &CSVIN_WND::PSHFELDER);
    connect(ui_->PSHDELETE, &QPushButton::clicked, this, &CSVIN_WND::PSHDELETE);
    // The lambda drops the checked flag that clicked() carries, so the default empty proposal
    // applies and the file dialog starts with a wildcard.
    connect(ui_->PSHOPENSTRUC, &QPushButton::clicked, this, [this] { PSHOPENSTRUC(); });
    connect(ui_->PSHSAVESTRUC, &QPushButton::clicked, this, &CSVIN_WND::PSHSAVESTRUC);
    connect(ui_->PSHPROT, &QPushButton::clicked, this, &CSVIN_WND::PSHPROT);
    connect(ui_->PSHOK, &QPushButton::clicked, this, &CSVIN_WND::PSHOK);
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, &CSVIN_WND::PSHCANCEL);
    // Mouse events of an item view arrive at its viewport, so a filter on the list itself would
    // miss the double-clicks.
    ui_->LISTVIEW1->viewport()->installEventFilter(this);
    ui_->LISTVIEW2->viewport()->installEventFilter(this);
    // clicked() fires for the user only. With toggled(), the setChecked() calls of a redraw would
    // start this step again.
    connect(ui_->CHK1, &QCheckBox::clicked, this,
            [this](bool an) { schritt([&] { m_.setAutomatisch(an); }); });
    connect(ui_->CHK6, &QCheckBox::clicked, this,
            [this](bool an) { schritt([&] { m_.setTeil2(an); }); });
    felder().jahreszeitenKoppeln();
    // The Teil-1 period the user picks is kept through a switch to Teil 2 (the window's own
    // settings of the controls block these signals).
    connect(ui_->DTP3, &QDateEdit::dateChanged, this, [this] { m_.teil1Gewaehlt = true; });
    connect(ui_->CHK3, &QCheckBox::clicked, this, [this] { m_.teil1Gewaehlt = true; });
    // textEdited() likewise stays silent when a redraw sets the text, so only typing counts as a
    // changed start number.
    connect(ui_->SLE1, &QLineEdit::textEdited, this,
            [this](const QString& t) { schritt([&] { m_.startNummerGeaendert(t); }); });
}

CSVIN_WND::~CSVIN_WND() = default;

// Drops rows handed back earlier, resets the model and shows it. The right-hand list is filled
// only here and not in anzeigen(), so a later change to m_.felder would not appear in it.
bool CSVIN_WND::SETUP()
{
    adatendb_.clear();
    m_.setup();
    std::vector<QStringList> zeilen;
    for (const CsvFeld& f : m_.felder)
        zeilen.push_back({f.nr, f.name, QString(QLatin1Char(f.typ)), QString::number(f.laenge)});
    fuellen(ui_->LISTVIEW2, zeilen);
    anzeigen();
    return true;
}

// The state of boxes, edits and pickers that the user changes directly.
void CSVIN_WND::formNachModell()
{
    // anzeigen() writes these same controls from the model. A control left out here would jump
    // back to its old value at the next redraw.
    m_.oem = ui_->CHK2->isChecked();
    m_.teil2 = ui_->CHK6->isChecked();
    m_.namenFuegen = ui_->CHK5->isChecked();
    felder().lesen(m_);
}

// Bundles the controls for reading and showing them in one go. The order is positional: two boxes
// or two edits swapped here would still compile but exchange their values.
Importfelder CSVIN_WND::felder() const
{
    return {ui_->CHK1, ui_->SLE1, ui_->SLE5, ui_->SLE2, ui_->DTP3, ui_->CHK3, ui_->DTP4, ui_->CHK4};
}

void CSVIN_WND::anzeigen()
{
    // The left list is rebuilt only on request, because filling it loses selection and scroll
    // position. Both requests are cleared afterwards, so the next redraw leaves the list alone.
    if (m_.liste1Neu) {
        std::vector<QStringList> zeilen;
        for (const CsvSpalte& s : m_.spalten)
            zeilen.push_back({s.nr, s.name, s.feldNr, s.feldName});
        fuellen(ui_->LISTVIEW1, zeilen);
        // The row to scroll to may be -1 for none or lie past the end; with 10 rows, 12 scrolls
        // nowhere.
        if (m_.sichtbar >= 0 && m_.sichtbar < ui_->LISTVIEW1->topLevelItemCount())
            ui_->LISTVIEW1->scrollToItem(ui_->LISTVIEW1->topLevelItem(m_.sichtbar));
        m_.liste1Neu = false;
        m_.sichtbar = -1;
    }
    ui_->MLE1->setPlainText(m_.datei);
    setzeTexte({ui_->TXT102, ui_->TXT103, ui_->TXT104, ui_->TXT105},
               {m_.txt102, m_.txt103, m_.txt104, m_.txt105});
    // The lock overrules the separate flags of the input controls. The buttons further down follow
    // their own flags alone, and the cancel button is not touched here, so a redraw cannot take it
    // away during a run.
    const bool frei = !m_.gesperrt;
    ui_->CHK2->setChecked(m_.oem);
    ui_->CHK6->setChecked(m_.teil2);
    ui_->CHK5->setChecked(m_.namenFuegen);
    ui_->CHK5->setEnabled(frei && m_.namenFuegenAktiv);
    felder().zeigen(m_, frei);
    for (QWidget* c : std::initializer_list<QWidget*>{ui_->CHK2, ui_->CHK6, ui_->MLE1,
                                                      ui_->PSHDATEI, ui_->LISTVIEW1})
        c->setEnabled(frei);
    ui_->LISTVIEW2->setEnabled(frei && m_.liste2Aktiv);
    ui_->PSHOK->setEnabled(m_.okAktiv);
    ui_->PSHOPENDATEI->setEnabled(m_.dateiZeigenAktiv);
    ui_->PSHFELDER->setEnabled(m_.felderAktiv);
    ui_->PSHDELETE->setEnabled(m_.deleteAktiv);
    ui_->PSHOPENSTRUC->setEnabled(m_.strucOeffnenAktiv);
    ui_->PSHSAVESTRUC->setEnabled(m_.strucSpeichernAktiv);
    ui_->PSHPROT->setEnabled(m_.protAktiv);
    m_.teil1Hinweis(this);
}

// Existing links are settled before the file dialog opens, since another file replaces the columns
// they refer to. After a successful read a mapping file derived from the file name is offered, if
// there is one.
void CSVIN_WND::PSHDATEI()
{
    formNachModell();
    if (!m_.linksFreigeben(this, LinkSchritt::AndereDatei)) {
        anzeigen();
        return;
    }
    const QString pfad =
        context_.ui().openFileName(this, QStringLiteral("CSV-Datei im Import-Pfad auswählen"),
                                   context_.settings().ImExportPath, QStringLiteral("*.CSV *.csv"));
    const bool gelesen = m_.dateiLesen(this, pfad);
    // This redraw must come before PSHOPENSTRUC(), which starts by copying the controls into the
    // model and would otherwise overwrite what reading the file has just changed there.
    anzeigen();
    if (!gelesen)
        return;
    const QString name = STRUKDATEINAME(m_.datei);
    if (!name.isEmpty())
        PSHOPENSTRUC(name);
    m_.nachStrukturAngebot(this);
    anzeigen();
}

void CSVIN_WND::PSHOPENDATEI()
{
    // Line breaks are removed from a copy, so the file check gets a path on one line while
    // m_.datei keeps its text.
    const QString pfad = QString(m_.datei).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    if (QFileInfo(pfad).isFile())
        context_.mainWindow().callExplorer(this, pfad);
}

bool CSVIN_WND::eventFilter(QObject* obj, QEvent* e)
{
    const bool links = obj == ui_->LISTVIEW1->viewport();
    if ((links || obj == ui_->LISTVIEW2->viewport()) && e->type() == QEvent::MouseButtonDblClick) {
        QTreeWidget* lv = links ? ui_->LISTVIEW1 : ui_->LISTVIEW2;
        // The double-clicked row is the selected one; a click on an empty place selects none.
        QTreeWidgetItem* it = lv->itemAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        if (it)
            lv->setCurrentItem(it);
        else
            lv->clearSelection();
        // The selection has to be set by now, because doppelklick() reads the rows from it and not
        // from the mouse position.
        doppelklick(links);
        // Swallowing the event keeps the tree's own double-click handling from running as well.
        return true;
    }
    return QDialog::eventFilter(obj, e);
}

// The model learns which side was clicked and the selected row of both lists, -1 where there is
// none. The rows are read before the redraw, which may rebuild the left list and lose its
// selection.
void CSVIN_WND::doppelklick(bool links)
{
    schritt(
        [&] { m_.doppelklick(this, links, gewaehlt(ui_->LISTVIEW1), gewaehlt(ui_->LISTVIEW2)); });
}

void CSVIN_WND::PSHFELDER()
{
    schritt([&] { m_.PSHFELDER(this); });
}

void CSVIN_WND::PSHDELETE()
{
    schritt([&] { m_.PSHDELETE(this); });
}

// Without a proposal the dialog starts with the wildcard, with one it starts on that file name.
// The links are settled first, as the mapping file brings its own.
void CSVIN_WND::PSHOPENSTRUC(const QString& vorschlag)
{
    formNachModell();
    if (!m_.linksFreigeben(this, LinkSchritt::Strukturdatei)) {
        anzeigen();
        return;
    }
    const QString start = m_.strukturOrdner();
    const QString muster = vorschlag.isEmpty() ? QStringLiteral("*.STU") : vorschlag;
    // Folder and pattern are joined without a separator, so strukturOrdner() has to end with one.
    const QString pfad = context_.ui().openFileName(this, QStringLiteral("Strukturdatei öffnen"),
                                                    start + muster, QStringLiteral("*.STU *.stu"));
    m_.strukturOeffnen(this, pfad);
    anzeigen();
}

void CSVIN_WND::PSHSAVESTRUC()
{
    schritt([&] { m_.strukturSpeichernUnter(this); });
}

void CSVIN_WND::PSHPROT()
{
    // The user is asked only while no protocol is known. The choice is kept in m_.cdatei, so a
    // later click opens the same file without asking.
    if (m_.cdatei.isEmpty())
        m_.cdatei =
            context_.ui().openFileName(this, QStringLiteral("Protokoll auswählen"),
                                       context_.tempFolder(), QStringLiteral("Prot_CSV_IMP_*.TXT"));
    if (!m_.cdatei.isEmpty() && QFileInfo(m_.cdatei).isFile())
        context_.mainWindow().callExplorer(this, m_.cdatei);
}

// Ends before anything is copied or started when the date fields are not accepted. Otherwise the
// model takes the final state of the controls and the run works on that model, redrawing the form
// through the callback.
void CSVIN_WND::PSHOK()
{
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    formNachModell();
    laeuft_ = true;
    const CsvLaufErgebnis r = CSVIMPORT_LAUF(
        context_, this, m_, adatendb_, [this] { anzeigen(); }, dienste_);
    // Cleared before the protocol is opened, so from here on the cancel button closes the window
    // again.
    laeuft_ = false;
    if (r.protokoll)
        PSHPROT();
    anzeigen();
}

// Reading the controls first keeps entries the user has just made from being lost in the redraw.
void CSVIN_WND::CONTROLSET(bool an)
{
    formNachModell();
    m_.controlSet(an);
    anzeigen();
}

void CSVIN_WND::PSHCANCEL()
{
    // While the run works the window stays open: the button only asks the run to stop.
    if (laeuft_) {
        m_.abbruch.request();
        return;
    }
    // Takes back a stop request that an earlier run may have left behind, before the links are
    // settled.
    m_.abbruch.reset();
    // "Abbrechen" (and Escape) go back to the window with its links; "Ja" closes once the
    // structure file is written, "Nein" drops the links.
    formNachModell();
    const bool weiter = m_.linksFreigeben(this, LinkSchritt::Schliessen);
    anzeigen();
    if (weiter)
        done(0);
}

// Windows opened here have dienste_ set, unlike ones built with the constructor's null default.
void CSVIMPORT(RunContext& context, QWidget* owner, candidates::Services& dienste)
{
    importFenster<CSVIN_WND>(context, owner, 28775, &dienste);
}

} // namespace edk::imports
