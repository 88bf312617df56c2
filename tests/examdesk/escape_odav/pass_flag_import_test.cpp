// The pass flag OK after the exchange-folder import: the Teil-1 credit it takes over decides the
// flag from the parts the record then holds, both ways, whatever flag was stored.
#include "escape_fixture.h"
#include "examdesk/escape_odav/ESC_Import.h"
#include "examdesk/support/candidate_services_fake.h"
#include "support/bestandene_teile.h"
#include "support/run_context.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace edk;
using namespace edk::escape;
using escapetest::EscapeTest;

// A stored candidate whose Teil-2 areas passed with a Teil-2 credit of 40 and who has no Teil-1
// credit yet; the exchange folder's participant brings one (T1_ERGEB): (a) 5, a total below 50,
// under a stored flag T; (b) 20, a total of 60, under a stored flag F.
TEST_F(EscapeTest, ThePassFlagFollowsTheTeil1CreditTheImportTakesOver)
{
    const struct {
        const char* name;
        double t1;
        const char* gespeichert;
        const char* ok;
    } faelle[] = {
        {"pass taken away", 5, "T", "F"},
        {"pass given", 20, "F", "T"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        tables::DATABASECLOSE(testsupport::context());
        for (const QString& n : QDir(dp).entryList({"PRUEFUNG.*", "*.CDX"}, QDir::Files))
            ASSERT_TRUE(QFile::remove(dp + n)) << n.toStdString();
        ASSERT_TRUE(tables::DAT_CREATE(testsupport::context(), nullptr, dp + "PRUEFUNG"));
        groupstest::Fields satz{
            {"AVNR", "501_1"}, {"NAME", "Person1, Paula"}, {"JAHR", "2023SO"}, {"PP_G", "40"}};
        testsupport::alsBestandenGespeichert(satz);
        satz["PP"] = QString();
        satz["OK"] = f.gespeichert;
        stored({satz});
        const QJsonObject pt{{"PERSNUMMER", "101"}, {"P_NUMMER", 1},
                             {"PR_KREIS", "Nord"},  {"PRUEF_ART", "Gesellenprüfung"},
                             {"JAHR", "2024"},      {"PERIODE", "SOMMER"},
                             {"T1_ERGEB", f.t1}};
        phTabellen(
            QJsonDocument(QJsonObject{{"PHLLROLL", QJsonArray{QJsonObject{{"PERSNUMMER", "101"},
                                                                          {"BAV_NR", 501},
                                                                          {"BAV_INTERN", 1}}}},
                                      {"PHPRTEIL", QJsonArray{pt}},
                                      {"PHADRESS", QJsonArray{QJsonObject{{"PERSNUMMER", "101"},
                                                                          {"NAME1", "Person1"},
                                                                          {"VNAME", "Paula"}}}}})
                .toJson());
        EscImportAuftrag a;
        a.ordner = ordner;
        a.art = QStringLiteral("Gesellenprüfung");
        a.jahr = "2024";
        a.periode = "SOMMER";
        candidatestest::FakeCandidateServices dienste;
        bool laeuft = true;
        const EscImportErgebnis e =
            ESCAPEIMPORTLAUF(testsupport::context(), nullptr, a, &laeuft, &dienste);
        EXPECT_EQ(e.gelesen, 1) << ui->log().join("\n").toStdString();
        const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
        ASSERT_EQ(recs.size(), 1);
        const QJsonObject o = recs[0].toObject();
        EXPECT_EQ(o.value("PP").toString().replace(',', '.').toDouble(), f.t1);
        // dbfread gives a logical as a JSON boolean.
        EXPECT_EQ(o.value("OK"), QJsonValue(f.ok == QLatin1String("T")));
        ui->boxes.clear();
    }
}
