#include "certdesk/Druckausgabe_CSV.h"

#include "certdesk/Druckausgabe.h"
#include "common/foundation/CSV_Feld.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"

#include <QFile>
#include <QVariantList>

namespace edk::certdesk
{

namespace
{
const QString CRLF = QStringLiteral("\r\n");

QString wiederholung(const QString& wh, const QString& marke)
{
    const QString t = wh.trimmed();
    if (t.isEmpty())
        return {};
    return t.mid(1, 1) + marke + t.left(1);
}

} // namespace

QString csvDateiname(const QString& ordner, const QDateTime& jetzt)
{
    const QString stem =
        QStringLiteral("Prot_AusgabeMatrix_") + jetzt.toString(QStringLiteral("yyyyMMdd_HH_mm_ss"));
    return freierName(ordner, stem, QStringLiteral(".csv"));
}

QString ergebnisOrdner(const QString& datenpfad, const QString& zeitraum)
{
    QString d = datenpfad;
    if (!d.isEmpty() && !d.endsWith(QLatin1Char('/')))
        d += QLatin1Char('/');
    return istZeitraum(zeitraum) ? d + zeitraum + QLatin1Char('/') : d;
}

QString csvBlock(const CsvKandidat& k, const edk::Ergebnismatrix& m)
{
    QString out = QLatin1Char(';') + csvFeld(k.avnr) + QLatin1Char(';') + csvFeld(k.name) +
                  QLatin1Char(';') + k.zeitraum + QStringLiteral(";VO2021;") +
                  wiederholung(k.wh, QStringLiteral(".Wiederholung T")) + CRLF;
    // Every line of the table has 18 fields, as its rows do: the row number, the 16 cells and
    // the row number again; the headings leave both row-number columns without a title.
    out +=
        QStringLiteral(";Anforderung;Prüfer1;Prüfer2;Prüfer3;Summe;Faktor1;err.Punkte F1;"
                       "Höchstp.F1;Faktor2;Punkte F2;Höchstp.F2;%Punkte;Note;Notentext;NW;Wicht;") +
        CRLF;
    QVariantList rows;
    for (const edk::Matrixzeile& z : m.zeilen) {
        QVariantList cells;
        for (const QString& c : z)
            cells << csvWert(c).replace(QLatin1Char('"'), QStringLiteral("\"\""));
        rows << QVariant(cells);
    }
    QString tabelle = edk::ARRAY2STRINGX(nullptr, rows, CRLF, QStringLiteral(";"), 0, true, true);
    if (!tabelle.isEmpty()) { // the first and the last line are the column numbers
        tabelle.insert(tabelle.indexOf(CRLF), QLatin1Char(';'));
        tabelle.insert(tabelle.size() - CRLF.size(), QLatin1Char(';'));
    }
    return out + tabelle + CRLF;
}

QString escapeKopf(const CsvKandidat& k)
{
    return csvFeld(k.name) + QLatin1Char(';') + k.zeitraum + QStringLiteral(";VO2021;") +
           wiederholung(k.wh, QStringLiteral(".Wdhlg T")) + QStringLiteral(";AV-NR. ") +
           k.avnr.trimmed() + CRLF +
           // Each row line ends with ";" after its fourth cell: five fields under five headings.
           QStringLiteral("Anforderung;Prüfer1;Prüfer2;Prüfer3;") + CRLF;
}

QStringList escapeZeilen(const edk::Ergebnismatrix& m, bool teil2)
{
    QStringList out;
    for (size_t r = 0; r < m.zeilen.size(); ++r) {
        const QString nr = QStringLiteral("%1").arg(r + 1, 2, 10, QLatin1Char('0'));
        if (teil2 && QStringLiteral("09,10,11,12,13").contains(nr))
            continue;
        QString line;
        for (int c = 0; c < 4; ++c)
            line += csvFeld(m.zeilen[r][static_cast<size_t>(c)]) + QLatin1Char(';');
        out << line + CRLF;
    }
    return out;
}

Ergebnistabelle::~Ergebnistabelle()
{
    aufgeben();
}

void Ergebnistabelle::aufgeben()
{
    if (!datei_.isEmpty())
        QFile::remove(datei_); // the run's own file, made under a name that was free
    datei_.clear();
}

bool Ergebnistabelle::anlegen(const QString& ordner)
{
    aufgeben();
    const QString datei = csvDateiname(ordner, QDateTime::currentDateTime());
    // WRITE_STREAM names the file and the reason when it cannot be made: no second box.
    if (!edk::WRITE_STREAM(context_, owner_, QString(), datei, true, true))
        return false;
    datei_ = datei;
    return true;
}

bool Ergebnistabelle::schreiben(const QString& text)
{
    if (datei_.isEmpty())
        return false;
    if (edk::WRITE_STREAM(context_, owner_, text, datei_))
        return true;
    aufgeben();
    return false;
}

QString Ergebnistabelle::fertig()
{
    const QString datei = datei_;
    datei_.clear();
    return datei;
}

} // namespace edk::certdesk
