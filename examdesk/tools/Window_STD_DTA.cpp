/*
 * Shows a DBF table in a window with menus and tool bar, as form or table, and lets the user move,
 * edit, search, replace, append and print. Tabellenbrowser holds the position and does the work on
 * the data; the DataWindow displays it. Commands that move or change records therefore act on the
 * browser first, then call folgen to bring the display after it, and usually EOF_BOF to set the
 * navigation commands. The search and replace dialogs work on the same browser through their
 * owner, and share a cancel token and the lOk_ flag through Felddialog. Their SETUP must run
 * before they are shown.
 */
#include "examdesk/tools/Window_STD_DTA.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/help/HelpKey.h"
#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/PrintSettings.h"
#include "common/tables/Tabellen_Kontext.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Icons.h"
#include "examdesk/shell/Standard_Shell.h"
#include "examdesk/tools/Window_DATINFO.h"
#include "platform/ui/ui.h"
#include "ui_Replace_wnd.h"
#include "ui_StdSuch_wnd.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <algorithm>
#include <utility>
#include <vector>

namespace edk::tools
{

namespace
{

// One menu line. The number 0 makes a separator, whose texts may be null; a null taste means no
// shortcut.
struct Eintrag {
    int nummer;
    const char* text;
    const char* status;
    const char* taste;
};

// Walks from w itself up through its parents to the first main window; null when w is null or the
// chain holds none, so callers test the result.
shell::STANDARDSHELLWINDOW* hauptfenster(QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (auto* s = dynamic_cast<shell::STANDARDSHELLWINDOW*>(w))
            return s;
    return nullptr;
}

// Text of blanks alone counts as empty.
bool leer(const QString& t)
{
    return t.trimmed().isEmpty();
}

// The browser's print: its type, the type's height and the smallest height a cell's text is set
// in, the room between two columns and the widest column in characters (tenths of a millimetre).
const QString kDruckSchrift = QStringLiteral("Courier New");
constexpr int kSchrift = 35;
constexpr int kKleinsteSchrift = 18;
constexpr int kAbstand = 30;
constexpr int kBreitesteSpalte = 30;

// A column of the print: the field it shows (-1 for none), where it begins and how wide it is.
struct Spalte {
    // Index into the browser's fields; lines that show no field as a column, such as the title,
    // use -1.
    int feld;
    int x;
    int breite;
};

// The mark of a cell's text cut at the end of its box.
const QString kGekuerzt = QStringLiteral("\u2026");

// Draws `text` at `x`, `y` into a box `breite` wide: in a smaller type where it is too wide, and
// cut with its mark where even the smallest type leaves it too wide, so that it never reaches
// the next box and nobody takes the part for the whole.
void zelle(AUSGABE& doc, int x, int y, int breite, const QString& roh)
{
    // Trimming first keeps the padding of a field from making the text look too wide.
    QString text = roh.trimmed();
    if (text.isEmpty() || breite <= 0)
        return;
    int hoehe = kSchrift;
    const int voll = doc.TXT_BREITE(text);
    if (voll > breite) {
        // Scales the type by box over text: a text 700 wide in a box of 400 gives 35 * 400 / 700 =
        // 20. At a width of 1000 the result would be 14, so the minimum of 18 is taken and the
        // text may have to be cut.
        hoehe = std::max(kKleinsteSchrift, kSchrift * breite / voll);
        doc.WAEHLE_SCHRIFT(kDruckSchrift, hoehe, 0, 0);
        // Widths need not shrink exactly with the height, so the result is measured again and
        // lowered step by step.
        while (hoehe > kKleinsteSchrift && doc.TXT_BREITE(text) > breite)
            doc.WAEHLE_SCHRIFT(kDruckSchrift, --hoehe, 0, 0);
        // The position is looked up for the box less the width of the mark, so that text and mark
        // fit together; max keeps a negative position from making left return the whole text.
        if (doc.TXT_BREITE(text) > breite)
            text = text.left(
                       std::max(0, doc.TXT_STRING_POS(text, breite - doc.TXT_BREITE(kGekuerzt)))) +
                   kGekuerzt;
    }
    doc.TXT_ABSOLUT(x, y, text);
    // Later cells measure with the type in force, so the normal height has to be back before
    // returning.
    if (hoehe != kSchrift)
        doc.WAEHLE_SCHRIFT(kDruckSchrift, kSchrift, 0, 0);
}

// The fields of `b` in bands of columns side by side within `breite`: each column as wide as its
// field or its name (at most kBreitesteSpalte characters of width `zeichen`), the next band
// beginning where a column would reach past the width.
std::vector<std::vector<Spalte>> spaltenBaender(const Tabellenbrowser& b, int zeichen, int breite)
{
    // Starts with one band, so a table without fields yields a single empty one.
    std::vector<std::vector<Spalte>> baender(1);
    int x = 0;
    for (int f = 0; f < b.fieldCount(); ++f) {
        const int zeichenZahl =
            std::min(kBreitesteSpalte, std::max<int>(int(b.fieldName(f).size()), b.fieldWidth(f)));
        // With characters 20 wide and a page of 1000, fields of 10, 30 and 12 characters become
        // 200, 600 and 240 wide. They would begin at 0, 230 and 860; the third would end at 1100,
        // so it opens the next band at 0.
        const int w = std::min(breite, zeichenZahl * zeichen);
        // The test for x > 0 keeps a column as wide as the page from leaving an empty band before
        // it; the limit on w makes sure it fits alone.
        if (x > 0 && x + w > breite) {
            baender.emplace_back();
            x = 0;
        }
        baender.back().push_back({f, x, w});
        x += w + kAbstand;
    }
    return baender;
}

} // namespace

// The order matters: the DataWindow needs the browser, and menue must have filled befehle_ before
// the last line can check command 1256.
STDDATAWINDOW::STDDATAWINDOW(RunContext& context, QWidget* owner, const QString& file,
                             bool readOnly)
    : QMainWindow(owner), context_(context),
      browser_(std::make_unique<Tabellenbrowser>(context, this, file, readOnly)), shell_(owner)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("STDDATAWINDOW"));
    edk::setHelpTopic(this, QStringLiteral("Datenbank"));
    setWindowTitle(browser_->caption());
    daten_ = new ui::DataWindow(*browser_, this);
    setCentralWidget(daten_);
    menue();
    // A row picked in the display moves the browser. When folgen sets the row, it already equals
    // the browser's position and the handler does nothing, which stops the two from calling each
    // other in turn.
    connect(daten_, &ui::DataWindow::currentRowChanged, this, [this](int row) {
        if (row != browser_->position() && row >= 0) {
            browser_->setPosition(row);
            EOF_BOF();
        }
    });
    if (auto* s = hauptfenster(owner)) {
        s->REGISTERCHILD(this);
        // Inside the main window the menus and the tool bar are shown in the main window's
        // menu bar and tool bar area while this browser is the active child.
        menuBar()->hide();
    }
    befehl(1256)->setChecked(true);
}

// A window deleted without a close event, for instance along with its parent, still has to close
// its browser; geschlossen_ keeps that from happening twice.
STDDATAWINDOW::~STDDATAWINDOW()
{
    if (!geschlossen_)
        browser_->schliessen();
    delete leiste_; // lent to the main window, it is not among this window's children then
}

// Builds menus and tool bar from tables, joined by the command number. Each number other than 0
// needs an entry in handler, or at() throws while the window is being built, and each button needs
// a menu command, because it reuses that command's action.
void STDDATAWINDOW::menue()
{
    struct Menue {
        const char* titel;
        std::vector<Eintrag> eintraege;
    };
    const Menue menues[] = {
        {"Daten&bank",
         {{1238, "&Fenster-Druck", "Druckt das aktive Fenster", nullptr},
          {1239, "&Neue Datei", "Öffnet eine neue Datenbank", nullptr},
          {0, nullptr, nullptr, nullptr},
          {1241, "Fenster &schließen", "", nullptr},
          {0, nullptr, nullptr, nullptr},
          {1243, "Programm &beenden", "Programm beenden", "Alt+F4"}}},
        {"&Datensatz",
         {{1245, "&Neu", "einen neuen Satz an die Datenbank anhängen", nullptr},
          {1246, "&Löschen", "diesen Satz löschmarkieren", nullptr},
          {0, nullptr, nullptr, nullptr},
          {1248, "Datei-Anfang", "gehe zum ersten Datensatz", "Ctrl+Home"},
          {1249, "vorheriger Datensatz", "ein Satz vorher", nullptr},
          {1250, "nächster Datensatz", "gehe zum nächsten Datensatz", nullptr},
          {1251, "Datei-Ende", "zum Dateiende", "Ctrl+End"},
          {0, nullptr, nullptr, nullptr},
          {1253, "Suchen/Ersetzen", "Begriff in Datensatz suchen, Inhalt ersetzen", nullptr},
          {1254, "Replace/Ersetzen", "Begriff in allen Feldern ersetzen", nullptr}}},
        {"&Ansicht",
         {{1256, "&Maske", "Einzelsatz-Anzeige in Maskenform", "Shift+F2"},
          {1257, "&Tabelle", "Zeigt Sätze in Tabellenform", "F2"},
          {1258, "&Info-Satz", "", nullptr}}},
        {"&Tools",
         {{1260, "Datei-&Struktur", "Zeigt die Dateistruktur", nullptr},
          {1261, "&Append-DBF", "Übernimmt Datensätze aus anderer Datei", nullptr}}},
    };
    const std::map<int, std::function<void()>> handler = {
        {1238, [this] { FILEPRINT(); }},
        {1239,
         [this] {
             // The right is asked for only if there is a main window to open the file in.
             if (auto* s = hauptfenster(shell_); s && shell::requireRight(context_, this, 28771))
                 s->FILEOPEN();
         }},
        {1241, [this] { FILECLOSE(); }},
        {1243,
         [this] {
             if (auto* s = hauptfenster(shell_))
                 s->FILEEXIT();
         }},
        {1245, [this] { APPEND_SATZ(); }},
        {1246, [this] { DELETE_SATZ(); }},
        {1248, [this] { GOTOP(); }},
        {1249, [this] { SKIPPREVIOUS(); }},
        {1250, [this] { SKIPNEXT(); }},
        {1251, [this] { GOBOTTOM(); }},
        {1253, [this] { SUCHEN(); }},
        {1254, [this] { REPLACE(); }},
        {1256, [this] { VIEWFORM(); }},
        {1257, [this] { VIEWTABLE(); }},
        {1258, [this] { SATZINFO(); }},
        {1260, [this] { STRUKTUR(); }},
        {1261, [this] { APPEND_DBF(); }},
    };
    for (const Menue& m : menues) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(m.titel));
        menues_ << menu;
        for (const Eintrag& e : m.eintraege) {
            if (e.nummer == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* a = menu->addAction(QString::fromUtf8(e.text));
            a->setObjectName(QStringLiteral("CMD") + QString::number(e.nummer));
            a->setStatusTip(QString::fromUtf8(e.status));
            if (e.taste)
                a->setShortcut(QKeySequence(QString::fromLatin1(e.taste)));
            // connect keeps its own copy of the function, so the local map may end with this
            // method.
            connect(a, &QAction::triggered, this, handler.at(e.nummer));
            befehle_[e.nummer] = a;
        }
    }
    befehl(1256)->setCheckable(true);
    befehl(1257)->setCheckable(true);
    // A table opened read-only loses the commands for appending, deleting and replacing in all
    // records.
    if (browser_->readOnly())
        for (int n : {1245, 1246, 1254, 1261})
            befehl(n)->setEnabled(false);

    struct Knopf {
        int nummer;
        const char* tipp;
        // Number of separators placed after the button.
        int trenner;
    };
    const Knopf knoepfe[] = {
        {1241, "Fenster schließen", 0},
        {1239, "Open File", 2},
        {1248, "Datei-Anfang", 0},
        {1249, "vorheriger Satz", 0},
        {1250, "nächster Satz", 0},
        {1251, "Datei-Ende", 1},
        {1245, "Neuer Satz", 0},
        {1246, "Satz löschen", 1},
        {1256, "Maskenanzeige", 0},
        {1257, "Tabelle", 2},
        {1260, "Zeigt die Dateistruktur", 2},
        {1253, "Sucht Inhalte in Datensätzen", 0},
        {1254, "Replace/globales Ersetzen eines Feldes", 1},
        {1261, "Append Daten", 2},
        {1258, "zeigt Satzinfo", 0},
    };
    leiste_ = addToolBar(QStringLiteral("Browser"));
    leiste_->setObjectName(QStringLiteral("TOOLBAR"));
    int bild = 1;
    for (const Knopf& k : knoepfe) {
        QAction* a = befehl(k.nummer);
        // Images are taken by counting, not by command number: moving, adding or removing a row in
        // knoepfe shifts the image of each button after it.
        a->setIcon(shell::browserImage(bild++));
        a->setToolTip(QString::fromUtf8(k.tipp));
        // Menu and tool bar share one action, so enabling or checking a command shows in both.
        leiste_->addAction(a);
        for (int i = 0; i < k.trenner; ++i)
            leiste_->addSeparator();
    }
}

// Gives null for an unknown number. Callers that use the result directly rely on menue having
// created the command.
QAction* STDDATAWINDOW::befehl(int number) const
{
    const auto it = befehle_.find(number);
    return it == befehle_.end() ? nullptr : it->second;
}

bool STDDATAWINDOW::enabled(int number) const
{
    QAction* a = befehl(number);
    return a && a->isEnabled();
}

// Brings the display to the browser's position. It reloads when the model shows more rows than the
// browser has, or has fetched less than the first chunk could hold: with 5 rows in the browser and
// 3 fetched, it reloads. Rows beyond the first chunk are no reason, since the model may fetch them
// later. The reload comes first so that the row to select exists.
void STDDATAWINDOW::folgen()
{
    if (daten_->model().rowCount() > browser_->rowCount() ||
        daten_->model().fetched() <
            std::min(browser_->rowCount(), int(ui::RecordTableModel::kChunk)))
        daten_->reload();
    daten_->setCurrentRow(browser_->position());
}

// Next and end depend on vor, previous and beginning on zurueck, so a command that leads nowhere
// from the current record is disabled.
void STDDATAWINDOW::EOF_BOF()
{
    const Tabellenbrowser::Freigabe f = browser_->EOF_BOF();
    befehl(1250)->setEnabled(f.vor);
    befehl(1251)->setEnabled(f.vor);
    befehl(1249)->setEnabled(f.zurueck);
    befehl(1248)->setEnabled(f.zurueck);
}

// The four navigation methods follow one pattern: move the browser, let the display follow, set
// the commands. They return the browser's answer but refresh in either case.
bool STDDATAWINDOW::GOTOP()
{
    const bool ok = browser_->goTop();
    folgen();
    EOF_BOF();
    return ok;
}

bool STDDATAWINDOW::GOBOTTOM()
{
    const bool ok = browser_->goBottom();
    folgen();
    EOF_BOF();
    return ok;
}

bool STDDATAWINDOW::SKIPNEXT()
{
    const bool ok = browser_->skipNext();
    folgen();
    EOF_BOF();
    return ok;
}

bool STDDATAWINDOW::SKIPPREVIOUS()
{
    const bool ok = browser_->skipPrevious();
    folgen();
    EOF_BOF();
    return ok;
}

// Triggering a checkable action toggles it, and these two are in no action group. Both marks are
// therefore set by hand, which also keeps the mark when the view already shown is chosen again.
void STDDATAWINDOW::VIEWFORM()
{
    befehl(1257)->setChecked(false);
    befehl(1256)->setChecked(true);
    EOF_BOF();
    daten_->showForm();
}

void STDDATAWINDOW::VIEWTABLE()
{
    befehl(1256)->setChecked(false);
    befehl(1257)->setChecked(true);
    daten_->showTable();
}

void STDDATAWINDOW::APPEND_SATZ()
{
    if (!context_.ui().askYesNo(this, QStringLiteral("Anfrage"),
                                QStringLiteral("Soll wirklich ein neuer Satz angehängt werden ?"),
                                ui::Reply::Yes))
        return;
    // The reload is needed only for a record that was really added; the position is followed
    // either way.
    if (browser_->appendSatz())
        daten_->reload();
    folgen();
    EOF_BOF();
}

void STDDATAWINDOW::DELETE_SATZ()
{
    if (!context_.ui().askYesNo(this, QStringLiteral("Anfrage"),
                                QStringLiteral("Soll dieser Satz zur Löschung markiert werden ?"),
                                ui::Reply::No))
        return;
    browser_->deleteSatz();
    EOF_BOF();
}

void STDDATAWINDOW::SATZINFO()
{
    context_.ui().information(this, QStringLiteral("Satz-Info"), browser_->satzInfo());
}

void STDDATAWINDOW::STRUKTUR()
{
    dateiInfoZeigen(context_, this, browser_->datei());
}

// Appends from a chosen file after up to three questions. Declining the first or choosing no file
// leaves the table untouched; whether the existing records go is asked only once a source is
// known.
void STDDATAWINDOW::APPEND_DBF()
{
    if (!context_.ui().askYesNo(
            this, QStringLiteral("Anfrage"),
            QStringLiteral(
                "Sollen wirklich neue Datensätze aus einer anderen Datei angehängt werden ?"),
            ui::Reply::Yes))
        return;
    const QString quelle = context_.ui().openFileName(
        this, QStringLiteral("DBase/Foxpro-Datei auswählen"), tables::dataPath(context_),
        QStringLiteral("DBase (*.DBF);;Foxpro (*.DBF)"));
    if (quelle.isEmpty()) {
        context_.ui().information(this, QStringLiteral("Fehler"),
                                  QStringLiteral("Keine Datei für Append ausgewählt"));
        return;
    }
    const bool zap = context_.ui().askYesNo(
        this, QStringLiteral("Anfrage"),
        QStringLiteral("Sollen die vorhandenen Datensätze gelöscht werden ?"), ui::Reply::No);
    browser_->appendDbf(quelle, zap);
    // Reloaded without regard to the result, because the old rows may have gone as well as new
    // ones come.
    daten_->reload();
    folgen();
    EOF_BOF();
}

// The search window is modeless and outlives this call, so it is created on the heap and deletes
// itself on closing; a failed SETUP closes it for that reason instead of just dropping it.
void STDDATAWINDOW::SUCHEN()
{
    auto* w = new STDSUCH_WND(*this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (w->SETUP())
        w->show();
    else
        w->close();
}

void STDDATAWINDOW::REPLACE()
{
    // Modal, so a local object is enough: exec returns only after the dialog has ended.
    REPLACE_WND w(*this);
    if (w.SETUP())
        context_.ui().exec(w);
}

bool STDDATAWINDOW::FILEPRINT()
{
    // Through the print dialog as every print of the program: a printer, the preview or a PDF
    // file; the pages are laid out only once an output was chosen.
    auto doc = std::make_shared<AUSGABE>(context_, QStringLiteral("Browser"));
    QWidget* hauptfenster = context_.mainWindow().window();
    // Without a chosen output no page is laid out, but DOC_VERARBEITEN is still called and its
    // result returned.
    if (!doc->DOC_DRUCKER_DIALOG(hauptfenster ? hauptfenster : this, 1022, nullptr) ||
        !doc->DOC_DRUCKEN_TRUE())
        return doc->DOC_VERARBEITEN();
    doc->DOC_SEITEN_MODUS();
    // The paper and margins of the run's page set-up as the print dialog leaves it
    // ("Eigenschaften..." may have changed it), the paper laid on its side for the wide rows.
    PrintSettings ps = printSettings(context_);
    // A page of 2100 by 2970 becomes 2970 by 2100; one already lying on its side stays as it is.
    // ps is a local copy, so the swap does not touch the stored settings.
    if (ps.paperWidth < ps.paperHeight)
        std::swap(ps.paperWidth, ps.paperHeight);
    // Each page starts through this function, so the normal type is in force before anything is
    // measured or drawn on it.
    auto seite = [&doc, &ps] {
        beginListPage(*doc, ps);
        doc->WAEHLE_SCHRIFT(kDruckSchrift, kSchrift, 0, 0);
    };
    seite();
    const int breite = ps.usableWidth();
    const int unten = ps.usableHeight() - 100;
    // Courier New gives each character the same width, so one letter is enough to measure; at
    // least 1 keeps the columns from having no width.
    const int zeichen = std::max(1, doc->TXT_BREITE(QStringLiteral("M")));
    int y = 0;
    // One line of cells, on a new page where this one is full.
    auto zeile = [&](const std::vector<Spalte>& spalten, const QStringList& texte) {
        // A page begun here carries on with the next line; title and field names are not repeated
        // on it.
        if (y > unten) {
            seite();
            y = 0;
        }
        // value gives an empty string where texte is shorter than the columns, and zelle draws
        // nothing for it.
        for (size_t i = 0; i < spalten.size(); ++i)
            zelle(*doc, spalten[i].x, y, spalten[i].breite, texte.value(int(i)));
        y += 45;
    };
    const std::vector<Spalte> ganz{{-1, 0, breite}};
    auto kopf = [&] {
        zeile(ganz, {windowTitle()});
        // An empty line under the title: nothing is drawn, but y moves on.
        zeile(ganz, {QString()});
    };
    kopf();
    if (daten_->formShown()) {
        // The record as the form shows it: each field's name beside its value.
        const QStringList werte = browser_->row(browser_->position());
        // With characters 21 wide the values begin at 273 and the name's box ends at 243, leaving
        // the gap of 30.
        const int name = 13 * zeichen;
        const std::vector<Spalte> paar{{-1, 0, name - kAbstand}, {-1, name, breite - name}};
        for (int f = 0; f < browser_->fieldCount(); ++f)
            zeile(paar, {browser_->fieldName(f), werte.value(f)});
    } else {
        // The rows the table shows, the fields in bands of columns that fit the page side by
        // side, each band from a new page.
        QTableView* grid = daten_->grid();
        // rowAt gives -1 where no row lies. At the top that falls back to the current record; at
        // the bottom, where the rows end before the view does, to the last row but no more than 40
        // past the first. An empty table gives last = -1, so only title and field names are
        // printed.
        int first = grid->rowAt(0), last = grid->rowAt(grid->viewport()->height() - 1);
        if (first < 0)
            first = std::max(0, browser_->position());
        if (last < 0)
            last = std::min(browser_->rowCount() - 1, first + 40);
        // Read once before the bands, so that the parts of a record on different pages come from
        // the same reading.
        std::vector<QStringList> zeilen;
        for (int r = first; r <= last && r < browser_->rowCount(); ++r)
            zeilen.push_back(browser_->row(r));
        const std::vector<std::vector<Spalte>> baender = spaltenBaender(*browser_, zeichen, breite);
        for (size_t b = 0; b < baender.size(); ++b) {
            // The first band follows the title already printed; each further one needs its own
            // page and title.
            if (b > 0) {
                seite();
                y = 0;
                kopf();
            }
            QStringList namen;
            for (const Spalte& s : baender[b])
                namen << browser_->fieldName(s.feld);
            zeile(baender[b], namen);
            for (const QStringList& werte : zeilen) {
                QStringList band;
                for (const Spalte& s : baender[b])
                    band << werte.value(s.feld);
                zeile(baender[b], band);
            }
        }
    }
    return doc->DOC_VERARBEITEN();
}

void STDDATAWINDOW::ICONIZECHILD()
{
    showMinimized();
}

void STDDATAWINDOW::RESIZECHILD()
{
    showNormal();
}

void STDDATAWINDOW::FILECLOSE()
{
    closeMdiChild(*this);
}

void STDDATAWINDOW::closeEvent(QCloseEvent* event)
{
    if (!geschlossen_) {
        // Set before the closing work, so that a second close event or the destructor does not
        // repeat it. The main window is sought from shell_, the owner given at construction,
        // whatever the window's present parent is.
        geschlossen_ = true;
        browser_->schliessen();
        if (auto* s = hauptfenster(shell_))
            s->UNREGISTERCHILD(this);
    }
    event->accept();
}

// ---- what search and replace share --------------------------------------------------------

Felddialog::Felddialog(STDDATAWINDOW& owner) : RunWindow(owner.context(), &owner), owner_(owner) {}

// Adds the field names with their type as item data, and does not clear the box first, so it is
// meant to run once per window. Sorting moves name and type together but breaks the link between
// entry and field number; the dialogs therefore pass the field by name.
void Felddialog::felderFuellen(QComboBox* felder)
{
    Tabellenbrowser& b = owner_.browser();
    const QSignalBlocker block(felder);
    for (int f = 0; f < b.fieldCount(); ++f)
        felder->addItem(b.fieldName(f), QString(b.fieldType(f)));
    felder->model()->sort(0);
    // A combo box selects its first entry when it is filled; -1 makes the user choose a field.
    felder->setCurrentIndex(-1);
}

// The request reaches a search or replacement still working with abbruch_. It stays set
// afterwards, which is why SETUP resets it.
void Felddialog::PSHCANCEL()
{
    abbruch_.request();
    done(2);
}

void Felddialog::keyPressEvent(QKeyEvent* e)
{
    // Enter starts the action only while lOk_ is set, which goes along with the enabled state of
    // PSHOK; otherwise the dialog treats the key as usual.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && lOk_) {
        PSHOK();
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---- search ------------------------------------------------------------------------------

STDSUCH_WND::STDSUCH_WND(STDDATAWINDOW& owner) : Felddialog(owner), ui_(new Ui::StdSuch_wnd)
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("SucheErsetze"));
    setModal(false);
    ui_->PSHOK->setIcon(shell::icons::OK());
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    connect(ui_->CMB1, &QComboBox::activated, this, [this] { feldGewaehlt(); });
    // A changed field name makes the old search text void. The buttons and lOk_ are set here as
    // well, because clearing an SLE1 that is already empty sends no signal to begriffGeaendert.
    connect(ui_->CMB1, &QComboBox::editTextChanged, this, [this] {
        ui_->SLE1->clear();
        ui_->PSHOK->setEnabled(false);
        lOk_ = false;
        ui_->PSHWEITER->setEnabled(false);
    });
    connect(ui_->SLE1, &QLineEdit::textChanged, this, [this] { begriffGeaendert(); });
    connect(ui_->SLE2, &QLineEdit::textChanged, this, [this] {
        const bool an = !leer(ui_->SLE2->text());
        ui_->CHK2->setEnabled(an);
        ui_->CHK3->setEnabled(an);
    });
    connect(ui_->PSHOK, &QPushButton::clicked, this, [this] { PSHOK(); });
    connect(ui_->PSHWEITER, &QPushButton::clicked, this, [this] { PSHWEITER(); });
    connect(ui_->PSHERSETZ, &QPushButton::clicked, this, [this] { PSHERSETZ(); });
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, [this] { PSHCANCEL(); });
}

STDSUCH_WND::~STDSUCH_WND() = default;

bool STDSUCH_WND::SETUP()
{
    abbruch_.reset();
    ui_->RDB1->setChecked(true);
    felderFuellen(ui_->CMB1);
    {
        // Keeps the handler for a changed field name from running while the window is being set
        // up.
        const QSignalBlocker block(ui_->CMB1);
        ui_->CMB1->setEditText(QString());
    }
    for (QWidget* w : {static_cast<QWidget*>(ui_->SLE1), static_cast<QWidget*>(ui_->PSHOK),
                       static_cast<QWidget*>(ui_->PSHWEITER), static_cast<QWidget*>(ui_->SLE2),
                       static_cast<QWidget*>(ui_->CHK2), static_cast<QWidget*>(ui_->PSHERSETZ),
                       static_cast<QWidget*>(ui_->CHK3)})
        w->setEnabled(false);
    ui_->CMB1->setFocus();
    lOk_ = false;
    return true;
}

void STDSUCH_WND::feldGewaehlt()
{
    if (ui_->CMB1->currentIndex() < 0)
        return;
    ui_->TXT5->setText(ui_->CMB1->currentData().toString());
    ui_->SLE1->setEnabled(true);
    ui_->SLE1->setFocus();
}

// A search needs a chosen field and a text that is not blank. PSHWEITER is only ever switched off
// here; suche switches it on after a hit.
void STDSUCH_WND::begriffGeaendert()
{
    const bool an = ui_->CMB1->currentIndex() >= 0 && !leer(ui_->SLE1->text()) &&
                    !leer(ui_->CMB1->currentText());
    ui_->PSHOK->setEnabled(an);
    lOk_ = an;
    ui_->SLE2->setEnabled(an);
    if (!an)
        ui_->PSHWEITER->setEnabled(false);
}

void STDSUCH_WND::suche(bool weiter)
{
    // Locked during the search so that neither button nor Enter starts a second one.
    ui_->PSHOK->setEnabled(false);
    lOk_ = false;
    for (QWidget* w : {static_cast<QWidget*>(ui_->RDB1), static_cast<QWidget*>(ui_->RDB2),
                       static_cast<QWidget*>(ui_->PSHWEITER)})
        w->setEnabled(false);
    const bool vor = ui_->RDB1->isChecked();
    // Going on steps one record ahead first, or the search would begin on the hit it has just
    // shown. A new search starts from the beginning or the end, according to the direction.
    if (weiter)
        vor ? owner_.SKIPNEXT() : owner_.SKIPPREVIOUS();
    else
        vor ? owner_.GOTOP() : owner_.GOBOTTOM();
    const bool ok = owner_.browser().GO(ui_->SLE1->text(), ui_->CMB1->currentText(), vor,
                                        ui_->CHK1->isChecked(), abbruch_);
    // GO moves the browser without the window's navigation methods, so display and commands have
    // to be brought up to date here.
    owner_.folgen();
    owner_.EOF_BOF();
    ui_->PSHOK->setEnabled(true);
    lOk_ = true;
    if (ok) {
        for (QWidget* w : {static_cast<QWidget*>(ui_->RDB1), static_cast<QWidget*>(ui_->RDB2),
                           static_cast<QWidget*>(ui_->PSHWEITER)})
            w->setEnabled(true);
        ui_->PSHERSETZ->setEnabled(!leer(ui_->SLE2->text()));
    }
}

void STDSUCH_WND::PSHOK()
{
    suche(false);
}

void STDSUCH_WND::PSHWEITER()
{
    suche(true);
}

void STDSUCH_WND::PSHERSETZ()
{
    Tabellenbrowser& b = owner_.browser();
    // Texts and options are read before the loop, as its processEvents lets the user change the
    // controls while it runs.
    const QString neu = ui_->SLE2->text(), alt = ui_->SLE1->text(), feld = ui_->CMB1->currentText();
    const bool ganz = ui_->CHK2->isChecked();
    // A successful replacement disables the button until another hit enables it.
    if (b.ERSETZ(neu, alt, feld, ganz))
        ui_->PSHERSETZ->setEnabled(false);
    // Carries the replacement on from the current record to the end of the table in the search
    // direction. processEvents lets a press on PSHCANCEL through, and the token is looked at
    // before each step.
    if (ui_->CHK3->isChecked()) {
        const bool vor = ui_->RDB1->isChecked();
        for (;;) {
            context_.ui().processEvents();
            if (abbruch_.requested())
                break;
            // Steps on the browser itself, so the display is not refreshed for each record; the
            // reload after the loop does it once.
            if (vor ? !b.skipNext() : !b.skipPrevious())
                break;
            b.ERSETZ(neu, alt, feld, ganz);
        }
        ui_->CHK3->setChecked(false);
    }
    owner_.daten().reload();
    owner_.folgen();
}

// ---- replace in every record ---------------------------------------------------------------

REPLACE_WND::REPLACE_WND(STDDATAWINDOW& owner) : Felddialog(owner), ui_(new Ui::Replace_wnd)
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("Replace"));
    setModal(true);
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    connect(ui_->CMB1, &QComboBox::activated, this, [this] {
        context_.ui().information(this, QString(),
                                  ui_->CMB1->currentText() + kCrLf + ui_->CMB1->currentText() +
                                      kCrLf + ui_->CMB1->currentData().toString());
        ui_->TXT5->setText(ui_->CMB1->currentData().toString());
        // Removing the text meant for the previous field lets textGeaendert switch PSHOK off until
        // a new one is typed.
        ui_->SLE1->clear();
        ui_->SLE1->setEnabled(true);
        ui_->SLE1->setFocus();
    });
    connect(ui_->SLE1, &QLineEdit::textChanged, this, [this] { textGeaendert(); });
    connect(ui_->PSHOK, &QPushButton::clicked, this, [this] { PSHOK(); });
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, [this] { PSHCANCEL(); });
}

REPLACE_WND::~REPLACE_WND() = default;

bool REPLACE_WND::SETUP()
{
    abbruch_.reset();
    felderFuellen(ui_->CMB1);
    ui_->SLE1->setEnabled(false);
    ui_->PSHOK->setEnabled(false);
    ui_->CMB1->setFocus();
    lOk_ = false;
    return true;
}

void REPLACE_WND::textGeaendert()
{
    // Unlike the search text, the new content may consist of blanks; only an entirely empty text
    // is refused.
    const bool an = ui_->CMB1->currentIndex() >= 0 && !ui_->SLE1->text().isEmpty() &&
                    !leer(ui_->CMB1->currentText());
    ui_->PSHOK->setEnabled(an);
    lOk_ = an;
}

void REPLACE_WND::PSHOK()
{
    // Works through the browser with the cancel token, then shows the new contents; the dialog
    // stays open for another field.
    owner_.browser().REPLACEFELD(ui_->SLE1->text(), ui_->CMB1->currentText(), abbruch_);
    owner_.daten().reload();
    owner_.folgen();
}

// Opens a table in table view, inside the main window where that accepts the child, otherwise as a
// window of its own. The window deletes itself on closing, so the returned pointer must not be
// used after that.
STDDATAWINDOW* tabellenFenster(RunContext& context, QWidget* owner, const QString& file,
                               bool readOnly)
{
    auto* w = new STDDATAWINDOW(context, owner, file, readOnly);
    w->VIEWTABLE();
    if (!context.mainWindow().addMdiChild(w, 1)) {
        w->setWindowFlag(Qt::Window);
        w->show();
    }
    return w;
}

} // namespace edk::tools
