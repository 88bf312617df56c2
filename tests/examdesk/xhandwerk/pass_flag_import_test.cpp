// The pass flag OK after the xHandwerk import: the Teil-1 points it takes over from an earlier
// examination piece decide the flag from the parts the record then holds, both ways.
#include "import_fixture.h"

#include "support/bestandene_teile.h"

using namespace edk;
using namespace edk::xhw;
using namespace xhwtest;

// A stored candidate whose Teil-2 areas passed with a Teil-2 credit of 40 and who has no Teil-1
// points yet; the participant file brings them as an earlier piece of Teil 1, credited at the
// Teil-1 weight of 30: (a) 16 of 100 (4,8, a total below 50) under a stored flag T; (b) 70 of
// 100 (21, a total of 61) under a stored flag F. The stored record is overwritten after the
// question.
TEST_F(XhwImport, ThePassFlagFollowsTheTeil1PointsTheImportTakesOver)
{
    const struct {
        const char* name;
        const char* punkte;
        bool gespeichert;
        const char* ok;
    } faelle[] = {
        {"pass taken away", "16", true, "F"},
        {"pass given", "70", false, "T"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        ui->boxes.clear();
        groupstest::Fields satz{{"AVNR", "AV700001"},
                                {"NAME", "Muster, Ida"},
                                {"JAHR", "2023SO"},
                                {"JAHR_G", "2024SO"},
                                {"PP_G", "40"}};
        testsupport::alsBestandenGespeichert(satz);
        satz.erase("OK");
        satz["PP"] = QString();
        tables::DATABASECLOSE(testsupport::context());
        for (const QString& alt : QDir(dp).entryList({"PRUEFUNG.*", "IN*.*"}, QDir::Files))
            QFile::remove(dp + alt);
        ASSERT_TRUE(tables::DAT_CREATE(testsupport::context(), nullptr, dp + "PRUEFUNG"));
        stored({satz});
        {
            // The stored flag (a logical, which the fixture's text writer does not set).
            std::unique_ptr<tables::Db> db = testsupport::context().engine().open(
                dp + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Exclusive);
            ASSERT_TRUE(db && db->isOpen() && db->goTo(1));
            ASSERT_TRUE(db->putLog(QStringLiteral("OK"), f.gespeichert));
            EXPECT_TRUE(db->close());
        }
        const QString datei =
            schreibe("punkte.xml",
                     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Teilnehmerliste>\n"
                     "<Teilnahme jahr=\"2024\" zeitraum=\"Sommer\" zeitpunkt=\"GP/AP\">\n"
                     "<Pruefling><Ausbildungsnummer>AV700001</Ausbildungsnummer><Nachname>Muster"
                     "</Nachname><Vorname>Ida</Vorname>"
                     "<Ablegung><Pruefung jahr=\"2023\" zeitraum=\"Sommer\" zeitpunkt=\"GP/AP\">"
                     "</Pruefung></Ablegung>"
                     "<Uebernahme referenz=\"urn:xhwk:Prüfung/BGBLI/2008/1413/1/PR/1\">" +
                         QByteArray(f.punkte) +
                         "</Uebernahme></Pruefling>\n</Teilnahme>\n</Teilnehmerliste>\n");
        ui->replies.push_back(ui::Reply::Yes); // overwrite the stored candidate
        candidatestest::FakeCandidateServices dienste;
        const QString protokoll = importiere(datei, &dienste);
        const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
        ASSERT_EQ(recs.size(), 1);
        const QJsonObject o = recs[0].toObject();
        EXPECT_EQ(o.value("PP100").toString(), QLatin1String(f.punkte)) << protokoll.toStdString();
        // dbfread gives a logical as a JSON boolean.
        EXPECT_EQ(o.value("OK"), QJsonValue(f.ok == QLatin1String("T")));
    }
}
