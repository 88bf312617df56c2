/*
 * Edits the note and the file link of one candidate record in a modal dialog. SETUP loads both by
 * record number and keeps a snapshot of the record; PSHSAVE compares that snapshot with the table
 * under a lock before it writes, so a change made elsewhere is not overwritten. Input counts as
 * unsaved from the first edit until a save succeeds or the text is undone, and closing asks while
 * it does. SETUP has to run before a save, because without a loaded record PSHSAVE refuses.
 */
#include "examdesk/candidates/Window_MEMO.h"

#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/help/HelpKey.h"
#include "common/tables/Satzschreiber.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/candidates/Pruefling_Schnittstellen.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "platform/ui/ui.h"
#include "ui_MEMO_WND.h"

#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace edk::candidates
{

namespace
{
// Longest link that is stored, in characters: 100 still passes, 101 is refused while the note
// itself is saved.
constexpr int kLinkBreite = 100;

// Cuts white space, line breaks included, from the end only: "  ab \n" becomes "  ab", and a text
// of nothing but blanks becomes empty. Leading indentation of a note survives.
QString rtrim(const QString& s)
{
    int e = s.size();
    while (e > 0 && s.at(e - 1).isSpace())
        --e;
    return s.left(e);
}
} // namespace

// True when opening the file needs a question first. Only the part after the last dot counts, in
// any case: "plan.PDF" passes, "plan.pdf.exe" and a name without a suffix are asked about. A file
// the system reports as executable is asked about whatever its suffix.
bool linkFragen(const QString& path)
{
    static const QStringList offered{"jpg", "gif", "bmp", "doc", "xls", "pdf"};
    const QFileInfo fi(path);
    return fi.isExecutable() || !offered.contains(fi.suffix().toLower());
}

// An empty `openFile` falls back to the main window's way of opening files; a caller can pass its
// own function instead.
MEMO_WND::MEMO_WND(RunContext& context, QWidget* owner, OpenFile openFile)
    : QDialog(owner), context_(context),
      openFile_(openFile ? std::move(openFile) : mainWindowExplorer(context)),
      ui_(std::make_unique<Ui::MEMO_WND>())
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("Memo"));
    setWindowTitle(QStringLiteral("Notiz-Fenster"));
    setModal(true);
    // Fires for text set by the program as well as for typing, so code that fills MLE1 has to
    // clear the mark and the save button afterwards, as SETUP and PSHUNDO do.
    connect(ui_->MLE1, &QPlainTextEdit::textChanged, this, [this] {
        eingabe_.mark();
        ui_->PSHSAVE->setEnabled(true);
        ui_->PSHUNDO->setEnabled(true);
    });
    connect(ui_->PSHSAVE, &QPushButton::clicked, this, [this] { PSHSAVE(); });
    connect(ui_->PSHUNDO, &QPushButton::clicked, this, &MEMO_WND::PSHUNDO);
    connect(ui_->PSHWAHL, &QPushButton::clicked, this, &MEMO_WND::PSHWAHL);
    connect(ui_->PSHOK, &QPushButton::clicked, this, &MEMO_WND::PSHOK);
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, &MEMO_WND::PSHCANCEL);
    ui_->PSHOK->setEnabled(false);
}

MEMO_WND::~MEMO_WND() = default;

// Loads the record and returns true even if none could be loaded. In that case nRecno_ stays 0,
// which is what makes PSHSAVE refuse; a record number of 0 and a deleted record end the same way.
bool MEMO_WND::SETUP(uint32_t recordNumber)
{
    nRecno_ = 0;
    QString unreadable;
    if (tables::OPENDB(context_, QStringLiteral("PRUEFUNG"))) {
        tables::Db& db = *context_.runTables().SERVER_PRUEFUNG;
        if (recordNumber > 0 && db.goTo(recordNumber) && !db.deleted()) {
            nRecno_ = recordNumber;
            setWindowTitle(windowTitle() + QStringLiteral("  * Name: ") +
                           db.str(QStringLiteral("NAME")).trimmed());
            if (!db.memo(QStringLiteral("NOTIZ"), cMemo_))
                unreadable = db.lastError();
            ui_->TXT1->setText(rtrim(db.str(QStringLiteral("DATEI"))));
            // The snapshot is taken while the table still stands on the record. TINDEX and AVNR
            // are compared along with the two edited fields, so a save also notices when the
            // record number has come to hold another candidate.
            geladen_ = tables::Satzstand(db, {QStringLiteral("TINDEX"), QStringLiteral("AVNR"),
                                              QStringLiteral("NOTIZ"), QStringLiteral("DATEI")});
        }
        db.closeUnchanged();
        ui_->MLE1->setPlainText(cMemo_);
    }
    // A note that cannot be read whole (cut off by a crash) is shown as far as it can be read,
    // and said to be incomplete: saving stores the shown text as the whole note.
    if (!unreadable.isEmpty())
        context_.ui().warning(
            this, QStringLiteral("Notiz unvollständig"),
            QStringLiteral("Die Notiz dieses Prüflings kann nicht vollständig gelesen werden:") +
                kCrLf + unreadable + kCrLf + kCrLf +
                QStringLiteral("Angezeigt wird der lesbare Teil. Wird die Notiz gespeichert, "
                               "ersetzt der angezeigte Text die beschädigte Notiz."));
    // Has to follow setPlainText above, whose change signal has marked the freshly loaded note as
    // input.
    eingabe_.clear();
    ui_->PSHSAVE->setEnabled(false);
    ui_->PSHUNDO->setEnabled(false);
    ui_->MLE1->setFocus();
    ui_->PSHOK->setEnabled(!ui_->TXT1->text().isEmpty());
    return true;
}

// Returns true only when the note has been written and the unlock succeeded. Every failure returns
// before the mark is cleared, so the text stays on screen as unsaved input and can be saved again.
bool MEMO_WND::PSHSAVE()
{
    // Notes are candidate data: saving needs the candidate database's right, wherever the
    // window was opened from.
    if (!shell::requireRight(context_, this, shell::Right::Candidates))
        return false;
    const QString link = ui_->TXT1->text();
    // Nothing is stored without a loaded record; the buttons keep saying "unsaved".
    if (nRecno_ == 0) {
        context_.ui().information(
            this, QStringLiteral("Hinweis"),
            QStringLiteral("Es ist kein Prüflings-Datensatz geladen.\r\nDie Notiz kann "
                           "nicht gespeichert werden."));
        return false;
    }
    const bool linkOk = link.size() <= kLinkBreite;
    if (!linkOk)
        context_.ui().information(
            this, QStringLiteral("Hinweis"),
            QStringLiteral("Der Pfadverweis auf die externe Datei ist zu groß !"));
    const QString memo = rtrim(ui_->MLE1->toPlainText());
    const QString nicht = QStringLiteral("Die Notiz wurde NICHT gespeichert.");
    QString why;
    QString gesperrt; // the whole text when the lock was refused
    // The save's own table: the lock's wait and question let other windows (the pick list)
    // open and close the table's shared slot.
    if (const std::unique_ptr<tables::Db> eigen =
            tables::openOwn(context_, QStringLiteral("PRUEFUNG"));
        !eigen) {
        why = QStringLiteral("Die Prüflingsdatenbank konnte nicht geöffnet werden.");
    } else {
        tables::Db& db = *eigen;
        // The newly opened table has to be put on the loaded record first: the comparison and the
        // writer below work on the record it stands on.
        db.goTo(nRecno_);
        // Kept because a successful write renews geladen_ before the unlock has confirmed it. If
        // the unlock fails, this copy is put back, and the next save compares with the last
        // confirmed state again.
        const tables::Satzstand vorher = geladen_;
        // The lock comes before the comparison: checked the other way round, another workstation
        // could change the record between the check and the write.
        if (!tables::LOCK(context_, this, &db, QStringLiteral("R"))) {
            gesperrt = tables::lockRefusedNote(
                db, QStringLiteral("Der Datensatz ist an einem anderen Arbeitsplatz gesperrt."),
                nicht);
        } else if (!geladen_.unveraendert(db)) {
            why = QStringLiteral("Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz "
                                 "geändert oder entfernt.");
        } else {
            tables::Satzschreiber w(db);
            w.text(QStringLiteral("NOTIZ"), memo);
            // A link that is too long leaves the stored DATEI as it was; only the note is
            // replaced.
            if (linkOk)
                w.text(QStringLiteral("DATEI"), link);
            if (!w.abschliessen()) {
                why = db.lastError();
                if (why.isEmpty())
                    why = QStringLiteral("Die Notiz konnte nicht in die Tabelle geschrieben "
                                         "werden.");
            } else {
                geladen_.erneuern(db); // the next save compares with what this one wrote
            }
        }
        // The unlock may be where the note reaches the disk: its failure fails the save.
        if (!db.unlockAll() && why.isEmpty()) {
            geladen_ = vorher;
            why = db.lastError();
            if (why.isEmpty())
                why = QStringLiteral("Die Notiz konnte nicht in die Tabelle geschrieben werden.");
        }
        db.closeUnchanged(); // the write was checked at its unlock
    }
    if (!why.isEmpty() || !gesperrt.isEmpty()) {
        context_.ui().information(this, QStringLiteral("Problem"),
                                  gesperrt.isEmpty() ? why + kCrLf + nicht : gesperrt);
        return false;
    }
    // From here on PSHUNDO returns to this saved text, no longer to the one SETUP loaded.
    cMemo_ = memo.trimmed();
    eingabe_.clear();
    ui_->PSHSAVE->setEnabled(false);
    ui_->PSHUNDO->setEnabled(false);
    // The owner is told only if it implements the call-back. A note of 20 characters with a link
    // of 15 gives 35; a refused link counts as 0.
    if (auto* owner = dynamic_cast<HasMachrot*>(parent()))
        owner->MACHROT(int(cMemo_.size() + (linkOk ? link : QString()).trimmed().size()));
    return true;
}

// Puts back the last loaded or saved note. The mark is cleared after the text is set, because
// setting it counts as a change.
void MEMO_WND::PSHUNDO()
{
    ui_->MLE1->setPlainText(cMemo_);
    eingabe_.clear();
    ui_->PSHSAVE->setEnabled(false);
}

// Chooses a new link and saves at once, together with the note as it stands in the editor. The
// dialog starts in the old link's folder, or in the data path if there is none.
void MEMO_WND::PSHWAHL()
{
    const QString alt = ui_->TXT1->text();
    const QString start = alt.isEmpty() ? tables::dataPath(context_) : PFADNAME(alt);
    const QString chosen = context_.ui().openFileName(
        this, QStringLiteral("Datei auswählen"), start,
        QStringLiteral("JPG/GIF/BMP/DOC/XLS/PDF (*.JPG *.GIF *.BMP *.DOC *.XLS *.PDF *.jpg *.gif "
                       "*.bmp *.doc *.xls *.pdf);;Alle Dateien (*.*)"));
    // The field is set before the question and the save, since PSHSAVE takes the link from it. A
    // cancelled choice empties it, and answering No brings the old link back.
    ui_->TXT1->setText(chosen);
    if (chosen.isEmpty()) {
        ui_->PSHOK->setEnabled(false);
        if (!alt.isEmpty() &&
            !context_.ui().askYesNo(this, QStringLiteral("Hinweis"),
                                    QStringLiteral("sie haben keinen Datei-Verweis gewählt !") +
                                        kCrLf + QStringLiteral("Is das so richtig ?") + kCrLf +
                                        QStringLiteral("(bei JA wird der alte Verweis gelöscht.)"),
                                    ui::Reply::No))
            ui_->TXT1->setText(alt);
    } else {
        ui_->PSHOK->setEnabled(true);
    }
    // A new link is unsaved input until the save below has stored it.
    if (ui_->TXT1->text() != alt) {
        eingabe_.mark();
        ui_->PSHSAVE->setEnabled(true);
    }
    PSHSAVE();
}

// Opens the linked file. A missing file ends with a message, and a type that linkFragen reports
// needs a Yes, with No as the default.
void MEMO_WND::PSHOK()
{
    const QString file = ui_->TXT1->text().trimmed();
    if (!QFileInfo::exists(file)) {
        context_.ui().information(
            this, QStringLiteral("Hinweis"),
            QStringLiteral("Der Link verweist auf eine nicht vorhandene Datei !"));
        return;
    }
    // A link travels with exports and imports: a program or an unexpected type is named first.
    if (linkFragen(file) &&
        !context_.ui().askYesNo(this, QStringLiteral("Hinweis"),
                                QStringLiteral("Die verknüpfte Datei") + kCrLf + file + kCrLf +
                                    QStringLiteral("ist ein Programm oder keine Datei der Typen "
                                                   "JPG/GIF/BMP/DOC/XLS/PDF.") +
                                    kCrLf + QStringLiteral("Soll sie wirklich geöffnet werden ?"),
                                ui::Reply::No))
        return;
    if (openFile_)
        openFile_(this, file);
}

void MEMO_WND::PSHCANCEL()
{
    // The unsaved note stays until it is saved or dropped: every close asks.
    if (eingabe_.dropAsked(context_, this))
        done(QDialog::Rejected);
}

// Escape and the title bar's close button reach a QDialog through reject(), so this override puts
// them through the same question as the cancel button.
void MEMO_WND::reject()
{
    PSHCANCEL();
}

} // namespace edk::candidates
