/*
 * Runs the modal dialog that takes participants from an XML file into the program. Choosing a file
 * loads its text into XML_STRING_, checks it, converts it when it is only an announcement, and
 * scans it for participants. What is found goes into the window's labels, and the OK button later
 * reads the import job back from them, so a file has to pass these checks first. The import run is
 * handed this window along with the job's settings. The flags laeuft_ and abbruch_ decide whether
 * the cancel button stops work in progress or closes the dialog.
 */
#include "examdesk/xhandwerk/Window_IN_XHW.h"

#include "common/foundation/Funktionen_API.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/Importzeile.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/grading/Tabellenadapter.h"
#include "common/tables/Berufe.h"
#include "common/tables/Reindex.h"
#include "examdesk/candidates/Services.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Icons.h"
#include "examdesk/shell/Owner.h"
#include "platform/ui/ui.h"
#include "ui_BUE_In_wnd.h"

#include <QFile>
#include <QFileInfo>
#include <QIntValidator>
#include <QRegularExpressionValidator>

namespace edk::xhw
{

namespace
{
const QString kHkcu = QStringLiteral("HKCU");
// Bytes of the file read between two looks at the window while its participants are read.
constexpr qsizetype kSchrittZeichen = 64 * 1024;

// The setting holds a number counted from 1, so 1 is entry 0 of the list. Text that is no number
// reads as 0 and, like a number past the end, gives an empty name.
QString berufsname(const RunContext& context)
{
    const int code = context.settings().Beruf.trimmed().toInt();
    return code >= 1 && code <= context.runTables().BERUFSLISTE.size()
               ? context.runTables().BERUFSLISTE.at(code - 1)
               : QString();
}
} // namespace

// `dienste` may be null; wiederholerDialog then answers -1 without opening a dialog.
BUE_IN_WND::BUE_IN_WND(RunContext& context, QWidget* owner, candidates::Services* dienste)
    : RunWindow(context, owner), ui_(std::make_unique<Ui::BUE_In_wnd>()), dienste_(dienste)
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("BUE_IN_WND"));
    setProperty("helpContext", QStringLiteral("xHW_In"));
    setModal(true);
    ui_->PSHDATEI->setIcon(shell::icons::DATEI());
    ui_->PSHOK->setIcon(shell::icons::OK());
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    ui_->SLE1->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9]{0,5}"), this));
    ui_->SLE2->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9]{0,2}"), this));
    // The filter notices when the focus leaves the field, which is the moment its text is saved.
    ui_->SLE4->installEventFilter(this);

    // The lambda drops the bool that clicked carries, so the path parameter keeps its default.
    connect(ui_->PSHDATEI, &QPushButton::clicked, this, [this] { PSHDATEI(); });
    connect(ui_->PSHVIEW, &QPushButton::clicked, this, &BUE_IN_WND::PSHVIEW);
    connect(ui_->PSHPROT, &QPushButton::clicked, this, &BUE_IN_WND::PSHPROT);
    connect(ui_->PSHBATEDIT, &QPushButton::clicked, this, &BUE_IN_WND::PSHBATEDIT);
    connect(ui_->PSHOK, &QPushButton::clicked, this, &BUE_IN_WND::PSHOK);
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, &BUE_IN_WND::PSHCANCEL);
    // Reacts to the user's click only; setChecked in SETUP does not emit clicked. Writing "1" or
    // nothing into SLE1 also triggers its textChanged handler.
    connect(ui_->CHK1, &QCheckBox::clicked, this, [this](bool an) {
        ui_->SLE1->setEnabled(an);
        ui_->SLE1->setText(an ? QStringLiteral("1") : QString());
    });
    connect(ui_->SLE1, &QLineEdit::textChanged, this, [this] { nummerStartGeaendert(); });
    // textEdited is not emitted by setText, so writing the upper-case text back does not call this
    // handler again.
    connect(ui_->SLE5, &QLineEdit::textEdited, this,
            [this](const QString& t) { ui_->SLE5->setText(t.toUpper()); });
}

BUE_IN_WND::~BUE_IN_WND() = default;

bool BUE_IN_WND::SETUP()
{
    SETCONTROLS(false);
    ui_->MLE1->clear();
    ui_->CHK1->setChecked(true);
    ui_->CHK2->setChecked(true);
    // While setzt_ is true nummerStartGeaendert returns at once, so the preset "1" starts no
    // renumbering.
    setzt_ = true;
    ui_->SLE1->setText(QStringLiteral("1"));
    setzt_ = false;
    ui_->SLE2->setText(QStringLiteral("2"));
    abbruch_.reset();
    speicher();
    const QString bat =
        GETREG_EINZELWERT(context_, this, kHkcu, QString(), QStringLiteral("JavaBAT"), false);
    ui_->SLE4->setText(bat.isEmpty() ? QString::fromLatin1(kJavaBatVorgabe) : bat);
    return true;
}

// Corrects the start number for the current participant count and derives the number of digits
// from the corrected value. An empty field counts as 0. The corrected number is written under
// setzt_, because setText would otherwise call this method again from within itself.
void BUE_IN_WND::nummerStartGeaendert()
{
    if (setzt_)
        return;
    const int anzahl = ui_->TXT101->text().toInt();
    const int start = ui_->SLE1->text().toInt();
    const int neuStart = nummerStart(start, anzahl, false);
    if (neuStart != start) {
        setzt_ = true;
        ui_->SLE1->setText(QString::number(neuStart));
        setzt_ = false;
    }
    ui_->SLE2->setText(QString::number(nummerStellen(neuStart, anzahl)));
}

// The read-only flag is more than display: eventFilter takes a field that is not read-only as one
// being edited and saves it.
void BUE_IN_WND::sle4Sperren()
{
    ui_->SLE4->setEnabled(false);
    ui_->SLE4->setReadOnly(true);
}

void BUE_IN_WND::PSHDATEI(const QString& dateiIn)
{
    // Locked first, so that every early return below leaves the import unavailable; it is released
    // only near the end, when at least one participant was found.
    ui_->PSHOK->setEnabled(false);
    // Nothing of the last file or run stays beside the new file, the run's counts included.
    for (QLabel* l : {ui_->TXT101, ui_->TXT102, ui_->TXT103, ui_->TXT104, ui_->TXT105, ui_->TXT107,
                      ui_->TXT108})
        l->clear();
    ui_->PSHPROT->setEnabled(false);
    ui_->PSHVIEW->setEnabled(false);
    sle4Sperren();
    const QString datei =
        dateiIn.isEmpty()
            ? context_.ui()
                  .openFileName(this, QStringLiteral("X-Handwerk-Datei im Import-Pfad auswählen"),
                                context_.settings().ImExportPath, QStringLiteral("*.XML *.xml"))
                  .trimmed()
            : dateiIn;
    if (datei.isEmpty())
        return;
    ui_->MLE1->setPlainText(datei);
    // The slash at the end is needed because file names are appended directly to ImExportPath, as
    // in PSHVIEW. The folder goes into the settings for this session and into the registry for
    // later ones.
    const QString ordner = QFileInfo(datei).absolutePath() + QLatin1Char('/');
    context_.settings().ImExportPath = ordner;
    SAVEREG_EINZELWERT(context_, this, kHkcu, QString(), QStringLiteral("ImExportPath"), ordner);
    ui_->PSHVIEW->setEnabled(true);

    // Loads a file into XML_STRING_, which is emptied first and filled only on success; an empty
    // string therefore means failure, and `warum` holds the message for it. One byte more than the
    // limit is requested, so a file of exactly the limit passes and a larger one is recognised
    // without reading it whole.
    const auto lies = [this](const QString& file) {
        QFile f(file);
        XML_STRING_.clear();
        // Read bounded: a file beyond the size a participant file has is refused unread.
        const QByteArray bytes =
            f.open(QIODevice::ReadOnly) ? f.read(kMaxXmlBytes + 1) : QByteArray();
        QString warum = QStringLiteral("die XML-Datei konnte nicht gelesen werden, ABBRUCH !");
        if (bytes.size() > kMaxXmlBytes)
            warum = QStringLiteral("die XML-Datei ist größer als %1 MB und wird nicht eingelesen, "
                                   "ABBRUCH !")
                        .arg(kMaxXmlBytes >> 20);
        else if (Dateitext t = dateiLesen(bytes); !t.fehler.isEmpty())
            warum = t.fehler;
        else
            XML_STRING_ = std::move(t.text);
        if (XML_STRING_.isEmpty())
            context_.ui().information(this, QStringLiteral("Fehler"), warum);
        return !XML_STRING_.isEmpty();
    };
    if (!lies(datei))
        return;
    bool konvertiert = false;
    // Runs at most twice: once for the chosen file and, if that is an announcement, once more for
    // the converted one, which has to pass the same checks.
    for (;;) {
        bool utf8 = false;
        if (!xmlKopfOk(XML_STRING_, utf8)) {
            context_.ui().information(this, QStringLiteral("Fehler"),
                                      QStringLiteral("kein XML-Header in der Datei, ABBRUCH !"));
            return;
        }
        // A file that is not well-formed XML is refused whole, before anything of it is read
        // into the window or stored.
        if (const XmlBefund b = xmlPruefen(XML_STRING_); !b.wohlgeformt) {
            context_.ui().information(this, QStringLiteral("Fehler"), b.kastenText());
            XML_STRING_.clear();
            return;
        }
        const Dateiform form = dateiform(XML_STRING_);
        if (form == Dateiform::Teilnahme)
            break;
        // The participants of a second examination would be left out without a word.
        if (form == Dateiform::MehrereTeilnahmen) {
            context_.ui().information(
                this, QStringLiteral("Fehler"),
                QStringLiteral("die XML-Datei enthält mehr als eine Prüfungsdurchführung "
                               "(Teilnahme), importieren Sie jede aus einer eigenen Datei, "
                               "ABBRUCH !"));
            XML_STRING_.clear();
            return;
        }
        // A converted file is transformed only once: still an announcement, it is refused.
        if (form == Dateiform::Meldung && !konvertiert) {
            context_.ui().information(this, QStringLiteral("Hinweis"),
                                      QStringLiteral("die gewählte XML-Datei muss für den Import "
                                                     "konvertiert werden."));
            XML_STRING_.clear();
            // The name in TXT107 marks the file as converted: it is read back below, PSHVIEW opens
            // that file instead of the chosen one, and PSHOK passes the name on to the import.
            ui_->TXT107->setText(importXmlDatei());
            QString grund;
            // The first callback keeps the window responding during the conversion, the second
            // passes on a cancel request. A reason left in `grund` is shown in brackets in the
            // message.
            if (!XMLKONVERT(
                    context_, this, ui_->SLE4->text(), ordner, datei, xsltZeitlimitMs,
                    [this] { context_.ui().processEvents(); },
                    [this] { return abbruch_.requested(); }, &grund)) {
                context_.ui().information(
                    this, QStringLiteral("Fehler"),
                    QStringLiteral("die XML-Datei konnte nicht konvertiert werden") +
                        (grund.isEmpty() ? QString() : QStringLiteral(" (") + grund + ')') +
                        QStringLiteral(", ABBRUCH !"));
                return;
            }
            konvertiert = true;
            if (!lies(ordner + ui_->TXT107->text()))
                return;
            continue;
        }
        context_.ui().information(
            this, QStringLiteral("Fehler"),
            QStringLiteral("keine Teilnahme-Meldung in der XML-Datei, ABBRUCH !"));
        return;
    }
    const std::vector<Teilnehmer> teilnehmer = DURCHFUEHRUNG();
    // An empty list alone may just be a file without participants; only together with a cancel
    // request does it mean a stopped scan. The request is cleared here, otherwise the next scan
    // would stop at its first progress call.
    if (teilnehmer.empty() && abbruch_.requested()) {
        // Cancelled while the file was scanned: nothing of it is offered for the import.
        abbruch_.reset();
        ui_->TXT101->clear();
        SETCONTROLS(false);
        return;
    }
    // A different period only brings a message and the import stays possible. A file without any
    // period ends here, with the OK button still locked.
    const QString aktuell = ZEITRAUM().left(6);
    if (ui_->TXT105->text() != aktuell) {
        context_.ui().information(
            this, QStringLiteral("Problem"),
            QStringLiteral("Der Zeitraum >") + ui_->TXT105->text() +
                QStringLiteral("< der Prüfungsdurchführung in der Datei ist ungleich "
                               "zum aktuellen Programm-Zeitraum ") +
                aktuell);
        if (ui_->TXT105->text().isEmpty())
            return;
    }
    const int anzahl = int(teilnehmer.size());
    ui_->TXT101->setText(QString::number(anzahl));
    speicher();
    context_.ui().information(
        this, QStringLiteral("BUE-Datei-Hinweis"),
        QStringLiteral("ACHTUNG !!! Die Struktur der XML-Import-Datei ist noch nicht "
                       "endgültig definiert.\r\nDer Import-Vorgang kann daher "
                       "möglicherweise noch fehlerbehaftet sein.\r\nMachen Sie "
                       "unbedingt vor dem Import eine Datensicherung Ihres aktuellen "
                       "Bestandes!"));
    const int start = ui_->SLE1->text().toInt();
    // Setting the text fires textChanged, so nummerStartGeaendert runs as well and updates the
    // digits in SLE2.
    if (nummerStart(start, anzahl, true) != start)
        ui_->SLE1->setText(QString::number(nummerStart(start, anzahl, true)));
    // From 100 participants on, two digits cannot number them all, so the digits are worked out
    // again.
    if (anzahl > 99)
        ui_->SLE2->setText(QString::number(nummerStellen(ui_->SLE1->text().toInt(), anzahl)));
    if (anzahl > 0) {
        ui_->PSHOK->setEnabled(true);
        // Has to be accompanied by the explicit release of the OK button above, since
        // SETCONTROLS(true) does not release it; SETCONTROLS(false) does lock it.
        SETCONTROLS(true);
    } else {
        SETCONTROLS(false);
    }
}

std::vector<Teilnehmer> BUE_IN_WND::DURCHFUEHRUNG()
{
    // A long file shows the participants found so far; the cancel button stops the scan
    // instead of closing the window, as it stops the run.
    const bool lief = laeuft_;
    laeuft_ = true;
    Durchfuehrung d = xhw::DURCHFUEHRUNG(
        XML_STRING_,
        [this, naechste = qsizetype(0)](qsizetype pos, qsizetype, qsizetype gefunden) mutable {
            if (pos >= naechste) {
                naechste = pos + kSchrittZeichen;
                ui_->TXT101->setText(QString::number(gefunden));
                ereignisse();
            }
            return !abbruch_.requested();
        });
    laeuft_ = lief;
    // The empty result is told apart from an empty file by PSHDATEI, which also looks at the
    // cancel request.
    if (d.abgebrochen)
        return {};
    // The scan's last progress count may lag behind: the field shows what was found.
    ui_->TXT101->setText(QString::number(d.pruefling.size()));
    // Written only when found; PSHDATEI has cleared both labels before, so a missing value shows
    // as empty and not as that of the last file.
    if (!d.zeitraum.isEmpty())
        ui_->TXT105->setText(d.zeitraum);
    if (!d.teil.isEmpty()) {
        ui_->TXT108->setText(d.teil);
        ui_->SLE5->setText(d.prefix);
    }
    const QString eigener = berufsname(context_);
    ui_->TXT106->setText(eigener);
    // A comparison of beginnings, so a shorter name in the file is enough: "Maler" matches "Maler
    // und Lackierer". A mismatch is only reported and the participants are still returned.
    if (!d.berufGefunden.isEmpty() && !eigener.startsWith(d.berufGefunden))
        context_.ui().information(this, QStringLiteral("Beruf"),
                                  QStringLiteral("der Beruf der zu importierenden Daten\r\n") +
                                      d.berufGefunden +
                                      QStringLiteral("\r\nentspricht nicht dem Beruf der "
                                                     "Programm-Einstellung ! ") +
                                      d.berufGefunden);
    // Moved explicitly, because returning a member of a local object would copy the whole list.
    return std::move(d.pruefling);
}

// Releases or locks the input fields together. SLE4 is left out of the ranges, as only PSHBATEDIT
// opens it, while locking closes it too.
void BUE_IN_WND::SETCONTROLS(bool frei)
{
    const QList<QWidget*> controls = findChildren<QWidget*>();
    CLEARCONTROL(context_, this, controls, 1, 2, QStringLiteral("CHK"), frei, frei, false);
    CLEARCONTROL(context_, this, controls, 1, 3, QStringLiteral("SLE"), frei, frei, false);
    CLEARCONTROL(context_, this, controls, 5, 5, QStringLiteral("SLE"), frei, frei, false);
    // The release above covers SLE1 as well; without automatic numbering it has to stay disabled,
    // as the CHK1 handler leaves it.
    if (frei && !ui_->CHK1->isChecked())
        ui_->SLE1->setEnabled(false);
    ui_->PSHPROT->setEnabled(frei);
    if (!frei) {
        sle4Sperren();
        ui_->PSHOK->setEnabled(false);
    }
}

void BUE_IN_WND::zaehler(int uebergangen, int neu, int ueberschrieben)
{
    ui_->TXT102->setText(QString::number(uebergangen));
    ui_->TXT103->setText(QString::number(neu));
    ui_->TXT104->setText(QString::number(ueberschrieben));
}

void BUE_IN_WND::speicher()
{
    ui_->TXT110->setText(speicherText());
}

// Button clicks are handled inside this call, so PSHCANCEL can run in the middle of a scan; the
// caller has to check abbruch_ afterwards.
void BUE_IN_WND::ereignisse()
{
    context_.ui().processEvents();
}

void BUE_IN_WND::okFreigeben()
{
    ui_->PSHOK->setEnabled(true);
}

// Reads the fields anew at each call, so the current entries count. An empty number field gives 0,
// which is the case for the start once CHK1 has been switched off.
Nummerierung BUE_IN_WND::nummerierung()
{
    Nummerierung n;
    n.automatisch = ui_->CHK1->isChecked();
    n.start = ui_->SLE1->text().toInt();
    n.stellen = ui_->SLE2->text().toInt();
    n.prefix = ui_->SLE5->text();
    n.andererTeil = ui_->CHK2->isChecked();
    return n;
}

int BUE_IN_WND::wiederholerDialog(const Wiederholer& w)
{
    if (!dienste_)
        return -1;
    const int r = dienste_->openRepeatDialog(this, QString::number(w.recno), QString(), QString(),
                                             w.teil, w.wiederholung);
    // Narrows the dialog's answer to three values: negative stays -1, 1 stays 1, and everything
    // else, such as 2, becomes 0.
    return r < 0 ? -1 : (r == 1 ? 1 : 0);
}

void BUE_IN_WND::nachLauf()
{
    shell::updateOwner(parentWidget());
    tables::REINDEX(context_, this, false);
}

void BUE_IN_WND::protokollZeigen(const QString& datei)
{
    // Has to be set before PSHPROT is called, which opens whatever file this member names.
    CPDATEI_ = datei;
    ui_->PSHPROT->setEnabled(true);
    PSHPROT();
}

void BUE_IN_WND::oeffnen(const QString& file)
{
    context_.mainWindow().openThroughMainWindow(this, file);
}

void BUE_IN_WND::PSHVIEW()
{
    // The chosen file must still exist even when the converted one is opened in its place.
    const QString gewaehlt = ui_->MLE1->toPlainText().trimmed();
    if (gewaehlt.isEmpty() || !QFileInfo::exists(gewaehlt))
        return;
    oeffnen(ui_->TXT107->text().isEmpty() ? gewaehlt
                                          : context_.settings().ImExportPath + ui_->TXT107->text());
}

void BUE_IN_WND::PSHPROT()
{
    if (!CPDATEI_.isEmpty() && QFileInfo::exists(CPDATEI_))
        oeffnen(CPDATEI_);
}

void BUE_IN_WND::PSHBATEDIT()
{
    ui_->SLE4->setEnabled(true);
    ui_->SLE4->setReadOnly(false);
    context_.ui().warning(
        this, QStringLiteral("Warnung"),
        QStringLiteral("Dieser Eintrag ist für die Dateikonvertierung per JAVA.\r\nÄndern "
                       "Sie hier nur etwas, wenn Sie genau wissen was Sie tun !"));
    // The focus is set only after the message has been closed: losing it while the field is
    // editable would make eventFilter save and lock the field again.
    ui_->SLE4->setFocus();
}

void BUE_IN_WND::PSHOK()
{
    // The same right as in BUEIMPORT, asked again at the moment the data are to be written.
    if (!shell::requireRight(context_, this, 28778))
        return;
    // The job is built from what the window shows, so the labels filled by PSHDATEI are the actual
    // input of the run and not mere display.
    ImportAuftrag a;
    a.exportPfad = context_.settings().ImExportPath;
    a.datei = ui_->MLE1->toPlainText().trimmed();
    a.konvertiert = ui_->TXT107->text();
    a.zeitraum = ui_->TXT105->text();
    a.teil = ui_->TXT108->text();
    a.anzahl = ui_->TXT101->text();
    // Declared before the run that works with it, so it is destroyed after it.
    Tabellenadapter grading(context_, this);
    XHW_Import run(context_, this, grading, gradingSettings(context_), *this);
    run.PSHOK(a);
    // The run object ends with this method, so the path of its log is kept here for PSHPROT.
    CPDATEI_ = run.CPDATEI;
}

// During work only the request is raised and the window stays open, because the running code still
// uses its fields. When idle, a leftover request is cleared and the dialog closes with result 2.
void BUE_IN_WND::PSHCANCEL()
{
    if (laeuft_) {
        abbruch_.request(); // the run stops before its next participant
        return;
    }
    abbruch_.reset();
    done(2);
}

bool BUE_IN_WND::eventFilter(QObject* watched, QEvent* event)
{
    // Only an unlocked field is saved, so passing through without PSHBATEDIT changes nothing in
    // the registry. The entry is stored on leaving the field, whether or not an import follows.
    if (watched == ui_->SLE4 && event->type() == QEvent::FocusOut && !ui_->SLE4->isReadOnly()) {
        SAVEREG_EINZELWERT(context_, this, kHkcu, QString(), QStringLiteral("JavaBAT"),
                           ui_->SLE4->text());
        sle4Sperren();
    }
    // The event is passed on in either case, so the field still handles its own loss of focus.
    return QDialog::eventFilter(watched, event);
}

// The right is checked before the window is built, so without it no dialog appears. The window
// lives on the stack and `dienste` is held by pointer, so both have to last until exec returns.
void BUEIMPORT(RunContext& context, QWidget* owner, candidates::Services& dienste)
{
    if (!shell::requireRight(context, owner, 28778))
        return;
    BUE_IN_WND w(context, owner, &dienste);
    if (w.SETUP())
        context.ui().exec(w);
}

} // namespace edk::xhw
