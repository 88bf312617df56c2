/*
 * Lets the user build a Boolean query over a DBF table step by step and runs it. PSHWAHL opens the
 * table and fills the field list; after that a field, a search term, a comparison and an optional
 * link are chosen in turn, and each step enables the controls of the next. The conditions collect
 * in bau_, whose text zeigen puts into MLE2. PSHOK takes the query from MLE2, runs it over the
 * open table and shows the result file, as CSV through the main window or as text in an
 * information window. The flag intern_ keeps changes made by the code from being treated as user
 * input.
 */
#include "examdesk/tools/Window_FILT.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/Icons.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/dialogs/INFOMLE_WND.h"
#include "common/foundation/dialogs/WARTE_WND.h"
#include "common/foundation/help/HelpKey.h"
#include "common/tables/Funktionen_DBF_Kopf.h"
#include "common/tables/RunTables.h"
#include "common/tables/Tabellen_Kontext.h"
#include "examdesk/tools/Abfrage.h"
#include "platform/system/codepage.h"
#include "platform/ui/ui.h"
#include "platform/xbase/table.h"
#include "ui_Filt_wnd.h"

#include <QFileInfo>
#include <QRegularExpressionValidator>

namespace edk::tools
{

namespace
{
const QString kCrLf = QStringLiteral("\r\n");
// Shown whenever the next step is to choose a field.
const QString kFeldHinweis = QStringLiteral("Selektieren Sie in der linken Listbox ein Datenfeld");
} // namespace

FILT_WND::FILT_WND(RunContext& context, QWidget* owner)
    : QDialog(owner), context_(context), ui_(new Ui::FILT_WND)
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("DB_Filter"));
    setModal(true);
    ui_->PSHWAHL->setIcon(icons::DATEI());
    ui_->PSHOK->setIcon(icons::OK());
    ui_->PSHCANCEL->setIcon(icons::RAUS());
    // Positions have up to three digits; the pattern also accepts an empty field.
    auto* digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), this);
    ui_->SLE1->setValidator(digits);
    ui_->SLE2->setValidator(digits);
    // Only the field list and the file button are left to begin with; the later steps are enabled
    // by the handlers as the query grows.
    ui_->LST2->setEnabled(false);
    ui_->LST3->setEnabled(false);
    ui_->MLE1->setEnabled(false);
    ui_->MLE2->setEnabled(false);
    for (QWidget* b :
         {static_cast<QWidget*>(ui_->PSHRESET), static_cast<QWidget*>(ui_->PSHKLAMMERA),
          static_cast<QWidget*>(ui_->PSHKLAMMERZ), static_cast<QWidget*>(ui_->PSHDELARRAY),
          static_cast<QWidget*>(ui_->PSHOK)})
        b->setEnabled(false);
    // Enter in an input field confirms nothing and opens nothing: no button is a default one.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        // Push buttons in a QDialog are auto-default unless told otherwise, so both properties
        // have to be cleared.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(ui_->PSHWAHL, &QPushButton::clicked, this, [this] { PSHWAHL(false); });
    connect(ui_->LST1, &QListWidget::itemClicked, this, &FILT_WND::feldGewaehlt);
    connect(ui_->LST2, &QListWidget::itemClicked, this, &FILT_WND::vergleichGewaehlt);
    connect(ui_->LST3, &QListWidget::itemClicked, this, &FILT_WND::verknuepfungGewaehlt);
    connect(ui_->CHK1, &QCheckBox::clicked, this, [this] { modifikator(0); });
    connect(ui_->CHK2, &QCheckBox::clicked, this, [this] { modifikator(1); });
    connect(ui_->CHK3, &QCheckBox::clicked, this, [this] { modifikator(2); });
    connect(ui_->PSHKLAMMERA, &QPushButton::clicked, this, &FILT_WND::PSHKLAMMERA);
    connect(ui_->PSHKLAMMERZ, &QPushButton::clicked, this, &FILT_WND::PSHKLAMMERZ);
    connect(ui_->PSHDELARRAY, &QPushButton::clicked, this, &FILT_WND::PSHDELARRAY);
    connect(ui_->PSHRESET, &QPushButton::clicked, this, &FILT_WND::PSHRESET);
    connect(ui_->PSHOK, &QPushButton::clicked, this, &FILT_WND::PSHOK);
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, &FILT_WND::PSHCANCEL);
    // CHK3 becomes available only once a position has been typed; feldGewaehlt and PSHRESET lock
    // it again.
    auto positionEdited = [this] {
        if (!intern_)
            ui_->CHK3->setEnabled(true);
    };
    connect(ui_->SLE1, &QLineEdit::textEdited, this, positionEdited);
    connect(ui_->SLE2, &QLineEdit::textEdited, this, positionEdited);
    // Unlike textEdited, textChanged also fires when the code changes the text, as PSHRESET does
    // with clear. The intern_ check keeps that from changing the hint and LST2.
    connect(ui_->MLE1, &QPlainTextEdit::textChanged, this, [this] {
        if (intern_)
            return;
        // A term of blanks alone counts as empty and keeps the comparisons locked.
        const bool leer = ui_->MLE1->toPlainText().trimmed().isEmpty();
        ui_->LST2->setEnabled(!leer && tabelleOffen());
        hinweis(leer ? QStringLiteral("Editieren Sie den Suchbegriff")
                     : QStringLiteral("Selektieren Sie in der mittleren Listbox einen Boolschen "
                                      "Begriff"));
    });
}

FILT_WND::~FILT_WND()
{
    schliessen();
}

bool FILT_WND::tabelleOffen() const
{
    return tabelle_ && tabelle_->isOpen();
}

// Shows the notice, empties the builder, fills the two fixed lists and opens PRUEFUNG.DBF. The
// result is true even if that table cannot be opened; the user can then pick another one with
// PSHWAHL.
bool FILT_WND::SETUP()
{
    context_.ui().information(
        this, QStringLiteral("Hinweis"),
        QStringLiteral("Der folgende Dialog dient der Diagnose und der komplexen "
                       "Suche(Recherche) nach Datei-Inhalten per Boolscher Anfragen.") +
            kCrLf +
            QStringLiteral("Wer Mut hat oder sich damit auskennt kann hier freudig "
                           "experimentieren. Es gibt bei Fehleingaben keinen Datenverlust.") +
            kCrLf +
            QStringLiteral("Hinweis: Bei fehlerhaftem Bool-String kann möglicherweise das "
                           "Programm abstürzen.") +
            kCrLf +
            QStringLiteral("Alle weniger Experimentierfreudigen sollten den Dialog gleich wieder "
                           "schließen."));
    ui_->PSHOK->setEnabled(false);
    bau_.reset();
    ui_->LST2->clear();
    ui_->LST2->addItems(vergleichsListe());
    ui_->LST3->clear();
    ui_->LST3->addItems(verknuepfungsListe());
    PSHWAHL(true);
    return true;
}

// May be called repeatedly: PSHCANCEL closes the table and the destructor calls this again,
// finding nothing left to close.
void FILT_WND::schliessen()
{
    if (tabelle_)
        tabelle_->closeUnchanged();
    tabelle_.reset();
}

// With lStart the examination table is opened without asking; otherwise the user picks a file. If
// the open fails, tabelle_ stays empty and builderAn(false) locks the builder.
void FILT_WND::PSHWAHL(bool lStart)
{
    QString file;
    if (lStart) {
        file = tables::dataPath(context_) + QStringLiteral("PRUEFUNG.DBF");
    } else {
        hinweis(QStringLiteral("Wählen Sie eine DBF-Datei für die Recherche"));
        file = context_.ui().openFileName(this, QString(),
                                          tables::dataPath(context_) + QStringLiteral("*.DBF"),
                                          QStringLiteral("*.DBF"));
        if (file.isEmpty()) {
            // Cancelled: the table and its fields stay as they were.
            hinweis(tabelleOffen() ? kFeldHinweis
                                   : QStringLiteral("Wählen Sie eine DBF-Datei für die Recherche"));
            return;
        }
        // The old table is closed before the new name is checked, so after a wrong file no table
        // is open at all. Only a cancelled file dialog keeps the previous one.
        schliessen();
        if (!file.toUpper().endsWith(QStringLiteral(".DBF"))) {
            context_.ui().error(this, QStringLiteral("Fehler"),
                                QStringLiteral("Falsche Datei ") + file);
            builderAn(false);
            return;
        }
    }
    ui_->TXT1->setText(file);
    driver_ = edk::GETDRIVER(context_, this, file);
    // Shared and read-only: the query never blocks other workstations.
    auto t = std::make_unique<xbase::Table>();
    xbase::Error err;
    // The table is held in the local t until it is open, so tabelle_ never receives one whose
    // opening failed.
    if (!t->open(file.toStdString(), xbase::ShareMode::Shared, true, err,
                 tables::openOptions(context_, file))) {
        context_.ui().error(this, QStringLiteral("Fehler"),
                            QStringLiteral("Die Tabelle ") + file +
                                QStringLiteral(" kann nicht geöffnet werden.") + kCrLf +
                                QString::fromStdString(err.message));
        builderAn(false);
        return;
    }
    // Set before any record is read, so that records marked as deleted stay out of the sample
    // value and the query.
    t->setHideDeleted(true);
    tabelle_ = std::move(t);
    ui_->TXT3->setText(QString::number(tabelle_->recordCount()));
    std::vector<std::pair<QString, QChar>> felder;
    for (const xbase::FieldInfo& f : tabelle_->fields())
        felder.emplace_back(QString::fromStdString(f.name), QChar(f.type));
    // Pairs compare by name first, so the list is alphabetical and a row number in LST1 is not a
    // field index. feldGewaehlt therefore looks the field up by name.
    std::sort(felder.begin(), felder.end());
    ui_->LST1->clear();
    for (const auto& [name, typ] : felder) {
        auto* item = new QListWidgetItem(name, ui_->LST1);
        // The type letter travels with the entry; feldGewaehlt branches on it and
        // vergleichGewaehlt passes it on to GET_ART.
        item->setData(Qt::UserRole, QString(typ));
    }
    builderAn(true);
    hinweis(kFeldHinweis);
}

// While no table is open the field list is empty and nothing can be built or run.
void FILT_WND::builderAn(bool an)
{
    // Switching on frees only the field list, because the other controls depend on the steps that
    // follow.
    if (!an) {
        ui_->LST1->clear();
        ui_->LST2->setEnabled(false);
        ui_->MLE1->setEnabled(false);
        ui_->PSHOK->setEnabled(false);
    }
    ui_->LST1->setEnabled(an);
}

void FILT_WND::hinweis(const QString& text)
{
    // The texts are joined with CR LF, as for the message boxes; the label gets plain line feeds.
    ui_->TXT100->setText(QString(text).replace(kCrLf, QStringLiteral("\n")));
}

void FILT_WND::zeigen()
{
    // Replaces the whole content of MLE2. PSHOK reads the query from there, so each change in bau_
    // has to be followed by this call to take effect.
    ui_->MLE2->setPlainText(bau_.ausdruck());
}

// Starts a condition: clears the modifiers of the previous one, shows the field's content in the
// first record as a sample and prepares the input for its type. A logical field is finished at
// once; other types wait for a search term.
void FILT_WND::feldGewaehlt()
{
    QListWidgetItem* item = ui_->LST1->currentItem();
    if (!item || !tabelleOffen())
        return;
    const QString typ = item->data(Qt::UserRole).toString().trimmed().toUpper();
    // A name that is not found gives a negative index, which leaves the sample empty instead of
    // reading a field.
    const int idx = tabelle_->fieldIndex(item->text().trimmed().toUpper().toStdString());
    tabelle_->goTop();
    ui_->LST2->clearSelection();
    ui_->LST3->clearSelection();
    // Resetting the boxes and positions is not user input, so the handlers that check intern_ must
    // ignore it.
    intern_ = true;
    for (QCheckBox* c : {ui_->CHK1, ui_->CHK2, ui_->CHK3}) {
        c->setChecked(false);
        c->setEnabled(false);
    }
    ui_->SLE1->clear();
    ui_->SLE2->clear();
    ui_->SLE1->setEnabled(false);
    ui_->SLE2->setEnabled(false);
    intern_ = false;
    bau_.feldGewaehlt();
    // After goTop, eof means that there is no record to show, as in an empty table.
    const bool satz = idx >= 0 && !tabelle_->eof();
    const QString inhalt = satz ? feldText(*tabelle_, idx) : QString();
    // An empty type becomes a null character and falls through to "undefiniert".
    const QChar y = typ.isEmpty() ? QChar() : typ.at(0);
    if (y == 'C' || y == 'M') {
        ui_->TXT7->setText(inhalt);
        ui_->TXT2->setText(QStringLiteral("Zeichenkette"));
        // Positions within the value are offered for character and memo fields only.
        ui_->SLE1->setEnabled(true);
        ui_->SLE2->setEnabled(true);
    } else if (y == 'D') {
        ui_->TXT7->setText(inhalt);
        ui_->TXT2->setText(QStringLiteral("Datum z.B. 20.01.2001"));
    } else if (y == 'N') {
        ui_->TXT7->setText(inhalt);
        ui_->TXT2->setText(QStringLiteral("Numerisch"));
    } else if (y == 'L') {
        ui_->TXT7->setText(
            satz ? (tabelle_->getBool(idx) ? QStringLiteral("true") : QStringLiteral("false"))
                 : QString());
        ui_->TXT2->setText(QStringLiteral("Logisch TRUE/FALSE"));
        // A logical field is a condition by itself, needing neither term nor comparison. It goes
        // into the builder here, and OK and the links are enabled directly.
        bau_.logischesFeld(item->text());
        zeigen();
        ui_->MLE2->setEnabled(true);
        ui_->LST3->setEnabled(true);
        ui_->PSHOK->setEnabled(true);
        ui_->PSHRESET->setEnabled(true);
        ui_->LST3->setFocus();
        return;
    } else {
        ui_->TXT7->clear();
        ui_->TXT2->setText(QStringLiteral("undefiniert"));
    }
    ui_->MLE1->setEnabled(true);
    ui_->MLE1->setFocus();
    // The old term is selected, so typing replaces it. LST2 is not enabled here; the textChanged
    // handler of MLE1 does that after an edit.
    ui_->MLE1->selectAll();
    ui_->PSHRESET->setEnabled(true);
    hinweis(QStringLiteral("Editieren Sie den Suchbegriff"));
}

// Completes the condition from field, term and comparison. Afterwards field, term and comparison
// are locked, so a second condition cannot follow without a link; verknuepfungGewaehlt frees the
// field list again.
void FILT_WND::vergleichGewaehlt()
{
    QListWidgetItem* feld = ui_->LST1->currentItem();
    QListWidgetItem* vergleich = ui_->LST2->currentItem();
    if (!feld || !vergleich || !tabelleOffen())
        return;
    bool zahlenwert = false;
    // GET_ART expects the type letter attached to the field name: a field NAME of type C is passed
    // as "NAMEC".
    const auto k =
        Filterbau::GET_ART(context_, this, ui_->MLE1->toPlainText(),
                           feld->text().trimmed() + feld->data(Qt::UserRole).toString().trimmed(),
                           vergleich->text(), &zahlenwert);
    // Without a result nothing is appended, and the controls stay as they are for another try.
    if (!k)
        return;
    bau_.anhaengen(*k);
    zeigen();
    // GET_ART reports through zahlenwert whether this modifier applies; CHK1 depends instead on
    // the term not being numeric.
    ui_->CHK2->setEnabled(zahlenwert);
    if (!NUMERISCH(ui_->MLE1->toPlainText()))
        ui_->CHK1->setEnabled(true);
    ui_->LST1->setEnabled(false);
    ui_->LST2->setEnabled(false);
    ui_->MLE1->setEnabled(false);
    ui_->LST3->setEnabled(true);
    ui_->LST3->setFocus();
    for (QWidget* c :
         {static_cast<QWidget*>(ui_->PSHOK), static_cast<QWidget*>(ui_->MLE2),
          static_cast<QWidget*>(ui_->PSHKLAMMERA), static_cast<QWidget*>(ui_->PSHKLAMMERZ),
          static_cast<QWidget*>(ui_->PSHDELARRAY)})
        c->setEnabled(true);
    hinweis(
        QStringLiteral("Klicken Sie den OK-Button.") + kCrLf +
        QStringLiteral("Wählen Sie alternativ in der rechten Listbox eine weitere Verknüpfung.") +
        kCrLf + QStringLiteral("Bearbeiten Sie ggf. den Suchbegriff."));
}

void FILT_WND::modifikator(int box)
{
    const QCheckBox* c = box == 0 ? ui_->CHK1 : box == 1 ? ui_->CHK2 : ui_->CHK3;
    // The box number is cast straight to Modifikator, so its values have to follow the order CHK1,
    // CHK2, CHK3 from 0 to 2. Both positions are passed for every box.
    bau_.modifikator(Modifikator(box), c->isChecked(), ui_->SLE1->text(), ui_->SLE2->text());
    // Without a condition there is nothing to redraw, and MLE2 keeps its text.
    if (bau_.anzahl() > 0)
        zeigen();
}

void FILT_WND::PSHKLAMMERA()
{
    // One opening bracket per comparison: the button locks itself and is enabled again by the next
    // vergleichGewaehlt. The closing bracket works the same way.
    ui_->PSHKLAMMERA->setEnabled(false);
    bau_.klammerAuf();
    zeigen();
}

void FILT_WND::PSHKLAMMERZ()
{
    ui_->PSHKLAMMERZ->setEnabled(false);
    bau_.klammerZu();
    zeigen();
}

// Appends the link and returns to the field list for the next condition.
void FILT_WND::verknuepfungGewaehlt()
{
    if (QListWidgetItem* item = ui_->LST3->currentItem(); item && bau_.anzahl() > 0) {
        bau_.verknuepfen(item->text());
        zeigen();
    }
    ui_->LST1->clearSelection();
    ui_->LST2->clearSelection();
    // After a link the expression lacks its right-hand side, so OK stays locked until the next
    // condition is complete.
    for (QWidget* c : {static_cast<QWidget*>(ui_->LST3), static_cast<QWidget*>(ui_->PSHOK),
                       static_cast<QWidget*>(ui_->MLE2), static_cast<QWidget*>(ui_->PSHKLAMMERA),
                       static_cast<QWidget*>(ui_->PSHKLAMMERZ)})
        c->setEnabled(false);
    ui_->LST1->setEnabled(tabelleOffen());
    ui_->LST1->setFocus();
    hinweis(kFeldHinweis);
}

// Takes back an entry and sets the controls to match what is left. If an expression remains, it
// can be run or linked further; if none does, only the field list leads on.
void FILT_WND::PSHDELARRAY()
{
    ui_->PSHDELARRAY->setEnabled(false);
    // delEintrag decides by its result whether the button may be used again.
    if (bau_.delEintrag())
        ui_->PSHDELARRAY->setEnabled(true);
    ui_->LST3->setEnabled(false);
    ui_->PSHOK->setEnabled(false);
    const QString expr = bau_.ausdruck().trimmed();
    ui_->MLE2->setPlainText(expr);
    if (!expr.isEmpty()) {
        ui_->MLE2->setEnabled(true);
        ui_->PSHOK->setEnabled(tabelleOffen());
        ui_->LST3->setEnabled(true);
    }
    ui_->LST1->setEnabled(tabelleOffen());
    ui_->LST1->clearSelection();
    ui_->LST2->setEnabled(false);
    ui_->LST2->clearSelection();
    ui_->LST3->clearSelection();
    ui_->PSHKLAMMERA->setEnabled(false);
    ui_->PSHKLAMMERZ->setEnabled(false);
    hinweis(kFeldHinweis);
    ui_->LST1->setFocus();
}

// Discards the query and its inputs but keeps the table open, so a new query can start at once
// with a field.
void FILT_WND::PSHRESET()
{
    // Covers MLE1.clear in particular, whose textChanged handler would otherwise replace the hint.
    intern_ = true;
    for (QCheckBox* c : {ui_->CHK1, ui_->CHK2, ui_->CHK3}) {
        c->setChecked(false);
        c->setEnabled(false);
    }
    ui_->SLE1->setEnabled(false);
    ui_->SLE2->setEnabled(false);
    ui_->SLE1->clear();
    ui_->SLE2->clear();
    ui_->MLE1->clear();
    ui_->MLE2->clear();
    intern_ = false;
    ui_->LST1->setEnabled(tabelleOffen());
    ui_->LST1->clearSelection();
    ui_->LST2->setEnabled(false);
    ui_->LST2->clearSelection();
    ui_->LST3->setEnabled(false);
    ui_->LST3->clearSelection();
    ui_->MLE1->setEnabled(false);
    ui_->LST1->setFocus();
    for (QWidget* c :
         {static_cast<QWidget*>(ui_->PSHOK), static_cast<QWidget*>(ui_->PSHRESET),
          static_cast<QWidget*>(ui_->PSHKLAMMERA), static_cast<QWidget*>(ui_->PSHKLAMMERZ)})
        c->setEnabled(false);
    bau_.reset();
    hinweis(QStringLiteral("RESET erfolgt.") + kCrLf + kFeldHinweis);
}

void FILT_WND::PSHOK()
{
    if (!tabelleOffen())
        return;
    const bool csv = ui_->CHK4->isChecked();
    const QString datei = ergebnisDatei(TEMPPATHREG(context_, this), csv);
    // The text in MLE2 is what runs, not a fresh expression from bau_.
    const QString expr = ui_->MLE2->toPlainText().trimmed();
    ui_->TXT3->setText(QString::number(tabelle_->recordCount()));
    AbfrageLauf lauf;
    {
        WARTE_WND warte(this, QStringLiteral("Bitte warten, Datenbank-Durchlauf"));
        warte.show();
        // Lets the waiting window be painted, since the run that follows occupies this thread.
        context_.ui().processEvents();
        lauf = abfrageAusfuehren(context_, this, *tabelle_, expr, csv, datei,
                                 QDateTime::currentDateTime());
        warte.ENDDIALOG();
    }
    switch (lauf.ende) {
    case AbfrageLauf::Ende::FilterAbgelehnt:
        // The refused expression is repeated in the message, followed by the detail text if there
        // is one.
        context_.ui().information(
            this, QStringLiteral("Filter"),
            expr + kCrLf +
                QStringLiteral("SETFILTER konnte in der Tabelle nicht ausgeführt werden.") +
                (lauf.meldung.isEmpty() ? QString() : kCrLf + lauf.meldung));
        return;
    case AbfrageLauf::Ende::Laufzeitfehler:
        context_.ui().error(this, QStringLiteral("Filter"), lauf.meldung);
        return;
    // Ends without a message at this point and without opening a result file.
    case AbfrageLauf::Ende::Schreibfehler:
        return;
    case AbfrageLauf::Ende::Fertig:
        break;
    }
    if (csv) {
        // The file is checked first, so the main window is not asked to open one that does not
        // exist.
        if (QFileInfo::exists(datei))
            context_.mainWindow().openThroughMainWindow(this, datei);
        return;
    }
    INFOMLE_WND info(context_, this);
    info.setWindowTitle(QStringLiteral("Info"));
    // The text result is stored in Windows code page 1252 and has to be converted to UTF-8 before
    // it becomes a QString; otherwise umlauts would be garbled.
    info.SETUP(QStringLiteral("Suchbegriff: ") + expr + kCrLf + QStringLiteral("Resultat: ") +
               lauf.ergebnis +
               QString::fromStdString(sys::toUtf8(READ_STREAM(context_, this, datei).toStdString(),
                                                  sys::CodePage::Ansi1252)));
    context_.ui().exec(info);
}

void FILT_WND::PSHCANCEL()
{
    // Closes the table on leaving the dialog instead of waiting for the window object to be
    // destroyed.
    schliessen();
    done(0);
}

void FILT_WND::reject()
{
    // Esc and the close box take this path too, so the table is closed there as well.
    PSHCANCEL();
}

// Runs the dialog modally. The window lives on the stack, so its destructor closes a table that is
// still open when this function returns.
void RECHERCHE(RunContext& context, QWidget* shell)
{
    FILT_WND window(context, shell);
    if (window.SETUP())
        context.ui().exec(window);
}

} // namespace edk::tools
