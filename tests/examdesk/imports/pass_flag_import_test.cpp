// The pass flag OK after the imports that write a part's points into the candidate table: it is
// decided from the parts the record holds once the row is written, both ways, never taken from
// the flag stored before nor from the file's own flag. (The ODAV import writes no points.)
#include "csv_lauf_fixture.h"
#include "dbf_fixture.h"

#include "support/bestandene_teile.h"

using namespace csvlauftest;

namespace
{

// A candidate whose Teil-2 areas passed (bestandene_teile.h) with a Teil-2 credit of 40, whose
// Teil-1 credit is `pp` (empty: no Teil-1 result yet), with the stored flag `ok`: a Teil-1 credit
// below 10 leaves the total below 50 (failed), one of 20 makes 60 (passed).
Satz kandidat(const QString& pp, const QString& ok)
{
    Satz s{{"AVNR", "123"},      {"NAME", "Muster, Max"}, {"JAHR", "2024SO"}, {"PNR", "001"},
           {"JAHR_G", "2025WI"}, {"PNR_G", "001"},        {"PP_G", "40"}};
    testsupport::alsBestandenGespeichert(s);
    s["PP"] = pp;
    s["OK"] = ok;
    return s;
}

// Writes `werte` (field -> text) into the first record of the DBF file `datei` byte for byte, at
// the positions its header gives the fields.
void feldBytes(const QString& datei, const std::map<QString, QString>& werte)
{
    QJsonObject o;
    for (const auto& [k, v] : werte)
        o[k] = v;
    const QString script = QStringLiteral("import sys, json, struct\n"
                                          "werte = json.loads(sys.argv[2])\n"
                                          "with open(sys.argv[1], 'r+b') as f:\n"
                                          "    kopf = f.read(32)\n"
                                          "    laenge = struct.unpack('<H', kopf[8:10])[0]\n"
                                          "    pos, felder = 1, {}\n"
                                          "    while True:\n"
                                          "        d = f.read(32)\n"
                                          "        if d[0] == 0x0D: break\n"
                                          "        name = d[:11].split(b'\\0')[0].decode()\n"
                                          "        felder[name] = (pos, d[16])\n"
                                          "        pos += d[16]\n"
                                          "    for k, v in werte.items():\n"
                                          "        p, n = felder[k]\n"
                                          "        f.seek(laenge + p)\n"
                                          "        f.write(v.encode('cp850').ljust(n)[:n])\n");
    QString out;
    const int rc = testsupport::runProgram(
        testsupport::systemPython(),
        {QStringLiteral("-c"), script, datei,
         QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))},
        &out);
    ASSERT_EQ(rc, 0) << out.toStdString();
}

QStringList dbfProtokoll(const QString& datei)
{
    return edk::fromAnsi(readAll(datei)).split("\r\n");
}

} // namespace

// Each import that writes points x both directions of the verdict: (a) a flag T whose record the
// imported Teil-1 credit makes fail; (b) a flag F whose record the imported credit makes pass.
// The file's own OK says the opposite of the verdict.
TEST_F(ImportsCsvLauf, ThePassFlagFollowsThePartsAfterEveryImportThatWritesPoints)
{
    enum class Art { Csv, CsvErsetzt, Dbf };
    const struct {
        const char* name;
        Art art;
        const char* datei; // the file's Teil-1 value: PP100 (CSV) or PP (DBF)
        const char* pp;    // the Teil-1 credit stored after the run
        const char* ok;
    } faelle[] = {
        {"CSV, pass taken away", Art::Csv, "20,00", "6,00", "F"},
        {"CSV, pass given", Art::Csv, "70,00", "21,00", "T"},
        {"CSV replacing a stored Teil 1, pass taken away", Art::CsvErsetzt, "20,00", "6,00", "F"},
        {"CSV replacing a stored Teil 1, pass given", Art::CsvErsetzt, "70,00", "21,00", "T"},
        {"DBF row by row, pass taken away", Art::Dbf, "5", "5", "F"},
        {"DBF row by row, pass given", Art::Dbf, "20", "20", "T"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        const bool bestehen = QLatin1String(f.ok) == QLatin1String("T");
        const QString dateiOk = bestehen ? QStringLiteral("F") : QStringLiteral("T");
        if (f.art != Art::Dbf) {
            // The stored record lacks Teil 1, or holds the other verdict's Teil 1 (which the
            // user lets the file's replace), and the flag the verdict will change.
            Satz satz = kandidat({}, dateiOk);
            if (f.art == Art::CsvErsetzt) {
                satz["PP100"] = bestehen ? "20,00" : "70,00";
                satz["PP"] = bestehen ? "6,00" : "21,00";
            }
            makePruefung({satz});
            // PP100 is the Teil-1 value a list brings (PP follows it by the weight of 30); the
            // file's OK column is no field the import takes.
            lesen({"AVNR", "NAME", "STRASSE", "PLZ", "ORT", "PP100", "OK"},
                  {{"123", "Muster, Max", "Weg 1", "11111", "A-Stadt", f.datei, dateiOk}});
            vorschau({0});
            if (f.art == Art::CsvErsetzt)
                ui->replies.push_back(ui::Reply::Yes); // take the changed values over
            const CsvLaufErgebnis r = lauf();
            EXPECT_TRUE(r.gestartet) << ui->log().join("\n").toStdString();
            EXPECT_EQ(r.bearbeitet, 1) << protokoll().join("\n").toStdString();
        } else {
            // A new record from a move-out copy whose flag says the opposite of its parts.
            makePruefung({});
            Satz zeile = kandidat(f.datei, dateiOk);
            std::map<QString, QString> bereiche;
            for (const char* g : {"G1_G", "G2_G", "G3_G", "G4_G"})
                bereiche[QLatin1String(g)] = zeile.extract(QLatin1String(g)).mapped();
            pyDbf(aus + "KOPIE.DBF", "fp", {zeile});
            // python's dbf drops a text's leading blanks: the area results, which stand at fixed
            // positions, are put into the record's bytes as they are.
            feldBytes(aus + "KOPIE.DBF", bereiche);
            DbfImport d{context};
            d.dateiWahl(nullptr, aus + "KOPIE.DBF");
            d.rb1();
            ui->replies = {ui::Reply::No}; // no task tables
            const DbfLaufErgebnis r = DBFIMPORT_LAUF(
                context, nullptr, {d.datei, true, true, false, d.gewaehlt()}, gruppen);
            EXPECT_EQ(r.importiert, 1) << dbfProtokoll(r.protokoll).join("\n").toStdString();
        }
        const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
        ASSERT_EQ(recs.size(), 1);
        const QJsonObject o = recs[0].toObject();
        if (f.art != Art::Dbf) {
            EXPECT_EQ(o["PP100"].toString(), QLatin1String(f.datei));
        }
        EXPECT_EQ(o["PP"].toString(), QLatin1String(f.pp));
        EXPECT_EQ(o["OK"].toString(), QLatin1String(f.ok));
        tables::DATABASECLOSE(context);
        ui->boxes.clear();
        ui->replies.clear();
    }
}
