// certdesk's tables: VORLAGEN created and widened (read back with python3-dbfread), the built-in
// trade areas, the start-up check, the opening by name, and a template table held open by
// another process.
#include "certdesk_fixture.h"
#include "common/foundation/RunContext.h"
#include "support/run_context.h"

#include "certdesk/Tabellen_Druck.h"
#include "common/tables/Berufe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace certdesktest;
namespace cd = edk::certdesk;

namespace
{

// The table as dbfread reads it: fields, live records, deleted count and code-page byte.
QJsonObject dbfread(const QString& file)
{
    const char* script = R"(
import json, sys
from dbfread import DBF
t = DBF(sys.argv[1], encoding='cp850', load=True)
print(json.dumps({'fields': [[f.name, f.type, f.length] for f in t.fields],
                  'records': [dict(r) for r in t.records], 'deleted': len(t.deleted),
                  'codepage': t.header.language_driver}, ensure_ascii=False))
)";
    QString out;
    const int rc = testsupport::runProgram(testsupport::systemPython(), {"-c", script, file}, &out);
    EXPECT_EQ(rc, 0) << out.toStdString();
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

QString felder(const QJsonObject& t)
{
    QStringList f;
    for (const QJsonValue& v : t["fields"].toArray()) {
        const QJsonArray a = v.toArray();
        f << a[0].toString() + " " + a[1].toString() + QString::number(a[2].toInt());
    }
    return f.join(", ");
}

// A second process that keeps a shared open on the table (a read lock on its open mark, as
// every open of the engine takes) until its input closes.
class FremderZugriff
{
  public:
    explicit FremderZugriff(const QString& file)
    {
        const char* script = R"(
import fcntl, os, struct, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack('hh4xqqi4x', fcntl.F_RDLCK, 0, 0x7FFFFFFF, 1, 0))
print('offen', flush=True)
sys.stdin.read()
)";
        p_.start(testsupport::systemPython(), {"-c", script, file});
        p_.waitForReadyRead(10000);
        offen_ = p_.readAll().contains("offen");
    }
    ~FremderZugriff()
    {
        p_.closeWriteChannel();
        p_.waitForFinished(5000);
    }
    bool offen() const { return offen_; }

  private:
    QProcess p_;
    bool offen_ = false;
};

} // namespace

TEST_F(CertdeskTest, TemplateTableCreatedAsOemTable)
{
    grundtabellen();
    EXPECT_TRUE(cd::DAT_PRUEF(testsupport::context(), nullptr));
    const QJsonObject t = dbfread(daten + "VORLAGEN.DBF");
    EXPECT_EQ(felder(t), "BEGRIFF C50, DATEI C30, FACHB C1, ART C2, POS C2");
    EXPECT_EQ(t["records"].toArray().size(), 0);
    // The same code-page byte as the other OEM tables of the data path.
    EXPECT_EQ(t["codepage"].toInt(), dbfread(daten + "PRUEFER.DBF")["codepage"].toInt());
    EXPECT_NE(t["codepage"].toInt(), 0);
    EXPECT_TRUE(
        cd::DB_PRUEF(testsupport::context(), nullptr, daten, "VORLAGEN", "DATEI", QString(), 30));
    EXPECT_TRUE(ui->boxes.empty()) << boxes().toStdString();
}

// A data path without template rows gets the program's samples with its template table (read
// back with python3-dbfread); a board's own file in "Formular/" stays beside them.
TEST_F(CertdeskTest, NewTemplateTableComesWithTheSamples)
{
    const QString altProgramm = testsupport::context().PROGRAMMPFAD;
    testsupport::context().PROGRAMMPFAD = root.file("programm") + "/";
    const QString quelle = QStringLiteral(EDK_SOURCE_DIR "/resources/program/Formular/");
    for (const QString& d : QDir(quelle).entryList(QDir::Files))
        datei(testsupport::context().PROGRAMMPFAD + "Formular/" + d, [&] {
            QFile f(quelle + d);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }());
    for (const bool eigenerOrdner : {false, true}) {
        SCOPED_TRACE(eigenerOrdner);
        QFile::remove(daten + "VORLAGEN.DBF");
        QDir(daten + "Formular").removeRecursively();
        if (eigenerOrdner)
            datei(daten + "Formular/Eigen.dotx");
        grundtabellen();
        EXPECT_TRUE(cd::DAT_PRUEF(testsupport::context(), nullptr));
        const QJsonArray saetze = dbfread(daten + "VORLAGEN.DBF")["records"].toArray();
        EXPECT_EQ(saetze.size(), 40);
        EXPECT_EQ(QDir(daten + "Formular").entryList(QDir::Files).size(), eigenerOrdner ? 7 : 6);
        EXPECT_EQ(QFileInfo::exists(daten + "Formular/Eigen.dotx"), eigenerOrdner);
        EXPECT_TRUE(cd::DB_PRUEF(testsupport::context(), nullptr, daten, "VORLAGEN", "DATEI",
                                 QString(), 30));
        EXPECT_TRUE(ui->boxes.empty()) << boxes().toStdString();
    }
    testsupport::context().PROGRAMMPFAD = altProgramm;
}

TEST_F(CertdeskTest, TemplateTableWidened)
{
    struct Fall {
        const char* name;
        tables::Structure alt;
        const char* datei; // DATEI of the kept records after the upgrade
    } faelle[] = {
        {"DATEI 20",
         {{"BEGRIFF", 'C', 50, 0},
          {"DATEI", 'C', 20, 0},
          {"FACHB", 'C', 1, 0},
          {"ART", 'C', 2, 0},
          {"POS", 'C', 2, 0}},
         "Zeugnis_T2.dotx"},
        {"without DATEI",
         {{"BEGRIFF", 'C', 50, 0}, {"FACHB", 'C', 1, 0}, {"ART", 'C', 2, 0}, {"POS", 'C', 2, 0}},
         ""},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        ui->boxes.clear();
        tabelle("VORLAGEN", f.alt);
        Felder a{{"BEGRIFF", "Zeugnis Teil 2 ä"}, {"FACHB", "1"}, {"ART", "22"}, {"POS", "01"}};
        if (f.alt.size() == 5)
            a["DATEI"] = "Zeugnis_T2.dotx";
        saetze("VORLAGEN", {a, {{"BEGRIFF", "weg"}}, {{"BEGRIFF", "Niederschrift"}}});
        {
            auto db = testsupport::context().engine().open(daten + "VORLAGEN.DBF",
                                                           tables::Share::Exclusive);
            ASSERT_TRUE(db->goTo(2) && db->deleteRecord());
            EXPECT_TRUE(db->close());
        }
        // The widening changes the table only after the question, which offers "Nein".
        const QByteArray before = [&] {
            QFile t(daten + "VORLAGEN.DBF");
            return t.open(QIODevice::ReadOnly) ? t.readAll() : QByteArray();
        }();
        EXPECT_FALSE(cd::DB_PRUEF(testsupport::context(), nullptr, daten, "VORLAGEN", "DATEI",
                                  QString(), 30));
        ASSERT_FALSE(ui->boxes.empty());
        EXPECT_EQ(ui->boxes.back().kind, ui::Kind::Question);
        EXPECT_EQ(ui->boxes.back().reply, ui::Reply::No);
        EXPECT_FALSE(ui->shown("Hinweis", "beendet."));
        {
            QFile t(daten + "VORLAGEN.DBF");
            ASSERT_TRUE(t.open(QIODevice::ReadOnly));
            EXPECT_EQ(t.readAll(), before);
        }
        ui->replies.push_back(ui::Reply::Yes);
        EXPECT_TRUE(cd::DB_PRUEF(testsupport::context(), nullptr, daten, "VORLAGEN", "DATEI",
                                 QString(), 30));
        EXPECT_TRUE(ui->shown("Datenbank-Reorganisation", daten + "VORLAGEN.DBF"));
        EXPECT_TRUE(ui->shown("Hinweis", "beendet."));
        const QJsonObject t = dbfread(daten + "VORLAGEN.DBF");
        EXPECT_EQ(felder(t), "BEGRIFF C50, DATEI C30, FACHB C1, ART C2, POS C2");
        const QJsonArray r = t["records"].toArray();
        ASSERT_EQ(r.size(), 2);
        EXPECT_EQ(t["deleted"].toInt(), 0);
        EXPECT_EQ(r[0].toObject()["BEGRIFF"].toString(), "Zeugnis Teil 2 ä");
        EXPECT_EQ(r[0].toObject()["DATEI"].toString(), QString::fromLatin1(f.datei));
        EXPECT_EQ(r[0].toObject()["ART"].toString(), "22");
        EXPECT_EQ(r[1].toObject()["BEGRIFF"].toString(), "Niederschrift");
    }
}

// A template table whose field list was cut (the terminator and the header length moved forward
// together) is named with the reason and never taken for one to widen.
TEST_F(CertdeskTest, DamagedTemplateTableIsNamedNotWidened)
{
    tabelle("VORLAGEN", tables::DBSTRUC_VORLAGEN());
    const QString file = daten + "VORLAGEN.DBF";
    {
        QFile t(file);
        ASSERT_TRUE(t.open(QIODevice::ReadWrite));
        ASSERT_TRUE(t.seek(32 + 32) && t.putChar('\x0D'));
        ASSERT_TRUE(t.seek(8) && t.putChar(char(32 + 32 + 1)) && t.putChar(0));
    }
    const QByteArray before = [&] {
        QFile t(file);
        return t.open(QIODevice::ReadOnly) ? t.readAll() : QByteArray();
    }();
    ui->replies.push_back(ui::Reply::Yes); // a question would be answered "Ja"
    EXPECT_FALSE(
        cd::DB_PRUEF(testsupport::context(), nullptr, daten, "VORLAGEN", "DATEI", QString(), 30));
    EXPECT_TRUE(ui->shown("Datenbank-Überprüfung", "die Felder ergeben")) << boxes().toStdString();
    EXPECT_FALSE(ui->shown("Datenbank-Reorganisation")) << boxes().toStdString();
    QFile t(file);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), before);
}

TEST_F(CertdeskTest, TemplateTableHeldOpenElsewhere)
{
    tabelle("VORLAGEN", tables::DBSTRUC_VORLAGEN());
    FremderZugriff anderer(daten + "VORLAGEN.DBF");
    ASSERT_TRUE(anderer.offen());
    // The check reads the layout beside the other workstation's open.
    EXPECT_TRUE(
        cd::DB_PRUEF(testsupport::context(), nullptr, daten, "VORLAGEN", "DATEI", QString(), 30));
    EXPECT_TRUE(ui->boxes.empty()) << boxes().toStdString();
    // A widening needs the table alone: it fails with its messages, the table stays.
    ui->replies.push_back(ui::Reply::Yes);
    EXPECT_FALSE(
        cd::DB_PRUEF(testsupport::context(), nullptr, daten, "VORLAGEN", "DATEI", QString(), 40));
    EXPECT_TRUE(ui->shown("Datenbank-Reorganisation"));
    EXPECT_EQ(felder(dbfread(daten + "VORLAGEN.DBF")),
              "BEGRIFF C50, DATEI C30, FACHB C1, ART C2, POS C2");
}

TEST_F(CertdeskTest, BuiltInTradeAreas)
{
    tabelle("BERUFE", tables::DBSTRUC_BERUFE());
    cd::HOLEBERUFE(testsupport::context(), nullptr);
    EXPECT_TRUE(
        ui->shown("Berufe-Datenbank", "Es bestehen keine Einträge in der Berufe-Datenbank !"));
    QStringList paare;
    for (const QJsonValue& v : dbfread(daten + "BERUFE.DBF")["records"].toArray()) {
        const QJsonObject o = v.toObject();
        paare << o["BERUF"].toString() + "|" + o["KURZ"].toString() + "|" + o["LANG"].toString() +
                     o["FOLGE"].toString();
    }
    EXPECT_EQ(
        paare,
        QStringList(
            {"Energie- und Gebäudetechnik|EnGeb|", "Automatisierungs- und Systemtechnik|Auto|",
             "Gebäudesystemintegration|GebSys|", "Geräte-,IT- und Bürosystemtechnik|GeItBueSys|",
             "Sende-,Empfangs- und Breitbandtechnik|SeEmBr|",
             "Brandschutz- und Gefahrenmeldeanlagen|BrandsGefahr|",
             "Telekommunikationstechnik|Telekom|", "Maschinen- und Antriebstechnik|Masch|"}));
    EXPECT_EQ(testsupport::context().runTables().BERUFSLISTE.size(), 8);
    EXPECT_EQ(testsupport::context().runTables().BERUFSORDNER.value(6), "7_Telekom");
    // A filled table is read, not filled again.
    ui->boxes.clear();
    cd::HOLEBERUFE(testsupport::context(), nullptr);
    EXPECT_TRUE(ui->boxes.empty());
    EXPECT_EQ(dbfread(daten + "BERUFE.DBF")["records"].toArray().size(), 8);
}

TEST_F(CertdeskTest, StartCheckAndOpeningByName)
{
    // A data path that does not exist yet is created; without PRUEFUNG the answer is false
    // without a message.
    testsupport::context().settings().UserPath = daten + "NEU/";
    EXPECT_FALSE(cd::DAT_PRUEF(testsupport::context(), nullptr));
    EXPECT_TRUE(QDir(daten + "NEU").exists());
    EXPECT_TRUE(ui->boxes.empty()) << boxes().toStdString();
    testsupport::context().settings().UserPath = daten;

    grundtabellen();
    struct Fall {
        const char* name;
        bool ok;
        const char* box;
    } faelle[] = {
        {"PRUEFUNG", true, nullptr},
        {"Pruefung", false, "Versuch unbekannten Server zu öffnen !!"},
        {"VORLAGEN", false, "ist nicht vorhanden !"},
        {"PARAM", false, "Versuch unbekannten Server zu öffnen !!"},
    };
    for (const Fall& f : faelle) {
        ui->boxes.clear();
        EXPECT_EQ(cd::OPENDB(testsupport::context(), QString::fromLatin1(f.name)), f.ok) << f.name;
        if (f.box) {
            EXPECT_TRUE(boxes().contains(QString::fromUtf8(f.box))) << boxes().toStdString();
        }
    }
    ui->boxes.clear();
    EXPECT_FALSE(cd::DAT_CREATE(testsupport::context(), nullptr, daten + "PRUEFUNG"));
    EXPECT_TRUE(boxes().contains("kann in diesem Programm nicht generiert werden."));
    EXPECT_FALSE(
        cd::DB_PRUEF(testsupport::context(), nullptr, daten, "FEHLT", "DATEI", QString(), 30));
    EXPECT_TRUE(ui->shown("Datenbank-Überprüfung", "Das Programm wird beendet."));

    // The index format follows the candidate table's header; no index file is erased.
    datei(daten + "INNR.CDX");
    EXPECT_EQ(cd::INDEXFORMAT(daten), "DBFCDX");
    datei(daten + "Pruefung.dbt");
    EXPECT_EQ(cd::INDEXFORMAT(daten), "DBFCDX") << "a stray DBT beside a FoxPro table";
    EXPECT_TRUE(QFile::exists(daten + "INNR.CDX"));
}
