// The DBF import's run takes the records that were listed and checked: a copy replaced or changed
// between the listing and "Ausführen" is refused whole and named, on both roads, and the target
// stays as it was. Copies written by Python's dbf module.
#include "dbf_fixture.h"

using namespace dbftest;

namespace
{

TEST_F(ImportsDbf, TheRunTakesTheListedRecordsOrNothing)
{
    ASSERT_TRUE(tables::DAT_CREATE(context, nullptr, dp + "PRUEFER"));
    makePruefung({});
    struct Fall {
        const char* name;
        QStringList danach; // the copy written over the listed one
        bool ganz;          // the whole file replaces the table, else the rows one by one
        const char* befund;
    };
    const Fall faelle[] = {
        {"a name changed, row by row", {"Anna Alt", "Xaver Neu"}, false, "Satz >2<"},
        {"a name changed, whole file", {"Anna Alt", "Xaver Neu"}, true, "Satz >2<"},
        {"a record added, whole file",
         {"Anna Alt", "Bernd Bau", "Carla Chor"},
         true,
         "sie enthält 3 Datensätze, aufgelistet waren 2"},
    };
    {
        std::unique_ptr<tables::Db> t =
            context.engine().open(dp + "PRUEFER.DBF", tables::Share::Exclusive);
        ASSERT_TRUE(t && t->appendBlank() && t->putStr("PRNAME", "Vorher") && t->flush());
    }
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const QString datei = aus + "GELISTET_PRUEFER.DBF";
        QFile::remove(datei);
        prueferKopie(datei, {"Anna Alt", "Bernd Bau"});
        m.dateiWahl(nullptr, datei);
        ASSERT_EQ(m.zeilen.size(), 2u);
        if (f.ganz)
            m.rb1();
        else
            ASSERT_TRUE(m.klick({true, true}));
        QFile::remove(datei);
        prueferKopie(datei, f.danach);
        ui->boxes.clear();
        ui->replies = {ui::Reply::Yes};
        const DbfLaufErgebnis r =
            DBFIMPORT_LAUF(context, nullptr, {m.datei, false, f.ganz, true, m.gewaehlt()}, gruppen,
                           [](QWidget*) {});
        EXPECT_FALSE(r.beendet);
        EXPECT_TRUE(ui->shown("Fehler", "Die Datei " + datei +
                                            " wurde geändert, seit ihre Datensätze aufgelistet "
                                            "wurden (" +
                                            QString::fromUtf8(f.befund)))
            << ui->log().join("\n").toStdString();
        QStringList namen;
        for (const QJsonValue& v : dbfread(dp + "PRUEFER.DBF"))
            namen << v.toObject()["PRNAME"].toString();
        EXPECT_EQ(namen, QStringList{"Vorher"});
    }
}

} // namespace
