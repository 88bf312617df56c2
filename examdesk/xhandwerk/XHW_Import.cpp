#include "examdesk/xhandwerk/XHW_Import.h"

#include "common/foundation/Importzeile.h"
#include "common/foundation/RunContext.h"
#include "common/grading/Zahl.h"
#include "examdesk/xhandwerk/Funktionen_XML.h"
#include "platform/system/process.h"
#include "platform/system/sysinfo.h"
#include "platform/ui/ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

namespace edk::xhw
{

namespace
{

const QString kImportXml = QStringLiteral("Import.xml");

} // namespace

QString importXmlDatei()
{
    return kImportXml;
}

bool xmlKopfOk(const QString& text, bool& utf8)
{
    // A file without a declaration is UTF-8 by the XML rules, and so is one whose declaration
    // names no encoding; a declaration present must name the version.
    utf8 = true;
    if (!text.startsWith(QLatin1String("<?xml")) || text.size() < 6 || !text.at(5).isSpace())
        return true;
    const QString kopf = TAGEINZEL2STRING(text, {"<?xml", "?>", true, {}}).toUpper();
    utf8 = kopf.contains(QLatin1String("UTF-8")) || !kopf.contains(QLatin1String("ENCODING="));
    return kopf.contains(QLatin1String("VERSION="));
}

namespace
{

// The declaration at the very start of a text ("<?xml" and white space up to "?>"): its range,
// and the value of its encoding pseudo-attribute with where it stands (-1: none). `kaputt`: the
// declaration names an encoding in a form XML does not allow (an empty name, a name that does
// not begin with a letter or holds other characters than letters, digits, ".", "_" and "-", or
// the encoding without a value in quotes).
struct Deklaration {
    qsizetype ende = -1; // index of "?>", -1 without a declaration
    QString kodierung;
    qsizetype wertAb = -1, wertLaenge = 0;
    bool kaputt = false;
};

Deklaration deklaration(const QString& text)
{
    Deklaration d;
    if (!text.startsWith(QLatin1String("<?xml")) || text.size() < 6 || !text.at(5).isSpace())
        return d;
    d.ende = text.indexOf(QLatin1String("?>"));
    if (d.ende < 0)
        return d;
    const QStringView kopf = QStringView(text).left(d.ende);
    static const QRegularExpression re(QStringLiteral("\\sencoding\\s*=\\s*([\"'])([^\"']*)\\1"));
    const QRegularExpressionMatch m = re.match(kopf);
    if (m.hasMatch()) {
        d.kodierung = m.captured(2);
        d.wertAb = m.capturedStart(2);
        d.wertLaenge = m.capturedLength(2);
        static const QRegularExpression name(QStringLiteral("^[A-Za-z][A-Za-z0-9._-]*$"));
        d.kaputt = !name.match(d.kodierung).hasMatch();
    } else {
        static const QRegularExpression wort(QStringLiteral("\\sencoding\\b"));
        d.kaputt = wort.match(kopf).hasMatch();
    }
    return d;
}

enum class Familie { Keine, Utf8, Utf16, Ansi, Fremd };

Familie familie(const QString& name)
{
    const QString n = name.toUpper();
    if (n.isEmpty())
        return Familie::Keine;
    if (n == QLatin1String("UTF-8") || n == QLatin1String("UTF8"))
        return Familie::Utf8;
    if (n == QLatin1String("UTF-16") || n == QLatin1String("UTF-16LE") ||
        n == QLatin1String("UTF-16BE"))
        return Familie::Utf16;
    static const char* const ansi[] = {"ISO-8859-1", "ISO_8859-1", "ISO8859-1",
                                       "LATIN1",     "LATIN-1",    "WINDOWS-1252",
                                       "CP1252",     "US-ASCII",   "ASCII"};
    for (const char* a : ansi)
        if (n == QLatin1String(a))
            return Familie::Ansi;
    return Familie::Fremd;
}

QString kodierungFehler(const QString& name)
{
    return QStringLiteral("die XML-Datei nennt die Zeichenkodierung >") + gezeigterWert(name) +
           QStringLiteral("<, die das Programm nicht liest (lesbar sind UTF-8, UTF-16 mit "
                          "Markierung, ISO-8859-1 und Windows-1252). Speichern Sie die Datei "
                          "als UTF-8, ABBRUCH !");
}

Dateitext abgelehnt(QString fehler)
{
    return {QString(), std::move(fehler)};
}

QString ansiText(QByteArrayView bytes)
{
    return QString::fromStdString(
        sys::toUtf8(std::string_view(bytes.data(), size_t(bytes.size())), sys::CodePage::Ansi1252));
}

// `genannt`: the encoding the declaration names; empty for a file without one.
Dateitext alsUtf8(QByteArrayView bytes, bool genannt)
{
    if (!bytes.isValidUtf8())
        return abgelehnt(
            genannt ? QStringLiteral("die XML-Datei ist als UTF-8 geschrieben, enthält aber "
                                     "Bytes, die kein UTF-8 sind, ABBRUCH !")
                    : QStringLiteral("die XML-Datei nennt keine Zeichenkodierung und ist damit "
                                     "als UTF-8 zu lesen, enthält aber Bytes, die kein UTF-8 "
                                     "sind. Nennen Sie die Kodierung der Datei in ihrer "
                                     "XML-Deklaration (encoding=\"...\"), ABBRUCH !"));
    return {QString::fromUtf8(bytes), {}};
}

// The refusal of a declaration that stands after white space instead of at the very start of
// the file (XML allows nothing before it), in the words of the check of well-formedness; empty
// for a text without one there.
QString deklarationVersetzt(QStringView anfang)
{
    qsizetype i = 0;
    while (i < anfang.size() && anfang[i].isSpace())
        ++i;
    if (i == 0 || !anfang.sliced(i).startsWith(QLatin1String("<?xml")) || anfang.size() < i + 6 ||
        !anfang[i + 5].isSpace())
        return {};
    XmlBefund b;
    b.wohlgeformt = false;
    b.zeile = 1 + int(anfang.first(i).count(QLatin1Char('\n')));
    b.grund = QStringLiteral("XML-Deklaration nicht am Anfang der Datei");
    return b.kastenText();
}

// A text read by its mark, refused when its declaration stands after white space.
Dateitext gelesenNachMarke(Dateitext t)
{
    if (t.fehler.isEmpty())
        if (QString f = deklarationVersetzt(QStringView(t.text).left(512)); !f.isEmpty())
            return abgelehnt(std::move(f));
    return t;
}

// Text files in the encodings the program does not read, told by their first bytes: UTF-32
// (with its mark or a "<" with three zero bytes) and EBCDIC ("<?xm" in EBCDIC).
QString fremdeFamilie(QByteArrayView b)
{
    if (b.startsWith(QByteArrayView("\xFF\xFE\0\0", 4)) ||
        b.startsWith(QByteArrayView("\0\0\xFE\xFF", 4)) ||
        b.startsWith(QByteArrayView("<\0\0\0", 4)) || b.startsWith(QByteArrayView("\0\0\0<", 4)))
        return QStringLiteral("UTF-32");
    if (b.startsWith("\x4C\x6F\xA7\x94"))
        return QStringLiteral("EBCDIC");
    return {};
}

} // namespace

Dateitext dateiLesen(QByteArrayView bytes)
{
    if (const QString f = fremdeFamilie(bytes); !f.isEmpty())
        return abgelehnt(QStringLiteral("die XML-Datei ist in ") + f +
                         QStringLiteral(" geschrieben, das das Programm nicht liest (lesbar "
                                        "sind UTF-8, UTF-16 mit Markierung, ISO-8859-1 und "
                                        "Windows-1252). Speichern Sie die Datei als UTF-8, "
                                        "ABBRUCH !"));
    const Textmarke marke = textmarke(bytes);
    if (marke == Textmarke::Utf16OhneMarke)
        return abgelehnt(utf16OhneMarkeText() + QStringLiteral(" ABBRUCH !"));
    // The mark decides, whatever the declaration names (a tool that re-encoded the file may
    // have left it): the converter gets the characters read by the mark.
    if (marke == Textmarke::Utf8)
        return gelesenNachMarke(alsUtf8(bytes.sliced(3), true));
    if (marke == Textmarke::Utf16LE || marke == Textmarke::Utf16BE)
        return gelesenNachMarke({utf16Text(bytes, marke), {}});
    // Without a mark the declaration is read in the ASCII its first characters must be in.
    const QByteArrayView anfang = bytes.first(std::min<qsizetype>(bytes.size(), 512));
    if (QString f = deklarationVersetzt(QString::fromLatin1(anfang)); !f.isEmpty())
        return abgelehnt(std::move(f));
    const Deklaration d = deklaration(QString::fromLatin1(anfang));
    if (d.kaputt)
        return abgelehnt(
            QStringLiteral("die XML-Deklaration der Datei nennt die Zeichenkodierung nicht in "
                           "gültiger Form (") +
            gezeigterWert(QString::fromLatin1(anfang.first(std::min<qsizetype>(d.ende, 120)))) +
            QStringLiteral("?>), ABBRUCH !"));
    switch (familie(d.kodierung)) {
    case Familie::Utf8:
        return alsUtf8(bytes, true);
    case Familie::Keine:
        // XML without a named encoding is UTF-8 (or UTF-16 with its mark).
        return alsUtf8(bytes, false);
    case Familie::Ansi: {
        // Bytes that are UTF-8 characters under a single-byte name: the file was re-encoded
        // without its declaration, and read as named its umlauts would arrive as two letters.
        const Utf8Bild u = utf8Bild(bytes);
        if (u.zeichen > 0) {
            const QByteArrayView wort = wortUm(bytes, u.erstesZeichen);
            return abgelehnt(
                QStringLiteral("die XML-Datei nennt die Zeichenkodierung >") +
                gezeigterWert(d.kodierung) + QStringLiteral("<, enthält aber UTF-8-Zeichen: als ") +
                gezeigterWert(d.kodierung) + QStringLiteral(" gelesen >") +
                gezeigterWert(ansiText(wort)) + QStringLiteral("<, als UTF-8 gelesen >") +
                gezeigterWert(QString::fromUtf8(wort)) +
                QStringLiteral("<. Nennen Sie in der XML-Deklaration die "
                               "Kodierung, in der die Datei geschrieben ist, "
                               "ABBRUCH !"));
        }
        return {ansiText(bytes), {}};
    }
    case Familie::Utf16:
        // UTF-16 without its mark has a zero byte beside nearly every character (textmarke):
        // these bytes are not UTF-16 at all, whatever the declaration names.
        return abgelehnt(
            QStringLiteral("die XML-Datei nennt die Zeichenkodierung >") +
            gezeigterWert(d.kodierung) +
            (bytes.isValidUtf8()
                 ? QStringLiteral("<, ist aber in UTF-8 geschrieben. Nennen Sie in der "
                                  "XML-Deklaration encoding=\"UTF-8\", ABBRUCH !")
                 : QStringLiteral("<, ist aber nicht in UTF-16 geschrieben. Nennen Sie in der "
                                  "XML-Deklaration die Kodierung, in der die Datei geschrieben "
                                  "ist, ABBRUCH !")));
    case Familie::Fremd:
        break;
    }
    return abgelehnt(kodierungFehler(d.kodierung));
}

QString dateiText(const QByteArray& bytes)
{
    return dateiLesen(bytes).text;
}

QByteArray konverterEingabe(const QString& text)
{
    QString t = text;
    const Deklaration d = deklaration(t);
    if (d.wertAb >= 0)
        t.replace(d.wertAb, d.wertLaenge, QStringLiteral("UTF-8"));
    else if (d.ende >= 0)
        t.insert(d.ende, QStringLiteral(" encoding=\"UTF-8\""));
    return t.toUtf8();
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

int nummerStart(int start, int anzahl, bool beimPruefen)
{
    if (beimPruefen)
        return start + anzahl > 99999 ? start - anzahl : start;
    return start > 99999 - anzahl ? 99999 - anzahl : start;
}

int nummerStellen(int start, int anzahl)
{
    const long long n = (long long)start + anzahl - 1;
    return n <= 0 ? 1 : int(std::floor(std::log10(double(n)))) + 1;
}

int nummerLaenge(const Nummerierung& n, int anzahl)
{
    return int(n.prefix.size()) + std::max(n.stellen, nummerStellen(n.start, anzahl));
}

namespace
{

// The last line of a program's error output that says something ("xsltproc: ...: parser error
// : Entity 'x' not defined" of the lines it writes about one fault).
QString letzteZeile(const QString& ausgabe)
{
    QStringList zeilen =
        ausgabe.split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < zeilen.size(); ++i) {
        const QString z = zeilen.at(i).trimmed();
        // xsltproc names the fault on a line of its own and then shows the place with a caret.
        if (z.contains(QLatin1String("error"), Qt::CaseInsensitive) ||
            z.contains(QLatin1String("Fehler"), Qt::CaseInsensitive))
            return gezeigterWert(z, 200);
    }
    return zeilen.isEmpty() ? QString() : gezeigterWert(zeilen.constLast().trimmed(), 200);
}

// Why the converter's run failed, for the window's box.
QString laufGrund(const QString& programm, const sys::ProcessResult& r, int zeitlimitMs)
{
    const QString name = QStringLiteral("das Programm >") + programm + QLatin1Char('<');
    if (!r.started)
        return name + QStringLiteral(" konnte nicht gestartet werden: ") + r.error;
    if (r.cancelled)
        return QStringLiteral("die Konvertierung wurde abgebrochen");
    if (r.timedOut)
        return name + QStringLiteral(" war nach ") + QString::number(zeitlimitMs / 1000) +
               QStringLiteral(" Sekunden nicht fertig");
    const QString meldung = letzteZeile(r.errorOutput);
    return name +
           (r.finished ? QStringLiteral(" endete mit dem Code ") + QString::number(r.exitCode)
                       : QStringLiteral(" brach ab")) +
           (meldung.isEmpty() ? QString() : QStringLiteral(": ") + meldung);
}

} // namespace

bool XMLKONVERT(RunContext& context, QWidget* owner, const QString& kommando,
                const QString& ordnerIn, const QString& eingabe, int zeitlimitMs,
                const std::function<void()>& pump, const std::function<bool()>& abbrechen,
                QString* grundOut)
{
    QString ersatz;
    QString& grund = grundOut ? *grundOut : ersatz;
    grund.clear();
    // Style sheet, jar files and a program named with a path come from the program's own
    // folder, never from the folder of the file being imported: a file placed beside it must
    // not decide what runs.
    const QString ordner = QDir(ordnerIn).absolutePath() + QLatin1Char('/');
    const QDir programmOrdner(context.PROGRAMMPFAD);
    const QStringList teile = QProcess::splitCommand(kommando);
    const QString programm = teile.value(0);
    QString gefunden;
    if (programm.contains(QLatin1Char('/'))) {
        const QString p = programmOrdner.absoluteFilePath(programm);
        if (QFileInfo(p).isExecutable())
            gefunden = p;
    } else if (!programm.isEmpty()) {
        gefunden = QStandardPaths::findExecutable(programm);
    }
    if (gefunden.isEmpty()) {
        context.ui().information(
            owner, QStringLiteral("Problem"),
            QStringLiteral("Das Programm >") + programm +
                QStringLiteral("< der XML-Datei-Konvertierung wurde auf diesem "
                               "Rechner nicht gefunden.\r\nInstallieren Sie es oder "
                               "importieren Sie eine bereits an anderer Stelle "
                               "konvertierte Datei."));
        return false;
    }
    const bool jars = kommando.contains(QLatin1String(".jar"), Qt::CaseInsensitive);
    QStringList benoetigt{QStringLiteral("karno.xsl")};
    if (jars)
        benoetigt << programmOrdner.entryList({"xalan*.jar", "serializer*.jar"}, QDir::Files);
    const bool jarsDa =
        !jars || (!programmOrdner.entryList({"xalan*.jar"}, QDir::Files).isEmpty() &&
                  !programmOrdner.entryList({"serializer*.jar"}, QDir::Files).isEmpty());
    if (!jarsDa || !QFileInfo::exists(programmOrdner.filePath(QStringLiteral("karno.xsl")))) {
        QString text = QStringLiteral("Die nachfolgend aufgeführten Dateien werden im "
                                      "Programm-Ordner ") +
                       programmOrdner.absolutePath() + QStringLiteral(" benötigt.");
        if (jars)
            text += QStringLiteral("\r\n\"xalan-*.jar\"   (inkl. Versionsstand z.B. 2.7.2)"
                                   "\r\n\"serializer-*.jar\"   (inkl. Versionsstand)");
        text += QStringLiteral("\r\n\"karno.xsl\"");
        context.ui().information(owner, QStringLiteral("Problem"), text);
        return false;
    }
    // The converter runs in a private working folder that holds copies of what it needs, so
    // that relative names in the command line find the program's own files.
    QTemporaryDir arbeit(context.tempFolder().isEmpty()
                             ? QDir::tempPath() + QStringLiteral("/xslt-XXXXXX")
                             : QDir(context.tempFolder()).filePath(QStringLiteral("xslt-XXXXXX")));
    if (!arbeit.isValid()) {
        grund = QStringLiteral("der Arbeitsordner im Temp-Ordner konnte nicht angelegt werden: ") +
                arbeit.errorString();
        return false;
    }
    for (const QString& datei : benoetigt)
        if (!QFile::copy(programmOrdner.filePath(datei), arbeit.filePath(datei))) {
            grund = QStringLiteral("die Datei >") + datei +
                    QStringLiteral("< konnte nicht in den Arbeitsordner kopiert werden");
            return false;
        }
    const QString ausgabe = ordner + kImportXml;
    QFile::remove(ausgabe);
    {
        // The result goes beside the input: a folder that takes no file fails here, named.
        QFile probe(ausgabe);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            grund = QStringLiteral("die Datei >") + QDir::toNativeSeparators(ausgabe) +
                    QStringLiteral("< kann nicht angelegt werden: ") + probe.errorString();
            return false;
        }
        probe.close();
        QFile::remove(ausgabe);
    }
    // The file is read once; what is checked is what the converter gets.
    QByteArray bytes;
    {
        QFile f(QFileInfo(eingabe).isAbsolute() ? eingabe : QDir(ordner).absoluteFilePath(eingabe));
        if (!f.open(QIODevice::ReadOnly)) {
            grund = QStringLiteral("die Datei >") + QDir::toNativeSeparators(f.fileName()) +
                    QStringLiteral("< kann nicht gelesen werden: ") + f.errorString();
            return false;
        }
        bytes = f.read(kMaxXmlBytes + 1);
        if (bytes.size() > kMaxXmlBytes) {
            grund = QStringLiteral("die Datei ist größer als %1 MB").arg(kMaxXmlBytes >> 20);
            return false;
        }
    }
    const Dateitext gelesen = dateiLesen(bytes);
    if (!gelesen.fehler.isEmpty()) {
        context.ui().information(owner, QStringLiteral("Fehler"), gelesen.fehler);
        return false;
    }
    if (const XmlBefund b = xmlPruefen(gelesen.text); !b.wohlgeformt) {
        context.ui().information(owner, QStringLiteral("Fehler"), b.kastenText());
        return false;
    }
    // The converter reads the characters the check read, never the file's bytes in an encoding
    // of its own choosing: a declaration the check cannot decode could hide a document type.
    const QByteArray eingabeText = konverterEingabe(gelesen.text);
    const QString ein = arbeit.filePath(QStringLiteral("eingabe.xml"));
    {
        QFile kopie(ein);
        if (!kopie.open(QIODevice::WriteOnly) || kopie.write(eingabeText) != eingabeText.size() ||
            !kopie.flush()) {
            grund = QStringLiteral("die Kopie der Datei im Arbeitsordner konnte nicht geschrieben "
                                   "werden: ") +
                    kopie.errorString();
            return false;
        }
    }
    QStringList args;
    sys::WaitOptions w;
    // xsltproc: a style sheet may write no file at all ("--nowrite"); the result named by
    // "-o %2" comes from its standard output instead, which this program writes.
    const bool xsltproc = QFileInfo(gefunden).fileName() == QLatin1String("xsltproc");
    if (xsltproc)
        args << QStringLiteral("--nowrite");
    for (qsizetype i = 1; i < teile.size(); ++i) {
        QString a = teile.at(i);
        if (xsltproc && (a == QLatin1String("-o") || a == QLatin1String("--output")) &&
            teile.value(i + 1) == QLatin1String("%2")) {
            w.outputFile = ausgabe;
            ++i;
            continue;
        }
        if (xsltproc && a == QLatin1String("--nowrite"))
            continue;
        // %1 and %2 become the paths within the one argument; nothing splits a path again.
        a.replace(QLatin1String("%1"), ein);
        a.replace(QLatin1String("%2"), ausgabe);
        args << a;
    }
    w.timeoutMs = zeitlimitMs;
    w.pump = pump;
    w.cancelled = abbrechen;
    w.keepErrorOutput = true;
    const sys::ProcessResult r = sys::runAndWait(gefunden, args, arbeit.path(), w);
    if (!r.ok()) {
        QFile::remove(ausgabe); // never take a half-written result
        grund = laufGrund(programm, r, zeitlimitMs);
        return false;
    }
    if (QFileInfo(ausgabe).size() > 0)
        return true;
    const QString meldung = letzteZeile(r.errorOutput);
    grund = QStringLiteral("das Programm >") + programm +
            QStringLiteral("< hinterließ keine Datei >") + kImportXml + QLatin1Char('<') +
            (meldung.isEmpty() ? QString() : QStringLiteral(": ") + meldung);
    return false;
}

QString speicherText()
{
    const qint64 frei = sys::freeMemoryBytes();
    return formatFixed(frei < 0 ? 0.0 : double(frei) / 1048576.0, 3, 7);
}

} // namespace edk::xhw
