/*
 * Loads one PRUEFUNG record into a modal dialog, tracks the user's edits and writes them back
 * under a record lock. SETUP fills the widgets while loading_ is set, so that the signals they
 * fire do not count as edits, and takes the Satzstand snapshot. PSHSAVE locks the record, compares
 * it with that snapshot, writes the groups whose flags are set, unlocks and calls SETUP again,
 * which clears the flags. Ways of closing the dialog go through PSHCANCEL, which asks before
 * unsaved input is dropped.
 */
#include "examdesk/candidates/Window_PRZU.h"

#include "common/foundation/Datumsfeld.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/dialogs/INFOMLE_WND.h"
#include "common/foundation/help/HelpKey.h"
#include "common/tables/Satzschreiber.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/candidates/Pruefling_Schnittstellen.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "platform/ui/ui.h"
#include "ui_PRZU_WND.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

namespace edk::candidates
{

QString ODAV_ZULASSUNG(const QString& code)
{
    // The position is the code: entry 0 belongs to "1" and entry 4 to "5". Inserting or moving an
    // entry changes what stored codes mean.
    static const QStringList texts{"Externer Prüfling", "Außerbetrieblicher Prüfling",
                                   "Vorzeitige Zulassung", "Normaler Prüfling",
                                   "nach verlängerter Ausbildung"};
    const QString c = code.trimmed();
    // The size test comes first because at(0) must not be called on an empty string. "3" gives
    // texts.at(2), "Vorzeitige Zulassung"; "0", "6" and "12" fall through to the empty text.
    if (c.size() == 1 && c.at(0) >= QLatin1Char('1') && c.at(0) <= QLatin1Char('5'))
        return texts.at(c.at(0).digitValue() - 1);
    return {};
}

std::array<QString, 2> persnrTeile(const QString& persnr)
{
    // The last "_" counts, so earlier ones stay in the first part: "12_34_567" gives "12_34" and
    // "567".
    const int us = persnr.lastIndexOf(QLatin1Char('_'));
    if (us < 0)
        return {};
    return {persnr.left(us).trimmed(), persnr.mid(us + 1).trimmed()};
}

QString ausbildungsHinweis(bool beginnLeer, bool endeLeer, bool innungLeer)
{
    // At first t holds just the missing dates, for example "den Beginn und das voraussichtliche
    // Ende", and is then wrapped into a full sentence. The Innung sentence must be added after
    // that wrapping, otherwise it would end up inside the sentence about the dates.
    QString t;
    if (beginnLeer)
        t = QStringLiteral("den Beginn");
    if (endeLeer)
        t += (t.isEmpty() ? QString() : QStringLiteral(" und ")) +
             QStringLiteral("das voraussichtliche Ende");
    if (!t.isEmpty())
        t = QStringLiteral("Das Datum für ") + t +
            QStringLiteral(" der Ausbildung enthält keinen gültigen Zeitpunkt.") + kCrLf +
            QStringLiteral("Im Kalender erscheint dann automatisch das aktuelle Tagesdatum.") +
            kCrLf + QStringLiteral("Bitte wählen Sie ein plausibles Datum.");
    if (innungLeer)
        t += (t.isEmpty() ? QString() : kCrLf) +
             QStringLiteral("Der Eintrag der ausbildenden Institution (Innung, "
                            "Kreishandwerkerschaft, HW-Kammer) fehlt.");
    return t;
}

QString wisoFeld(const QString& stored, bool ticked)
{
    // Only a change of the box touches the field: WiSo points stored there stay.
    if (stored.startsWith(QLatin1Char('F')) == ticked)
        return stored;
    // Reached only when box and mark differ. The new value replaces the whole field, 70 characters
    // when ticked, and does not merge with the stored text.
    return ticked ? QStringLiteral("F") + QString(69, QLatin1Char(' ')) : QString();
}

PRZU_WND::PRZU_WND(RunContext& context, ToolWindows* tools, QWidget* owner)
    : QDialog(owner), context_(context), tools_(tools), ui_(std::make_unique<Ui::PRZU_WND>())
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("PRZU"));
    setWindowTitle(QStringLiteral("Prüfling Zusatzdaten"));
    setModal(true);
    // The pattern also accepts an empty text, so these fields can be cleared. The dialog owns the
    // validator that the three fields share.
    const auto digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), this);
    for (QLineEdit* e : {ui_->SLE3, ui_->SLE7, ui_->SLE8})
        e->setValidator(digits);
    // Connecting whatever findChildren returns brings a line edit added to the form into the
    // change tracking by itself. Its value still needs its own lines in SETUP and PSHSAVE.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        connect(e, &QLineEdit::textChanged, this, [this, e] {
            // Stands before changed(), so the text beside the code follows it during a load as
            // well as while the user types.
            if (e == ui_->SLE7)
                ui_->TXT106->setText(ODAV_ZULASSUNG(e->text()));
            changed();
        });
    // clicked comes from the user alone; setChecked() in SETUP does not emit it. dateChanged below
    // does fire on setDate(), which is why loading_ is needed.
    connect(ui_->CHK1, &QCheckBox::clicked, this, [this] { changed(); });
    connect(ui_->DTP1, &QDateEdit::dateChanged, this, [this] { changed(&lDate1_); });
    connect(ui_->DTP2, &QDateEdit::dateChanged, this, [this] { changed(&lDate2_); });
    connect(ui_->PSHSAVE, &QPushButton::clicked, this, [this] { PSHSAVE(); });
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, &PRZU_WND::PSHCANCEL);
    connect(ui_->PSHINFO, &QPushButton::clicked, this, &PRZU_WND::PSHINFO);
    connect(ui_->PSHEDIT, &QPushButton::clicked, this, &PRZU_WND::PSHEDIT);
    ui_->PSHEDIT->setEnabled(tools_ != nullptr);
}

PRZU_WND::~PRZU_WND() = default;

void PRZU_WND::changed(bool* flag)
{
    if (loading_)
        return;
    *(flag ? flag : &lChange_) = true;
    eingabe_.mark();
    ui_->PSHSAVE->setEnabled(true);
}

// Runs when the dialog is filled and again after a successful save. It replaces what the widgets
// hold without asking, so unsaved input has to be settled before the call.
bool PRZU_WND::SETUP(uint32_t recordNumber)
{
    nRecno_ = recordNumber;
    loading_ = true;
    if (tables::OPENDB(context_, QStringLiteral("PRUEFUNG"))) {
        tables::Db& db = *context_.runTables().SERVER_PRUEFUNG;
        db.goTo(nRecno_);
        auto t = [&](const char* f) { return db.str(QLatin1String(f)).trimmed(); };
        setWindowTitle(QStringLiteral("Erweiterte Daten für ") + t("NAME"));
        ui_->TXT101->setText(t("FIRMA"));
        ui_->SLE5->setText(t("FIRMA2"));
        ui_->SLE1->setText(t("FINH"));
        ui_->SLE2->setText(t("FSTRASSE"));
        ui_->SLE3->setText(t("FPLZ"));
        ui_->SLE4->setText(t("FORT"));
        ui_->SLE8->setText(t("FTEL"));
        ui_->SLE6->setText(t("ANREDE"));
        const QDate lz1 = db.date(QStringLiteral("LZ1DATUM")),
                    lz2 = db.date(QStringLiteral("LZ2DATUM"));
        // A missing date is displayed as today, but the flag stays false. A save therefore leaves
        // the stored field alone until the user changes the date.
        ui_->DTP1->setDate(lz1.isValid() ? lz1 : heute());
        ui_->DTP2->setDate(lz2.isValid() ? lz2 : heute());
        // Built while the record can still be read, but shown only after the table is closed,
        // since the message box waits for the user and the shared table slot should not stay in
        // use meanwhile.
        const QString hinweis =
            ausbildungsHinweis(!lz1.isValid(), !lz2.isValid(), t("INNUNG").isEmpty());
        // The same test as in wisoFeld. If the two differed, a save with an untouched box could
        // rewrite the field.
        ui_->CHK1->setChecked(db.str(QStringLiteral("G4_G")).startsWith(QLatin1Char('F')));
        const auto teile = persnrTeile(t("PERSNR"));
        ui_->TXT102->setText(teile[0]);
        ui_->TXT103->setText(teile[1]);
        ui_->TXT104->setText(t("BETRNR"));
        ui_->SLE7->setText(t("ZULASS"));
        ui_->SLE9->setMaxLength(150); // a longer stored Innung is shown and written back whole
        ui_->SLE9->setText(t("INNUNG"));
        // 62 stored characters give a limit of 62, 25 give 40. The limit is narrowed only after
        // the text is set, because setMaxLength() cuts a longer text.
        ui_->SLE9->setMaxLength(std::max<int>(40, int(ui_->SLE9->text().size())));
        // Set directly as well, because textChanged stays silent when the loaded code equals the
        // text already in the field, such as an empty code on the first load.
        ui_->TXT106->setText(ODAV_ZULASSUNG(ui_->SLE7->text()));
        // A field that PSHSAVE newly writes belongs in this list, otherwise another workstation's
        // change to it goes unnoticed. G4_G is left out because its new value is derived from the
        // record under the lock.
        geladen_ = tables::Satzstand(
            db, {QStringLiteral("TINDEX"), QStringLiteral("AVNR"), QStringLiteral("ANREDE"),
                 QStringLiteral("FIRMA2"), QStringLiteral("FINH"), QStringLiteral("FSTRASSE"),
                 QStringLiteral("FPLZ"), QStringLiteral("FORT"), QStringLiteral("FTEL"),
                 QStringLiteral("ZULASS"), QStringLiteral("INNUNG"), QStringLiteral("LZ1DATUM"),
                 QStringLiteral("LZ2DATUM")});
        db.closeUnchanged();
        if (!hinweis.isEmpty())
            context_.ui().information(this, QStringLiteral("Problem"), hinweis);
    }
    loading_ = false;
    ui_->PSHSAVE->setEnabled(false);
    lChange_ = lDate1_ = lDate2_ = false;
    eingabe_.clear();
    return true;
}

bool PRZU_WND::PSHSAVE()
{
    if (!datumsfelderGenommen(*this, context_.ui()))
        return false;
    // Off while the save runs. Each failing exit below switches it on again; after a success SETUP
    // leaves it off until the next edit.
    ui_->PSHSAVE->setEnabled(false);
    // The save's own table: the lock's wait and question let other windows (the pick list)
    // open and close the table's shared slot.
    const std::unique_ptr<tables::Db> eigen =
        shell::requireRight(context_, this, 28757)
            ? tables::openOwn(context_, QStringLiteral("PRUEFUNG"))
            : nullptr;
    // Null when the right was refused or the table did not open. Nothing is locked yet, and the
    // input and its flags are unchanged.
    if (!eigen) {
        ui_->PSHSAVE->setEnabled(true);
        return false;
    }
    tables::Db& db = *eigen;
    db.goTo(nRecno_);
    if (!tables::LOCK(context_, this, &db, QStringLiteral("R"))) {
        db.closeUnchanged(); // nothing written
        // The input stays in the window for another try.
        context_.ui().information(
            this, QStringLiteral("Daten"),
            tables::lockRefusedNote(
                db, QStringLiteral("Der Datensatz ist an einem anderen Arbeitsplatz gesperrt."),
                QStringLiteral("geänderte Daten wurden NICHT geschrieben !")));
        ui_->PSHSAVE->setEnabled(true);
        return false;
    }
    // Compared only once the lock is held; before that, another workstation could still write
    // between the comparison and this save.
    if (!geladen_.unveraendert(db)) {
        (void)db.unlockAll(); // this lock wrote nothing: nothing waits for it
        db.closeUnchanged();
        // The input stays in the window; nothing of the other workstation's save is lost.
        context_.ui().information(
            this, QStringLiteral("Daten"),
            QStringLiteral("Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz "
                           "geändert oder entfernt.\r\ngeänderte Daten wurden NICHT "
                           "geschrieben !"));
        ui_->PSHSAVE->setEnabled(true);
        return false;
    }
    tables::Satzschreiber w(db);
    // The texts and the WiSo box share one flag and are written together, even if a single one was
    // edited. Each date has its own flag, so a date merely displayed as today is not stored with
    // them.
    if (lChange_) {
        w.text(QStringLiteral("ANREDE"), ui_->SLE6->text());
        w.text(QStringLiteral("FIRMA2"), ui_->SLE5->text());
        w.text(QStringLiteral("FINH"), PROPERB(ui_->SLE1->text()));
        w.text(QStringLiteral("FSTRASSE"), PROPERB(ui_->SLE2->text()));
        w.text(QStringLiteral("FPLZ"), ui_->SLE3->text());
        w.text(QStringLiteral("FORT"), PROPERB(ui_->SLE4->text()));
        w.text(QStringLiteral("FTEL"), ui_->SLE8->text());
        w.text(QStringLiteral("ZULASS"), ui_->SLE7->text());
        w.text(QStringLiteral("INNUNG"), ui_->SLE9->text());
        w.text(QStringLiteral("G4_G"),
               wisoFeld(db.str(QStringLiteral("G4_G")), ui_->CHK1->isChecked()));
    }
    if (lDate1_)
        w.datum(QStringLiteral("LZ1DATUM"), ui_->DTP1->date());
    if (lDate2_)
        w.datum(QStringLiteral("LZ2DATUM"), ui_->DTP2->date());
    bool ok = w.abschliessen();
    // Fetched before the unlock, so that the cause of a failed write is the one reported.
    QString ursache = db.lastError();
    // The unlock may be where the record reaches the disk: its failure fails the save.
    if (!db.unlockAll() && ok) {
        // unlockAll() stands left of the && so that the lock is released after a failed write too.
        // The cause is replaced only if the write itself had succeeded.
        ok = false;
        ursache = db.lastError();
    }
    db.closeUnchanged(); // the write was checked at its unlock
    if (!ok) {
        // Nothing stored: the dialog keeps the input for another try.
        context_.ui().information(this, QStringLiteral("Daten"),
                                  QStringLiteral("geänderte Daten wurden NICHT geschrieben !") +
                                      (ursache.isEmpty() ? QString() : kCrLf + ursache));
        ui_->PSHSAVE->setEnabled(true);
        return false;
    }
    // pending() must be asked before SETUP clears it. A call without any edit reports "NICHT
    // geschrieben".
    context_.ui().information(this, QStringLiteral("Daten"),
                              QStringLiteral("geänderte Daten wurden ") +
                                  (eingabe_.pending() ? QString() : QStringLiteral("NICHT ")) +
                                  QStringLiteral("geschrieben !"));
    // Shows the values as stored, including those changed by PROPERB, and takes a fresh snapshot.
    // With the old one, the next save would meet its own changes and be refused.
    SETUP(nRecno_);
    return true;
}

void PRZU_WND::PSHCANCEL()
{
    // Changed data stay until they are saved or dropped: every close asks; dropping closes.
    if (eingabe_.dropAsked(context_, this))
        done(QDialog::Rejected);
}

// Escape and the window's close button arrive here, so they ask as well. PSHCANCEL ends with
// done() because calling reject() there would recurse.
void PRZU_WND::reject()
{
    PSHCANCEL();
}

void PRZU_WND::PSHINFO()
{
    if (!tables::OPENDB(context_, QStringLiteral("PRUEFUNG"), false))
        return;
    tables::Db& db = *context_.runTables().SERVER_PRUEFUNG;
    db.goTo(nRecno_);
    QVariantList lines;
    for (const tables::StructField& f : db.structure()) {
        QVariant v;
        // The field type picks the getter, so that USUALTYPE2STRING receives a bool, number or
        // date; other types are read as text.
        if (f.type == 'L')
            v = db.log(f.name);
        else if (f.type == 'N')
            v = db.num(f.name);
        else if (f.type == 'D')
            v = db.date(f.name);
        else
            v = db.str(f.name);
        lines << f.name + QStringLiteral(": ") + USUALTYPE2STRING(v).trimmed() + kCrLf;
    }
    // The lines already hold the values as text, so the table can be closed before the modal
    // window opens.
    db.closeUnchanged();
    INFOMLE_WND info(context_, this);
    info.SETUP(ARRAY2STRINGX(this, lines, QString(), QString()), QString::number(nRecno_));
    context_.ui().exec(info);
}

void PRZU_WND::PSHEDIT()
{
    ui_->PSHEDIT->setEnabled(false);
    // The constructor disables the button without tools_, but this method is public and can be
    // called directly.
    if (tools_)
        tools_->openPersonnelNumbers(this, nRecno_);
    ui_->PSHEDIT->setEnabled(true);
}

} // namespace edk::candidates
