#include "examdesk/tools/Tabellenbrowser.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Globals.h"
#include "common/foundation/Importzeile.h"
#include "common/foundation/RunContext.h"
#include "common/grading/Zahl.h"
#include "common/tables/Kettenverweise.h"
#include "common/tables/Leerungskopie.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Packen.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/tools/Fremdsaetze.h"
#include "platform/ui/ui.h"
#include "platform/xbase/data_file.h"
#include "platform/xbase/durable_files.h"
#include "platform/xbase/table.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace edk::tools
{

namespace
{

constexpr int kBrowser = 28771;

bool logischWahr(const QString& text)
{
    const QString t = text.trimmed().toUpper();
    return t == QLatin1String("JA") || t == QLatin1String("1") || t == QLatin1String("TRUE");
}

// The box text of an append from `source` that did not happen.
QString nichtDa(const QString& source, const QString& warum)
{
    return QStringLiteral("Die Datensätze aus ") + source +
           QStringLiteral(" konnten nicht angehängt werden.") + kCrLf + warum;
}

} // namespace

Tabellenbrowser::Tabellenbrowser(RunContext& context, QWidget* owner, const QString& file,
                                 bool readOnly)
    : context_(context), owner_(owner), file_(file), readOnly_(readOnly)
{
    // Copies that an empty-then-append cut off left beside the table are put back first; while
    // they cannot be, the table is not shown (the box named them).
    if (tables::abgebrocheneLeerung(context_, owner, file_) == tables::Leerung::Verweigert)
        return;
    xbase::DbfHeader h;
    xbase::Error err;
    if (xbase::Table::readHeader(QFile::encodeName(file).toStdString(), h, err))
        ansi_ = xbase::codePageFromMark(h.codePageMark, xbase::CodePage::Oem850) ==
                xbase::CodePage::Ansi1252;
    if (!reopen(tables::Share::Shared))
        context_.ui().error(owner, QStringLiteral("Datei Öffnungs-Fehler"),
                            file + kCrLf + context_.engine().lastError());
}

Tabellenbrowser::~Tabellenbrowser()
{
    // Every write of the browser was checked at its flush or unlock.
    if (db_)
        db_->closeUnchanged();
}

bool Tabellenbrowser::reopen(tables::Share share)
{
    // The shared open's writes were checked at their flush or unlock; an exclusive run closes
    // and checks before it opens again.
    if (db_)
        db_->closeUnchanged();
    db_ = context_.engine().open(file_, share, readOnly_);
    if (!db_)
        return false;
    fields_ = db_->structure();
    sichtbarNeu();
    return true;
}

void Tabellenbrowser::sichtbarNeu()
{
    visible_.clear();
    if (!db_)
        return;
    const uint32_t n = db_->recordCount();
    visible_.reserve(n);
    for (uint32_t r = 1; r <= n; ++r)
        if (db_->goTo(r) && !db_->deleted())
            visible_.push_back(r);
    pos_ = std::min(pos_, rowCount());
}

QString Tabellenbrowser::caption() const
{
    return QStringLiteral("Browser Datenbank: ") + file_ +
           (ansi_ ? QStringLiteral(" (im ANSI-Format)") : QStringLiteral(" (im ASCII-Format)"));
}

int Tabellenbrowser::feld(const QString& name) const
{
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QStringList Tabellenbrowser::row(int r)
{
    QStringList out;
    if (!db_ || r < 0 || r >= rowCount() || !db_->goTo(visible_[size_t(r)]))
        return out;
    for (const tables::StructField& f : fields_) {
        if (f.type == 'D')
            out << (db_->date(f.name).isValid() ? DTOC(db_->date(f.name)) : QString());
        else
            out << db_->str(f.name).trimmed();
    }
    return out;
}

bool Tabellenbrowser::darfSchreiben()
{
    if (readOnly_ || !db_)
        return false;
    return shell::requireRight(context_, owner_, kBrowser);
}

bool Tabellenbrowser::wert(QChar type, const QString& text, QString& out)
{
    if (type == QLatin1Char('N') || type == QLatin1Char('F')) {
        bool ok = false;
        const double v =
            QString(text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
        if (!ok && !text.trimmed().isEmpty()) {
            context_.ui().error(owner_, QStringLiteral("Fehler"),
                                QStringLiteral(">") + text + QStringLiteral("< ist keine Zahl."));
            return false;
        }
        out = ok ? formatPlain(v) : QStringLiteral("0");
        return true;
    }
    if (type == QLatin1Char('L')) {
        out = logischWahr(text) ? QStringLiteral("T") : QStringLiteral("F");
        return true;
    }
    if (type == QLatin1Char('D')) {
        const QDate d = CTOD(text.trimmed());
        if (!d.isValid() && !text.trimmed().isEmpty()) {
            context_.ui().error(owner_, QStringLiteral("Fehler"),
                                QStringLiteral(">") + text + QStringLiteral("< ist kein Datum."));
            return false;
        }
        out = d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString();
        return true;
    }
    out = text;
    return true;
}

bool Tabellenbrowser::schreibe(uint32_t recno, int field, const QString& value, QString* error)
{
    const tables::StructField& f = fields_.at(size_t(field));
    QString v = value;
    if (f.type == 'C')
        v = v.left(f.length); // cut to the field's width before writing
    if (!db_->goTo(recno) || !tables::LOCK(context_, owner_, db_.get(), QStringLiteral("R"))) {
        if (error)
            *error = QStringLiteral("Der Satz ") + QString::number(recno) +
                     QStringLiteral(" konnte nicht verriegelt werden; er bleibt unverändert.");
        return false;
    }
    // A failed write names its record and the engine's reason, which may be empty.
    const auto nichtGespeichert = [&] {
        if (!error)
            return;
        const QString why = db_->lastError();
        *error = QStringLiteral("Die Änderung des Satzes ") + QString::number(recno) +
                 QStringLiteral(" wurde NICHT gespeichert.") +
                 (why.isEmpty() ? QString() : kCrLf + why);
    };
    bool ok = db_->putStr(f.name, v) && db_->flush();
    if (!ok)
        nichtGespeichert();
    // The unlock may be where the record reaches the disk: its failure fails the write.
    if (!db_->unlockAll() && ok) {
        ok = false;
        nichtGespeichert();
    }
    return ok;
}

bool Tabellenbrowser::setValue(int r, int field, const QString& text, QString* error)
{
    if (r < 0 || r >= rowCount() || field < 0 || field >= fieldCount() || !darfSchreiben())
        return false;
    QString v;
    if (!wert(fieldType(field), text, v))
        return false;
    return schreibe(visible_[size_t(r)], field, v, error);
}

void Tabellenbrowser::entfernen()
{
    if (entfernt_ >= 0 && entfernt_ < rowCount())
        visible_.erase(visible_.begin() + entfernt_);
    entfernt_ = -1;
}

void Tabellenbrowser::setPosition(int r)
{
    entfernen();
    pos_ = std::clamp(r, 0, rowCount());
    bof_ = false;
}

bool Tabellenbrowser::goTop()
{
    setPosition(0);
    return true;
}

bool Tabellenbrowser::goBottom()
{
    setPosition(std::max(0, rowCount() - 1));
    return true;
}

bool Tabellenbrowser::skipNext()
{
    bof_ = false;
    if (entfernt_ >= 0 && entfernt_ == pos_) {
        entfernen(); // the next record moved up into this row
        return !eof();
    }
    entfernen();
    if (pos_ < rowCount())
        ++pos_;
    return !eof();
}

bool Tabellenbrowser::skipPrevious()
{
    if (entfernt_ >= 0 && entfernt_ < pos_)
        --pos_;
    entfernen();
    if (pos_ == 0) {
        bof_ = true;
        return false;
    }
    bof_ = false;
    --pos_;
    return true;
}

uint32_t Tabellenbrowser::recno() const
{
    if (pos_ < rowCount())
        return visible_[size_t(pos_)];
    return db_ ? db_->recordCount() + 1 : 0;
}

Tabellenbrowser::Freigabe Tabellenbrowser::EOF_BOF() const
{
    // One record on: at the end? Two back from there: before the first?
    Freigabe f;
    const int n = rowCount();
    f.vor = std::min(pos_ + 1, n) < n;
    f.zurueck = std::min(pos_ + 1, n) - 2 >= 0;
    return f;
}

bool Tabellenbrowser::appendSatz()
{
    if (!darfSchreiben())
        return false;
    if (!tables::ADD_REC(context_, owner_, db_.get()))
        return false;
    const uint32_t neu = db_->recno();
    if (!db_->flush()) {
        context_.ui().error(owner_, QStringLiteral("Fehler"),
                            QStringLiteral("Der neue Datensatz konnte nicht gespeichert werden: ") +
                                db_->lastError());
        return false;
    }
    sichtbarNeu();
    const auto it = std::find(visible_.begin(), visible_.end(), neu);
    setPosition(int(it - visible_.begin()));
    return true;
}

bool Tabellenbrowser::deleteSatz()
{
    if (!darfSchreiben() || eof())
        return false;
    const uint32_t r = visible_[size_t(pos_)];
    if (!db_->goTo(r) || !tables::LOCK(context_, owner_, db_.get(), QStringLiteral("R")))
        return false;
    bool ok = db_->deleteRecord() && db_->flush();
    // The unlock may be where the deletion reaches the disk: its failure fails it.
    ok = db_->unlockAll() && ok;
    if (!ok)
        context_.ui().error(owner_, QStringLiteral("Fehler"),
                            QStringLiteral("Der Datensatz konnte nicht gelöscht werden: ") +
                                db_->lastError());
    if (ok) {
        geaendert_ = true;
        entfernt_ = pos_; // still shown until the next move
    }
    return ok;
}

QString Tabellenbrowser::satzInfo()
{
    return QStringLiteral("Der aktuell selektierte Datensatz ist >") + QString::number(recno()) +
           QStringLiteral("<") + kCrLf + QStringLiteral("Die Gesamtzahl der Datensätze ist >") +
           QString::number(db_ ? db_->recordCount() : 0) + QStringLiteral("<");
}

bool Tabellenbrowser::appendDbf(const QString& source, bool zap)
{
    if (!darfSchreiben())
        return false;
    const auto nichtAngehaengt = [&](const QString& warum) { return nichtDa(source, warum); };
    // The records are checked as every import checks what comes in, before anything changes.
    const Fremdpruefung pruefung = fremdeSaetzePruefen(context_, *db_, source, zap);
    if (!pruefung.gelesen) {
        context_.ui().error(owner_, QStringLiteral("Fehler"),
                            nichtAngehaengt(context_.engine().lastError()));
        return false;
    }
    // Records behind the file's count would be left out unseen: the file is refused whole, and
    // the table stays as it is.
    if (pruefung.hinterDerZahl > 0) {
        context_.ui().error(
            owner_, QStringLiteral("Fehler"),
            nichtAngehaengt(
                QStringLiteral("Der Kopf der Datei zählt ") + QString::number(pruefung.gezaehlt) +
                QStringLiteral(" Datensätze, dahinter stehen noch ") +
                QString::number(pruefung.hinterDerZahl) +
                QStringLiteral(" weitere. Die Datei ist beschädigt oder unvollständig "
                               "geschrieben; es wurde nichts angehängt oder gelöscht.")));
        return false;
    }
    // A file without records appends nothing: the table stays as it is, also with the box to
    // empty it first ticked.
    if (pruefung.saetze == 0) {
        context_.ui().information(owner_, QStringLiteral("Hinweis"),
                                  QStringLiteral("Die Datei ") + source +
                                      QStringLiteral(" enthält keine Datensätze. Es wurde "
                                                     "nichts angehängt oder gelöscht."));
        return false;
    }
    // Nothing to append when every record is held back: the table stays as it is, also with
    // the box to empty it first ticked.
    if (pruefung.ohne.size() == pruefung.saetze) {
        zurueckgehalteneNennen(source, pruefung, 0);
        return false;
    }
    QString grund;
    if (!zap) {
        const long long n = fremdeSaetzeAnhaengen(context_, *db_, source, pruefung, grund);
        if (n < 0)
            context_.ui().error(owner_, QStringLiteral("Fehler"), nichtAngehaengt(grund));
        sichtbarNeu();
        if (n >= 0)
            zurueckgehalteneNennen(source, pruefung, n);
        return n >= 0;
    }
    const long long angehaengt = leerenUndAnhaengen(source, pruefung);
    if (angehaengt < 0)
        return false;
    setPosition(0);
    zurueckgehalteneNennen(source, pruefung, angehaengt);
    return true;
}

long long Tabellenbrowser::leerenUndAnhaengen(const QString& source, const Fremdpruefung& pruefung)
{
    const auto nichtAngehaengt = [&](const QString& warum) { return nichtDa(source, warum); };
    // The table is held alone from before its copy is made until after the copy is gone
    // (Leerungskopie.h), so that nobody writes between the copy and the change, nor into a
    // table the copy is put back over; a run cut off is put back at the table's next open.
    const QStringList dateien = tables::leerungsDateien(file_);
    db_->closeUnchanged(); // shared: its writes were checked at their unlock
    db_.reset();
    if (!reopen(tables::Share::Exclusive)) {
        // Nothing was changed: the table is opened for everyone again as it stands.
        reopen(tables::Share::Shared);
        context_.ui().error(owner_, QStringLiteral("Fehler"),
                            nichtAngehaengt(QStringLiteral("Die Tabelle ist noch anderweitig "
                                                           "geöffnet und kann nicht geleert "
                                                           "werden.")));
        return -1;
    }
    // The copies are marked as those of a run that is going until this run ends.
    tables::Leerungslauf lauf;
    for (const QString& d : dateien) {
        xbase::FileStepFailure fehler;
        if (!lauf.kopieren(d, &fehler)) {
            (void)tables::kopienEntfernen(dateien); // copies of a table that stays as it stands
            reopen(tables::Share::Shared);
            context_.ui().error(
                owner_, QStringLiteral("Fehler"),
                QStringLiteral("Von der Tabelle konnte keine Sicherung angelegt werden.") + kCrLf +
                    dateiSchrittText(fehler));
            return -1;
        }
    }
    // A failed step puts the copies back while the table is still held; the box says whether
    // the table is back.
    const auto zurueck = [&](const QString& why) {
        QString grund, rest;
        std::unique_ptr<tables::Db> gehalten = std::move(db_);
        if (gehalten && !gehalten->isOpen())
            gehalten.reset();
        if (!gehalten && QFileInfo::exists(file_))
            gehalten = context_.engine().open(file_, tables::Share::Exclusive);
        const bool zurueckGelegt =
            (gehalten || !QFileInfo::exists(file_)) &&
            tables::kopienZurueck(context_, file_, std::move(gehalten), grund, rest);
        if (!zurueckGelegt && grund.isEmpty())
            grund = QStringLiteral("Die Tabelle ist anderweitig geöffnet.");
        // A table that is not back is not shown: the next open puts the copies back over it.
        if (zurueckGelegt)
            reopen(tables::Share::Shared);
        else
            sichtbarNeu();
        context_.ui().error(
            owner_, QStringLiteral("Fehler"),
            tables::zurueckText(why, zurueckGelegt, zurueckGelegt ? rest : grund, dateien));
        return -1LL;
    };
    // The index files the program keeps for this table are marked before the records are
    // renumbered and built anew from the new records before the copies go: nobody, this program
    // or another, seeks by keys of records that are gone.
    const std::vector<tables::Db::IndexJob> indexe = tables::eigeneIndexe(context_, file_);
    tables::indexeBeiseite(context_, *db_, indexe);
    const uint32_t n = db_->recordCount();
    for (uint32_t r = 1; r <= n; ++r)
        if (db_->goTo(r) && !db_->deleted() && !db_->deleteRecord())
            return zurueck(QStringLiteral("Die Tabelle konnte nicht geleert werden: ") +
                           db_->lastError());
    if (!tables::packen(*db_))
        return zurueck(QStringLiteral("Die Tabelle konnte nicht geleert werden: ") +
                       db_->lastError());
    QString grund;
    const long long angehaengt = fremdeSaetzeAnhaengen(context_, *db_, source, pruefung, grund);
    if (angehaengt < 0)
        return zurueck(nichtAngehaengt(grund));
    // The other file's repeat links name its own records: each is found again by its chain.
    if (!tables::kettenVerweiseSetzen(*db_, {}))
        return zurueck(nichtAngehaengt(db_->lastError()));
    if (!tables::indexeBauen(*db_, indexe, grund))
        return zurueck(nichtAngehaengt(grund));
    // The exclusive open's flush brings the table, its memo and its index files to the disk.
    if (!db_->flush())
        return zurueck(nichtAngehaengt(db_->lastError()));
    for (const QString& d : dateien) {
        xbase::FileStepFailure fehler;
        if (!dateiSyncen(d, "browser", &fehler))
            return zurueck(nichtAngehaengt(dateiSchrittText(fehler)));
    }
    // The copies go while the table is still held: nobody works on it before they are gone.
    const QString rest = tables::kopienEntfernen(dateien);
    // The flush brought everything to the disk; a close that still fails is told, and the run is
    // not reported done.
    if (!db_->close()) {
        context_.ui().error(owner_, QStringLiteral("Fehler"),
                            QStringLiteral("Die Tabelle ") + file_ +
                                QStringLiteral(" konnte nicht vollständig gespeichert werden.") +
                                kCrLf + db_->lastError());
        db_.reset();
        reopen(tables::Share::Shared);
        return -1;
    }
    db_.reset();
    if (!rest.isEmpty())
        context_.ui().information(owner_, QStringLiteral("Hinweis"),
                                  QStringLiteral("Die Sicherung der Tabelle blieb zurück.") + rest);
    reopen(tables::Share::Shared);
    return angehaengt;
}

void Tabellenbrowser::zurueckgehalteneNennen(const QString& source, const Fremdpruefung& pruefung,
                                             long long angehaengt)
{
    if (pruefung.befunde.empty())
        return;
    Zurueckgehaltene zurueck;
    QString prot = QStringLiteral("Protokoll zum Anhängen der Datensätze aus ") + source + kCrLf +
                   QStringLiteral("an die Tabelle ") + file_ + kCrLf + kCrLf;
    for (const auto& [wer, befund] : pruefung.befunde) {
        zurueck.merken(wer, befund);
        prot += wer + QStringLiteral(": ") + befund + QStringLiteral(". Nicht angehängt !") + kCrLf;
    }
    const QString datei = context_.tempFolder() + QStringLiteral("Prot_APPEND_") +
                          jetzt().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                          QStringLiteral(".TXT");
    // A protocol that cannot be written has told its own box; the box below names the first.
    const bool protokoll = !context_.tempFolder().isEmpty() &&
                           WRITE_STREAM(context_, owner_, protokollAnsi(prot), datei, true, true);
    context_.ui().information(
        owner_, QStringLiteral("Hinweis"),
        QStringLiteral("Aus der Datei ") + source +
            (angehaengt == 1 ? QStringLiteral(" wurde 1 Datensatz")
                             : QStringLiteral(" wurden ") + QString::number(angehaengt) +
                                   QStringLiteral(" Datensätze")) +
            QStringLiteral(" angehängt.") + zurueck.kastenText(protokoll ? datei : QString()));
}

bool Tabellenbrowser::GO(const QString& term, const QString& field, bool forward, bool matchCase,
                         const CancelToken& abbruch)
{
    const int f = feld(field);
    if (f < 0 || !db_)
        return false;
    const QChar type = fieldType(f);
    const QString name = fields_[size_t(f)].name;
    QString gesucht;
    double zahl = 0;
    bool logisch = false;
    if (type == QLatin1Char('N') || type == QLatin1Char('F'))
        zahl = QString(term).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble();
    else if (type == QLatin1Char('L'))
        logisch = logischWahr(term);
    else if (type == QLatin1Char('D'))
        gesucht = CTOD(term.trimmed()).isValid()
                      ? CTOD(term.trimmed()).toString(QStringLiteral("yyyyMMdd"))
                      : QString();
    else
        gesucht = matchCase ? term.trimmed() : term.trimmed().toUpper();
    for (;;) {
        context_.ui().processEvents();
        if (abbruch.requested() || eof())
            break;
        db_->goTo(visible_[size_t(pos_)]);
        bool treffer = false;
        if (type == QLatin1Char('N') || type == QLatin1Char('F'))
            treffer = db_->num(name) == zahl;
        else if (type == QLatin1Char('L'))
            treffer = db_->log(name) == logisch;
        else if (type == QLatin1Char('D'))
            treffer =
                (db_->date(name).isValid() ? db_->date(name).toString(QStringLiteral("yyyyMMdd"))
                                           : QString()) == gesucht;
        else if (type == QLatin1Char('C') || type == QLatin1Char('M')) {
            const QString inhalt = db_->str(name).trimmed();
            treffer = (matchCase ? inhalt : inhalt.toUpper()).contains(gesucht);
        } else {
            treffer = db_->str(name).trimmed() == gesucht;
        }
        if (treffer)
            break;
        if (forward ? !skipNext() : !skipPrevious())
            break;
    }
    return true;
}

bool Tabellenbrowser::ERSETZ(const QString& replacement, const QString& term, const QString& field,
                             bool whole)
{
    const int f = feld(field);
    if (f < 0 || !db_)
        return false;
    if (eof() || !darfSchreiben())
        return true;
    const QChar type = fieldType(f);
    QString v;
    if (type == QLatin1Char('N') || type == QLatin1Char('F') || type == QLatin1Char('L') ||
        type == QLatin1Char('D')) {
        if (!wert(type, replacement, v))
            return true;
    } else if (whole) {
        v = replacement;
    } else {
        db_->goTo(visible_[size_t(pos_)]);
        const QString inhalt = db_->str(fields_[size_t(f)].name);
        const int at = inhalt.indexOf(term);
        if (term.isEmpty() || at < 0)
            return true; // a record without the term stays as it is
        v = inhalt.left(at) + replacement + inhalt.mid(at + term.size());
    }
    QString error;
    if (!schreibe(visible_[size_t(pos_)], f, v, &error))
        context_.ui().error(owner_, QStringLiteral("Fehler"), error);
    return true;
}

bool Tabellenbrowser::REPLACEFELD(const QString& text, const QString& field,
                                  const CancelToken& abbruch)
{
    const int f = feld(field);
    if (f < 0 || !db_)
        return false;
    if (!darfSchreiben())
        return false;
    QString v;
    if (!wert(fieldType(f), text, v))
        return false;
    if (fields_[size_t(f)].type == 'C')
        v = v.left(fields_[size_t(f)].length);
    if (!tables::LOCK(context_, owner_, db_.get(), QStringLiteral("F"))) {
        context_.ui().error(
            owner_, QStringLiteral("Fehler"),
            QStringLiteral("Die Tabelle konnte nicht verriegelt werden; es wurde nichts ersetzt."));
        return false;
    }
    bool ok = true;
    for (const uint32_t r : visible_) {
        context_.ui().processEvents();
        if (abbruch.requested())
            break;
        ok = db_->goTo(r) && db_->putStr(fields_[size_t(f)].name, v) && db_->flush();
        if (!ok)
            break;
    }
    QString why = db_->lastError();
    // The records changed under the file lock reach the disk at its unlock.
    if (!db_->unlockAll() && ok) {
        ok = false;
        why = db_->lastError();
    }
    if (!ok)
        context_.ui().error(owner_, QStringLiteral("Fehler"),
                            QStringLiteral("Das Ersetzen ist fehlgeschlagen: ") + why);
    return ok;
}

void Tabellenbrowser::schliessen()
{
    if (geschlossen_)
        return;
    geschlossen_ = true;
    if (!db_)
        return;
    db_->closeUnchanged(); // shared: its writes were checked at their flush or unlock
    db_.reset();
    if (readOnly_)
        return;
    if (geaendert_) {
        std::unique_ptr<tables::Db> ex = context_.engine().open(file_, tables::Share::Exclusive);
        if (!ex || !tables::packen(*ex)) {
            context_.ui().error(
                owner_, QStringLiteral("Fehler"),
                QStringLiteral("Die Tabelle ") + file_ +
                    QStringLiteral(
                        " konnte nicht gepackt werden; die gelöschten Sätze bleiben markiert.") +
                    (ex ? kCrLf + ex->lastError() : kCrLf + context_.engine().lastError()));
            if (ex)
                ex->closeUnchanged(); // the failed pack is reported just above
        } else if (!ex->close()) {
            // The packed table is written out at its close.
            context_.ui().error(
                owner_, QStringLiteral("Fehler"),
                QStringLiteral("Die gepackte Tabelle ") + file_ +
                    QStringLiteral(" konnte nicht vollständig gespeichert werden.") + kCrLf +
                    ex->lastError());
        }
    }
    tables::REINDEX(context_, owner_, false);
}

} // namespace edk::tools
