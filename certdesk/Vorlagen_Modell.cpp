/*
 * Keeps the state behind a list of template rows: which rows are shown, which one is being entered
 * or changed, and which buttons are live. CSEL_ ties it together: one trade-area digit, one part
 * digit, one kind digit and a two-digit position. SETUP builds it first, the button and list
 * handlers change single digits of it, and FILLBOX filters the table by its first three. Picking a
 * row or starting a new one opens an entry, edits run through EDITCHANGE, and PSHSAVE or PSHDEL
 * checks the table again before writing and then refills the list.
 */
#include "certdesk/Vorlagen_Modell.h"
#include "common/foundation/RunContext.h"

#include "certdesk/Vorlagen_Suche.h"
#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "platform/ui/ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <tuple>

namespace edk::certdesk
{

namespace
{
const QString CRLF = QStringLiteral("\r\n");
// The order matters: DATEINAMENTEXT_PRUEFEN names the first character of this list that occurs in
// the name, not the leftmost one in the name. A blank need not stand here because both callers
// strip blanks beforehand.
const QString kVerboten = QStringLiteral("!'\\ß*+?/;:,-@äüöÄÖÜ");

QString ohneBlanks(QString s)
{
    s.remove(QLatin1Char(' '));
    return s;
}

// Fills with blanks up to n characters; the last argument also cuts longer text to n, so the
// result has exactly the width asked for.
QString pad(const QString& s, int n)
{
    return s.leftJustified(n, QLatin1Char(' '), true);
}
} // namespace

QString DATEINAMENTEXT(QWidget*, const QString& name)
{
    QString s = ohneBlanks(name);
    for (QChar c : kVerboten)
        s.remove(c);
    return s;
}

// Stops at the first hit, so a name with several forbidden characters brings one box. Blanks are
// dropped from a copy and are never reported.
bool DATEINAMENTEXT_PRUEFEN(edk::RunContext& context, QWidget* owner, const QString& name)
{
    const QString s = ohneBlanks(name);
    for (QChar c : kVerboten)
        if (s.contains(c)) {
            context.ui().information(owner, QStringLiteral("Dateiname"),
                                     QStringLiteral("nicht zulässiges Zeichen ") + c +
                                         QStringLiteral(" im Dateinamen !"));
            return false;
        }
    return true;
}

// Takes the first character of the trimmed text as the trade area: "3 abc" gives berufIndex 2 and
// CSEL_ "31101", an empty text gives index 0 and "11101". The handlers that overwrite single
// characters of CSEL_ rely on this having run.
bool VorlagenModell::SETUP(const QString& beruf)
{
    const QString b = beruf.trimmed().left(1);
    berufIndex = std::max(0, b.toInt() - 1);
    CSEL_ = (b.isEmpty() ? QStringLiteral("1") : b) + QStringLiteral("1101");
    teil2 = false;
    zeugnis = false;
    FILLBOX();
    return true;
}

// Ends any entry. With textuebernahme set, the three text fields survive, so the texts of a picked
// row can serve as the start of a new one. CSEL_ and kennung are left as they are.
void VorlagenModell::RESET()
{
    bearbeitbar = false;
    if (!textuebernahme) {
        beschreibung.clear();
        datei.clear();
        position.clear();
    }
    LNEU_ = LEDIT_ = false;
    eingabe.clear();
    getippt_ = false;
}

void VorlagenModell::BUTTONSET()
{
    delAktiv = saveAktiv = neuAktiv = okAktiv = false;
}

// Starts with RESET, so calling it ends an open entry; callers that must keep one check LNEU_ and
// LEDIT_ first. If the table cannot be opened, the list stays empty.
void VorlagenModell::FILLBOX()
{
    RESET();
    ALIST_.clear();
    VorlagenZugriff db(context_);
    if (!db)
        return;
    if (db->recordCount() == 0) {
        db->closeUnchanged();
        listeAktiv = false;
        context_.ui().information(
            owner, QStringLiteral("Hinweis"),
            QStringLiteral("Noch kein Datensatz in Tabelle VORLAGEN vorhanden !"));
        neuAktiv = true;
        return;
    }
    // Compares the key in two pieces: for CSEL_ "32205" a row needs fachb "3" and art "22". The
    // position plays no part in the choice.
    for (const VorlagenZeile& z : leseVorlagen(*db))
        if (alleAnzeigen || (z.fachb == CSEL_.mid(0, 1) && z.art == CSEL_.mid(1, 2)))
            ALIST_.push_back(z);
    db->closeUnchanged();
    // Positions are compared as text, which gives number order because PSHSAVE stores them with
    // two digits ("05" before "10"). Rows with equal positions keep the order in which they were
    // read.
    std::stable_sort(ALIST_.begin(), ALIST_.end(),
                     [](const VorlagenZeile& a, const VorlagenZeile& b) { return a.pos < b.pos; });
    listeAktiv = !ALIST_.empty();
    if (ALIST_.empty())
        context_.ui().information(
            owner, QStringLiteral("Hinweis"),
            QStringLiteral("Kein Datensatz mit dem gewählten Begriff in Tabelle "
                           "VORLAGEN vorhanden !"));
    neuAktiv = true;
}

// Turns the clicked row into the entry being changed. The question about unsaved input comes
// before any field is overwritten, so a refusal leaves the current entry whole.
void VorlagenModell::LISTVIEWMOUSEBUTTONDOWN(int row)
{
    if (ALIST_.empty())
        return;
    if (row < 0 || row >= static_cast<int>(ALIST_.size())) {
        textuebernahmeAktiv = false;
        context_.ui().information(owner, QStringLiteral("Hinweis"),
                                  QStringLiteral("Warum klicken Sie in ein leeres Feld ?"));
        return;
    }
    if (!eingabe.dropAsked(context_, owner, QStringLiteral("die gewählte Vorlage anzeigen")))
        return;
    const VorlagenZeile& z = ALIST_[static_cast<size_t>(row)];
    // The picked row counts as untouched, so a following key change moves it without a question
    // until a field is edited.
    getippt_ = false;
    textuebernahmeAktiv = true;
    LNEU_ = false;
    bearbeitbar = true;
    LEDIT_ = true;
    wahlAktiv = true;
    beschreibung = z.begriff.trimmed();
    datei = z.datei.trimmed();
    position = z.pos.trimmed();
    kennung = z.fachb + z.art;
    NRECNO_ = z.recno;
    // For fachb "3", art "22" and position "05" this gives "32205". COLDSEL_ keeps that key while
    // CSEL_ follows the buttons; PSHSAVE compares the two to see whether the row is to move.
    CSEL_ = kennung + position;
    COLDSEL_ = CSEL_;
    berufIndex = std::max(0, CSEL_.left(1).toInt() - 1);
    // Derives the button states from the key digits: "32305" means part 2, Zeugnis pressed and
    // NichtBestanden ticked.
    teil2 = CSEL_.mid(1, 1) != QLatin1String("1");
    zeugnis = CSEL_.mid(2, 1) != QLatin1String("1");
    nichtBestanden = nichtBestandenAktiv = CSEL_.mid(2, 1) == QLatin1String("3");
    saveAktiv = false;
    // A missing file blocks opening, but the row stays selected and can still be deleted or given
    // another file.
    okAktiv = !formularDatei(datenpfad, datei).isEmpty();
    if (!okAktiv)
        context_.ui().error(
            owner, QStringLiteral("Fehler"),
            QStringLiteral("Diese Winword-Datei steht Ihnen nicht zur Verfügung !") + CRLF +
                QStringLiteral("Kontaktieren Sie den Administrator !"));
    delAktiv = neuAktiv = true;
}

// Carries a new CSEL_ into the visible fields. During an entry the list stays and the change
// counts as an edit; otherwise the list is refilled for the new key.
void VorlagenModell::schluesselGeaendert()
{
    kennung = CSEL_.left(3);
    position = CSEL_.mid(3, 2);
    EDITCHANGE();
    if (!LNEU_ && !LEDIT_)
        FILLBOX();
}

// Asks just when fields were typed into and are still unsaved. Agreeing ends the entry through
// RESET, so the schluesselGeaendert that follows refills the list instead of marking an edit.
bool VorlagenModell::schluesselWechselErlaubt()
{
    if (!getippt_ || !eingabe.pending())
        return true;
    if (!eingabe.dropAsked(context_, owner, QStringLiteral("die Auswahl wechseln")))
        return false;
    RESET();
    return true;
}

void VorlagenModell::BUTTONCLICK(Knopf k, bool an)
{
    // The new state is set before the user is asked, so a refusal needs this copy to go back. The
    // two check boxes missing from it do not touch the key and so never reach the restore.
    const auto vorher = std::tuple(CSEL_, teil2, zeugnis, nichtBestanden, nichtBestandenAktiv);
    // Writes the kind digit: 1 for Niederschrift, 2 for Zeugnis, 3 for Zeugnis with
    // NichtBestanden.
    auto setzeArt = [&](QChar c) { CSEL_[2] = c; };
    switch (k) {
    // Kind 3 is given up when going to part 1: "32305" becomes "31205", and NichtBestanden is
    // cleared and disabled.
    case Teil1:
        teil2 = false;
        CSEL_[1] = QLatin1Char('1');
        nichtBestanden = nichtBestandenAktiv = false;
        setzeArt(zeugnis ? QLatin1Char('2') : QLatin1Char('1'));
        break;
    case Teil2:
        teil2 = true;
        CSEL_[1] = QLatin1Char('2');
        if (zeugnis) {
            nichtBestandenAktiv = true;
            setzeArt(nichtBestanden ? QLatin1Char('3') : QLatin1Char('2'));
        }
        break;
    case Niederschrift:
        zeugnis = false;
        setzeArt(QLatin1Char('1'));
        nichtBestanden = nichtBestandenAktiv = false;
        break;
    case Zeugnis:
        zeugnis = true;
        setzeArt(QLatin1Char('2'));
        if (teil2) {
            nichtBestandenAktiv = true;
            setzeArt(nichtBestanden ? QLatin1Char('3') : QLatin1Char('2'));
        }
        break;
    case NichtBestanden:
        nichtBestanden = an;
        if (zeugnis)
            setzeArt(an ? QLatin1Char('3') : QLatin1Char('2'));
        break;
    // Leaves the key alone; the refill at the end of the method applies the changed filter when no
    // entry is open.
    case AlleAnzeigen:
        alleAnzeigen = an;
        break;
    case Textuebernahme:
        textuebernahme = an;
        break;
    }
    if (CSEL_.left(3) != std::get<0>(vorher).left(3) && !schluesselWechselErlaubt()) {
        std::tie(CSEL_, teil2, zeugnis, nichtBestanden, nichtBestandenAktiv) = vorher;
        return;
    }
    schluesselGeaendert();
}

void VorlagenModell::LISTBOXSELECT(int index)
{
    // Trade-area codes are one character: the list holds the eight areas 1 to 8.
    if (index < 0 || index > 8 || (index != berufIndex && !schluesselWechselErlaubt()))
        return;
    berufIndex = index;
    // The list counts from 0, the key digit from 1: index 2 turns "11101" into "31101".
    CSEL_[0] = QString::number(index + 1).at(0);
    schluesselGeaendert();
}

void VorlagenModell::PSHNEU()
{
    if (!eingabe.dropAsked(context_, owner, QStringLiteral("eine neue Vorlage beginnen")))
        return;
    // Must come before the flags are set, since RESET clears both LNEU_ and LEDIT_.
    RESET();
    BUTTONSET();
    LEDIT_ = false;
    LNEU_ = true;
    bearbeitbar = true;
    wahlAktiv = true;
    fokus = Fokus::Beschreibung;
    kennung = CSEL_.left(3);
}

void VorlagenModell::PSHWAHL(const QString& gewaehlt)
{
    if (gewaehlt.isEmpty())
        return;
    // The row stores the bare name, without a folder; formularDatei later finds the file from
    // datenpfad and this name.
    const QString name = QFileInfo(gewaehlt).fileName();
    // 30 is the width PSHSAVE gives the DATEI field, where pad would cut a longer name.
    if (name.size() > 30) {
        // Cut, it would name another file: refused.
        context_.ui().error(
            owner, QStringLiteral("Fehler"),
            QStringLiteral("Der Dateiname ") + name +
                QStringLiteral(" ist länger als 30 Zeichen und kann nicht gespeichert "
                               "werden !"));
        return;
    }
    // Only files in "Formular/" can be found by the print run: a file from elsewhere is copied
    // there after a question, never over a file of the same name.
    const QString ordner = datenpfad + QStringLiteral("Formular");
    const QFileInfo quelle(gewaehlt);
    // Canonical paths resolve links and "..", so another spelling of the template folder is not
    // taken for a foreign one.
    if (quelle.absoluteDir().canonicalPath() != QDir(ordner).canonicalPath()) {
        if (!formularDatei(datenpfad, name).isEmpty()) {
            context_.ui().information(
                owner, QStringLiteral("Hinweis"),
                QStringLiteral("Im Vorlagen-Ordner") + CRLF + ordner + CRLF +
                    QStringLiteral("gibt es bereits eine Datei ") + name + QStringLiteral(".") +
                    CRLF +
                    QStringLiteral("Benennen Sie die gewählte Datei um oder wählen "
                                   "Sie die Datei im Vorlagen-Ordner."));
            return;
        }
        if (!context_.ui().askYesNo(owner, QStringLiteral("Vorlage übernehmen"),
                                    QStringLiteral("Die Datei ") + name +
                                        QStringLiteral(" liegt nicht im Vorlagen-Ordner") + CRLF +
                                        ordner + CRLF +
                                        QStringLiteral("Soll sie dorthin kopiert werden ?"),
                                    ui::Reply::Yes))
            return;
        // The template folder and the copy are open to every user of the data folder.
        if (!edk::ordnerAnlegen(ordner) ||
            !edk::dateiKopieren(gewaehlt, ordner + QLatin1Char('/') + name)) {
            context_.ui().error(
                owner, QStringLiteral("Fehler"),
                QStringLiteral("Die Datei ") + name +
                    QStringLiteral(" konnte nicht in den Vorlagen-Ordner kopiert werden."));
            return;
        }
    }
    datei = name;
    // Choosing a file counts as typing, so a later key change asks before dropping it.
    feldGeaendert();
}

// Marks the entry as unsaved and blocks opening. Saving needs a description and a file; the
// position is tested later, in PSHSAVE.
void VorlagenModell::EDITCHANGE()
{
    if (LNEU_ || LEDIT_)
        eingabe.mark();
    okAktiv = false;
    saveAktiv = !beschreibung.isEmpty() && !datei.isEmpty();
}

void VorlagenModell::feldGeaendert()
{
    if (LNEU_ || LEDIT_)
        getippt_ = true;
    EDITCHANGE();
}

// Looks for the description among the listed rows, so without alleAnzeigen it is compared within
// the current key. A duplicate is cleared and the focus goes back to the field.
void VorlagenModell::beschreibungVerlassen()
{
    const QString b = beschreibung.trimmed();
    if (b.isEmpty())
        return;
    for (const VorlagenZeile& z : ALIST_) {
        // The row being changed may keep its own description.
        if (LEDIT_ && z.recno == NRECNO_)
            continue;
        if (z.begriff.trimmed() == b) {
            context_.ui().information(owner, QStringLiteral("Fehler"),
                                      QStringLiteral("Der Begriff ") + beschreibung +
                                          QStringLiteral(" ist bereits vergeben !"));
            saveAktiv = false;
            beschreibung.clear();
            fokus = Fokus::Beschreibung;
            return;
        }
    }
}

// Compares the listed copy with a fresh read, field by field. The record number alone proves
// nothing, because packing can put another row under the same number. A row that is not listed or
// cannot be read counts as changed.
bool VorlagenModell::zeileUnveraendert(tables::Db& db)
{
    VorlagenZeile jetzt;
    const auto alt = std::find_if(ALIST_.begin(), ALIST_.end(),
                                  [&](const VorlagenZeile& z) { return z.recno == NRECNO_; });
    return alt != ALIST_.end() && leseZeile(db, NRECNO_, jetzt) && jetzt.begriff == alt->begriff &&
           jetzt.datei == alt->datei && jetzt.fachb == alt->fachb && jetzt.art == alt->art &&
           jetzt.pos == alt->pos;
}

void VorlagenModell::meldeGeaendert(const QString& wozu)
{
    context_.ui().information(
        owner, QStringLiteral("Hinweis"),
        QStringLiteral("Die Vorlage wurde inzwischen an einem anderen Arbeitsplatz "
                       "geändert, gelöscht oder gesperrt und kann nicht ") +
            wozu + QStringLiteral(" werden.") + CRLF +
            QStringLiteral("Die Liste wird neu gefüllt."));
}

void VorlagenModell::PSHSAVE()
{
    saveAktiv = false;
    // Cleared before the file test so that the RESET there, and the one inside FILLBOX after a
    // save, really empty the fields.
    textuebernahme = textuebernahmeAktiv = false;
    if (formularDatei(datenpfad, datei).isEmpty()) {
        context_.ui().error(owner, QStringLiteral("Fehler"),
                            QStringLiteral("Diese Winword-Datei ist noch nicht vorhanden !") +
                                CRLF +
                                QStringLiteral("Bitte erstellen Sie diese zuerst mit Winword !"));
        neuAktiv = true;
        wahlAktiv = false;
        RESET();
        return;
    }
    // Picked as "31105" and switched to part 2, the row now has "321" against "311": saving would
    // move it to another key, so the user must confirm.
    if (LEDIT_ && CSEL_.left(3) != COLDSEL_.left(3)) {
        if (!context_.ui().askYesNo(
                owner, QStringLiteral("Hinweis"),
                QStringLiteral("Sie haben die Parameter der Vorlagendatei verändert.") + CRLF +
                    QStringLiteral("Ist das so gewünscht ?"),
                ui::Reply::No))
            return;
    }
    // toInt gives 0 for an empty or non-numeric position as well as for "00", so this one test
    // refuses all three.
    if (beschreibung.isEmpty() || datei.isEmpty() || position.toInt() == 0) {
        context_.ui().information(owner, QStringLiteral("Fehler"),
                                  QStringLiteral("Alle Felder müssen gefüllt sein !"));
        fokus = Fokus::Beschreibung;
        return;
    }
    if (!certdesk::DATEINAMENTEXT_PRUEFEN(context_, owner, edk::DELEXPRESSION(datei.trimmed()))) {
        fokus = Fokus::Datei;
        return;
    }
    BUTTONSET();
    bearbeitbar = false;
    VorlagenZugriff db(context_);
    if (!db)
        return;
    // Trade area and kind name one document: neither a new row nor an edited row whose key
    // changed may take the key of another row.
    const bool schluesselNeu = LNEU_ || CSEL_.left(3) != COLDSEL_.left(3);
    // Record numbers start at 1, so 0 matches no row and a new entry is checked against the whole
    // table.
    const uint32_t eigeneZeile = LNEU_ ? 0 : NRECNO_;
    // With an unchanged key the loop runs over an empty vector and the table is not read for it.
    for (const VorlagenZeile& z : schluesselNeu ? leseVorlagen(*db) : std::vector<VorlagenZeile>{})
        if (z.recno != eigeneZeile && z.fachb == kennung.mid(0, 1) && z.art == kennung.mid(1, 2)) {
            db->closeUnchanged(); // only read
            context_.ui().information(owner, QStringLiteral("Fehler"),
                                      QStringLiteral("Für diesen Fachbereich ist bereits ein "
                                                     "solches Dokument gespeichert!"));
            return;
        }
    if (LNEU_) {
        if (!db->lockFile() || !db->appendBlank()) {
            (void)db->unlockAll(); // nothing appended: nothing waits for it
            db->closeUnchanged();
            context_.ui().information(
                owner, QStringLiteral("Hinweis"),
                QStringLiteral("Eine neue Vorlagendatei konnte nicht gespeichert "
                               "werden !"));
            return;
        }
    } else {
        // Lock, read again and compare with the row picked before writing over it.
        const bool frei = zeileUnveraendert(*db) && db->lockRecord();
        if (!frei || !zeileUnveraendert(*db)) {
            (void)db->unlockAll(); // this lock wrote nothing: nothing waits for it
            db->closeUnchanged();
            meldeGeaendert(QStringLiteral("gespeichert"));
            FILLBOX();
            return;
        }
    }
    // The chain stops at the first failing write. Position "5" is stored as "05", which the text
    // sort in FILLBOX depends on.
    bool ok =
        db->putStr(QStringLiteral("BEGRIFF"), pad(beschreibung, 50)) &&
        db->putStr(QStringLiteral("DATEI"), pad(datei, 30)) &&
        db->putStr(QStringLiteral("FACHB"), kennung.mid(0, 1)) &&
        db->putStr(QStringLiteral("ART"), kennung.mid(1, 2)) &&
        db->putStr(QStringLiteral("POS"), position.trimmed().rightJustified(2, QLatin1Char('0'))) &&
        db->flush();
    // Fetched at once, before the delete and unlock below can put another error in its place.
    QString ursache = db->lastError();
    // A new row whose write failed leaves no blank record behind.
    if (!ok && LNEU_)
        (void)db->deleteRecord(); // the write's failure is the one told
    // The unlock (and the close) may be where the row reaches the disk: a new row appended under
    // the file lock waits for it. Its failure fails the save.
    const bool entsperrt = db->unlockAll();
    if (ok && !(entsperrt && db->close())) {
        ok = false;
        ursache = db->lastError();
    }
    if (db->isOpen())
        db->closeUnchanged(); // its failure is the one told below
    if (!ok) {
        context_.ui().information(owner, QStringLiteral("Hinweis"),
                                  QStringLiteral("Die Vorlage konnte nicht gespeichert werden !") +
                                      (ursache.isEmpty() ? QString() : CRLF + ursache));
        // What was typed stays for another try.
        bearbeitbar = saveAktiv = true;
        return;
    }
    LNEU_ = LEDIT_ = false;
    FILLBOX();
}

void VorlagenModell::PSHDEL()
{
    if (!context_.ui().askYesNo(owner, QStringLiteral("Anfrage"),
                                QStringLiteral("Soll die Datei ") + beschreibung +
                                    QStringLiteral(" wirklich gelöscht werden ?"),
                                ui::Reply::No))
        return;
    delAktiv = false;
    // Opened with false for exclusive use, because pack rewrites the table and renumbers its
    // records.
    VorlagenZugriff db(context_, false);
    if (!db)
        return;
    if (!zeileUnveraendert(*db)) {
        db->closeUnchanged();
        meldeGeaendert(QStringLiteral("gelöscht"));
        FILLBOX();
        return;
    }
    db->goTo(NRECNO_);
    // Removed for good only when the pack succeeds too; otherwise the user hears of it.
    // The exclusive open's pack reaches the disk at its close.
    if (!(db->deleteRecord() && db->pack() && db->close()))
        context_.ui().information(owner, QStringLiteral("Hinweis"),
                                  QStringLiteral("Die Vorlage konnte nicht gelöscht werden !"));
    if (db->isOpen())
        db->closeUnchanged(); // its failure is told above
    // Refilled after success and failure alike: after a pack the record numbers held in ALIST_ may
    // no longer fit.
    FILLBOX();
}

// The file is looked up again, so nothing happens if it has gone since the row was picked or if no
// oeffnen handler is set.
void VorlagenModell::PSHOK()
{
    const QString f = formularDatei(datenpfad, datei);
    if (!f.isEmpty() && oeffnen)
        oeffnen(f);
}

// Works in steps: unsaved input is asked about, and dropping it closes; an entry without edits is
// merely ended and the window stays; with no entry open the window may close.
bool VorlagenModell::PSHCANCEL()
{
    if (eingabe.pending()) {
        if (!eingabe.dropAsked(context_, owner))
            return false;
        RESET();
        return true;
    }
    if (LNEU_ || LEDIT_) {
        BUTTONSET();
        RESET();
        neuAktiv = true;
        return false;
    }
    return true;
}

} // namespace edk::certdesk
