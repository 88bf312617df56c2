#include "examdesk/admin/Wiederherstellung.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Globals.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/admin/Sicherung.h"
#include "examdesk/admin/Sicherung_Datei.h"
#include "platform/ui/ui.h"
#include "platform/xbase/dbf_format.h"
#include "platform/xbase/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <memory>
#include <vector>

namespace edk::admin
{

namespace
{
QString imOrdner(const QString& ordner, const QString& name)
{
    for (const QString& e : QDir(ordner).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return slash(ordner) + e;
    return {};
}

bool istZeitraumName(const QString& name)
{
    bool ok = false;
    const int jahr = name.left(4).toInt(&ok);
    return name.size() >= 4 && ok && jahr >= 2005;
}

// A table whose header reads and whose size fits its record count.
bool tabelleStimmig(const QString& file)
{
    xbase::DbfHeader h;
    xbase::Error err;
    if (file.isEmpty() || !xbase::Table::readHeader(file.toStdString(), h, err))
        return false;
    const qint64 soll = qint64(h.headerLength) + qint64(h.recordCount) * qint64(h.recordLength);
    const qint64 ist = QFileInfo(file).size();
    return ist == soll || ist == soll + 1;
}

QString manifestFehler(const QString& ordner, const QString& manifest)
{
    QFile f(manifest);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("Die Prüfsummen-Datei der Datensicherung ist nicht lesbar.");
    const QList<QByteArray> zeilen = f.readAll().split('\n');
    for (const QByteArray& z : zeilen) {
        if (z.isEmpty())
            continue;
        const int trenner = z.indexOf("  ");
        const QByteArray hash = z.left(trenner);
        const QString rel = QString::fromUtf8(z.mid(trenner + 2));
        const QString datei = trenner == 64 ? pfadInnerhalb(ordner, rel) : QString();
        if (datei.isEmpty() || sha256Datei(datei) != hash.toLower())
            return QStringLiteral("Die Datei >") + rel +
                   QStringLiteral("< der Datensicherung fehlt oder stimmt nicht mit ihrer "
                                  "Prüfsumme überein.");
    }
    return {};
}

// Holds a table exclusively for the time of the restore.
struct Halt {
    std::unique_ptr<xbase::Table> t = std::make_unique<xbase::Table>();
    ~Halt()
    {
        if (t->isOpen())
            t->close();
    }
};
} // namespace

QStringList zeitraumOrdner(const QString& ordner)
{
    QStringList out;
    for (const QString& e :
         QDir(ordner).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
        if (istZeitraumName(e))
            out << e;
    return out;
}

QString SICHERUNGVOLLSTAENDIG(const QString& ordner)
{
    const QString o = slash(ordner);
    const QString manifest = o + kManifest;
    if (QFileInfo::exists(manifest)) {
        const QString fehler = manifestFehler(o, manifest);
        if (!fehler.isEmpty())
            return fehler;
    } else if (!QFileInfo(ohneSlash(o))
                    .fileName()
                    .contains(QLatin1String("_kpl"), Qt::CaseInsensitive)) {
        return QStringLiteral("Der Ordner ist keine vollständige Datensicherung (_kpl).");
    }
    for (const QString& t :
         {QStringLiteral("PRUEFUNG"), QStringLiteral("PRUEFER"), QStringLiteral("BERUFE")})
        if (!tabelleStimmig(imOrdner(o, t + QStringLiteral(".DBF"))))
            return QStringLiteral("Die Tabelle ") + t +
                   QStringLiteral(".DBF der Datensicherung fehlt, ist unvollständig oder "
                                  "beschädigt.");
    const QStringList zeitraeume = zeitraumOrdner(o);
    if (zeitraeume.isEmpty())
        return QStringLiteral("Es konnten keine Zeitraumordner gefunden werden.");
    for (const QString& z : zeitraeume)
        if (imOrdner(o + z, QStringLiteral("Liesmich.Txt")).isEmpty())
            return QStringLiteral("Dem Zeitraum-Ordner ") + z +
                   QStringLiteral(" der Datensicherung fehlt die Datei Liesmich.Txt.");
    return {};
}

WiederherstellungsErgebnis WIEDERHERSTELLUNG(QWidget*, const QString& datenpfad,
                                             const QString& ordner, const QString& ausnahme,
                                             bool behalten,
                                             const std::function<void(int, int)>& fortschritt)
{
    WiederherstellungsErgebnis r;
    const QString dp = slash(datenpfad);
    const QString quelle = slash(ordner);
    const QFileInfo dpInfo(ohneSlash(dp));
    const QString eltern = dpInfo.absolutePath() + QLatin1Char('/');
    const QString stufe = eltern + QLatin1Char('.') + dpInfo.fileName() + QStringLiteral(".neu");
    const QString alt = eltern + QLatin1Char('.') + dpInfo.fileName() + QStringLiteral(".alt");

    auto fehler = [&](const QString& problem, const QString& grund) {
        baumEntfernen(stufe);
        r.ok = false;
        r.problem = problem;
        r.grund = grund;
        return r;
    };

    if (imPfad(dp, quelle) || imPfad(quelle, dp))
        return fehler(quelle,
                      QStringLiteral("Die Datensicherung darf nicht im Datenpfad liegen und "
                                     "der Datenpfad nicht in der Datensicherung."));
    const QString unvollstaendig = SICHERUNGVOLLSTAENDIG(quelle);
    if (!unvollstaendig.isEmpty())
        return fehler(quelle, unvollstaendig);

    // No table of this program stays open; the two main tables are held exclusively.
    tables::DATABASECLOSE();
    Halt halte[2];
    const QString haupt[2] = {QStringLiteral("PRUEFUNG.DBF"), QStringLiteral("PRUEFER.DBF")};
    for (int i = 0; i < 2; ++i) {
        const QString f = imOrdner(dp, haupt[i]);
        xbase::Error err;
        if (!f.isEmpty() &&
            !halte[i].t->open(f.toStdString(), xbase::ShareMode::Exclusive, false, err))
            return fehler(haupt[i], QStringLiteral("Die Tabelle ") + haupt[i] +
                                        QStringLiteral(" ist noch geöffnet (anderer Arbeitsplatz "
                                                       "oder anderes Programm). Schließen Sie "
                                                       "sie dort zuerst."));
    }

    // What the new data path is made of: (source file, target relative path).
    std::vector<std::pair<QString, QString>> dateien;
    QStringList ordnerListe;
    QSet<QString> ausSicherung;
    auto ausgenommen = [&](const QString& name) {
        return !ausnahme.isEmpty() && name.startsWith(ausnahme, Qt::CaseInsensitive);
    };
    for (const QString& z : zeitraumOrdner(quelle)) {
        if (ausgenommen(z))
            continue;
        ordnerListe << z + QLatin1Char('/');
        for (const QString& e : baumEintraege(quelle + z)) {
            const QString rel = z + QLatin1Char('/') + e;
            if (e.endsWith(QLatin1Char('/'))) {
                ordnerListe << rel;
            } else {
                dateien.emplace_back(quelle + rel, rel);
                ausSicherung.insert(rel.toUpper());
            }
        }
    }
    for (const QString& e : QDir(quelle).entryList(QDir::Files, QDir::Name)) {
        if (e == kManifest)
            continue;
        dateien.emplace_back(quelle + e, e);
        ausSicherung.insert(e.toUpper());
    }
    for (const QString& e : baumEintraege(dp)) {
        const QString erster = e.section(QLatin1Char('/'), 0, 0);
        const bool wurzelDatei = !e.contains(QLatin1Char('/'));
        const bool zeitraum = istZeitraumName(erster) && !wurzelDatei;
        const bool nehmen = behalten || (!wurzelDatei && (!zeitraum || ausgenommen(erster)));
        if (!nehmen)
            continue;
        if (e.endsWith(QLatin1Char('/')))
            ordnerListe << e;
        else if (!ausSicherung.contains(e.toUpper()))
            dateien.emplace_back(dp + e, e);
    }

    qint64 bedarf = 0;
    for (const auto& d : dateien)
        bedarf += QFileInfo(d.first).size();
    const QStorageInfo platz(eltern);
    if (platz.isValid() && platz.bytesAvailable() < bedarf + 1024 * 1024)
        return fehler(eltern, QStringLiteral("Es ist nicht genügend freier Speicherplatz neben dem "
                                             "Datenpfad vorhanden (benötigt: %1 MB).")
                                  .arg(bedarf / (1024 * 1024) + 1));

    baumEntfernen(stufe);
    if (!QDir().mkpath(stufe))
        return fehler(stufe, QStringLiteral("Der Ordner konnte nicht angelegt werden."));
    for (const QString& o : ordnerListe)
        if (!QDir().mkpath(stufe + QLatin1Char('/') + o))
            return fehler(o, QStringLiteral("Der Ordner konnte nicht angelegt werden."));
    int erledigt = 0;
    for (const auto& [von, rel] : dateien) {
        ui::current().processEvents();
        if (ABBRUCH_ANGEFORDERT) {
            r.abgebrochen = true;
            return fehler(rel, QStringLiteral("Die Wiederherstellung wurde abgebrochen."));
        }
        if (!kopiereGeprueft(von, stufe + QLatin1Char('/') + rel))
            return fehler(rel, QStringLiteral("Die Kopie stimmt nicht mit der Quelle überein oder "
                                              "konnte nicht geschrieben werden."));
        if (fortschritt)
            fortschritt(++erledigt, int(dateien.size()));
    }

    // The swap: two renames on one file system; the old contents go only after both succeeded.
    baumEntfernen(alt);
    const QString dpName = ohneSlash(dp);
    if (!sicherungUmbenennen()(dpName, alt))
        return fehler(dpName, QStringLiteral("Der Datenpfad konnte nicht umbenannt werden."));
    if (!sicherungUmbenennen()(stufe, dpName)) {
        sicherungUmbenennen()(alt, dpName);
        return fehler(dpName, QStringLiteral("Der neue Datenpfad konnte nicht an seine Stelle "
                                             "gesetzt werden."));
    }
    for (Halt& h : halte)
        if (h.t->isOpen())
            h.t->close();
    baumEntfernen(alt);
    r.ok = true;
    return r;
}

} // namespace edk::admin
