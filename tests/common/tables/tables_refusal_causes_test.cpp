// Refusals name their real cause. "Index neu", the imports' re-index and the start's index check
// on a full disk say so in the system's words, and the start tells the user to make room; a
// chain of links at an index file is told as what it is (a long chain by its length and its end,
// a chain longer than the system follows in the system's words, a circle as a circle), and the
// start's refusal of a link says what to do about the link, not about free space.
#include "real_tables_fixture.h"

#include <cstring>
#include <functional>

namespace
{

class RefusalCauses : public RealTables
{
  protected:
    edk::RunContext& context = testsupport::context();
    QString outside = env.dir.path() + "/outside/";

    void SetUp() override
    {
        ASSERT_TRUE(DATENPFADEINRICHTEN(context, nullptr)) << ui->log().join("\n").toStdString();
        fill(dp + "PRUEFUNG.DBF", sampleCandidates());
        ASSERT_TRUE(REINDEX(context, nullptr, false, {}, {}, false));
        DATABASECLOSE(context);
        QDir().mkpath(outside);
        ui->boxes.clear();
    }
    void TearDown() override
    {
        xbase::setFaultHook({});
        RealTables::TearDown();
    }
    // The boxes of the run that tell a failure (not the questions and reports around it).
    QStringList failureBoxes()
    {
        QStringList out;
        for (const ui::ShownBox& b : ui->boxes)
            if (b.caption == "Indizieren" || b.caption == "Problem !" ||
                b.caption == "Indexprüfung beim Programmstart")
                out << b.caption + "|" + b.text;
        return out;
    }
};

// Every write of an index file fails as on a full disk: each run that tells the failure names
// the system's reason, and the start's closing box asks for room, not for rights.
TEST_F(RefusalCauses, AFullDiskIsToldInTheSystemsWords)
{
    const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
    const struct Run {
        const char* label;
        std::function<bool()> run;
        const char* closing; // the box that sums the run up
    } runs[] = {
        {"Index neu",
         [&] {
             ui->replies = {ui::Reply::Yes};
             return REINDEX(context, nullptr, true);
         },
         "Problem !"},
        {"the imports' re-index", [&] { return REINDEX(context, nullptr, false, {}, {}, false); },
         "Problem !"},
        {"the start's index check",
         [&] {
             QFile::remove(dp + "INNR.CDX");
             return INDEX_PRUEF(context, nullptr);
         },
         "Indexprüfung beim Programmstart"},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.label);
        ui->boxes.clear();
        xbase::setFaultHook([](std::string_view step) { return step == "index.write"; });
        EXPECT_FALSE(r.run());
        xbase::setFaultHook({});
        DATABASECLOSE(context);
        const QStringList boxes = failureBoxes();
        ASSERT_FALSE(boxes.isEmpty()) << ui->log().join("\n").toStdString();
        for (const QString& box : boxes)
            EXPECT_TRUE(box.contains(noSpace)) << box.toStdString();
        ASSERT_TRUE(ui->shown(r.closing)) << ui->log().join("\n").toStdString();
        const QString closing = boxes.filter(QString(r.closing) + "|").join("\n");
        EXPECT_TRUE(closing.contains(noSpace)) << closing.toStdString();
        if (QString(r.closing) != "Problem !") {
            EXPECT_TRUE(closing.contains("Datenträger des Datenpfads ist voll"))
                << closing.toStdString();
            EXPECT_FALSE(closing.contains("dürfen")) << closing.toStdString();
        }
        // Put right for the next run.
        ASSERT_TRUE(REINDEX(context, nullptr, false, {}, {}, false))
            << ui->log().join("\n").toStdString();
        DATABASECLOSE(context);
    }
}

// INNR.CDX is the first of a chain of links that ends at the file outside the data path (or
// never ends): "Index neu" and the start refuse it with a box that tells the chain as it is.
TEST_F(RefusalCauses, AChainOfLinksIsToldAsItIs)
{
    const QString file = outside + "INNR.CDX";
    const QString loop = QString::fromLocal8Bit(std::strerror(ELOOP));
    const struct Chain {
        int links;   // links in the chain, the one at INNR.CDX included
        bool circle; // the last link names the first instead of the file
        QStringList told;
        QStringList notTold;
    } chains[] = {
        {1, false, {"Verknüpfung auf " + file}, {"ohne Ende", "Kreis", loop}},
        {3,
         false,
         {"diese wieder auf " + outside + "L2", "diese wieder auf " + file},
         {"ohne Ende", "Kreis", loop}},
        {40,
         false,
         {"eine Kette von 40 Verknüpfungen, die bei " + file + " endet"},
         {"ohne Ende", "Kreis", loop}},
        {45,
         false,
         {"eine Kette von 45 Verknüpfungen, die bei " + file + " endet", loop},
         {"ohne Ende", "Kreis"}},
        {3, true, {"im Kreis"}, {"ohne Ende", file}},
    };
    ASSERT_TRUE(QFile::rename(dp + "INNR.CDX", file));
    for (const Chain& c : chains) {
        for (const bool start : {false, true}) {
            SCOPED_TRACE(std::to_string(c.links) + (c.circle ? " in a circle" : "") +
                         (start ? " / start" : " / Index neu"));
            ui->boxes.clear();
            // INNR.CDX -> L1 -> L2 -> ... -> the file (or back to INNR.CDX).
            QStringList names{dp + "INNR.CDX"};
            for (int i = 1; i < c.links; ++i)
                names << outside + "L" + QString::number(i);
            for (const QString& n : names)
                QFile::remove(n);
            for (int i = 0; i < c.links; ++i)
                ASSERT_TRUE(QFile::link(i + 1 < c.links ? names[i + 1]
                                        : c.circle      ? names[0]
                                                        : file,
                                        names[i]));
            if (start)
                QFile::remove(dp + "INAVNR.CDX"); // the start has a file to build
            EXPECT_FALSE(start ? INDEX_PRUEF(context, nullptr) : REINDEX(context, nullptr, false));
            DATABASECLOSE(context);
            const QString log = ui->log().join("\n");
            EXPECT_TRUE(log.contains(dp + "INNR.CDX")) << log.toStdString();
            for (const QString& part : c.told)
                EXPECT_TRUE(log.contains(part)) << part.toStdString() << "\n" << log.toStdString();
            for (const QString& part : c.notTold)
                EXPECT_FALSE(log.contains(part)) << part.toStdString() << "\n" << log.toStdString();
            EXPECT_FALSE(log.contains("Speicherplatz")) << log.toStdString();
            EXPECT_FALSE(log.contains("an allen anderen Arbeitsplätzen")) << log.toStdString();
            EXPECT_TRUE(QFileInfo(dp + "INNR.CDX").isSymLink());
        }
    }
}

} // namespace
