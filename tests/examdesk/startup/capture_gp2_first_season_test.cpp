// A board's first season on a fresh data path: the group configuration's defaults of both parts,
// made through the real window, store a weighting that the results' check accepts, and the Teil-2
// capture computes a candidate with it.
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Wichtungspruefung.h"
#include "common/tables/Tabellen_Struktur.h"
#include "examdesk/capture_gp2/Window_ERFGP2.h"
#include "examdesk/capture_gp2/capture_gp2_fixture.h"
#include "examdesk/groups/Window_KONFIG.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using capturetest::CaptureTest;
using testsupport::context;

namespace
{

const QString kPeriod = QStringLiteral("2025SO");

class FirstSeasonTest : public CaptureTest
{
  protected:
    void SetUp() override
    {
        CaptureTest::SetUp();
        // A fresh data path: the default-group table is there, still empty.
        ASSERT_TRUE(tables::DAT_CREATE(context(), nullptr, dp + QStringLiteral("PARAM")));
        examiners({{{"PRNAME", "Lehrer"}, {"GRUPPE", "1"}},
                   {{"PRNAME", "Meister"}, {"GRUPPE", "2"}},
                   {{"PRNAME", "Geselle"}, {"GRUPPE", "3"}}});
    }

    static void click(QWidget* w)
    {
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton);
    }

    // F3 on a fresh data path: the period's table is made with the defaults of Teil 1; then
    // "Gruppen-Standard" and "Speichern" for Teil 1, a click on the part box, and the same for
    // Teil 2.
    void defaultsOfBothParts()
    {
        edk::groups::KONFIG_WND w(context(), nullptr);
        w.show();
        auto* save = w.findChild<QPushButton*>(QStringLiteral("PSHSAVE"));
        auto* standard = w.findChild<QPushButton*>(QStringLiteral("PSHSTANDARD"));
        auto* part = w.findChild<QCheckBox*>(QStringLiteral("CHK2"));
        auto label = [&](const char* n) { return w.findChild<QLabel*>(n)->text(); };
        ui->replies = {ui::Reply::Yes /* create */, ui::Reply::Yes /* overwrite */};
        ASSERT_TRUE(w.SETUP(kPeriod)) << ui->log().join('\n').toStdString();
        ui->replies = {ui::Reply::Yes, ui::Reply::Yes};
        click(standard);
        if (save->isEnabled())
            click(save);

        click(part);
        EXPECT_EQ(part->text(), QStringLiteral("Gesellenprüfung Teil 2  [1]"));
        // The window shows the stored Teil 2, nothing of Teil 1.
        EXPECT_EQ(label("TXT105"), "2");
        EXPECT_EQ(label("TXT104"), kPeriod + QStringLiteral(" * Teil 2 * VO2021 * Beruf Eins"));
        for (int n : {1, 3, 78, 79, 86, 87})
            EXPECT_TRUE(w.sle(n)->text().isEmpty()) << n;

        click(standard);
        EXPECT_EQ(w.sle(78)->text(), "Kundenauftrag");
        EXPECT_EQ(w.sle(100)->text(), "70");
        ui->boxes.clear();
        click(save);
        for (const ui::ShownBox& b : ui->boxes)
            EXPECT_FALSE(b.caption.startsWith(QStringLiteral("Fehler"))) << b.text.toStdString();
        EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("gespeichert !")))
            << ui->log().join('\n').toStdString();
        ui->replies.clear();
    }
};

} // namespace

TEST_F(FirstSeasonTest, DefaultsOfBothPartsGiveResults)
{
    defaultsOfBothParts();
    const QString table = kPeriod + QStringLiteral("/25SO_WICHTUNG");
    const QJsonArray stored = dbfread(table);
    QJsonObject teil2;
    for (const QJsonValue& v : stored)
        if (v.toObject()["TEIL"].toString() == "2" &&
            v.toObject()["KZ"].toString().trimmed() == "1")
            teil2 = v.toObject();
    EXPECT_EQ(teil2["WIG"].toString().trimmed(), "70");
    EXPECT_EQ(teil2["G11"].toString().trimmed(), "70");
    EXPECT_EQ(teil2["FG2"].toString().trimmed(), "30");
    EXPECT_EQ(teil2["GW1"].toString().trimmed(), "36");
    edk::Tabellenadapter db(context(), nullptr);
    EXPECT_TRUE(edk::PRUEFWICHTUNG(context(), nullptr, db, kPeriod))
        << ui->log().join('\n').toStdString();

    // F6: the Teil-2 capture loads a candidate and computes the result.
    using gp2test::bereichssatz;
    candidates({{{"JAHR_G", kPeriod},
                 {"PNR_G", "1"},
                 {"NAME", "Abel"},
                 {"P1_G", "Lehrer"},
                 {"P2_G", "Meister"},
                 {"P3_G", "Geselle"},
                 {"PP", "21"},
                 {"VERSION", "VO2021"},
                 {"G1_G", bereichssatz({"80", "80", "80", "", "", "", "", "", "", "", "", "", "",
                                        "", "", "70", "70", "70"},
                                       true)},
                 {"G2_G", bereichssatz({"60", "60", "60"}, false)},
                 {"G3_G", bereichssatz({"60", "60", "60"}, false)},
                 {"G4_G", bereichssatz({"50", "50", "50"}, false)}}});
    ui->boxes.clear();
    edk::gp2::ERFGP2_WND gp2(context(), groups, candidateServices, nullptr);
    ASSERT_TRUE(gp2.SETUP(kPeriod)) << ui->log().join('\n').toStdString();
    gp2.modell().laden(1);
    EXPECT_EQ(gp2.SATZNUMMER(), 1) << ui->log().join('\n').toStdString();
    EXPECT_FALSE(ui->shown(QString(), QStringLiteral("keine Ergebnisse")));
    EXPECT_TRUE(gp2.modell().z().aktiv(QStringLiteral("PSHWERT")));
    EXPECT_FALSE(gp2.findChild<QLabel*>(QStringLiteral("TXT7"))->text().isEmpty());
}
