#include "examdesk/admin/Window_KONFIGBERUF.h"

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/help/HelpKey.h"
#include "common/tables/Berufe.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/admin/Berufe_Pflege.h"
#include "examdesk/groups/Services.h"
#include "examdesk/shell/Icons.h"
#include "platform/ui/ui.h"
#include "ui_KonfBeruf_wnd.h"

#include <QToolTip>

namespace edk::admin
{

namespace
{
const QString kFelder[4] = {QStringLiteral("BERUF"), QStringLiteral("KURZ"), QStringLiteral("LANG"),
                            QStringLiteral("FOLGE")};
// How the notice names the three text fields.
const QString kFeldNamen[3] = {QStringLiteral("Die Berufs-Bezeichnung"),
                               QStringLiteral("Das Berufs-Kurzzeichen"),
                               QStringLiteral("Der Langtext für Niederschrift/Zeugnis")};

// The width of the table field `name` of the trade-area table.
int feldBreite(const QString& name)
{
    for (const tables::StructField& f : tables::DBSTRUC_BERUFE())
        if (f.name == name)
            return f.length;
    return 0;
}
} // namespace

KONFBERUF_WND::KONFBERUF_WND(RunContext& context, groups::Services* groups, QWidget* owner)
    : QDialog(owner), context_(context), groups_(groups), ui_(new Ui::KonfBeruf_wnd)
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("KonfBeruf"));
    setModal(true);
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    ui_->PSHNEU->setIcon(shell::icons::NEU());
    ui_->PSHSAVE->setIcon(shell::icons::SAFE());
    ui_->PSHDEL->setIcon(shell::icons::DELETE());
    // The order is the record's own: the program gives it to a new trade area and keeps it.
    ui_->SLE4->setReadOnly(true);
    QLineEdit* felder[4] = {ui_->SLE1, ui_->SLE2, ui_->SLE3, ui_->SLE4};
    // A text longer than its table field is not cut where it is typed or pasted: the window says
    // so and keeps it from being saved (a cut title would print cut in every head, minutes and
    // certificate).
    for (int i = 0; i < 3; ++i) {
        breite_[i] = feldBreite(kFelder[i]);
        felder[i]->setMaxLength(32767);
    }
    for (int i = 0; i < 4; ++i)
        connect(felder[i], &QLineEdit::textChanged, this, [this, i] { EDITCHANGE(i); });
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, [this] { PSHCANCEL(); });
    connect(ui_->PSHNEU, &QPushButton::clicked, this, [this] { PSHNEU(); });
    connect(ui_->PSHSAVE, &QPushButton::clicked, this, [this] { PSHSAVE(); });
    connect(ui_->PSHDEL, &QPushButton::clicked, this, [this] { PSHDEL(); });
}

KONFBERUF_WND::~KONFBERUF_WND() = default;

void KONFBERUF_WND::knoepfe(bool neu, bool speichern, bool loeschen)
{
    ui_->PSHNEU->setEnabled(neu);
    ui_->PSHSAVE->setEnabled(speichern);
    ui_->PSHDEL->setEnabled(loeschen);
}

bool KONFBERUF_WND::SETUP(const QString& beruf)
{
    lNeuRec_ = false;
    nBeruf_ = beruf.trimmed().toInt();
    UPDATE();
    return true;
}

void KONFBERUF_WND::UPDATE()
{
    if (tables::OPENDB(context_, QStringLiteral("BERUFE"))) {
        tables::Db& db = *context_.runTables().SERVER_BERUFE;
        QLineEdit* felder[4] = {ui_->SLE1, ui_->SLE2, ui_->SLE3, ui_->SLE4};
        if (db.goTo(uint32_t(nBeruf_))) {
            QString werte[4];
            for (int i = 0; i < 4; ++i)
                werte[i] = db.str(kFelder[i]).trimmed();
            for (int i = 0; i < 4; ++i)
                felder[i]->setText(werte[i]);
            for (int i = 0; i < 4; ++i)
                geladen_[i] = werte[i];
        }
        db.closeUnchanged();
        ui_->PSHDEL->setEnabled(true);
        ui_->PSHSAVE->setEnabled(false);
    }
    ui_->SLE1->setFocus();
    ui_->SLE1->deselect();
    ui_->SLE1->end(false);
    eingabe_.clear();
}

QString KONFBERUF_WND::zuLang(int feld) const
{
    const QLineEdit* felder[3] = {ui_->SLE1, ui_->SLE2, ui_->SLE3};
    const qsizetype n = felder[feld]->text().trimmed().size();
    if (n <= breite_[feld])
        return {};
    return kFeldNamen[feld] +
           QStringLiteral(" fasst höchstens %1 Zeichen, eingegeben sind %2.")
               .arg(breite_[feld])
               .arg(n) +
           (feld == 0
                ? QStringLiteral("\r\nBitte kürzen Sie die Bezeichnung; der vollständige Titel "
                                 "für Niederschrift und Zeugnis gehört in den Langtext.")
                : QStringLiteral("\r\nBitte kürzen Sie den Text."));
}

void KONFBERUF_WND::EDITCHANGE(int feld)
{
    // What the four fields hold against the record shown; a new record against empty fields.
    QLineEdit* felder[4] = {ui_->SLE1, ui_->SLE2, ui_->SLE3, ui_->SLE4};
    bool anders = false;
    for (int i = 0; i < 4; ++i)
        anders = anders || felder[i]->text().trimmed() != (lNeuRec_ ? QString() : geladen_[i]);
    eingabe_.set(anders);
    bool passt = true;
    for (int i = 0; i < 3; ++i)
        passt = passt && zuLang(i).isEmpty();
    ui_->PSHSAVE->setEnabled(anders && passt);
    // Said beside the field while it is typed, without taking the keys away from it: the text
    // turns red and the reason shows at the field (and stays its tool tip).
    if (feld < 3) {
        QLineEdit* e = felder[feld];
        const QString warum = zuLang(feld);
        if (warum != e->toolTip()) {
            QPalette farben = e->palette();
            farben.setColor(QPalette::Text,
                            warum.isEmpty() ? palette().color(QPalette::Text) : QColor(Qt::red));
            e->setPalette(farben);
            e->setToolTip(warum);
            if (warum.isEmpty())
                QToolTip::hideText();
            else if (e->isVisible())
                QToolTip::showText(e->mapToGlobal(QPoint(0, e->height())), warum, e);
        }
    }
}

void KONFBERUF_WND::PSHNEU()
{
    // Typed changes of the area shown are not cleared away unasked.
    if (!eingabe_.dropAsked(context_, this, QStringLiteral("einen neuen Beruf anlegen")))
        return;
    knoepfe(false, false, false);
    for (QLineEdit* e : {ui_->SLE1, ui_->SLE2, ui_->SLE3, ui_->SLE4})
        e->clear();
    ui_->SLE1->setFocus();
    knoepfe(false, false, false);
    lNeuRec_ = true;
    eingabe_.clear();
}

QStringList KONFBERUF_WND::andereKurz(int ausser) const
{
    QStringList out;
    if (!tables::OPENDB(context_, QStringLiteral("BERUFE")))
        return out;
    tables::Db& db = *context_.runTables().SERVER_BERUFE;
    const uint32_t n = db.recordCount();
    for (uint32_t r = 1; r <= n; ++r)
        if (int(r) != ausser && db.goTo(r) && !db.deleted())
            out << db.str(QStringLiteral("KURZ")).trimmed();
    db.closeUnchanged();
    return out;
}

void KONFBERUF_WND::PSHSAVE()
{
    knoepfe(false, false, false);
    const QString beruf = ui_->SLE1->text().trimmed();
    const QString kurz = ui_->SLE2->text().trimmed();
    const QString lang = ui_->SLE3->text().trimmed();
    const QStringList andere = andereKurz(lNeuRec_ ? 0 : nBeruf_);
    QString fehler;
    for (int i = 0; i < 3 && fehler.isEmpty(); ++i)
        fehler = zuLang(i);
    if (fehler.isEmpty())
        fehler = kurzFehler(kurz, andere);
    if (fehler.isEmpty() && lNeuRec_ && andere.size() >= kMaxBerufe)
        fehler =
            QStringLiteral("Es können höchstens %1 Berufe angelegt werden: ein Prüfling speichert "
                           "seinen Beruf in einer Stelle.")
                .arg(kMaxBerufe);
    if (!fehler.isEmpty()) {
        context_.ui().information(this, QStringLiteral("Hinweis"),
                                  fehler + QStringLiteral("\r\nEs wurde nichts gespeichert."));
        knoepfe(!lNeuRec_, true, !lNeuRec_);
        return;
    }
    // The save's own table: the append's and the lock's waits and questions and the boxes let
    // other windows open and close the table's shared slot.
    const std::unique_ptr<tables::Db> eigen = tables::openOwn(context_, QStringLiteral("BERUFE"));
    if (!eigen) {
        knoepfe(true, true, !lNeuRec_);
        return;
    }
    tables::Db* db = eigen.get();
    bool ok = false;
    QString erste;
    if (lNeuRec_) {
        ok = tables::ADD_REC(context_, this, db) &&
             tables::LOCK(context_, this, db, QStringLiteral("R"));
        erste = QStringLiteral("Es wurde ein neuer Berufs-Datensatz angelegt.");
    } else {
        ok = db->goTo(uint32_t(nBeruf_)) && tables::LOCK(context_, this, db, QStringLiteral("R"));
        erste = QStringLiteral("Die geänderten Daten wurden gespeichert.");
    }
    QString folge = geladen_[3];
    bool gespeichert = false;
    if (ok) {
        gespeichert =
            db->putStr(QStringLiteral("BERUF"), beruf) &&
            db->putStr(QStringLiteral("LANG"), lang) && db->putStr(QStringLiteral("KURZ"), kurz) &&
            (!lNeuRec_ || db->putStr(QStringLiteral("FOLGE"), QString::number(db->recno())));
        folge = db->str(QStringLiteral("FOLGE")).trimmed();
        gespeichert = db->flush() && gespeichert;
        QString grund = db->lastError();
        // The new record is taken back; when that fails too, the box below has told why.
        if (!gespeichert && lNeuRec_)
            (void)db->discardAppended();
        // The unlock and the close may be where the record reaches the disk.
        const bool entsperrt = db->unlockAll();
        if (gespeichert && !(entsperrt && db->close())) {
            gespeichert = false;
            grund = db->lastError();
        }
        if (!gespeichert)
            context_.ui().information(
                this, QStringLiteral("Fehler"),
                QStringLiteral("Die Berufsdaten wurden nicht gespeichert !\r\n") + grund);
    }
    if (db->isOpen())
        (void)db->close(); // nothing written, or its failure reported above
    if (!ok || !gespeichert) {
        knoepfe(true, true, !lNeuRec_);
        return;
    }
    context_.ui().information(
        this, QStringLiteral("Hinweis"),
        erste + QStringLiteral("\r\nDie Reihenfolge der Berufe vergibt das Programm.") +
            (lNeuRec_ ? QStringLiteral("\r\nDie Ordner des Berufs werden jetzt in den "
                                       "Zeitraum-Ordnern angelegt.")
             : geladen_[1] != kurz
                 ? QStringLiteral("\r\nDie Ordner des Berufs werden jetzt auf das neue "
                                  "Kurzzeichen umbenannt.")
                 : QString()));
    if (lNeuRec_)
        DIRRENAMESTRUC(context_, this, tables::dataPath(context_), QString(), kurz, folge);
    else if (geladen_[1] != kurz)
        DIRRENAMESTRUC(context_, this, tables::dataPath(context_), geladen_[1], kurz, folge);
    UPDATE();
    tables::HOLEBERUFE(context_, this);
    besitzerNeuLaden();
    knoepfe(true, false, true);
    if (lNeuRec_) {
        lNeuRec_ = false;
        QDialog::accept();
    }
}

void KONFBERUF_WND::besitzerNeuLaden(const QString* neuerCode)
{
    if (groups_)
        groups_->reloadGroupConfiguration(parentWidget(), neuerCode);
}

void KONFBERUF_WND::PSHDEL()
{
    knoepfe(false, false, false);
    const QString kurz = geladen_[1];
    const QString folge = geladen_[3];
    // An area still in use is refused before the question: nobody is asked to confirm a removal
    // that cannot happen.
    const QString sperre =
        loeschSperre(tables::dataPath(context_), nBeruf_, tables::beruf(context_));
    if (!sperre.isEmpty()) {
        context_.ui().information(this, QStringLiteral("Hinweis"), sperre);
        knoepfe(true, false, true);
        return;
    }
    if (!context_.ui().askYesNo(
            this, QStringLiteral("Anfrage"),
            QStringLiteral("Sie möchten den Ordner >") + kurz +
                QStringLiteral("< entfernen ?\r\nSind Sie sicher in dem was Sie tun ?\r\nEs "
                               "werden alle enthaltenen Tabellen, PDFs, etc. und der Ordner "
                               "gelöscht.\r\n\r\nWollen Sie den Beruf wirklich löschen ?"),
            ui::Reply::No)) {
        knoepfe(true, false, true);
        return;
    }
    // The table is held exclusively before any folder is touched.
    // Its own table: the folder removal's boxes let other windows use the table's shared slot.
    const std::unique_ptr<tables::Db> eigen =
        tables::openOwn(context_, QStringLiteral("BERUFE"), false);
    if (!eigen) {
        knoepfe(true, false, true);
        return;
    }
    tables::Db* db = eigen.get();
    if (!DIRREMOVESTRUC(context_, this, tables::dataPath(context_), kurz, folge)) {
        db->closeUnchanged();
        knoepfe(true, false, true);
        return;
    }
    const bool markiert = db->goTo(uint32_t(nBeruf_)) && db->deleteRecord();
    // The table held alone writes what waited for it at its close: only then is the trade gone.
    const bool gepackt = markiert && db->pack() && db->close();
    if (!gepackt)
        db->closeUnchanged(); // a close after a failed step has nothing further to report
    context_.ui().information(
        this, QStringLiteral("Hinweis"),
        QStringLiteral("Der Beruf ") +
            (gepackt ? QStringLiteral("wurde entfernt. Er ist damit nicht mehr aufrufbar.\r\n"
                                      "Das Programm wird jetzt möglicherweise auf einen "
                                      "anderen erreichbaren Beruf umgeschaltet.")
                     : QStringLiteral("konnte nicht entfernt werden.")));
    if (!markiert) {
        UPDATE();
        knoepfe(true, false, true);
        return;
    }
    if (QString::number(nBeruf_) == tables::beruf(context_).trimmed()) {
        const QString eins = QStringLiteral("1");
        tables::setBeruf(context_, eins);
        context_.settings().Beruf = eins;
        SAVEREG_EINZELWERT(context_, this, QStringLiteral("HKCU"), QString(),
                           QStringLiteral("Beruf"), eins, false);
    }
    tables::HOLEBERUFE(context_, this);
    // The group configuration showed the removed area: it switches to the installation's area,
    // which the removal check keeps reachable, instead of keeping a code that now names the next
    // area or none at all.
    const QString installation = tables::beruf(context_).trimmed();
    besitzerNeuLaden(&installation);
    QDialog::accept();
}

void KONFBERUF_WND::PSHCANCEL()
{
    // Changes stay until they are saved or dropped: every "Ende" asks; dropping closes.
    if (eingabe_.pending()) {
        if (eingabe_.dropAsked(context_, this))
            QDialog::reject();
        return;
    }
    if (lNeuRec_) {
        lNeuRec_ = false;
        knoepfe(true, false, true);
        return;
    }
    QDialog::reject();
}

void KONFBERUF_WND::reject()
{
    PSHCANCEL();
}

void berufeKonfigurieren(RunContext& context, groups::Services& groups, QWidget* owner,
                         const QString& code)
{
    KONFBERUF_WND w(context, &groups, owner);
    if (w.SETUP(code))
        context.ui().exec(w);
}

} // namespace edk::admin
