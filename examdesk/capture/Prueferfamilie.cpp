#include "examdesk/capture/Prueferfamilie.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Globals.h"
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/ui.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace edk
{

namespace
{
QString cb(int i)
{
    return QStringLiteral("CBEX%1").arg(i);
}
} // namespace

std::array<QStringList, 3> prueferListen(RunContext& context)
{
    std::array<QStringList, 3> listen;
    if (!tables::OPENDB(context, QStringLiteral("PRUEFER")))
        return listen;
    tables::Db& db = *context.runTables().SERVER_PRUEFER;
    const QString ordnung = QStringLiteral("INPRNAME");
    const tables::Ordnungen orders = tables::ordnungenAnhaengen(context, db, {ordnung});
    auto nimm = [&]() {
        if (db.deleted())
            return;
        const QString name = db.str(QStringLiteral("PRNAME")).trimmed();
        const QString gruppe = db.str(QStringLiteral("GRUPPE")).trimmed();
        const int g = gruppe.size() == 1 ? gruppe.at(0).unicode() - '0' : 0;
        if (g >= 1 && g <= 3)
            listen[static_cast<size_t>(g - 1)] << name;
        else
            for (QStringList& l : listen)
                l << name;
    };
    // In name order: without that order (missing, refused, or unreadable part-way) the lists
    // stay empty, rather than offer some examiners as all.
    const tables::Suche s =
        tables::durchlaufe(db, orders, ordnung, QString(), {}, [&](tables::Db&) { nimm(); });
    // Why the order could not be used, read while the table is open.
    const QString warum = tables::ordnungFehltText(s, db, orders, ordnung);
    db.closeUnchanged();
    context.runTables().SERVER_PRUEFER.reset();
    if (s == tables::Suche::OrdnungFehlt) {
        tables::ordnungFehltMelden(context, nullptr, warum, tables::listeNichtErstellt());
        return {};
    }
    return listen;
}

void prueferSetFeld(QLineEdit* feld, std::function<void(const QString& key)> geaendert,
                    std::function<void()> liste)
{
    QObject::connect(
        feld, &QLineEdit::textEdited, feld,
        [feld, geaendert = std::move(geaendert), liste = std::move(liste)](const QString& t) {
            QString key = t.toUpper();
            const bool offen = key.contains(QLatin1Char('?'));
            key.remove(QLatin1Char('?'));
            if (key != t) {
                const QSignalBlocker still(feld);
                feld->setText(key);
            }
            geaendert(key);
            if (offen)
                liste();
        });
}

void Prueferfamilie::LADEPRUEFER()
{
    const std::array<QStringList, 3> listen = prueferListen(context_);
    for (int i = 1; i <= 3; ++i)
        f_.steuer().setListe(cb(i), listen[static_cast<size_t>(i - 1)]);
}

void Prueferfamilie::SETCB(bool enable)
{
    for (int i = 1; i <= 3; ++i)
        f_.steuer().setAktiv(cb(i), enable);
}

void Prueferfamilie::boxGeaendert(const QString& box, const QString& text)
{
    Steuerzustand& z = f_.steuer();
    if (text == z.text(box))
        return;
    z.vonAnsichtText(box, text);
    f_.eingabe().mark();
    PRUEFCHANGE();
}

void Prueferfamilie::PRUEFCHANGE()
{
    if (f_.ladelauf())
        return;
    Steuerzustand& z = f_.steuer();
    const bool suche =
        !z.text(QStringLiteral("SLE1")).isEmpty() || !z.text(QStringLiteral("SLE2")).isEmpty();
    bool alle = true;
    for (int i = 1; i <= 3; ++i)
        alle = alle && !z.text(cb(i)).isEmpty();
    const bool speicherbar = f_.eingabe().pending() && f_.geladenerSatz() > 0 && !f_.testkandidat();
    if (suche && alle) {
        z.setAktiv(QStringLiteral("PSHSAVE"), speicherbar);
    } else if (!f_.eingabe().pending()) {
        z.setAktiv(QStringLiteral("PSHSAVE"), false);
    } else if (speicherbar) {
        // Examiners missing: "Speichern" stays clickable, so that its check says what is missing
        // instead of a dead button.
        z.setAktiv(QStringLiteral("PSHSAVE"), true);
    }
}

bool Prueferfamilie::PRUEFCBEX()
{
    const Steuerzustand& z = f_.steuer();
    // One examiner is one name whatever its letter case and surrounding blanks: the examiner
    // table's name index and the adoption of new names compare the same way.
    const QString p[3] = {z.text(cb(1)).trimmed(), z.text(cb(2)).trimmed(),
                          z.text(cb(3)).trimmed()};
    auto box = [&](const QString& text) {
        context_.ui().information(f_.boxBesitzer(), QStringLiteral("Prüfer"), text);
    };
    if (p[0].isEmpty() || p[1].isEmpty() || p[2].isEmpty()) {
        box(QStringLiteral("Es müssen 3 Prüfer erfasst sein !"));
        return true;
    }
    bool fehler = false;
    const struct {
        int a, b;
    } paare[] = {{0, 1}, {1, 2}, {0, 2}};
    for (const auto& pr : paare) {
        if (p[pr.a].compare(p[pr.b], Qt::CaseInsensitive) == 0) {
            box(QStringLiteral("Prüfernamen %1 und %2 sind identisch !")
                    .arg(pr.a + 1)
                    .arg(pr.b + 1));
            fehler = true;
        }
    }
    return fehler;
}

void Prueferfamilie::PSHSET(bool liste)
{
    f_.steuer().setAktiv(QStringLiteral("PSHSET"), false);
    if (f_.teil2())
        f_.setzeLset(false);
    if (liste) {
        f_.setListe();
        return;
    }
    UPDATESET(tables::PRUEFERSET(context_, f_.steuer().text(QStringLiteral("SLE3"))));
}

void Prueferfamilie::UPDATESET(const tables::SetPruefer& set)
{
    Steuerzustand& z = f_.steuer();
    for (int i = 1; i <= 3; ++i)
        z.setText(cb(i), QString());
    // Typed points stay marked as unsaved input, whatever the key found.
    if (set[0][0].isEmpty() && set[1][0].isEmpty() && set[2][0].isEmpty()) {
        context_.ui().information(f_.boxBesitzer(), QStringLiteral("Hinweis"),
                                  QStringLiteral("keine Prüfer mit dieser SET-Kennung gefunden !"));
        z.setText(QStringLiteral("SLE3"), QString());
        PSHSET(true);
        return;
    }
    for (const auto& row : set) {
        const QString g = row[1].trimmed();
        if (g == QLatin1String("1") || g == QLatin1String("2") || g == QLatin1String("3"))
            z.setText(QStringLiteral("CBEX") + g, row[0]);
    }
    f_.eingabe().mark();
    // The examiners taken over are input to save: the save button follows at once.
    PRUEFCHANGE();
}

void Prueferfamilie::ZEIGEPRUEFER(const std::array<QString, 3>& namen)
{
    Steuerzustand& z = f_.steuer();
    bool alle = true;
    for (int i = 1; i <= 3; ++i) {
        const QString p = namen[static_cast<size_t>(i - 1)].trimmed();
        z.setText(cb(i), p);
        alle = alle && !p.isEmpty();
    }
    z.setText(QStringLiteral("SLE3"), QString());
    z.setAktiv(QStringLiteral("SLE3"), true);
    z.setSichtbar(QStringLiteral("TXT301"), !alle);
}

void Prueferfamilie::PRUEFERUEBERNEHMEN()
{
    // Examiners the examiner table does not know yet, compared exactly as the name index keys.
    bool uebernommen = false;
    // Its own table: the questions let other windows open and close the table's shared slot.
    if (const std::unique_ptr<tables::Db> eigen =
            tables::openOwn(context_, QStringLiteral("PRUEFER"))) {
        tables::Db& pr = *eigen;
        const QString ordnung = QStringLiteral("INPRNAME");
        const tables::Ordnungen orders = tables::ordnungenAnhaengen(context_, pr, {ordnung});
        for (int i = 1; i <= 3; ++i) {
            const QString name = f_.steuer().text(QStringLiteral("CBEX%1").arg(i));
            const QString key = namensschluessel(name);
            // The right comes first: a user who may not capture is not asked.
            if (key.isEmpty() || !f_.erfassenErlaubt())
                continue;
            bool bekannt = false;
            const tables::Suche s = tables::durchlaufe(
                pr, orders, ordnung, key,
                [&](tables::Db& d) {
                    return !bekannt &&
                           namensschluessel(d.str(QStringLiteral("PRNAME"))).startsWith(key);
                },
                [&](tables::Db& d) {
                    bekannt =
                        namensschluessel(d.str(QStringLiteral("PRNAME"))) == key && !d.deleted();
                });
            // Without the name order nobody can tell a known examiner from a new one: nobody is
            // taken over (a known one would be stored twice).
            if (s == tables::Suche::OrdnungFehlt) {
                tables::ordnungFehltMelden(
                    context_, f_.boxBesitzer(), tables::ordnungFehltText(pr, orders, ordnung),
                    QStringLiteral("Es wurde kein Prüfer in die Prüfer-Datenbank übernommen."));
                break;
            }
            if (bekannt)
                continue;
            if (!context_.ui().askYesNo(
                    f_.boxBesitzer(), QStringLiteral("Anfrage"),
                    QStringLiteral("Es soll ein in der Prüfer-Datenbank nicht bekannter "
                                   "Prüfer >") +
                        kCrLf + key + kCrLf + QStringLiteral("gespeichert werden.") + kCrLf +
                        QStringLiteral("Möchten Sie diesen Prüfer in die Datenbank "
                                       "übernehmen ?"),
                    ui::Reply::Yes))
                continue;
            const QString gruppe = QString::number(i);
            uebernommen = tables::ADD_REC(context_, f_.boxBesitzer(), &pr,
                                          [&](tables::Db& neu) {
                                              return neu.putStr(QStringLiteral("PRNAME"), name) &&
                                                     neu.putStr(QStringLiteral("GRUPPE"), gruppe);
                                          }) ||
                          uebernommen;
        }
        pr.closeUnchanged();
    }
    if (uebernommen)
        LADEPRUEFER();
}

} // namespace edk
