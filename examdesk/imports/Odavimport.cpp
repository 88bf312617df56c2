#include "examdesk/imports/Odavimport.h"

#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/Importzeile.h"
#include "common/foundation/RunContext.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Zahl.h"
#include "common/tables/Funktionen_DBF_Kopf.h"
#include "common/tables/Importwerte.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/imports/Csv_Leser.h"
#include "examdesk/imports/Import_Schreiben.h"
#include "examdesk/shell/Owner.h"
#include "platform/ui/ui.h"

#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <algorithm>
#include <tuple>

namespace edk::imports
{

namespace
{

const QString kOdavBox = QStringLiteral("ODAV-Datei");
const QString kAbbruch = QStringLiteral("Der Einlese-Vorgang wird abgebrochen / beendet.");

QString feld(const QStringList& z, int pos)
{
    return pos - 1 < z.size() ? z[pos - 1] : QString();
}

// The lines from `erste` (1-based) to `letzte` that a stop left unread, as a sentence; empty
// when none is left. It names lines, not candidates: after a faulty line nobody knows how many
// candidates the rest holds (a line break inside a row spreads one over two lines).
QString nichtGelesen(qsizetype erste, qsizetype letzte)
{
    const qsizetype n = letzte - erste + 1;
    if (n <= 0)
        return {};
    if (n == 1)
        return QStringLiteral("Die Zeile ") + QString::number(erste) +
               QStringLiteral(" wurde nicht eingelesen.");
    return QStringLiteral("Die Zeilen ") + QString::number(erste) + QStringLiteral(" bis ") +
           QString::number(letzte) + QStringLiteral(" wurden nicht eingelesen.");
}

} // namespace

void OdavImport::setup()
{
    okAktiv = protAktiv = ansehenAktiv = false;
    datei.clear();
    drehen = automatisch = gleicheNr = true;
    sle1 = QStringLiteral("1");
    sle5 = QStringLiteral("2");
    zeitraeume = VORGABEZEITRAUM(QString(), false);
    abbruch.reset();
}

void OdavImport::setAutomatisch(bool an)
{
    automatisch = an;
    sle1 = an ? QStringLiteral("1") : QString();
}

void OdavImport::startNummerGeaendert(const QString& text)
{
    sle1 = text;
    nummernGetippt(sle1, sle5, qsizetype(zeilen.size()));
}

bool OdavImport::dateiLesen(QWidget* owner, const QString& pfadIn)
{
    okAktiv = protAktiv = ansehenAktiv = false;
    txt102.clear();
    txt103.clear();
    txt104.clear();
    leseBefund.clear();
    const QString pfad = pfadIn.trimmed();
    if (pfad.isEmpty())
        return false;
    datei = pfad;
    const QString ordner = PFADNAME(pfad);
    context_.settings().ImExportPath = ordner;
    SAVEREG_EINZELWERT(context_, owner, QStringLiteral("HKCU"), QString(),
                       QStringLiteral("ImExportPath"), ordner);
    ansehenAktiv = true;
    zeilen.clear();
    kodierungsBefunde.clear();
    // Read-only and shared: a write-protected export or one held open elsewhere is still read.
    std::unique_ptr<QFile> f = BIN_OPEN(context_, owner, pfad, false);
    if (!f)
        return false;
    const QByteArray bytes = f->readAll();
    f.reset();
    // The file is ANSI; one that a program saved as Unicode text (UTF-8 with or without its
    // mark, UTF-16 with its mark) is read as it is written, decided as the CSV import decides.
    if (textmarke(bytes) == Textmarke::Utf16OhneMarke) {
        context_.ui().information(owner, kOdavBox, utf16OhneMarkeText() + kCrLf + kAbbruch);
        return false;
    }
    // CR LF, LF and a lone CR each end a line, as in the CSV import; the file knows no quoting.
    // The encoding is weighed once, for the text and for the rows' check.
    const CsvKodierung k = csvKodierung(bytes);
    const QStringList linien = csvSaetze(csvDateiText(bytes, k, false), false);
    const KodierungsPruefung kodierung(bytes, k, false);
    // A stop at line `i` (0-based; the first line is the heading) names the line and the lines
    // left unread, in the box and in the protocol of the run.
    auto stopp = [&](qsizetype i, const QString& grund, const QString& zeile) {
        const QString rest = nichtGelesen(std::max<qsizetype>(i, 1) + 1, linien.size());
        leseBefund = zeile + QLatin1Char(' ') + rest;
        context_.ui().information(owner, kOdavBox,
                                  grund + kCrLf + zeile + kCrLf + rest + kCrLf + kAbbruch);
    };
    auto feldzahlFehler = [&](qsizetype i, int teile) {
        stopp(i,
              QStringLiteral("Die Anzahl der notwendigen Felder ist ") +
                  (teile < kFelder ? QStringLiteral("kleiner ") : QStringLiteral("größer ")) +
                  QString::number(kFelder) + QStringLiteral(" !"),
              QStringLiteral("Zeile ") + QString::number(i + 1) + QStringLiteral(" hat ") +
                  QString::number(teile) + QStringLiteral(" statt ") + QString::number(kFelder) +
                  QStringLiteral(" Felder."));
    };
    QList<int> leer; // blank lines skipped (numbers in the file)
    for (qsizetype i = 0; i < linien.size() && !abbruch.requested(); ++i) {
        const QString& linie = linien[i];
        if (linie.size() > kZeilenLaenge) {
            stopp(i,
                  QStringLiteral("Die Zeile ") + QString::number(i + 1) +
                      QStringLiteral(" ist länger als 1000 Zeichen !"),
                  QStringLiteral("Zeile ") + QString::number(i + 1) + QStringLiteral(" hat ") +
                      QString::number(linie.size()) + QStringLiteral(" Zeichen."));
            break;
        }
        const int teile = int(linie.count(QLatin1Char(';'))) + 1;
        // A blank line, or one of separators only, is skipped and named; the next is read.
        if (i > 0 && QString(linie).remove(QLatin1Char(';')).trimmed().isEmpty()) {
            leer << int(i + 1);
            continue;
        }
        if (i == 0) {
            txt102 = QString::number(teile);
            if (teile != kFelder) {
                feldzahlFehler(i, teile);
                return false;
            }
            continue;
        }
        if (teile != kFelder) {
            feldzahlFehler(i, teile);
            break;
        }
        zeilen.push_back(linie.split(QLatin1Char(';')));
        kodierungsBefunde.push_back(kodierung.befund(linie));
        txt103 = QString::number(zeilen.size());
    }
    if (!leer.isEmpty()) {
        const QString text = leereZeilenText(leer);
        leseBefund = leseBefund.isEmpty() ? text : text + QLatin1Char(' ') + leseBefund;
        context_.ui().information(owner, kOdavBox, text);
    }
    nummernNachLesen(sle1, sle5, qsizetype(zeilen.size()));
    okAktiv = !zeilen.empty();
    return okAktiv;
}

OdavErgebnis OdavImport::lauf(QWidget* owner, const std::function<void()>& geaendert)
{
    OdavErgebnis r;
    okAktiv = false;
    const QDateTime t = jetzt();
    cdatei = context_.tempFolder() + QStringLiteral("Prot_ODAV_IMP_") +
             t.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".TXT");
    QString prot = QStringLiteral("Protokoll zum ODAV-Import") + kCrLf +
                   t.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" Zeit:") +
                   t.toString(QStringLiteral("HH:mm:ss")) + kCrLf + QString::number(zeilen.size()) +
                   QStringLiteral(" Prüflinge einlesebereit.") + kCrLf +
                   (leseBefund.isEmpty() ? QString() : leseBefund + kCrLf) + kCrLf;
    ImportTabelle tab(context_);
    if (!tab.oeffnen(owner, false)) {
        abbruch.reset();
        return r;
    }
    r.gelaufen = true;
    tables::Db& db = *tab.db;
    const tables::Structure struktur = db.structure();
    const tables::Importwerte pruefung(struktur, db.codePage());
    abbruch.reset();
    lTurn = true;
    Zurueckgehaltene zurueck; // the rows held back, for the closing box
    // The latest birth date of a two-digit year: the day the run starts (read once, not per
    // row: every reading of the local date looks the time zone up on disk).
    const QDate heuteImLauf = heute();
    int n = 0;               // records taken up, the one the question box cancelled included
    bool zeileOffen = false; // the question box cancelled the record `n`: it was not handled
    for (const QStringList& z : zeilen) {
        if (abbruch.requested())
            break;
        ++n;
        const QString betrnr = feld(z, 3);
        const QString nummer =
            feld(z, 2).size() == 16
                ? feld(z, 2)
                : betrnr + QLatin1Char('_') +
                      QStringLiteral("%1").arg(n, sle5.toInt(), 10, QLatin1Char('0'));
        // The texts of the file that the record takes.
        const std::vector<std::pair<QString, QString>> texte = {
            {QStringLiteral("AVNR"), nummer},
            {QStringLiteral("BETRNR"), betrnr},
            {QStringLiteral("NAME"), drehen ? DREHNAME(feld(z, 5)) : feld(z, 5)},
            {QStringLiteral("STRASSE"), feld(z, 7)},
            {QStringLiteral("ORT"), feld(z, 11)},
            {QStringLiteral("PLZ"), feld(z, 32)}};
        // A row without firm number or name, with a date that cannot be read, or with a text
        // that would not arrive as written, is held back.
        QStringList befunde;
        if (const size_t i = size_t(n - 1);
            i < kodierungsBefunde.size() && !kodierungsBefunde[i].isEmpty())
            befunde << kodierungsBefunde[i];
        if (betrnr.isEmpty() || toDouble(betrnr) == 0)
            befunde << QStringLiteral("keine Betriebsnummer");
        if (nameFehlt(feld(z, 5)))
            befunde << nameBefund();
        const ImportDatum geb = importDatum(feld(z, 4), heuteImLauf);
        const ImportDatum lz1 = importDatum(feld(z, 26)), lz2 = importDatum(feld(z, 27));
        for (const auto& [d, text, pos] :
             {std::tuple{geb, "Geburtsdatum", 4}, std::tuple{lz1, "Ausbildungsbeginn", 26},
              std::tuple{lz2, "Ausbildungsende", 27}})
            if (!d.lesbar)
                befunde << datumBefund(QString::fromUtf8(text), feld(z, pos));
        if (const QString b = geburtsdatumBefund(geb.datum, heuteImLauf); !b.isEmpty())
            befunde << b;
        befunde << pruefung.zeile(texte);
        const QString wer = Zurueckgehaltene::satz(n, feld(z, 2));
        if (!befunde.isEmpty()) {
            ++r.zurueckgehalten;
            zurueck.merken(wer, befunde.join(QStringLiteral(", ")));
            prot += QStringLiteral("Fehlerhafte Daten im Satz >") + QString::number(n) +
                    QLatin1Char('<') +
                    (feld(z, 2).trimmed().isEmpty() ? QString()
                                                    : QStringLiteral(" (Ausb.VertragNr. > ") +
                                                          feld(z, 2).trimmed() + QLatin1Char(')')) +
                    QStringLiteral(": ") + befunde.join(QStringLiteral(", ")) +
                    QStringLiteral(". Daten nicht übernommen !") + kCrLf;
            continue;
        }

        // Whether the candidate is stored: a lookup that could not be made stops the run here,
        // rather than add him a second time.
        const auto anhalten = [&](const QString& warum) {
            tab.sperre.freigeben(); // the box waits for the user
            prot += warum + kCrLf + tables::importAngehalten(n) + kCrLf;
            tables::ordnungFehltMelden(context_, owner, warum, tables::importAngehalten(n));
            zeileOffen = true; // record `n` was not handled
        };
        if (tab.suchen(nummer) == tables::Suche::OrdnungFehlt) {
            anhalten(tab.ordnungFehlt());
            break;
        }
        // Stored exam numbers that could not be read free none: the run stops here.
        if (tab.nummern && !tab.nummern->unlesbar().isEmpty()) {
            anhalten(tab.nummern->unlesbar());
            break;
        }

        // A row whose exam number is taken in its period stays out, named in the protocol.
        if (const QString belegt = tab.nummerNehmen(
                nummer, n,
                {zeitraeume.periode1(),
                 automatisch ? QString::number(sle1.toLongLong() + n - 1) : QString(),
                 zeitraeume.periode2(),
                 automatisch && gleicheNr ? QString::number(sle1.toLongLong() + n - 1) : QString(),
                 QStringLiteral("Satz ") + QString::number(n) + QStringLiteral(" der Datei (") +
                     feld(z, 5) + QLatin1Char(')')});
            !belegt.isEmpty()) {
            prot += belegt;
            ++r.nummerVergeben;
            zurueck.merken(wer, QStringLiteral("Prüfnummer im Zeitraum schon vergeben"));
            continue;
        }

        // The fields every taken record gets.
        auto schreiben = [&] {
            bool ok = true;
            auto setze = [&](const char* name, const QVariant& v) {
                if (const tables::StructField* f = feldIn(struktur, QString::fromLatin1(name)))
                    ok = feldSchreiben(db, *f, v) && ok;
            };
            for (const auto& [name, text] : texte)
                if (const tables::StructField* f = feldIn(struktur, name))
                    ok = feldSchreiben(db, *f, text) && ok;
            // A date the row leaves empty keeps the one stored.
            for (const auto& [name, d] :
                 {std::pair{"GEBDATUM", geb.datum}, std::pair{"LZ1DATUM", lz1.datum},
                  std::pair{"LZ2DATUM", lz2.datum}})
                if (d.isValid())
                    setze(name, d);
            setze("ANREDE", feld(z, 12) == QLatin1String("1") ? QStringLiteral("Herr")
                                                              : QStringLiteral("Frau"));
            setze("DATUM", t.date());
            setze("JAHR", zeitraeume.periode1());
            setze("JAHR_G", zeitraeume.periode2());
            if (automatisch) {
                const QString pnr = QStringLiteral("%1").arg(sle1.toLongLong() + n - 1,
                                                             sle5.toInt(), 10, QLatin1Char('0'));
                setze("PNR", pnr);
                if (gleicheNr)
                    setze("PNR_G", pnr);
            }
            if (!zusatz.trimmed().isEmpty() && db.str(QStringLiteral("ZUSATZ")).trimmed().isEmpty())
                setze("ZUSATZ", zusatz.trimmed());
            setze("BERUF", context_.settings().Beruf);
            setze("VERSION", QStringLiteral("VO2021"));
            // The pass flag follows the parts the record holds after the row.
            ok = bestehenFestlegen(db) && ok;
            return ok;
        };
        auto eintrag = [&](const char* art) {
            prot += QStringLiteral("Daten zu Prüfling mit Ausb.VertragNr. > ") +
                    db.str(QStringLiteral("AVNR")).trimmed() + QLatin1Char(' ') +
                    QString::fromUtf8(art) + QStringLiteral("schrieben: ") + kCrLf;
        };

        const tables::Suche gespeichert = tab.suchen(nummer);
        if (gespeichert == tables::Suche::OrdnungFehlt) {
            anhalten(tab.ordnungFehlt());
            break;
        }
        if (gespeichert == tables::Suche::Gefunden) {
            tab.sperre.freigeben(); // the question waits for the user
            const ui::Reply a = context_.ui().box(
                owner, ui::Kind::Question, QStringLiteral("Anfrage"),
                QStringLiteral("Ein Prüfling mit Ausbildungsvertragsnummer >") + nummer +
                    QStringLiteral("< ist bereits vorhanden!") + kCrLf +
                    QStringLiteral("Gespeichert ist: ") + db.str(QStringLiteral("NAME")).trimmed() +
                    kCrLf + QStringLiteral("Sie haben die Wahl, die vorhandenen Werte") + kCrLf +
                    QStringLiteral("zu überschreiben (JA),") + kCrLf +
                    QStringLiteral("den Vorgang zu überspringen (NEIN),") + kCrLf +
                    QStringLiteral("oder den gesamten Einlese-Vorgang abzubrechen.") + kCrLf,
                ui::Buttons::YesNoCancel, ui::Reply::No);
            if (a == ui::Reply::No) {
                ++r.uebersprungen;
                continue;
            }
            if (a != ui::Reply::Yes) {
                abbruch.request();
                zeileOffen = true;
                break;
            }
            if (!tables::LOCK(context_, owner, &db, QStringLiteral("R"))) {
                prot += QStringLiteral("Satz >") + QString::number(n) +
                        QStringLiteral("< gesperrt. Daten nicht übernommen !") + kCrLf;
                continue;
            }
            bool ok = schreiben() && db.flush();
            // The unlock may be where the record reaches the table: its failure fails it.
            ok = db.unlockAll() && ok;
            if (!ok) {
                prot += QStringLiteral("Satz >") + QString::number(n) +
                        QStringLiteral("< konnte nicht geschrieben werden !") + kCrLf;
                continue;
            }
            ++r.geschrieben;
            eintrag("über");
            continue;
        }
        QString grund;
        const bool ok = neuerSatz(
            context_, owner, db,
            [&] {
                bool gut = schreiben();
                auto setze = [&](const char* name, const QVariant& v) {
                    if (const tables::StructField* f = feldIn(struktur, QString::fromLatin1(name)))
                        gut = feldSchreiben(db, *f, v) && gut;
                };
                setze("PERSNR", QStringLiteral("O") + nummer + QStringLiteral("_000"));
                setze("VRECNO", 0.0);
                setze("TINDEX", t.toString(QStringLiteral("yyyyMMdd_HHmmss_")) +
                                    QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')) +
                                    QStringLiteral("_00"));
                return gut;
            },
            {}, &tab.sperre, &grund);
        if (!ok) {
            prot += QStringLiteral("Satz >") + QString::number(n) +
                    QStringLiteral("< konnte nicht angehängt werden. Daten nicht übernommen ! "
                                   "Grund: ") +
                    grund + kCrLf;
            continue;
        }
        ++r.neu;
        ++r.geschrieben;
        txt104 = QString::number(r.neu);
        if (geaendert)
            geaendert();
        prot += QStringLiteral("AVNummer nicht im Datenbestand gefunden, neuer Satz angehangen !") +
                kCrLf;
        eintrag("ge");
    }
    // A cancel by the window's button stops before a record is taken up: every record counted
    // was handled then.
    r.behandelt = zeileOffen ? n - 1 : n;
    tab.schliessen();
    // New records whose writes did not reach the table at the run lock's unlock are not
    // counted, and named.
    r.geschrieben -= tab.sperre.verloreneNeue();
    r.neu -= tab.sperre.verloreneNeue();
    prot += verlorenZeile(tab.sperre);
    lTurn = false;
    // The counts are those of what was written: rows held back are named above and counted
    // apart.
    prot += kCrLf + QStringLiteral("Ende ! Daten von ") + QString::number(r.geschrieben) +
            QStringLiteral(" Prüfling/en importiert.") + kCrLf + QString::number(r.behandelt) +
            QStringLiteral(" Datensätze bearbeitet.") + kCrLf;
    if (const int zurueckgehalten = r.zurueckgehalten + r.nummerVergeben; zurueckgehalten > 0)
        prot += QString::number(zurueckgehalten) +
                QStringLiteral(" Datensätze zurückgehalten, nicht übernommen.") + kCrLf;
    if (r.uebersprungen)
        prot +=
            QString::number(r.uebersprungen) + QStringLiteral(" Datensätze übersprungen.") + kCrLf;
    prot += QString::number(r.geschrieben) + QStringLiteral(" Datensätze geschrieben.") + kCrLf +
            QString::number(r.neu) + QStringLiteral(" Datensätze neu erzeugt.") + kCrLf;
    if (abbruch.requested())
        prot += kCrLf + QStringLiteral("Vorgang vom Benutzer abgebrochen!") + kCrLf;
    r.protokoll = !context_.tempFolder().isEmpty() &&
                  WRITE_STREAM(context_, owner, protokollAnsi(prot), cdatei, true, true);
    if (r.protokoll)
        context_.ui().information(owner, QStringLiteral("Hinweis"),
                                  QStringLiteral("Protokolldatei wurde geschrieben !"));
    else if (context_.tempFolder().isEmpty()) // a failed write told its own box
        context_.ui().information(owner, QStringLiteral("Fehler"),
                                  QStringLiteral("Kann Protokolldatei nicht erzeugen !"));
    shell::updateOwner(owner ? owner->parentWidget() : nullptr);
    // The chain check of the re-index asks before it changes a stored candidate; the protocol
    // keeps what it wrote or would have written, as the other imports' protocols do.
    QString ketten;
    tables::REINDEX(context_, owner, false, {}, {}, true, &ketten);
    // A failed write tells its own box.
    if (r.protokoll && !ketten.isEmpty())
        (void)WRITE_STREAM(context_, owner, protokollAnsi(kCrLf + ketten + kCrLf), cdatei);
    context_.ui().information(nullptr, laufEndeTitel(tab.sperre.verloren()),
                              nichtGespeichertZeile(tab.sperre.verloren()) +
                                  QString::number(r.geschrieben) +
                                  QStringLiteral(" Datensätze eingelesen") +
                                  zurueck.kastenText(r.protokoll ? cdatei : QString()));
    protAktiv = true;
    abbruch.reset();
    return r;
}

} // namespace edk::imports
