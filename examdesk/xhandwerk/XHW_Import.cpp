#include "examdesk/xhandwerk/XHW_Import.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Globals.h"
#include "common/grading/Gruppe.h"
#include "common/grading/XHW_Satz.h"
#include "common/grading/Zahl.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/xhandwerk/Funktionen_XML.h"
#include "platform/system/process.h"
#include "platform/system/sysinfo.h"
#include "platform/ui/ui.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>
#include <map>

namespace edk::xhw
{

namespace
{

const QString CRLF = QStringLiteral("\r\n");
const QString kImportXml = QStringLiteral("Import.xml");

// A value taken out of the file: scanned, then its character references decoded.
QString wert(const QString& element, const QString& oeffnen, const QString& schliessen)
{
    return xmlWert(TAGEINZEL2STRING(element, {oeffnen, schliessen, false, {}}));
}

// The quoted value of `attribut` in a start tag: `laenge` characters after the opening quote,
// quotes removed.
QString attributWert(const QString& kopf, const QString& attribut, int laenge)
{
    const qsizetype p = kopf.indexOf(attribut);
    if (p < 0)
        return {};
    return kopf.mid(p + attribut.size() + 1, laenge).remove(QLatin1Char('"'));
}

// Period and part named by the attributes jahr, zeitraum and zeitpunkt of a start tag.
void periodeAusTag(const QString& kopf, QString& zeitraum, QString& teil, QString* prefix)
{
    zeitraum.clear();
    if (kopf.contains(QLatin1String("jahr="))) {
        zeitraum = attributWert(kopf, QStringLiteral("jahr="), 4);
        if (kopf.contains(QLatin1String("zeitraum=")))
            zeitraum += attributWert(kopf, QStringLiteral("zeitraum="), 2).toUpper();
    }
    teil.clear();
    const QString zp = attributWert(kopf, QStringLiteral("zeitpunkt="), 5);
    if (zp == QLatin1String("T1/ZP")) {
        teil = QStringLiteral("1");
        if (prefix)
            *prefix = QStringLiteral("T");
    } else if (zp == QLatin1String("GP/AP")) {
        teil = QStringLiteral("2");
        if (prefix)
            *prefix = QStringLiteral("G");
    }
}

// Points in the six-two form: two decimals, decimal comma, right-aligned in six characters.
QString sechsZwei(double v)
{
    return formatFixed(v, 2, 6);
}

// Writes fields of the current record: values cut to the field's width, characters the table's
// code page cannot hold named in the log.
class Felder
{
  public:
    Felder(tables::Db& db, const ImportKontext& k, QString& log, QString wer)
        : db_(db), k_(k), log_(log), wer_(std::move(wer))
    {
        for (const tables::StructField& f : db.structure())
            laenge_[f.name] = f.length;
    }
    QString lies(const QString& feld) { return db_.hasField(feld) ? db_.str(feld) : QString(); }
    void text(const QString& feld, const QString& wert)
    {
        if (!db_.hasField(feld))
            return;
        // The log is ANSI text too: the characters are named by their code points.
        QStringList fehlt;
        for (const uint c : nichtDarstellbar(wert, k_.codepage).toUcs4())
            fehlt << QStringLiteral("U+%1").arg(c, 4, 16, QLatin1Char('0')).toUpper();
        if (!fehlt.isEmpty())
            log_ += QStringLiteral("Zeichen >") + fehlt.join(QLatin1Char(' ')) +
                    QStringLiteral("< im Feld ") + feld + QStringLiteral(" von ") + wer_ +
                    QStringLiteral(" können nicht gespeichert werden und werden ersetzt.") + CRLF;
        const int n = laenge_.count(feld) ? laenge_[feld] : 0;
        ok_ = db_.putStr(feld, n > 0 ? wert.left(n) : wert) && ok_;
    }
    void datum(const QString& feld, const QDate& d)
    {
        if (db_.hasField(feld))
            ok_ = db_.putDate(feld, d) && ok_;
    }
    void zahl(const QString& feld, double v)
    {
        if (db_.hasField(feld))
            ok_ = db_.putNum(feld, v) && ok_;
    }
    // False once a write of a field failed.
    bool gespeichert() const { return ok_; }

  private:
    tables::Db& db_;
    const ImportKontext& k_;
    QString& log_;
    QString wer_;
    std::map<QString, int> laenge_;
    bool ok_ = true;
};

} // namespace

bool xmlKopfOk(const QString& text, bool& utf8)
{
    const QString kopf = TAGEINZEL2STRING(text, {"<?xml", "?>", true, {}}).toUpper();
    utf8 = kopf.contains(QLatin1String("UTF-8"));
    return kopf.contains(QLatin1String("VERSION=")) && kopf.contains(QLatin1String("ENCODING="));
}

Dateiform dateiform(const QString& text)
{
    if (text.contains(QLatin1String("<Teilnahme")) && text.contains(QLatin1String("</Teilnahme")))
        return Dateiform::Teilnahme;
    if (text.contains(QLatin1String("<gp:Teilnahmemeldung")) &&
        text.contains(QLatin1String("</gp:Teilnahmemeldung>")))
        return Dateiform::Meldung;
    return Dateiform::Keine;
}

QString dateiText(const QByteArray& bytes)
{
    const QString ansi = QString::fromStdString(sys::toUtf8(
        std::string_view(bytes.constData(), size_t(bytes.size())), sys::CodePage::Ansi1252));
    bool utf8 = false;
    if (xmlKopfOk(ansi, utf8) && utf8)
        return QString::fromUtf8(bytes);
    return ansi;
}

QString berufAusReferenz(const QString& referenz)
{
    static const struct {
        const char* teil;
        const char* name;
    } tabelle[] = {
        {"/BGBLI/2008/1413/1/", "Energie- und Gebäudetechnik"},
        {"/BGBLI/2008/1413/2/", "Automatisierungstechnik"},
        {"/BGBLI/2008/1413/3/", "Informations- und Telekommunikationstechnik"},
    };
    for (const auto& t : tabelle)
        if (referenz.contains(QLatin1String(t.teil)))
            return QString::fromUtf8(t.name);
    return {};
}

Durchfuehrung DURCHFUEHRUNG(const QString& text, const TagBeschreibung& tag)
{
    Durchfuehrung d;
    TagListe liste{tag};
    const QString block = TAGS2ARRAY(text, liste).front().wert;
    const QString kopf = TAGEINZEL2STRING(text, {tag.oeffnen, QStringLiteral(">"), true, {}});
    periodeAusTag(kopf, d.zeitraum, d.teil, &d.prefix);
    const qsizetype r = kopf.indexOf(QLatin1String("referenz="));
    if (r >= 0)
        d.berufGefunden = berufAusReferenz(kopf.mid(r + 9).remove(QLatin1Char('"')));
    d.pruefling = TAGSLOOP(block, {"<Pruefling>", "</Pruefling>", true, {}});
    return d;
}

int nummerStart(int start, int anzahl, bool beimPruefen)
{
    if (beimPruefen)
        return start + anzahl > 99999 ? start - anzahl : start;
    return start > 99999 - anzahl ? 99999 - anzahl : start;
}

int nummerStellen(int start, int anzahl)
{
    const int n = start + anzahl;
    return n <= 0 ? 1 : int(std::floor(std::log10(double(n)))) + 1;
}

bool XMLKONVERT(QWidget* owner, const QString& kommando, const QString& ordnerIn,
                const QString& eingabe, int zeitlimitMs, const std::function<void()>& pump,
                const std::function<bool()>& abbrechen)
{
    const QString ordner = QDir(ordnerIn).absolutePath() + QLatin1Char('/');
    const QStringList teile = QProcess::splitCommand(kommando);
    const QString programm = teile.value(0);
    const QString gefunden =
        programm.isEmpty()
            ? QString()
            : (programm.contains(QLatin1Char('/'))
                   ? (QFileInfo(QDir(ordner).absoluteFilePath(programm)).isExecutable()
                          ? QDir(ordner).absoluteFilePath(programm)
                          : QString())
                   : QStandardPaths::findExecutable(programm));
    if (gefunden.isEmpty()) {
        ui::information(owner, QStringLiteral("Problem"),
                        QStringLiteral("Das Programm >") + programm +
                            QStringLiteral("< der XML-Datei-Konvertierung wurde auf diesem "
                                           "Rechner nicht gefunden.\r\nInstallieren Sie es oder "
                                           "importieren Sie eine bereits an anderer Stelle "
                                           "konvertierte Datei."));
        return false;
    }
    const bool jars = kommando.contains(QLatin1String(".jar"), Qt::CaseInsensitive);
    const QDir dir(ordner);
    const bool jarsDa = !jars || (!dir.entryList({"xalan*.jar"}, QDir::Files).isEmpty() &&
                                  !dir.entryList({"serializer*.jar"}, QDir::Files).isEmpty());
    if (!jarsDa || !QFileInfo::exists(ordner + QStringLiteral("karno.xsl"))) {
        QString text =
            QStringLiteral("Die nachfolgend aufgeführten Dateien werden im Import-Pfad der "
                           "XML-Dateien benötigt.");
        if (jars)
            text += QStringLiteral("\r\n\"xalan-*.jar\"   (inkl. Versionsstand z.B. 2.7.2)"
                                   "\r\n\"serializer-*.jar\"   (inkl. Versionsstand)");
        text += QStringLiteral("\r\n\"karno.xsl\"");
        ui::information(owner, QStringLiteral("Problem"), text);
        return false;
    }
    const QString ausgabe = ordner + kImportXml;
    QFile::remove(ausgabe);
    const QString ein = QFileInfo(eingabe).isAbsolute() ? eingabe : dir.absoluteFilePath(eingabe);
    QStringList args;
    for (qsizetype i = 1; i < teile.size(); ++i) {
        QString a = teile.at(i);
        // %1 and %2 become the paths within the one argument; nothing splits a path again.
        a.replace(QLatin1String("%1"), ein);
        a.replace(QLatin1String("%2"), ausgabe);
        args << a;
    }
    sys::WaitOptions w;
    w.timeoutMs = zeitlimitMs;
    w.pump = pump;
    w.cancelled = abbrechen;
    const sys::ProcessResult r = sys::runAndWait(gefunden, args, ordner, w);
    if (!r.ok()) {
        QFile::remove(ausgabe); // never take a half-written result
        return false;
    }
    return QFileInfo(ausgabe).size() > 0;
}

void SCHREIBSCHRITT(QWidget* owner, tables::Db& db, Tabellenzugang& grading, const ImportKontext& k,
                    const QString& element, int pos, bool neu, const QString& avnr, QString& log,
                    std::vector<Wiederholer>& wiederholer, bool& abbruch)
{
    // The participant's own fields are scanned with the firm's address cut out, so that none
    // of them takes the firm's street, postcode or town.
    QString eigene = element;
    const qsizetype b0 = eigene.indexOf(QLatin1String("<Betriebsadresse>"));
    const qsizetype b1 = b0 < 0 ? -1 : eigene.indexOf(QLatin1String("</Betriebsadresse>"), b0);
    if (b0 >= 0 && b1 >= 0)
        eigene.remove(b0, b1 + 18 - b0);
    TagListe kinder{{"Ausbildungsnummer>", "</Ausbildungsnummer>", false, {}},
                    {"<Nachname>", "</Nachname>", false, {}},
                    {"<Vorname>", "</Vorname>", false, {}},
                    {"<Geschlecht>", "</Geschlecht>", false, {}},
                    {"<Geburtsdatum>", "</Geburtsdatum>", false, {}},
                    {"<Strasse>", "</Strasse>", false, {}},
                    {"<PLZ>", "</PLZ>", false, {}},
                    {"<Ort>", "</Ort>", false, {}},
                    {"<Ausbildungsberuf", "/>", false, {}},
                    {"<Betriebsnummer>", "</Betriebsnummer>", false, {}},
                    {"<Betriebsname>", "</Betriebsname>", false, {}},
                    {"<BefreiungWiSo>", "</BefreiungWiSo>", false, {}}};
    TAGS2ARRAY(eigene, kinder);
    const auto kind = [&](int i) { return xmlWert(kinder[size_t(i - 1)].wert); };
    const auto firmenKind = [&](int i, const char* o, const char* c) {
        const QString v = kind(i);
        return v.isEmpty() ? wert(element, QLatin1String(o), QLatin1String(c)) : v;
    };
    const QString name = kind(2) + QStringLiteral(", ") + kind(3);
    Felder f(db, k, log, QStringLiteral("Prüfling ") + avnr);

    // 1. Personal data.
    f.text(QStringLiteral("AVNR"), avnr);
    f.text(QStringLiteral("NAME"), name);
    f.datum(QStringLiteral("GEBDATUM"), SQLDATUM2DATE(kind(5)));
    f.text(QStringLiteral("STRASSE"), kind(6));
    f.text(QStringLiteral("ORT"), kind(8));
    f.text(QStringLiteral("ANREDE"),
           kind(4) == QLatin1String("1") ? QStringLiteral("Herr") : QStringLiteral("Frau"));
    f.text(QStringLiteral("PLZ"), kind(7));
    f.datum(QStringLiteral("DATUM"), heute());

    // 2. Firm.
    const QString adresse =
        TAGEINZEL2STRING(element, {"<Betriebsadresse>", "</Betriebsadresse>", true, {}});
    TagListe firma{{"<Strasse>", "</Strasse>", false, {}},
                   {"<Hausnummer>", "</Hausnummer>", false, {}},
                   {"<PLZ>", "</PLZ>", false, {}},
                   {"<Ort>", "</Ort>", false, {}}};
    if (adresse.isEmpty())
        log += QStringLiteral("Die Adresse des Betriebs konnte nicht gelesen werden.") + CRLF;
    else
        TAGS2ARRAY(adresse, firma);
    f.text(QStringLiteral("BETRNR"), firmenKind(10, "<Betriebsnummer>", "</Betriebsnummer>"));
    f.text(QStringLiteral("FIRMA"), firmenKind(11, "<Betriebsname>", "</Betriebsname>"));
    f.text(QStringLiteral("FIRMA2"), QString());
    f.text(QStringLiteral("FINH"), QString());
    f.text(QStringLiteral("FSTRASSE"),
           xmlWert(firma[0].wert) + QLatin1Char(' ') + xmlWert(firma[1].wert));
    f.text(QStringLiteral("FPLZ"), xmlWert(firma[2].wert));
    f.text(QStringLiteral("FORT"), xmlWert(firma[3].wert));

    // 3. Repetition.
    const QString wiederholung =
        wert(element, QStringLiteral("<Wiederholung>"), QStringLiteral("</Wiederholung>"));
    bool zahlOk = false;
    const int n = std::max(0, wiederholung.trimmed().toInt(&zahlOk));

    // 4. Earlier examination pieces.
    int anzahlT1 = 0, anzahlT2 = 0, gefuelltT2 = 0;
    const QStringList uebernahmen = TAGSLOOP(element, {"<Uebernahme", "</Uebernahme>", true, {}});
    if (!uebernahmen.isEmpty()) {
        log += QString::number(uebernahmen.size()) +
               QStringLiteral(" Ablegungen im Import-Datensatz ") + QString::number(pos) +
               QStringLiteral(" gefunden.") + CRLF;
        QString teil2 = XHW_G_START();
        for (const QString& u : uebernahmen) {
            const qsizetype a = u.indexOf(QLatin1Char('>'));
            const qsizetype e = u.lastIndexOf(QLatin1String("</Uebernahme>"));
            const QString punkteText =
                xmlWert(TAGS2WERT(u.mid(a + 1, (e < 0 ? u.size() : e) - a - 1).trimmed()));
            const double punkte = toDouble(punkteText);
            if (u.contains(QLatin1String("/PR/1"))) {
                ++anzahlT1;
                const QString pp100 = f.lies(QStringLiteral("PP100"));
                if (!XHW_G_PASST(punkte)) {
                    log += QStringLiteral("Die Punkte >") + punkteText +
                           QStringLiteral("< aus T1 liegen nicht zwischen 0 und 100 und werden "
                                          "nicht übernommen.") +
                           CRLF;
                } else if (pp100.trimmed().isEmpty()) {
                    const double anrechnung = punkte * k.settings.wichtungT1 / 100.0;
                    f.text(QStringLiteral("PP100"), punkteText);
                    f.text(QStringLiteral("PP"), formatFixed(anrechnung, 2));
                    log += sechsZwei(punkte) + QStringLiteral(" (") + sechsZwei(anrechnung) +
                           QStringLiteral(") Punkte aus T1 übernommen.") + CRLF;
                } else if (toDouble(pp100) != punkte) {
                    log += QStringLiteral("Die bereits gespeicherten Punkte ") + pp100 +
                           QStringLiteral(" sind ungleich der Punkte ") + sechsZwei(punkte) +
                           QStringLiteral(" aus der Import-Datei. Bitte prüfen.") + CRLF;
                }
            } else if (const int slot = XHW_G_SLOT(u); slot > 0) {
                ++anzahlT2;
                if (XHW_G_SETZE(teil2, slot, punkte))
                    ++gefuelltT2;
                else
                    log += QStringLiteral("Die Punkte >") + punkteText +
                           QStringLiteral("< aus T2 liegen nicht zwischen 0 und 100 und werden "
                                          "nicht übernommen.") +
                           CRLF;
            }
        }
        if (f.lies(QStringLiteral("XHW_G")).trimmed().isEmpty() && gefuelltT2 > 0) {
            f.text(QStringLiteral("XHW_G"), teil2);
            log += teil2 +
                   QStringLiteral(" Punkte aus T2 gelesen und in Datenfeld XHG_G importiert.") +
                   CRLF;
        }
    }

    // 5. Period and part of the participant.
    QString zeitraum = k.zeitraum, teil = k.teil;
    if (!uebernahmen.isEmpty()) {
        const QString ablegung = TAGEINZEL2STRING(element, {"<Ablegung>", ">", false, {}});
        if (element.contains(QLatin1String("<Ablegung>"))) {
            QString z, t;
            periodeAusTag(ablegung, z, t, nullptr);
            if (!z.isEmpty())
                zeitraum = z;
            if (!t.isEmpty())
                teil = t;
        }
    }

    // 6. Messages of a part-2 participant.
    if (teil == QLatin1String("2")) {
        if (anzahlT1 == 0)
            log += QStringLiteral("Keine Teil 1 Punkte zur Übernahme vorhanden.") + CRLF;
        if (anzahlT2 == 0 && n > 0)
            log += QStringLiteral("Keine Teil 2 Punkte zur Übernahme vorhanden.") + CRLF;
    }

    // 7. Repetition.
    if (n > 0) {
        if (teil == QLatin1String("1") || teil == QLatin1String("2"))
            log += wiederholung + QStringLiteral(". Wiederholung in Teil ") + teil +
                   QStringLiteral(" wird durchgeführt.") + CRLF;
        const QString wh = f.lies(QStringLiteral("WH"));
        const int gespeichert = wh.right(1).trimmed().toInt();
        if (n >= 2 && gespeichert != n - 1) {
            log +=
                QStringLiteral("Wiederholungs-Zahl -1 >") + QString::number(n - 1) +
                QStringLiteral("< ist ungleich der im Datensatz gespeicherten Wiederholungen >") +
                QString::number(gespeichert) + QStringLiteral("<") + CRLF;
            const QString neuWh = teil + QString::number(n - 1);
            f.text(QStringLiteral("WH"), neuWh);
            log += QStringLiteral("Wiederholungszahl >") + neuWh.right(1) +
                   QStringLiteral("< für aktuellen Teil ") + neuWh.left(1) +
                   QStringLiteral(" übernommen.") + CRLF;
        }
        wiederholer.push_back({int(db.recno()), teil.toInt(), wiederholung, avnr, name});
    }

    // 8. Exam number.
    QString nummer = wert(element, QStringLiteral("<Nummer>"), QStringLiteral("</Nummer>"));
    if (nummer.isEmpty() && k.nummer.automatisch) {
        nummer = k.nummer.prefix + QStringLiteral("%1").arg(k.nummer.start + pos - 1,
                                                            k.nummer.stellen, 10, QLatin1Char('0'));
        log += QStringLiteral("Prüfnummer >") + nummer +
               QStringLiteral("< im Programm generiert.") + CRLF;
    } else {
        log += QStringLiteral("Prüfnummer >") + nummer +
               QStringLiteral("< aus Import-Datei übernommen.") + CRLF;
    }
    if (!nummer.isEmpty()) {
        const bool t1 = teil == QLatin1String("1"), t2 = teil == QLatin1String("2");
        if (t1 || t2) {
            const QString eigen = t1 ? QStringLiteral("PNR") : QStringLiteral("PNR_G");
            const QString andere = t1 ? QStringLiteral("PNR_G") : QStringLiteral("PNR");
            f.text(eigen, nummer);
            if (k.nummer.andererTeil && f.lies(andere).trimmed().isEmpty())
                f.text(andere, nummer);
        }
    }

    // 9. Trade area, regulation, period.
    f.text(QStringLiteral("BERUF"), k.settings.beruf);
    f.text(QStringLiteral("VERSION"), QStringLiteral("VO2021"));
    if (teil == QLatin1String("2") && f.lies(QStringLiteral("JAHR_G")).trimmed().isEmpty())
        f.text(QStringLiteral("JAHR_G"), zeitraum);
    if (teil == QLatin1String("1") && f.lies(QStringLiteral("JAHR")).trimmed().isEmpty())
        f.text(QStringLiteral("JAHR"), zeitraum);

    // 10. WiSo exemption of a new record.
    if (neu && kind(12).toUpper() == QLatin1String("JA")) {
        const QString jahrG = f.lies(QStringLiteral("JAHR_G")).trimmed();
        if (jahrG.isEmpty()) {
            // Without a part-2 period no group definition can be read; nothing is marked.
            log += QStringLiteral("-Wiso befreit- kann nicht eingetragen werden: der Datensatz hat "
                                  "keinen Zeitraum für Teil 2.") +
                   CRLF;
        } else {
            GruppenAbfrage q;
            q.gruppe = QStringLiteral("1");
            q.alle = true;
            q.zeitraum = jahrG;
            q.teil2 = true;
            q.beruf = f.lies(QStringLiteral("BERUF")).trimmed();
            q.vo = f.lies(QStringLiteral("VERSION")).trimmed();
            const Textzeilen def = HOLEGRUPPE(grading, k.settings, abbruch, q);
            if (def.size() < 31) {
                ui::information(owner, QStringLiteral("Fehler"),
                                f.lies(QStringLiteral("NAME")).trimmed() + CRLF +
                                    QStringLiteral("die Gruppendefinitionsdatei fehlt für den "
                                                   "Zeitraum der Prüfung."));
            } else {
                for (int g = 1; g <= 3; ++g) {
                    const QString w = zelltext(def, 27 + g, 3);
                    f.text(QStringLiteral("G%1_G").arg(g), QString(63, QLatin1Char(' ')) +
                                                               QStringLiteral("F  ") + w.left(2) +
                                                               QStringLiteral("   0,00") + w);
                }
                f.text(QStringLiteral("G4_G"), QStringLiteral("F") + QString(70, QLatin1Char(' ')) +
                                                   QStringLiteral("0,00x 0,000"));
                log += QStringLiteral("-Wiso befreit- Merker eingetragen.") + CRLF;
            }
        }
    }

    // 11. Closing lines; the record is written first, so that they say what was stored.
    const bool gespeichert = db.flush() && f.gespeichert();
    if (gespeichert)
        log += QStringLiteral("Daten zu Prüfling mit Ausb.VertragNr. >") +
               f.lies(QStringLiteral("AVNR")).trimmed() + QStringLiteral("< ") +
               (neu ? QStringLiteral("ge") : QStringLiteral("über")) + QStringLiteral("schrieben.") +
               CRLF;
    else
        log += QStringLiteral("Daten zu Prüfling mit Ausb.VertragNr. >") +
               f.lies(QStringLiteral("AVNR")).trimmed() +
               QStringLiteral("< konnten nicht vollständig gespeichert werden: ") + db.lastError() +
               CRLF;
    log += kind(1) + QStringLiteral(", ") + kind(2) + CRLF;
}

QString speicherText()
{
    const qint64 frei = sys::freeMemoryBytes();
    return formatFixed(frei < 0 ? 0.0 : double(frei) / 1048576.0, 3, 7);
}

XHW_Import::XHW_Import(QWidget* owner, Tabellenzugang& grading, const GradingSettings& settings,
                       ImportFenster& fenster)
    : owner_(owner), grading_(grading), s_(settings), fenster_(fenster)
{
}

void XHW_Import::PSHOK(const ImportAuftrag& a)
{
    uebergangen = neu = ueberschrieben = 0;
    fenster_.SETCONTROLS(false);
    const QDateTime start = jetzt();
    CPDATEI = a.exportPfad + QStringLiteral("ImportProtokoll_") + a.zeitraum + QLatin1Char('_') +
              start.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".TXT");
    const QString kopf =
        QStringLiteral("Protokoll zum xHandwerk-Import") + CRLF + DTOC(start.date()) +
        QStringLiteral(" Zeit:") + start.time().toString(QStringLiteral("hh:mm:ss")) + CRLF +
        QStringLiteral("Übernahme aus ") +
        (a.konvertiert.isEmpty() ? QStringLiteral("bereits") : QStringLiteral("aktuell")) +
        QStringLiteral(" konvertierter Datei > ") +
        (a.konvertiert.isEmpty() ? a.datei : a.exportPfad + a.konvertiert) + CRLF +
        QStringLiteral("Prüfung Teil ") + a.teil + QStringLiteral(" im Zeitraum ") + a.zeitraum +
        CRLF + a.anzahl + QStringLiteral(" Prüflinge einlesebereit.") + CRLF;
    if (!WRITE_STREAM(owner_, kopf, CPDATEI, true, true)) {
        ui::information(owner_, QStringLiteral("Fehler"),
                        QStringLiteral("Kann Protokolldatei nicht erzeugen !"));
        fenster_.okFreigeben();
        return;
    }
    const auto schreibeLog = [&](const QString& text) {
        if (!WRITE_STREAM(owner_, text, CPDATEI))
            ui::information(owner_, QStringLiteral("Fehler"),
                            QStringLiteral("Kann nicht in die Protokolldatei schreiben !"));
    };
    const auto ende = [&] {
        QFile::remove(a.exportPfad + kImportXml);
        ABBRUCH_ANGEFORDERT = false;
    };
    if (!tables::OPENDB(QStringLiteral("PRUEFUNG"))) {
        ende();
        return;
    }
    tables::Db& db = *tables::SERVER_PRUEFUNG;
    int avnrOrder = 0;
    for (const char* ix : {"INAVNR", "INNAME", "INNR", "INNRG2", "INTIND"}) {
        const int o =
            db.attachIndex(tables::dataPath() + QLatin1String(ix) + tables::indexExtension());
        if (QLatin1String(ix) == QLatin1String("INAVNR"))
            avnrOrder = o;
    }
    if (avnrOrder > 0)
        db.setOrder(avnrOrder);
    fenster_.setLaeuft(true);

    ImportKontext k;
    k.settings = s_;
    k.codepage = sys::CodePage::Oem850;
    {
        QFile dbf(tables::tableFile(QStringLiteral("PRUEFUNG")));
        if (dbf.open(QIODevice::ReadOnly) && dbf.seek(29)) {
            char mark = 0;
            if (dbf.getChar(&mark) && (uchar(mark) == 0x03 || uchar(mark) == 0x57))
                k.codepage = sys::CodePage::Ansi1252;
        }
    }
    const QStringList teilnehmer = fenster_.durchfuehrung();
    k.nummer = fenster_.nummerierung();
    k.zeitraum = a.zeitraum;
    k.teil = a.teil;
    std::vector<Wiederholer> wiederholer;
    QString offen;
    int behandelt = 0;
    const auto zaehlen = [&] { fenster_.zaehler(uebergangen, neu, ueberschrieben); };

    for (int i = 1; i <= int(teilnehmer.size()); ++i) {
        schreibeLog(offen + CRLF + CRLF);
        offen.clear();
        fenster_.ereignisse();
        if (ABBRUCH_ANGEFORDERT)
            break;
        fenster_.ereignisse();
        behandelt = i;
        offen = QStringLiteral("Lese Import-Datensatz ") + QString::number(i) + CRLF;
        const QString element = teilnehmer.at(i - 1).trimmed();
        if (element.isEmpty()) {
            offen += QString::number(i) +
                     QStringLiteral(".Block Prüfling wurde nicht gefunden. Import übersprungen.") +
                     CRLF;
            continue;
        }
        const QString avnrRoh = xmlWert(
            TAGEINZEL2STRING(element, {"<Ausbildungsnummer>", "</Ausbildungsnummer>", false, {}}));
        QString avnr = avnrRoh;
        avnr.remove(QLatin1Char('"'));
        if (avnrRoh.size() < 6) {
            offen += QStringLiteral("ungültige AVNR >") + avnr +
                     QStringLiteral("<. Import übersprungen.") + CRLF;
            ++uebergangen;
            zaehlen();
            continue;
        }
        const QStringList alt =
            TAGSLOOP(element, {"<AusbildungsnummerAlt>", "</AusbildungsnummerAlt>", false, {}});
        offen += QStringLiteral("Prüflingsdaten mit AVNR >") + avnr +
                 QStringLiteral("< aus Import-Datei gelesen.") + CRLF;
        for (QString n : alt)
            offen += QStringLiteral("Die Prüflingsdaten sind möglicherweise bereits mit anderer "
                                    "AVNR >") +
                     xmlWert(n.remove(QLatin1Char('"'))) +
                     QStringLiteral("< importiert worden, bitte prüfen !") + CRLF;

        // Known candidate: every record whose AVNR equals the participant's exactly.
        struct Satz {
            uint32_t recno;
            QString jahr, jahrG;
            bool geschlossen; // closed for both parts
            bool offen;       // closed for neither part
        };
        std::vector<Satz> saetze;
        if (avnrOrder > 0) {
            for (db.seek(avnr); !db.eof() && db.str(QStringLiteral("AVNR")).startsWith(avnr);
                 db.skip()) {
                if (db.deleted() || db.str(QStringLiteral("AVNR")).trimmed() != avnr)
                    continue;
                const bool zu1 = db.log(QStringLiteral("ZU1")), zu2 = db.log(QStringLiteral("ZU2"));
                saetze.push_back({db.recno(), db.str(QStringLiteral("JAHR")).trimmed(),
                                  db.str(QStringLiteral("JAHR_G")).trimmed(), zu1 && zu2,
                                  !zu1 && !zu2});
            }
        } else {
            for (uint32_t r = 1; r <= db.recordCount(); ++r) {
                if (!db.goTo(r) || db.deleted() || db.str(QStringLiteral("AVNR")).trimmed() != avnr)
                    continue;
                const bool zu1 = db.log(QStringLiteral("ZU1")), zu2 = db.log(QStringLiteral("ZU2"));
                saetze.push_back({r, db.str(QStringLiteral("JAHR")).trimmed(),
                                  db.str(QStringLiteral("JAHR_G")).trimmed(), zu1 && zu2,
                                  !zu1 && !zu2});
            }
        }
        const auto traegt = [&](const Satz& s) {
            return (a.teil == QLatin1String("1") && s.jahr == a.zeitraum) ||
                   (a.teil == QLatin1String("2") && s.jahrG == a.zeitraum);
        };
        bool istNeu = false;
        uint32_t ziel = 0;
        if (!saetze.empty()) {
            size_t gewaehlt = 0;
            int treffer = 0;
            bool gesehen = false;
            for (size_t s = 0; s < saetze.size(); ++s) {
                gesehen = gesehen || traegt(saetze[s]);
                if (gesehen) {
                    ++treffer;
                    if (saetze[s].offen)
                        gewaehlt = s;
                }
            }
            // A record closed for both parts never receives the participant while another
            // record of the AVNR is not.
            bool alleGeschlossen = false;
            if (saetze[gewaehlt].geschlossen) {
                alleGeschlossen = true;
                for (size_t s = 0; s < saetze.size(); ++s)
                    if (!saetze[s].geschlossen) {
                        gewaehlt = s;
                        alleGeschlossen = false;
                        break;
                    }
            }
            const Satz& g = saetze[gewaehlt];
            ziel = g.recno;
            db.goTo(ziel);
            offen +=
                QStringLiteral("AVNummer ") + avnr + QStringLiteral(" ist bereits ") +
                QString::number(saetze.size()) + QStringLiteral(" mal im Datenbestand") +
                (treffer > 0 ? QStringLiteral(", mit korrespondierendem Zeitraum,") : QString()) +
                QStringLiteral(" vorhanden.");
            if (traegt(g) || alleGeschlossen) {
                QString frage = QStringLiteral("Ein Prüfling >") +
                                db.str(QStringLiteral("NAME")).trimmed() +
                                QStringLiteral("< mit Ausbildungsvertragsnummer >") + avnr +
                                QStringLiteral("< ist bereits ") + QString::number(saetze.size()) +
                                QStringLiteral(" mal ") +
                                QStringLiteral(", mit korrespondierendem Zeitraum, ") +
                                QStringLiteral(" vorhanden!") + CRLF + CRLF;
                if (alleGeschlossen)
                    frage += QStringLiteral("Alle Datensätze dieses Prüflings sind für beide "
                                            "Prüfungsteile abgeschlossen.") +
                             CRLF + CRLF;
                frage += QStringLiteral("Sie haben die Wahl, die vorhandenen Werte") + CRLF +
                         QStringLiteral("zu überschreiben (JA),") + CRLF +
                         QStringLiteral("den Vorgang zu überspringen (NEIN),") + CRLF +
                         QStringLiteral("oder den gesamten Einlese-Vorgang abzubrechen.") + CRLF;
                const ui::Reply r =
                    ui::current().box(owner_, ui::Kind::Question, QStringLiteral("Anfrage"), frage,
                                      ui::Buttons::YesNoCancel, ui::Reply::Yes);
                offen += QStringLiteral(" (Dialog) ");
                if (r == ui::Reply::No) {
                    offen += QStringLiteral("Import wird übersprungen.") + CRLF;
                    ++uebergangen;
                    zaehlen();
                    continue;
                }
                if (r != ui::Reply::Yes) {
                    offen += QStringLiteral("Import wird abgebrochen.") + CRLF;
                    ABBRUCH_ANGEFORDERT = true;
                    behandelt = i - 1;
                    break;
                }
                offen += QStringLiteral("Bestehende Daten werden überschrieben.");
            }
            offen += CRLF;
        } else {
            if (!tables::ADD_REC(owner_, &db)) {
                offen += QStringLiteral("Für den Prüfling konnte kein neuer Datensatz angehängt "
                                        "werden. Import übersprungen.") +
                         CRLF;
                ++uebergangen;
                zaehlen();
                continue;
            }
            istNeu = true;
            ++neu;
            zaehlen();
            ziel = db.recno();
            fenster_.ereignisse();
            db.goTo(ziel);
            if (tables::LOCK(owner_, &db, QStringLiteral("R"))) {
                bool ok = db.putStr(QStringLiteral("PERSNR"),
                                    QStringLiteral("X") + avnr + QStringLiteral("_000"));
                ok = db.putNum(QStringLiteral("VRECNO"), 0) && ok;
                const QDate d = db.date(QStringLiteral("DATUM")).isValid()
                                    ? db.date(QStringLiteral("DATUM"))
                                    : heute();
                ok = db.putStr(QStringLiteral("TINDEX"),
                               d.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_') +
                                   jetzt().toString(QStringLiteral("HHmmss")) + QLatin1Char('_') +
                                   QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')) +
                                   QStringLiteral("_00")) &&
                     ok;
                ok = db.flush() && ok;
                if (!ok)
                    offen += QStringLiteral("Die Kennungen des neuen Datensatzes konnten nicht "
                                            "gespeichert werden: ") +
                             db.lastError() + CRLF;
                db.unlockAll();
            }
            offen += QStringLiteral("AVNummer nicht im Datenbestand gefunden, neuer Satz "
                                    "angehangen.") +
                     CRLF;
        }

        db.goTo(ziel);
        if (tables::LOCK(owner_, &db, QStringLiteral("R"))) {
            bool abbruch = false;
            SCHREIBSCHRITT(owner_, db, grading_, k, element, i, istNeu, avnr, offen, wiederholer,
                           abbruch);
            db.unlockAll();
            ABBRUCH_ANGEFORDERT = ABBRUCH_ANGEFORDERT || abbruch;
            if (!istNeu)
                ++ueberschrieben;
        } else {
            offen += QStringLiteral("Der Datensatz konnte nicht gesperrt werden, der Prüfling "
                                    "wurde nicht gespeichert. Import übersprungen.") +
                     CRLF;
            ++uebergangen;
            if (istNeu) {
                // The record appended for the participant is marked as deleted; the closing
                // index rebuild packs it away.
                --neu;
                if (db.lockRecord()) {
                    // Take-back after the failure logged above; nothing further to tell.
                    (void)(db.deleteRecord() && db.flush());
                    db.unlockAll();
                }
            }
        }
        zaehlen();
        fenster_.speicher();
        fenster_.ereignisse();
    }

    db.close();
    schreibeLog(offen);
    offen.clear();
    fenster_.speicher();
    if (!wiederholer.empty()) {
        ui::information(owner_, QStringLiteral("Wiederholungsprüfung"),
                        QStringLiteral("Es wurden ") + QString::number(wiederholer.size()) +
                            QStringLiteral(" Wiederholer-Datensätze erkannt.") +
                            QStringLiteral("und können jetzt zugefügt werden."));
        offen = CRLF + QStringLiteral("Es wurden ") + QString::number(wiederholer.size()) +
                QStringLiteral(" Wiederholer-Datensätze erkannt.") + CRLF;
        for (const Wiederholer& w : wiederholer) {
            const QString wer = w.avnr + QStringLiteral(" - ") + w.name;
            const int r = fenster_.wiederholerDialog(w);
            if (r < 0) {
                offen += QStringLiteral("Anlage Wiederholer-Datensatz von Prüfling ") + wer +
                         QStringLiteral(" wurde durch Setup-Fehler im Wiederholer-Dialog "
                                        "abgebrochen.") +
                         CRLF;
                continue;
            }
            offen += QStringLiteral("Dialog zu Wiederholer-Datensatz von Prüfling ") + wer +
                     QStringLiteral(" aufgerufen.") + CRLF;
            offen += r == 1 ? QStringLiteral("Wiederholer-Datensatz von Prüfling ") + wer +
                                  QStringLiteral(" wurde gespeichert.") + CRLF
                            : QStringLiteral("Anlage Wiederholer-Datensatz von Prüfling ") + wer +
                                  QStringLiteral(" wurde vom Benutzer abgebrochen.") + CRLF;
        }
        schreibeLog(offen);
        offen.clear();
    }
    fenster_.setLaeuft(false);
    QString schluss = CRLF + QStringLiteral("Ende ! Daten von ") + a.anzahl +
                      QStringLiteral(" Prüfling/en gelesen, davon ") + QString::number(behandelt) +
                      QStringLiteral(" Prüfling/e ausgewertet.") + CRLF;
    if (uebergangen > 0)
        schluss +=
            QString::number(uebergangen) + QStringLiteral(" Datensätze übersprungen.") + CRLF;
    if (ueberschrieben > 0)
        schluss +=
            QString::number(ueberschrieben) + QStringLiteral(" Datensätze überschrieben.") + CRLF;
    if (neu > 0)
        schluss += QString::number(neu) + QStringLiteral(" Datensätze neu erzeugt.") + CRLF;
    if (ABBRUCH_ANGEFORDERT)
        schluss += CRLF + QStringLiteral("Vorgang vom Benutzer abgebrochen!") + CRLF;
    schreibeLog(schluss);

    fenster_.nachLauf();
    ui::information(nullptr, QStringLiteral("FERTIG !"),
                    a.anzahl + QStringLiteral(" Datensätze gelesen, lesen Sie das Protokoll !"));
    fenster_.protokollZeigen(CPDATEI);
    ende();
}

} // namespace edk::xhw
