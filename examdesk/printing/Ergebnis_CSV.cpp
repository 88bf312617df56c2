#include "examdesk/printing/Ergebnis_CSV.h"

#include "common/tables/Ordnungssuche.h"

#include "common/foundation/CSV_Feld.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/Importzeile.h"
#include "common/foundation/Kastenliste.h"
#include "common/foundation/Keine_Ausgabe.h"
#include "common/grading/Ergebnis.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Tabellenzugang.h"
#include "common/grading/Teil1Ergebnis.h"
#include "common/grading/Wichtungspruefung.h"
#include "common/grading/Zahl.h"
#include "common/tables/Importwerte.h"
#include "common/tables/Tabellen_Engine.h"
#include "platform/ui/ui.h"

#include <QFile>
#include <QVariantList>
#include <map>

namespace edk::printing
{

namespace
{

const QString kCrLf = QStringLiteral("\r\n");
constexpr qsizetype kBlock = 1 << 16; // characters of export lines written at once

bool blank(const QString& cell)
{
    return cell.trimmed().isEmpty();
}

// A value taken from one cell keeps the cell's text; a blank cell gives 0.
QString zelle(const QString& cell)
{
    return blank(cell) ? QStringLiteral("0") : csvWert(cell);
}

QString quotient(double v)
{
    return formatFixed(v, 2);
}

} // namespace

QString csvDateiname(const QString& period, bool teil2, const QDateTime& now)
{
    return QStringLiteral("Ergebnis_") + period + QStringLiteral("_Teil") +
           (teil2 ? QStringLiteral("2") : QStringLiteral("1")) + QLatin1Char('_') +
           now.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_') +
           now.toString(QStringLiteral("HHmmss")) + QStringLiteral("_Torvex.CSV");
}

QString csvText(const QString& value)
{
    return csvFeld(value);
}

QString csvKopf(bool teil2, const GradingSettings& gs)
{
    QStringList n{QStringLiteral("AVNR"), QStringLiteral("NAME"), QStringLiteral("JAHR"),
                  QStringLiteral("PGRP"), QStringLiteral("PNR")};
    const int groups = teil2 ? 4 : 5;
    for (int g = 1; g <= groups; ++g)
        for (const char* s : {"P1", "P2", "P3", "SU_300", "PROZ", "NO", "WICHT"})
            n << QStringLiteral("G%1_").arg(g) + QLatin1String(s);
    const QString t1 = formatPlain(gs.wichtungT1);
    const QString t2 = formatPlain(gs.wichtungT2);
    if (teil2)
        n << QStringLiteral("PR_SU_") + t2 << QStringLiteral("PR_PROZ") << QStringLiteral("PR_NOTE")
          << QStringLiteral("GP2_RES_") + t2 << QStringLiteral("T1_PU_") + t1
          << QStringLiteral("GG_PROZ") << QStringLiteral("GG_NOTE") << QStringLiteral("BESTANDEN");
    else
        n << QStringLiteral("PR_SU_300") << QStringLiteral("PR_PROZ") << QStringLiteral("PR_NOTE")
          << QStringLiteral("GP1_RES_") + t1;
    for (QString& s : n)
        s = QLatin1Char('"') + s + QLatin1Char('"');
    return n.join(QLatin1Char(';')) + kCrLf;
}

namespace
{

// The findings of the stored texts a line of the candidate would carry (ausgabeBefunde).
QString ausgabeBefunde(const Satz& rec, bool teil2)
{
    std::vector<std::pair<QString, QString>> werte;
    for (const QString& feld :
         {QStringLiteral("AVNR"), QStringLiteral("NAME"),
          teil2 ? QStringLiteral("JAHR_G") : QStringLiteral("JAHR"),
          teil2 ? QStringLiteral("PGRP_G") : QStringLiteral("PGRP"),
          teil2 ? QStringLiteral("PNR_G") : QStringLiteral("PNR"), QStringLiteral("WH")})
        werte.emplace_back(feld, rec.text(feld));
    return tables::ausgabeBefunde(werte);
}

double wertAus(const Ergebnismatrix& m, int r, int c)
{
    return toDouble(m(r, c));
}

double wertAus(const Matrixwerte& m, int r, int c)
{
    return m.wert(r, c);
}

// One export line from any matrix that gives its cell texts by row and column, appended to
// `out`: the fields one after the other, each followed by its separator (the last by the line's
// end), without a list of fields per line.
template <class Matrix>
void zeileAnhaengen(QString& out, const Satz& rec, const Matrix& m, bool teil2)
{
    struct Felder {
        QString& out;
        Felder& operator<<(const QString& feld)
        {
            out += feld;
            out += QLatin1Char(';');
            return *this;
        }
    } f{out};
    f << csvFeld(rec.text(QStringLiteral("AVNR")));
    f << csvFeld(rec.text(QStringLiteral("NAME")));
    f << csvFeld(rec.text(teil2 ? QStringLiteral("JAHR_G") : QStringLiteral("JAHR")));
    f << csvFeld(rec.text(teil2 ? QStringLiteral("PGRP_G") : QStringLiteral("PGRP")));
    f << csvFeld(rec.text(teil2 ? QStringLiteral("PNR_G") : QStringLiteral("PNR")));
    auto v = [&m](int r, int c) { return wertAus(m, r, c); };
    const int groups = teil2 ? 4 : 5;
    for (int g = 1; g <= groups; ++g) {
        const int t = 2 * g - 1, c = 2 * g;
        const int res = teil2 && g == 1 ? 10 : c;
        const double fak = v(t, 6) + v(c, 6);
        for (int k = 2; k <= 4; ++k)
            f << quotient(divOrZero(v(t, k) * v(t, 6) + v(c, k) * v(c, 6), fak));
        if (teil2 && g == 1)
            f << zelle(m(10, 7));
        else if (teil2 && blank(m(c, 5)))
            f << zelle(m(t, 5));
        else
            f << quotient(divOrZero(v(t, 7) + v(c, 7), fak));
        f << zelle(m(res, 12)) << zelle(m(res, 13)) << zelle(m(res, 16));
    }
    f << csvFeld(m(11, 10)) << csvFeld(m(11, 12)) << csvFeld(m(11, 13)) << csvFeld(m(11, 3));
    if (teil2)
        f << csvFeld(m(12, 3)) << csvFeld(m(13, 12)) << csvFeld(m(13, 13))
          << (gespeichertBestanden(rec) ? QStringLiteral("JA") : QStringLiteral("NEIN"));
    out.chop(1);
    out += kCrLf;
}

} // namespace

QString csvZeile(const Satz& rec, const Ergebnismatrix& m, bool teil2)
{
    QString out;
    zeileAnhaengen(out, rec, m, teil2);
    return out;
}

QString csvZeile(const Satz& rec, const Matrixwerte& m, bool teil2)
{
    QString out;
    zeileAnhaengen(out, rec, m, teil2);
    return out;
}

QString csvBlock(const Satz& rec, const Ergebnismatrix& m, const QString& period, bool rahmen)
{
    const QString vor = rahmen ? QStringLiteral(";") : QString();
    const QString wh = rec.text(QStringLiteral("WH")).trimmed();
    const QString wiederholung =
        wh.isEmpty() ? QString() : wh.right(1) + QStringLiteral(".Wiederholung T") + wh.left(1);
    QString out = vor + csvText(rec.text(QStringLiteral("AVNR")).trimmed()) + QLatin1Char(';') +
                  csvText(rec.text(QStringLiteral("NAME")).trimmed()) + QLatin1Char(';') + period +
                  QStringLiteral(";VO2021;") + wiederholung + kCrLf;
    out +=
        vor +
        QStringLiteral("Anforderung;Prüfer1;Prüfer2;Prüfer3;Summe;Faktor1;err.Punkte F1;"
                       "Höchstp.F1;Faktor2;Punkte F2;Höchstp.F2;%Punkte;Note;Notentext;NW;Wicht") +
        kCrLf;
    QVariantList rows;
    for (const Matrixzeile& z : m.zeilen) {
        QVariantList cells;
        for (size_t c = 0; c < z.size(); ++c) {
            // The cells are written in quotes (inner quotes doubled) by the common field rule,
            // their numbers as they stand, so that the calculation can be followed by hand.
            QString cell = csvWertWieEsSteht(z[c]);
            cell.replace(QLatin1String("\""), QLatin1String("\"\""));
            cells << cell;
        }
        rows << QVariant(cells);
    }
    out += ARRAY2STRINGX(nullptr, rows, kCrLf, QStringLiteral(";"), 0, true, rahmen);
    return out;
}

QString ausgelassenKasten(RunContext& context, QWidget* owner, const QString& kopf,
                          const QStringList& ausgelassen)
{
    return kopf + kCrLf +
           kastenListe(context, owner, QStringLiteral("Ergebnisexport"), kopf, ausgelassen);
}

CsvErgebnis ERGEBNISEXPORT(edk::RunContext& context, QWidget* owner, Tabellenzugang& db,
                           const CsvAuftrag& a, const std::function<void(int)>& zwischen,
                           CancelToken* cancel)
{
    CancelToken eigener;
    CancelToken& token = cancel ? *cancel : eigener;
    CsvErgebnis res;
    if (!PRUEFWICHTUNG(context, owner, db, a.zeitraum, Wichtungsumfang::teil(a.teil2)))
        return res;
    const GradingSettings gs = gradingSettings(context);
    const QString datei = context.tempFolder() + csvDateiname(a.zeitraum, a.teil2, jetzt());
    std::unique_ptr<Tabelle> t = db.open(QStringLiteral("PRUEFUNG"));
    if (!t)
        return res;
    // The file is made with the first block, which holds the head and the first candidate: a
    // period without results gets no file.
    bool angelegt = false;
    const QString jahrFeld = a.teil2 ? QStringLiteral("JAHR_G") : QStringLiteral("JAHR");
    // While the table is scanned, its file lock (taken at one try, when no other workstation
    // holds a record of it) keeps the records from changing under the export and lets the engine
    // read them in blocks instead of one read per record; without it the scan reads record by
    // record. The lock is given up before every box and at the end.
    tables::Db* tabelle = nullptr;
    if (auto* dt = dynamic_cast<DbTabelle*>(t.get()))
        tabelle = &dt->db();
    bool gesperrt = false;
    auto sperren = [&] {
        if (tabelle && !gesperrt)
            gesperrt = tabelle->lockFile();
    };
    auto freigeben = [&] {
        if (gesperrt)
            (void)tabelle->unlockAll(); // the export only reads: nothing waits for it
        gesperrt = false;
    };
    // The group definitions of the period are read once for the whole export.
    std::map<int, Textzeilen> definitionen;
    Gruppendefinitionen gruppen([&](int g) {
        auto it = definitionen.find(g);
        if (it != definitionen.end())
            return it->second;
        const bool warGesperrt = gesperrt;
        freigeben(); // a missing definition shows its box
        bool abbruch = false;
        GruppenAbfrage q;
        q.gruppe = QString::number(g);
        q.zeitraum = a.zeitraum;
        q.teil2 = a.teil2;
        const Textzeilen t = HOLEGRUPPE(context, db, gs, abbruch, q);
        token.requestIf(abbruch);
        definitionen[g] = t;
        if (warGesperrt)
            sperren();
        return t;
    });
    bool schreibfehler = false;
    QString unlesbar; // why a record could not be read: the export stopped on it
    // The lines are written in blocks: one open, write and close per line cost more than the
    // rest of the export. A block is written when it is large, and at the end (also after a
    // cancel, which keeps what was exported so far).
    QString block;
    // A failed write's box waits for the user: the lock is given up before the write and taken
    // again after it.
    auto schreibe = [&] {
        if (block.isEmpty())
            return true;
        const bool warGesperrt = gesperrt;
        freigeben();
        // A failure named the file and why: the result file is no protocol, and one fact gets
        // one box.
        if (WRITE_STREAM(context, owner, block, datei, true, !angelegt)) {
            angelegt = true;
            block.truncate(0); // keeps its room for the next block
            if (warGesperrt)
                sperren();
            return true;
        }
        schreibfehler = true;
        return false;
    };
    const QString beruf = gs.beruf.trimmed();
    block.reserve(kBlock + kBlock / 8);
    const QString kopf = a.komplex ? QString() : csvKopf(a.teil2, gs);
    sperren();
    const int n = t->count();
    for (int r = 1; r <= n; ++r) {
        // The window is kept alive every few hundred records (a millisecond or two): an event
        // round per record cost as much as reading the record.
        if (r % 256 == 1)
            context.ui().processEvents();
        if (zwischen)
            zwischen(r);
        if (token.requested())
            break;
        // goTo fails for a record marked as deleted; a record it cannot read ends the export,
        // which writes no file without that candidate.
        if (!t->goTo(r)) {
            if (!(unlesbar = t->lesefehler()).isEmpty())
                break;
            continue;
        }
        if (t->text(jahrFeld) != a.zeitraum || t->text(QStringLiteral("BERUF")).trimmed() != beruf)
            continue;
        const Matrixwerte m = AUSGABEWERTE(*t, a.teil2, gruppen, gs);
        if (m.empty())
            continue;
        // A stored text with a control character never goes into another program's file: the
        // candidate is named instead.
        if (const QString befund = ausgabeBefunde(*t, a.teil2); !befund.isEmpty()) {
            res.ausgelassen << QStringLiteral("Satz ") + QString::number(r) + QStringLiteral(" (") +
                                   gezeigterWert(t->text(QStringLiteral("NAME")).trimmed()) +
                                   QStringLiteral("): ") + befund;
            continue;
        }
        if (res.anzahl == 0)
            block += kopf;
        if (a.komplex)
            block += csvBlock(*t, m.texte(), a.zeitraum, a.rahmen) + kCrLf;
        else
            zeileAnhaengen(block, *t, m, a.teil2);
        ++res.anzahl;
        if (block.size() >= kBlock && !schreibe())
            break;
    }
    freigeben();
    if (!schreibfehler && unlesbar.isEmpty())
        schreibe();
    t.reset();
    res.abgebrochen = token.requested();
    if (!unlesbar.isEmpty()) {
        // A file without a candidate it could not read is no export: what was written goes.
        if (angelegt)
            QFile::remove(datei);
        tables::ordnungFehltMelden(context, owner, unlesbar, tables::dateiNichtErstellt());
        res.abgebrochen = false;
        return res;
    }
    if (schreibfehler) {
        // An incomplete export is no export: the partial file goes.
        QFile::remove(datei);
        return res;
    }
    if (res.anzahl == 0) {
        // Nothing was written; a cancel is told by the window. Candidates left out for a stored
        // control character are named, they are not "without results".
        if (!res.abgebrochen)
            keineAusgabe(
                context.ui(), owner,
                res.ausgelassen.isEmpty()
                    ? QStringLiteral("Im Zeitraum ") + a.zeitraum + QStringLiteral(" hat kein ") +
                          QStringLiteral("Prüfling des eingestellten Berufs Ergebnisse für Teil ") +
                          (a.teil2 ? QStringLiteral("2") : QStringLiteral("1")) +
                          QStringLiteral(".")
                    : ausgelassenKasten(context, owner,
                                        QStringLiteral("Kein Prüfling wurde ausgegeben, ein "
                                                       "gespeicherter Wert enthält ein "
                                                       "Steuerzeichen (bitte im Prüfling "
                                                       "korrigieren):"),
                                        res.ausgelassen));
        return res;
    }
    res.datei = datei;
    res.ok = true;
    return res;
}

} // namespace edk::printing
