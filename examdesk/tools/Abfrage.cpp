#include "examdesk/tools/Abfrage.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "platform/xbase/table.h"

#include <QDate>
#include <QDir>
#include <QFile>

namespace edk::tools
{

namespace
{
const QString kCrLf = QStringLiteral("\r\n");
}

QString ergebnisDatei(const QString& tempPfad, bool csv)
{
    return QDir(tempPfad).filePath(QStringLiteral("ProtRechercheListe_Torvex") +
                                   (csv ? QStringLiteral(".CSV") : QStringLiteral(".TXT")));
}

QString csvFeld(const QString& text)
{
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')))
        return text;
    QString q = text;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString feldText(const xbase::Table& t, int i)
{
    const xbase::FieldInfo& f = t.fields()[size_t(i)];
    QVariant v;
    switch (f.type) {
    case 'N':
    case 'F':
    case 'I':
    case 'Y':
    case 'B':
        v = t.getDouble(i);
        break;
    case 'D': {
        const QString d = QString::fromStdString(t.getDate(i));
        v = d.isEmpty() ? QDate() : QDate::fromString(d, QStringLiteral("yyyyMMdd"));
        break;
    }
    case 'L':
        v = t.getBool(i);
        break;
    case 'M': {
        std::string memo;
        xbase::Error err;
        t.getMemo(i, memo, err);
        v = QString::fromStdString(memo);
        break;
    }
    default:
        v = QString::fromStdString(t.getString(i));
    }
    QString s = USUALTYPE2STRING(v);
    s.replace(kCrLf, QStringLiteral(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s.trimmed();
}

AbfrageLauf abfrageAusfuehren(RunContext& context, QWidget* owner, xbase::Table& t,
                              const QString& ausdruck, bool csv, const QString& datei,
                              const QDateTime& zeitpunkt)
{
    AbfrageLauf lauf;
    const QString expr = ausdruck.trimmed();
    QString kopf;
    if (csv) {
        kopf = QStringLiteral("Protokoll Datei-Recherche ") +
               zeitpunkt.date().toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ') +
               zeitpunkt.time().toString(QStringLiteral("hh:mm:ss")) + kCrLf +
               QStringLiteral("Suche nach ") + expr + kCrLf;
        for (const xbase::FieldInfo& f : t.fields())
            kopf += csvFeld(QString::fromStdString(f.name)) + QLatin1Char(';');
    }
    // The head alone first: a refused filter leaves it as the whole file.
    if (!WRITE_STREAM(context, owner, kopf + kCrLf, datei, true, true)) {
        lauf.ende = AbfrageLauf::Ende::Schreibfehler;
        return lauf;
    }
    xbase::Error err;
    if (!t.setFilter(expr.toStdString(), err)) {
        lauf.ende = AbfrageLauf::Ende::FilterAbgelehnt;
        lauf.meldung = QString::fromStdString(err.message);
        return lauf;
    }
    const QString sterne(60, QLatin1Char('*'));
    QString rumpf;
    const int n = t.fieldCount();
    for (t.goTop(&err); !err && !t.eof(); t.skip(1, &err)) {
        for (int i = 0; i < n; ++i) {
            const QString text = feldText(t, i);
            if (csv)
                rumpf += csvFeld(text) + QLatin1Char(';');
            else
                rumpf += QString::fromStdString(t.fields()[size_t(i)].name) + QLatin1Char(':') +
                         text + kCrLf;
        }
        if (!csv)
            rumpf += sterne;
        rumpf += kCrLf;
        ++lauf.anzahl;
    }
    if (err) {
        lauf.ende = AbfrageLauf::Ende::Laufzeitfehler;
        lauf.meldung = QString::fromStdString(err.message);
        return lauf;
    }
    lauf.ergebnis = QString::number(lauf.anzahl) +
                    QStringLiteral(" übereinstimmende Merkmale gefunden.") + kCrLf;
    if (csv)
        rumpf += lauf.ergebnis;
    if (!rumpf.isEmpty() && !WRITE_STREAM(context, owner, rumpf, datei)) {
        // Nothing half-written is offered as a result.
        QFile::remove(datei);
        lauf.ende = AbfrageLauf::Ende::Schreibfehler;
    }
    return lauf;
}

} // namespace edk::tools
