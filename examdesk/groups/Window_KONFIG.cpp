#include "examdesk/groups/Window_KONFIG.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Zahl.h"
#include "common/tables/Berufe.h"
#include "common/tables/Funktionen_DBF_Kopf.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Reorg.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Wichtung.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "common/tables/Zeitraumordner.h"
#include "examdesk/groups/STRING_LES.h"
#include "platform/ui/ui.h"
#include "ui_Konfig_wnd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QUuid>

#include <cmath>

namespace edk::groups
{

namespace
{

// Backgrounds of the window's own: editable fields and the value texts.
const QColor kFeldFarbe(255, 255, 232);
const QColor kWertFarbe(226, 236, 250);

QString teilText(bool part2)
{
    return part2 ? QStringLiteral("2") : QStringLiteral("1");
}

// Name of the field whose text a control holds, without the "SLE" prefix; 0 for another name.
int fieldNumber(const QString& name)
{
    return name.startsWith(QLatin1String("SLE")) ? static_cast<int>(toDouble(name.mid(3))) : 0;
}

QString periodFolder(const QString& period)
{
    return tables::dataPath() + period + QLatin1Char('/');
}

QString berufName(const QString& code)
{
    const int i = static_cast<int>(toDouble(code));
    return i >= 1 && i <= tables::BERUFSLISTE.size() ? tables::BERUFSLISTE.at(i - 1) : QString();
}

QString berufOrdner(const QString& code)
{
    const int i = static_cast<int>(toDouble(code));
    return i >= 1 && i <= tables::BERUFSORDNER.size() ? tables::BERUFSORDNER.at(i - 1) : QString();
}

// Whether the table has the layout of the weighting-table definition. Read without claiming
// the table, so that a table another workstation has open is not taken for an outdated one; a
// table whose layout cannot be read counts as current (nothing to rebuild from).
bool sameLayoutAsDefinition(const QString& file)
{
    tables::Structure actual;
    if (!tables::readStructure(file, actual, false))
        return true;
    const tables::Structure def = tables::DBSTRUC_WICHTUNG();
    if (actual.size() != def.size())
        return false;
    for (size_t i = 0; i < def.size(); ++i) {
        if (actual[i].name.trimmed().toUpper() != def[i].name || actual[i].type != def[i].type ||
            actual[i].length != def[i].length || actual[i].decimals != def[i].decimals)
            return false;
    }
    return true;
}

void showStructure(QWidget* owner, const QString& file)
{
    tables::Structure s;
    if (!tables::readStructure(file, s, false)) {
        ui::error(owner, QStringLiteral("Datei-Info"),
                  file + kCrLf + QStringLiteral("ist nicht vorhanden !"));
        return;
    }
    QString text =
        file + kCrLf + QStringLiteral("Anzahl Felder: ") + QString::number(s.size()) + kCrLf;
    for (const tables::StructField& f : s)
        text += f.name + QLatin1Char(' ') + QLatin1Char(f.type) + QLatin1Char(' ') +
                QString::number(f.length) + QLatin1Char(' ') + QString::number(f.decimals) + kCrLf;
    ui::information(owner, QStringLiteral("Datei-Info"), text);
}

void printPicture(QWidget* window)
{
    if (QPrinterInfo::defaultPrinter().isNull()) {
        ui::information(window, QStringLiteral("Drucken"),
                        QStringLiteral("Es ist kein Standard-Drucker eingerichtet."));
        return;
    }
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    const QPixmap picture = window->grab();
    QPainter p;
    if (!p.begin(&printer))
        return;
    const QRect page = p.viewport();
    const QSize size = picture.size().scaled(page.size(), Qt::KeepAspectRatio);
    p.setViewport(page.x(), page.y(), size.width(), size.height());
    p.setWindow(picture.rect());
    p.drawPixmap(0, 0, picture);
    p.end();
}

} // namespace

KonfigDienste& konfigDienste()
{
    static KonfigDienste d{showStructure, {}, {}, printPicture};
    return d;
}

std::function<bool(QWidget*)>& konfigLogin()
{
    static std::function<bool(QWidget*)> login;
    return login;
}

// ---------------------------------------------------------------------------------------------

KONFIG_WND::KONFIG_WND(QWidget* owner) : QDialog(owner), ui_(new Ui::Konfig_wnd)
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("Konfig_wnd"));
    setWindowTitle(QStringLiteral("Konfiguration der Gruppen"));
    setModal(true);

    QPalette fieldPalette = palette();
    fieldPalette.setColor(QPalette::Base, kFeldFarbe);
    for (QLineEdit* e : findChildren<QLineEdit*>()) {
        if (fieldNumber(e->objectName()) == 0)
            continue;
        e->setPalette(fieldPalette);
        e->setAutoFillBackground(true);
        e->installEventFilter(this);
        connect(e, &QLineEdit::textChanged, this, [this] { EDITCHANGE(); });
    }
    for (const char* name : {"TXT101", "TXT102", "TXT103", "TXT104", "TXT105", "TXT106"}) {
        auto* l = findChild<QLabel*>(QLatin1String(name));
        QPalette p = l->palette();
        p.setColor(QPalette::Window, kWertFarbe);
        l->setPalette(p);
        l->setAutoFillBackground(true);
    }
    // Digits only in the talk phases, the Fachgespräch and the part weight.
    for (int n : {76, 77, 90, 100}) {
        auto* v =
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), sle(n));
        sle(n)->setValidator(v);
    }
    ui_->CHK1->installEventFilter(this);
    ui_->CHK2->installEventFilter(this);

    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, &KONFIG_WND::PSHCANCEL);
    connect(ui_->PSHSAVE, &QPushButton::clicked, this, &KONFIG_WND::PSHSAVE);
    connect(ui_->PSHHOLE, &QPushButton::clicked, this, &KONFIG_WND::PSHHOLE);
    connect(ui_->PSHCLEAR, &QPushButton::clicked, this, &KONFIG_WND::PSHCLEAR);
    connect(ui_->PSHDRUCK, &QPushButton::clicked, this, &KONFIG_WND::PSHDRUCK);
    connect(ui_->PSHSTANDARD, &QPushButton::clicked, this, &KONFIG_WND::PSHSTANDARD);
    connect(ui_->PSHINFO, &QPushButton::clicked, this, &KONFIG_WND::PSHINFO);
    connect(ui_->PSHKONFIGLISTE, &QPushButton::clicked, this, &KONFIG_WND::PSHKONFIGLISTE);
    connect(ui_->PSHBERUF, &QPushButton::clicked, this, &KONFIG_WND::PSHBERUF);
    connect(ui_->PSHKOPIE, &QPushButton::clicked, this, &KONFIG_WND::PSHKOPIE);
    connect(ui_->CB1, qOverload<int>(&QComboBox::activated), this, &KONFIG_WND::LISTBOXSELECT);
    connect(ui_->CHK1, &QCheckBox::toggled, this, &KONFIG_WND::BUTTONCLICK);
    connect(ui_->CHK2, &QCheckBox::toggled, this, &KONFIG_WND::BUTTONCLICK);
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    // F1: the program's help file (the desktop's viewer cannot open a topic of its own).
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this,
            [this] { openFile(PROGRAMMPFAD + QStringLiteral("Torvex1_V21.chm")); });
}

KONFIG_WND::~KONFIG_WND() = default;

void KONFIG_WND::setShell(const KonfigShell& services)
{
    shell_ = services;
    ui_->PSHCANCEL->setIcon(services.closeIcon);
    ui_->PSHSAVE->setIcon(services.saveIcon);
    ui_->PSHDRUCK->setIcon(services.printIcon);
}

void KONFIG_WND::openFile(const QString& file)
{
    if (konfigDienste().oeffnen)
        konfigDienste().oeffnen(this, file);
    else if (shell_.open)
        shell_.open(this, file);
}

QLineEdit* KONFIG_WND::sle(int n) const
{
    return findChild<QLineEdit*>(QStringLiteral("SLE") + QString::number(n));
}

QString KONFIG_WND::text(int n) const
{
    const QLineEdit* e = sle(n);
    return e ? e->text() : QString();
}

void KONFIG_WND::setText(int n, const QString& t)
{
    if (QLineEdit* e = sle(n))
        e->setText(t);
}

QString KONFIG_WND::periodOfControls() const
{
    return QStringLiteral("%1").arg(ui_->DTP1->date().year(), 4, 10, QLatin1Char('0')) +
           (ui_->CHK1->isChecked() ? QStringLiteral("WI") : QStringLiteral("SO"));
}

QString KONFIG_WND::partDigit() const
{
    return teilText(ui_->CHK2->isChecked());
}

QString KONFIG_WND::weightingFile(const QString& period)
{
    return periodFolder(period) + period.right(4) + QStringLiteral("_WICHTUNG.DBF");
}

// ---- change tracking ----------------------------------------------------------------------

void KONFIG_WND::EDITCHANGE()
{
    if (lLoad_)
        return;
    lChange_ = true;
    ui_->PSHSAVE->setEnabled(true);
}

bool KONFIG_WND::changesNotice()
{
    if (!lChange_)
        return false;
    ui::information(this, QStringLiteral("Hinweis"),
                    QStringLiteral("Es wurden Änderungen in den Eingabefeldern durchgeführt !") +
                        kCrLf + QStringLiteral("Bitte speichern Sie erst die aktuellen Daten."));
    ui_->PSHSAVE->setEnabled(true);
    lChange_ = false;
    return true;
}

void KONFIG_WND::LISTBOXSELECT(int index)
{
    if (changesNotice())
        return;
    cBeruf_ = QString::number(index + 1);
}

void KONFIG_WND::BUTTONCLICK()
{
    ui_->CHK1->setText(ui_->CHK1->isChecked() ? QStringLiteral("WINTER [S]")
                                              : QStringLiteral("SOMMER [W]"));
    ui_->CHK2->setText(ui_->CHK2->isChecked() ? QStringLiteral("Gesellenprüfung Teil 2  [1]")
                                              : QStringLiteral("Gesellenprüfung Teil 1  [2]"));
}

bool KONFIG_WND::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
            focusNextChild();
            return true;
        }
        if (key == Qt::Key_Up) {
            focusPreviousChild();
            return true;
        }
    }
    // The UG fields: a double-click on a task range writes the empty task-table master.
    if (event->type() == QEvent::MouseButtonDblClick) {
        auto* e = qobject_cast<QLineEdit*>(watched);
        const int n = e ? fieldNumber(e->objectName()) : 0;
        if (e && n >= 1 && n <= 75 && n % 3 == 1 && e->text().contains(QLatin1Char('-'))) {
            TABELLESCHREIBENLEER(e);
            e->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void KONFIG_WND::reject()
{
    PSHCANCEL();
}

void KONFIG_WND::PSHCANCEL()
{
    if (changesNotice())
        return;
    QDialog::done(QDialog::Rejected);
}

// ---- loading ------------------------------------------------------------------------------

void KONFIG_WND::setFieldOn(QLineEdit* e, bool on)
{
    if (!e)
        return;
    e->setReadOnly(!on);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, on ? kFeldFarbe : palette().color(QPalette::Button));
    e->setPalette(p);
    e->setEnabled(on);
    if (!on)
        e->clear();
}

void KONFIG_WND::switchForPart(bool part2)
{
    for (int n = 61; n <= 75; ++n)
        setFieldOn(sle(n), !part2);
    setFieldOn(sle(76), !part2);
    setFieldOn(sle(77), !part2);
    setFieldOn(sle(86), !part2);
    setFieldOn(sle(87), !part2);
    setFieldOn(sle(90), part2);
}

void KONFIG_WND::clearAllFields()
{
    for (int n = 1; n <= 90; ++n)
        if (QLineEdit* e = sle(n))
            e->clear();
}

bool KONFIG_WND::SETUP(const QString& periodArg)
{
    ABBRUCH_ANGEFORDERT = false;
    lNeuRec_ = false;
    QString period = periodArg;
    if (period.isEmpty()) {
        period = ZEITRAUM().left(6);
        const int firstYear = static_cast<int>(toDouble(settings().ZeitGP1.left(4)));
        ui_->DTP1->setDateRange(QDate(firstYear > 0 ? firstYear : 1990, 1, 1),
                                heute().addDays(730));
    }
    if (!istZeitraum(period))
        return false;
    ui_->PSHSAVE->setEnabled(false);
    ui_->PSHKOPIE->setEnabled(false);
    ui_->PSHSTANDARD->setEnabled(false);
    ui_->PSHCLEAR->setEnabled(false);

    ui_->DTP1->setDate(QDate(period.left(4).toInt(), 1, 1));
    {
        const QSignalBlocker block(ui_->CHK1);
        ui_->CHK1->setChecked(period.right(2) != QLatin1String("SO"));
    }
    BUTTONCLICK();

    if (cBeruf_.isEmpty())
        cBeruf_ = settings().Beruf;
    ui_->CB1->clear();
    ui_->CB1->addItems(tables::BERUFSLISTE);
    ui_->CB1->setCurrentIndex(static_cast<int>(toDouble(cBeruf_)) - 1);

    lLoad_ = true;
    ui_->TXT101->clear();
    ui_->TXT104->clear();
    ui_->TXT105->clear();
    ui_->TXT106->clear();
    sle(100)->clear();

    const QString file = weightingFile(period);
    if (!DIR_DAT(file, period)) {
        ui::information(this, QStringLiteral("Die Gruppendatei ist nicht vorhanden"),
                        QStringLiteral("Die Gruppen-Datei") + kCrLf + file + kCrLf +
                            QStringLiteral("für die Bewertung fehlt, oder wurde nicht erstellt !") +
                            kCrLf +
                            QStringLiteral("Kopieren Sie die entsprechende Gruppen-Datei manuell "
                                           "in den aktuellen Jahrespfad") +
                            kCrLf + QStringLiteral("oder erzeugen Sie eine neue Datei"));
        return false;
    }
    if (lNeuRec_) {
        // A new table: the default groups are stored at once, and the save loads again.
        PSHSTANDARD();
        PSHSAVE();
        // The save loaded once more; this load still counts as the one that made the table.
        lLoad_ = true;
        lNeuRec_ = true;
        ui_->PSHKOPIE->setEnabled(true);
    } else {
        ui_->PSHSTANDARD->setEnabled(true);
        ui_->PSHCLEAR->setEnabled(true);
    }

    if (QFileInfo::exists(file)) {
        if (!sameLayoutAsDefinition(file))
            REORG(file);
        const QFileInfo info(file);
        if (info.exists()) {
            ui_->TXT102->setText(info.lastModified().date().toString(QStringLiteral("dd.MM.yyyy")));
            ui_->TXT103->setText(info.lastModified().time().toString(QStringLiteral("hh:mm:ss")));
        }
    }

    Tabellenadapter db(this);
    const GradingSettings gs = gradingSettings();
    PRUEFGRUPPE(this, db, gs, period, false, settings().Beruf);

    GruppenAbfrage q;
    q.gruppe = QStringLiteral("1");
    q.alle = true;
    q.zeitraum = period;
    q.teil2 = ui_->CHK2->isChecked();
    q.beruf = cBeruf_;
    const Textzeilen def = HOLEGRUPPE(db, gs, ABBRUCH_ANGEFORDERT, q);
    if (def.empty())
        return false;

    const QString part = partDigit();
    ui_->TXT101->setText(file);
    ui_->TXT104->setText(period + QStringLiteral(" * Teil ") + part +
                         QStringLiteral(" * VO2021 * ") + berufName(cBeruf_));
    ui_->TXT105->setText(part);
    ui_->TXT106->setText(zelltext(def, 33, 1));
    sle(100)->setText(GETREG_EINZELWERT(this, QStringLiteral("HKCU"), QString(),
                                        QStringLiteral("WichtungT") + part));

    // Every field is emptied first, so that nothing of an earlier load stays and gets saved.
    clearAllFields();
    auto fill = [&](int n, int row, int col) {
        const QString v = zelltext(def, row, col);
        if (!v.isEmpty())
            setText(n, v);
    };
    for (int r = 1; r <= 25; ++r) {
        fill(3 * r - 2, r, 1);
        fill(3 * r - 1, r, 2);
        fill(3 * r, r, 3);
    }
    fill(76, 26, 3);
    fill(77, 27, 3);
    fill(90, 34, 1);
    for (int g = 1; g <= 5; ++g) {
        fill(76 + 2 * g, 27 + g, 2);
        fill(77 + 2 * g, 27 + g, 3);
    }
    switchForPart(ui_->CHK2->isChecked());
    lChange_ = false;
    lLoad_ = false;
    return true;
}

void KONFIG_WND::PSHHOLE()
{
    if (changesNotice())
        return;
    PSHCLEAR();
    SETUP(periodOfControls());
    ui_->PSHSAVE->setEnabled(false);
}

void KONFIG_WND::PSHCLEAR()
{
    for (int n = 1; n <= 75; ++n)
        setText(n, QString());
    setText(76, QString());
    setText(77, QString());
    for (int g = 1; g <= 5; ++g) {
        setText(76 + 2 * g, QString());
        setText(77 + 2 * g, QString());
    }
    ui_->PSHKOPIE->setEnabled(true);
}

void KONFIG_WND::PSHDRUCK()
{
    if (konfigDienste().bildDrucken)
        konfigDienste().bildDrucken(this);
}

void KONFIG_WND::PSHBERUF()
{
    if (konfigDienste().berufFenster)
        konfigDienste().berufFenster(this, cBeruf_);
}

void KONFIG_WND::PSHINFO()
{
    if (konfigDienste().strukturFenster)
        konfigDienste().strukturFenster(this, ui_->TXT101->text());
}

// ---- saving -------------------------------------------------------------------------------

void KONFIG_WND::PSHSAVE()
{
    const QString period = periodOfControls();
    const bool part2 = ui_->CHK2->isChecked();
    ui_->PSHSAVE->setEnabled(false);

    const QString totalCaption = QStringLiteral("Fehler: Gruppen sind ungleich 100%");
    const QString totalText = QStringLiteral("Die Gewichtungs-Werte aller Gruppen sind ");
    if (!part2) {
        QStringList weights;
        for (int g = 1; g <= 5; ++g)
            weights << text(77 + 2 * g);
        QString sum;
        if (!summeGleich100(weights, &sum)) {
            ui::information(this, totalCaption, totalText + sum + QStringLiteral(" %"));
            return;
        }
    } else {
        QStringList weights;
        for (int g = 1; g <= 4; ++g)
            weights << text(77 + 2 * g);
        double sum = 0;
        if (!teil2Summe(weights, text(100), sum)) {
            ui::information(this, QStringLiteral("Fehler: Wichtung des Prüfungsteils"),
                            QStringLiteral("Die Wichtung des Prüfungsteils ist 0 %.") + kCrLf +
                                QStringLiteral("Die Daten wurden nicht gespeichert !"));
            return;
        }
        if (roundCommercial(sum, 2) != 100.0)
            ui::information(this, totalCaption,
                            totalText + formatPlain(sum) + QStringLiteral(" %"));
    }

    for (int g = 1; g <= (part2 ? 4 : 5); ++g) {
        QStringList weights;
        for (int k = 1; k <= 5; ++k)
            weights << text(15 * (g - 1) + 3 * k);
        if (g == 1 && part2)
            weights << text(90);
        QString sum;
        if (!summeGleich100(weights, &sum)) {
            const QString digit = QString::number(g);
            ui::information(this,
                            QStringLiteral("Fehler: Gruppe ") + digit +
                                QStringLiteral(" ist ungleich 100%"),
                            QStringLiteral("Die Gewichtungs-Werte in Gruppe ") + digit +
                                (g == 1 ? QStringLiteral(" (inkl. Fachgespräch)") : QString()) +
                                QStringLiteral(" sind ") + sum + QStringLiteral(" %"));
        }
    }

    const QString file = weightingFile(period);
    if (!DIR_DAT(file, period))
        return;

    const QString shown = ui_->TXT101->text();
    QString question;
    if (file.toUpper() != shown.toUpper())
        question = QStringLiteral("Ein Gruppen-Eintrag ist in der Datei") + kCrLf + file.toUpper() +
                   kCrLf + QStringLiteral("bereits vorhanden !") + kCrLf + kCrLf +
                   QStringLiteral("Soll dieser Eintrag mit dem Inhalt der Datei") + kCrLf +
                   shown.toUpper() + kCrLf + QStringLiteral("überschrieben werden ?");
    else
        question = QStringLiteral("Die bestehenden Einträge in der Gruppen-Datei") + kCrLf +
                   file.toUpper() + kCrLf + QStringLiteral("soll überschrieben werden !") + kCrLf +
                   kCrLf + QStringLiteral("Eintrag überschreiben ?");
    if (!ui::askYesNo(nullptr, QStringLiteral("Achtung"), question)) {
        ui::information(this, QStringLiteral("Hinweis"),
                        QStringLiteral("Die Daten wurden nicht gespeichert !"));
        return;
    }

    const QString tableName =
        period + QLatin1Char('\\') + period.right(4) + QStringLiteral("_WICHTUNG");
    if (tables::OPENDB(tableName)) {
        std::unique_ptr<tables::Db> db = std::move(tables::SERVER_WICHTUNG);
        if (!tables::seedWeightingTable(this, *db)) {
            // Nothing is stored; the input stays in the window.
            ui::error(this, QStringLiteral("Hinweis"),
                      QStringLiteral("Die Daten wurden nicht gespeichert !") + kCrLf +
                          QStringLiteral("Die Gruppensätze der Datei -WICHTUNG- konnten nicht "
                                         "angelegt werden.") +
                          kCrLf + db->lastError());
            db->close();
            return;
        }
        // The values of the controls, by field of the record.
        std::vector<std::pair<QString, QString>> values;
        for (int g = 1; g <= (part2 ? 4 : 5); ++g) {
            values.emplace_back(QStringLiteral("GT%1").arg(g), text(76 + 2 * g).left(15));
            values.emplace_back(QStringLiteral("GW%1").arg(g), text(77 + 2 * g).left(15));
            for (int k = 1; k <= 5; ++k) {
                const int n = 15 * (g - 1) + 3 * k - 2;
                values.emplace_back(QStringLiteral("U%1%2").arg(g).arg(k), text(n));
                values.emplace_back(QStringLiteral("B%1%2").arg(g).arg(k), text(n + 1));
                values.emplace_back(QStringLiteral("G%1%2").arg(g).arg(k), text(n + 2));
            }
        }
        if (part2) {
            values.emplace_back(QStringLiteral("FG2"), text(90));
        } else {
            values.emplace_back(QStringLiteral("SG1"), text(76));
            values.emplace_back(QStringLiteral("SG2"), text(77));
        }
        values.emplace_back(QStringLiteral("WIG"), text(100));
        const QString teil = teilText(part2);
        const QString code = QString::number(ui_->CB1->currentIndex() + 1);
        QString why;
        switch (tables::saveWeighting(this, *db, teil, code, values, &why)) {
        case tables::WeightingSave::Written:
            ui::information(
                this, QStringLiteral("Hinweis"),
                QStringLiteral("Die Daten wurden in der Datei -WICHTUNG- gespeichert !"));
            break;
        case tables::WeightingSave::Incomplete:
            ui::error(this, QStringLiteral("Hinweis"),
                      QStringLiteral("Die Daten konnten nicht vollständig in der Datei "
                                     "-WICHTUNG- gespeichert werden !") +
                          kCrLf + why);
            break;
        case tables::WeightingSave::Missing:
            ui::information(this, QStringLiteral("Hinweis"),
                            QStringLiteral("Fehlender Gruppensatz Teil ") + teil +
                                QStringLiteral(" in der Datei -WICHTUNG- !"));
            break;
        case tables::WeightingSave::NotLocked:
            break;
        }
        db->close();
    }
    SETUP(period);
}

// ---- default groups, period table, structure -----------------------------------------------

void KONFIG_WND::PSHSTANDARD()
{
    if (!tables::OPENDB(QStringLiteral("PARAM")))
        return;
    std::unique_ptr<tables::Db> db = std::move(tables::SERVER_PARAM);
    if (db->recordCount() == 0) {
        ui::information(
            this, QStringLiteral("Fehler"),
            QStringLiteral("Es bestehen keine Einträge in der Parameter-Datenbank !") + kCrLf +
                QStringLiteral(
                    "Die im Programm vordefinierten Parameter werden jetzt importiert.") +
                kCrLf +
                QStringLiteral("Wählen Sie im Menü: OPTIONEN-Gruppenkonfiguration wenn Sie etwas "
                               "ändern möchten."));
        // Each row is filled while its append holds the lock: no blank row is ever visible.
        for (const tables::ParamRow& row : tables::builtInParamRows()) {
            const bool added = tables::ADD_REC(this, db.get(), [&row](tables::Db& r) {
                return r.putStr(QStringLiteral("TEIL"), QString::fromUtf8(row.teil)) &&
                       r.putStr(QStringLiteral("FOLGE"), QString::fromUtf8(row.folge)) &&
                       r.putStr(QStringLiteral("BEZ"), QString::fromUtf8(row.bez)) &&
                       r.putStr(QStringLiteral("WICHT"), QString::fromUtf8(row.wicht));
            });
            if (!added)
                break;
        }
    }
    const bool part2 = ui_->CHK2->isChecked();
    const QString teil = teilText(part2);
    for (uint32_t r = 1; r <= db->recordCount(); ++r) {
        if (!db->goTo(r) || db->str(QStringLiteral("TEIL")) != teil)
            continue;
        const int g = static_cast<int>(toDouble(db->str(QStringLiteral("FOLGE"))));
        if (g >= 1 && g <= (part2 ? 4 : 5)) {
            setText(76 + 2 * g, db->str(QStringLiteral("BEZ")).trimmed());
            setText(77 + 2 * g, db->str(QStringLiteral("WICHT")).trimmed());
        }
        if (lNeuRec_) {
            for (int gg = 1; gg <= (part2 ? 4 : 5); ++gg) {
                const int n = 15 * (gg - 1) + 1;
                setText(n, QStringLiteral("1"));
                setText(n + 1, QStringLiteral("Schriftlich"));
                setText(n + 2, part2 && gg == 1 ? QStringLiteral("70") : QStringLiteral("100"));
            }
            setText(100, part2 ? QStringLiteral("70") : QStringLiteral("30"));
        }
    }
    db->close();
}

bool KONFIG_WND::DIR_DAT(const QString& fileName, const QString& period)
{
    if (QFileInfo::exists(fileName))
        return true;
    if (!ui::askYesNo(
            this, QStringLiteral("Hinweis"),
            QStringLiteral("Die Gruppen-Datei für die Bewertung bzw. der Ordner fehlt.") + kCrLf +
                fileName + kCrLf + kCrLf +
                QStringLiteral("Soll diese Datei/Ordner jetzt automatisch angelegt werden ?")))
        return false;
    if (!istZeitraum(period))
        return false;
    const QString folder = tables::dataPath() + period;
    if (!QFileInfo(folder).isDir() && !tables::PFADGEN1(this, folder)) {
        ui::information(this, QStringLiteral("Abbruch"),
                        QStringLiteral("Der neue Pfad konnte nicht generiert werden !"));
        return false;
    }
    tables::DAT_CREATE(this,
                       folder + QLatin1Char('/') + period.right(4) + QStringLiteral("_WICHTUNG"));
    if (QFileInfo::exists(fileName)) {
        lNeuRec_ = true;
        ui::information(this, QStringLiteral("Info"),
                        QStringLiteral("Die Datei") + kCrLf + fileName + kCrLf +
                            QStringLiteral("wurde erzeugt.") + kCrLf +
                            QStringLiteral("Editieren Sie jetzt die Anforderungen."));
    }
    return QFileInfo::exists(fileName);
}

void KONFIG_WND::REORG(const QString& fileName)
{
    // The shared reorganisation: the old table stays held from the count to the swap and keeps
    // its name until the new one holds all its visible records.
    const QString head = QStringLiteral("Es wurde eine Datei-Reorganisation durchgeführt.") +
                         kCrLf + fileName + kCrLf;
    auto faulty = [&](const QString& remark) {
        ui::information(this, QStringLiteral("Hinweis"),
                        head + QStringLiteral(", leider fehlerhaft.") + kCrLf + remark);
    };
    tables::ReorgPlan plan;
    plan.structure = tables::DBSTRUC_WICHTUNG();
    plan.ansi = false;
    plan.keepBackup = false;
    // Readers of a table without the Fachgespräch field take its weight as 20; the new, empty
    // field would make it 0. The records keep the weight they had.
    plan.fill = [](tables::Db& original, tables::Db& fresh) {
        if (original.hasField(QStringLiteral("FG2")))
            return true;
        for (uint32_t r = 1; r <= fresh.recordCount(); ++r)
            if (!fresh.goTo(r) || !fresh.putStr(QStringLiteral("FG2"), QStringLiteral("20")))
                return false;
        return true;
    };
    const tables::ReorgOutcome r = tables::reorganiseFile(this, fileName, plan);
    switch (r.failed) {
    case tables::ReorgStep::None:
        ui::information(this, QStringLiteral("Hinweis"),
                        head + QStringLiteral(" und korrekt beendet.") + kCrLf +
                            (r.backupRemoved
                                 ? QString()
                                 : QStringLiteral("Temp-DBF-Datei konnte nicht gelöscht werden !")));
        return;
    case tables::ReorgStep::Open:
    case tables::ReorgStep::Sort:
    case tables::ReorgStep::MoveAside:
    case tables::ReorgStep::MoveMemoAside:
        ui::error(this, QString(),
                  QStringLiteral("Die Datei") + kCrLf + fileName + kCrLf +
                      QStringLiteral("konnte zur Reorganisation nicht umbenannt werden !") + kCrLf +
                      QStringLiteral("Der Vorgang wird abgebrochen."));
        return;
    case tables::ReorgStep::Create:
        ui::error(this, QString(),
                  QStringLiteral("Die Datei") + kCrLf + fileName + kCrLf +
                      QStringLiteral("konnte nicht neu erzeugt werden !"));
        return;
    case tables::ReorgStep::Copy:
    case tables::ReorgStep::Count:
    case tables::ReorgStep::TakeName:
    case tables::ReorgStep::TakeMemoName:
        faulty(QStringLiteral("Temp-Datei konnte nicht übernommen werden"));
        return;
    }
}

// ---- copy of a single group file ----------------------------------------------------------------

void KONFIG_WND::PSHKOPIE()
{
    ui_->PSHKOPIE->setEnabled(false);
    const bool part2Window = ui_->CHK2->isChecked();
    const QString file = ui::current().openFileName(
        this, QStringLiteral("Import-Datei für Gruppen-Parameter auswählen"), tables::dataPath(),
        part2Window ? QStringLiteral("G2*.DBF") : QStringLiteral("G1*.DBF"));
    if (file.isEmpty())
        return;
    std::unique_ptr<tables::Db> db = tables::engine().open(file, tables::Share::Shared, true);
    if (!db || !db->isOpen())
        return;
    const QString name = QFileInfo(file).completeBaseName();
    const QString part = name.startsWith(QLatin1String("G1"), Qt::CaseInsensitive)
                             ? QStringLiteral("1")
                             : QStringLiteral("2");
    const bool part2File = name.startsWith(QLatin1String("G2"), Qt::CaseInsensitive);
    const QString period = name.mid(2, 6);
    const QString last = name.right(1);
    const QString codeChar =
        last.compare(QLatin1String("A"), Qt::CaseInsensitive) == 0 ? name.right(2).left(1) : last;
    const int code = static_cast<int>(toDouble(codeChar));
    if (!db->hasField(QStringLiteral("UG")) || !db->hasField(QStringLiteral("BG")) ||
        !db->hasField(QStringLiteral("GG")) || code < 1 || code > tables::BERUFSLISTE.size()) {
        ui::information(
            this, QStringLiteral("Anfrage zur Daten-Übernahme"),
            QStringLiteral("Die Datei ") + name +
                QStringLiteral(
                    " ist keine Gruppen-Datei (Felder UG, BG, GG und Berufs-Kennziffer) !"));
        db->close();
        return;
    }

    QString list;
    for (uint32_t r = 1; r <= db->recordCount(); ++r) {
        if (!db->goTo(r))
            continue;
        list += db->str(QStringLiteral("UG")) + QLatin1Char('|') + db->str(QStringLiteral("BG")) +
                QLatin1Char('|') + db->str(QStringLiteral("GG")) + kCrLf;
    }
    const bool yes = ui::askYesNo(
        this, QStringLiteral("Anfrage zur Daten-Übernahme"),
        QStringLiteral("Teil ") + part + QStringLiteral(" Zeitraum ") + period +
            QStringLiteral(" Beruf ") + tables::BERUFSLISTE.at(code - 1) + kCrLf + kCrLf + list +
            kCrLf + QStringLiteral("Möchten Sie die Daten der gewählten Datei ") + name +
            QStringLiteral(" in die Konfiguration übernehmen ?"));
    if (yes) {
        ui::current().tone(500, 100);
        auto field = [&](uint32_t r, const char* f) {
            if (r > db->recordCount() || !db->goTo(r))
                return QString();
            return db->str(QLatin1String(f)).trimmed();
        };
        // The defaults first, so that the titles and weights taken over stay; where the file
        // has none, the default remains.
        PSHSTANDARD();
        const int rows = part2File ? 20 : 25;
        for (int r = 1; r <= rows; ++r) {
            setText(3 * r - 2, field(r, "UG"));
            setText(3 * r - 1, field(r, "BG"));
            setText(3 * r, field(r, "GG"));
        }
        for (int r = 28; r <= (part2File ? 31 : 32); ++r) {
            const QString title = field(r, "BG");
            const QString weight = field(r, "GG");
            if (!title.isEmpty())
                setText(2 * r + 22, title);
            if (!weight.isEmpty())
                setText(2 * r + 23, weight);
        }
        if (!part2Window) {
            setText(76, field(26, "GG"));
            setText(77, field(27, "GG"));
        }
    }
    db->close();
}

// ---- empty task-table masters -------------------------------------------------------------------

void KONFIG_WND::TABELLESCHREIBENLEER(QLineEdit* field)
{
    if (!field)
        return;
    const QString period = periodOfControls();
    const QString part = partDigit();
    const int n = fieldNumber(field->objectName());
    const UgBereich ug = UGSTRINGKONVERT(field->text());
    if (ug.count < 1 || ug.count > 30) {
        ui::information(
            this, QStringLiteral("Hinweis zur Erstellung der Tabellen"),
            QStringLiteral("Der Eintrag im Feld UG >") + ug.text +
                QStringLiteral("< ergibt den Rechenwert ") + QString::number(ug.count) + kCrLf +
                QStringLiteral(
                    "Der Wert für die Tabellenzeilen muss zwischen min.1 und max.30 liegen.") +
                kCrLf +
                QStringLiteral(
                    "Ändern Sie den Eintrag in z.B. 5-9. Verwenden Sie keine Sonderzeichen."));
        return;
    }
    const QString designation = text(n + 1);
    const int g = (n - 1) / 15 + 1;
    const QString title = text(76 + 2 * g);
    const QString folder = tables::dataPath() + period + QStringLiteral("/Tabellen/") +
                           berufOrdner(cBeruf_) + QLatin1Char('/');
    const QString file =
        folder + tables::masterFileName(this, period, cBeruf_, part, title, designation);

    if (QFileInfo::exists(file)) {
        if (ui::askYesNo(
                this, QStringLiteral("Anfrage"),
                QStringLiteral("Eine Tabelle für diese Augabenstellung ist bereits vorhanden.") +
                    kCrLf + file + kCrLf + kCrLf +
                    QStringLiteral("Soll diese Tabelle jetzt mit einem Editor barbeitet werden ?") +
                    kCrLf +
                    QStringLiteral("Möglicherweise muss die Dateiendung .TAB für den Editor im "
                                   "Betriebssystem zugelassen werden.")) &&
            (konfigDienste().oeffnen || shell_.open))
            openFile(file);
        return;
    }
    if (!ui::askYesNo(
            this, QStringLiteral("Anfrage zu UG-Eintrag >") + ug.text,
            QStringLiteral("Sie haben einen Doppelklick zur Erstellung einer Tabelle mit ") +
                QString::number(ug.count) + QStringLiteral(" Einzelaufgaben ausgeführt.") + kCrLf +
                file + kCrLf + kCrLf +
                QStringLiteral("Soll dieser Vorgang jetzt fortgesetzt werden ?")))
        return;
    ui::current().processEvents();

    const QString content =
        tables::masterFileText(jetzt(), period, part, berufName(cBeruf_), title, designation,
                               ug.from, aufgabenWichtungen(ug.count));
    if (WRITE_STREAM(this, content, file, true, true))
        ui::information(
            this, QStringLiteral("Tabelle schreiben"),
            QStringLiteral("die Grunddaten der Tabelle wurden geschrieben !") + kCrLf +
                QStringLiteral("Abweichende Einträge müssen manuell durchgeführt werden."));
    else
        ui::information(this, QStringLiteral("Tabelle erzeugen"),
                        QStringLiteral("Tabelle konnte nicht erzeugt werden !"));
}

// ---- configuration list -----------------------------------------------------------------------

void KONFIG_WND::PSHKONFIGLISTE()
{
    const QString period = periodOfControls();
    const QString taskFolder = tables::dataPath() + period + QStringLiteral("/Tabellen/");
    const QDateTime now = jetzt();
    const QString listFile = periodFolder(period) + QStringLiteral("ListeGruppen_") + period +
                             QLatin1Char('_') + now.toString(QStringLiteral("yyyyMMdd")) +
                             QLatin1Char('_') + now.toString(QStringLiteral("hhmmss")) +
                             QStringLiteral("_Torvex.CSV");
    if (!ui::askYesNo(
            nullptr, QStringLiteral("Anfrage"),
            QStringLiteral(
                "Die Gruppen- und Tabellen-Liste mit den Wichtungen des gewählten Zeitraums") +
                kCrLf + period + QStringLiteral(" kann als CSV-Datei") + kCrLf + listFile + kCrLf +
                QStringLiteral("zur Kontrolle der Eingaben erzeugt werden.") + kCrLf + kCrLf +
                QStringLiteral("Soll die Datei jetzt generiert werden ?")))
        return;
    if (!QFileInfo::exists(taskFolder + berufOrdner(QStringLiteral("1")) +
                           QStringLiteral("/Liesmich.Txt"))) {
        ui::information(
            this, QString(),
            QStringLiteral(
                "Der Tabellen-Pfad im gewählten Zeitraum ist nicht vorhanden ! Annruch."));
        return;
    }

    QString out =
        QStringLiteral("Zeitraum;Druck-Datum;;;;gewähltes Tabellen-Stammverzeichnis") + kCrLf;
    out += period + QLatin1Char(';') + now.toString(QStringLiteral("dd.MM.yyyy")) +
           QLatin1Char('-') + now.toString(QStringLiteral("hh:mm:ss")) +
           QStringLiteral(" Uhr;;;;") + taskFolder + kCrLf;
    out += kCrLf;
    out +=
        QStringLiteral("Datenbank;Letze "
                       "Bearbeitung;Gruppe;Anforderung;Wichtung;Tabellen-Fachbereich-Verzeichnis") +
        kCrLf;
    out += kCrLf;

    const QString table = weightingFile(period);
    std::unique_ptr<tables::Db> db = tables::engine().open(table, tables::Share::Exclusive, true);
    if (!db || !db->isOpen()) {
        ui::error(this, QStringLiteral("Gruppenliste schreiben"),
                  QStringLiteral("Die Datei") + kCrLf + table + kCrLf +
                      QStringLiteral(
                          "ist nicht vorhanden oder wird von einem anderen Programm verwendet !") +
                      kCrLf +
                      QStringLiteral("Daten der Gruppenliste konnten nicht geschrieben werden !"));
        return;
    }
    const uint32_t records = db->recordCount();
    int subAreas = 0;
    for (uint32_t r = 1; r <= records; ++r) {
        if (!db->goTo(r))
            continue;
        auto f = [&](const QString& name) { return db->str(name); };
        const QDate datum = db->date(QStringLiteral("DATUM"));
        const QString teil = f(QStringLiteral("TEIL"));
        const QString kz = f(QStringLiteral("KZ")).remove(QLatin1Char(' '));
        out += QStringLiteral("Teil ") + teil + QLatin1Char(';') +
               (datum.isValid() ? datum.toString(QStringLiteral("dd.MM.yyyy")) : QString()) +
               QLatin1Char(';') + f(QStringLiteral("VO")) + QLatin1Char(';') +
               QStringLiteral("FACHBEREICH:") + f(QStringLiteral("BERUF")) + kCrLf;
        const int groups = teil == QLatin1String("1") ? 5 : 4;
        for (int g = 1; g <= groups; ++g) {
            const QString gt = f(QStringLiteral("GT%1").arg(g));
            out += QStringLiteral(";;GR") + QString::number(g) + QLatin1Char(';') + gt +
                   QLatin1Char(';') + f(QStringLiteral("GW%1").arg(g)) + kCrLf;
            for (int k = 1; k <= 5; ++k) {
                const QString weight = f(QStringLiteral("G%1%2").arg(g).arg(k));
                if (weight.trimmed().isEmpty())
                    continue;
                ++subAreas;
                const QString u = f(QStringLiteral("U%1%2").arg(g).arg(k));
                const QString b = f(QStringLiteral("B%1%2").arg(g).arg(k));
                out +=
                    QStringLiteral(";;# ") + u + QLatin1Char(';') + b + QLatin1Char(';') + weight;
                const QString master =
                    tables::masterFileName(this, period, kz, teil, gt.trimmed(), b.trimmed());
                const QString masterPath = taskFolder + berufOrdner(kz) + QLatin1Char('/') + master;
                if (!berufOrdner(kz).isEmpty() && QFileInfo::exists(masterPath)) {
                    out += QLatin1Char(';') + berufOrdner(kz) + QLatin1Char('\\') + master;
                    std::unique_ptr<QFile> mf = BIN_OPEN(this, masterPath, false);
                    if (mf) {
                        QStringList weights;
                        for (;;) {
                            if (mf->atEnd())
                                break;
                            const QString line = STRING_LES(this, *mf, 100, 100, false);
                            if (line.isEmpty())
                                break;
                            const QStringList parts = line.split(QLatin1Char(';'));
                            if (line.startsWith(QLatin1Char('W')) && parts.size() >= 6)
                                weights << parts.at(5);
                        }
                        mf->close();
                        for (const QString& w : weights)
                            out += QLatin1Char(';') + w;
                        const double v = summeWert(weights);
                        const QString sumText =
                            v == std::floor(v) ? formatFixed(v, 0) : formatFixed(v, 2);
                        out += QStringLiteral(";[") + sumText + QLatin1Char(']') +
                               (roundCommercial(v, 0) != 100.0 ? QStringLiteral(" X") : QString());
                        out += QLatin1Char(';') + QString::number(weights.size()) +
                               QStringLiteral(" Aufg.");
                        const int expectedTasks = UGSTRINGKONVERT(u).count;
                        if (expectedTasks != weights.size())
                            out += QLatin1Char('<') + QString::number(expectedTasks) +
                                   QStringLiteral(">; !! FEHLER !!");
                    }
                }
                out += kCrLf;
            }
        }
        out += kCrLf + kCrLf;
    }
    db->close();
    out += kCrLf;
    out += QLatin1Char(';') + QString::number(records) + QStringLiteral(" Datensätze;;") +
           QString::number(subAreas) + QStringLiteral(" Anforderungen");

    if (WRITE_STREAM(this, out, listFile, true, true))
        ui::information(this, QStringLiteral("Tabelle schreiben"),
                        QStringLiteral("die Tabelle Gruppenliste wurde geschrieben !") + kCrLf +
                            listFile);
    else
        ui::information(
            this, QStringLiteral("Gruppenliste schreiben"),
            QStringLiteral("Daten der Gruppenliste konnten nicht geschrieben werden !"));
    if (QFileInfo::exists(listFile))
        openFile(listFile);
}

// ---- the menu command ---------------------------------------------------------------------------

void KONFIG(QWidget* shell, const QString& rights, const QString& period,
            const KonfigShell& services)
{
    if (!services.requireRight || !services.requireRight(shell, rights, 28797))
        return;
    if (konfigLogin() && !konfigLogin()(shell))
        return;
    KONFIG_WND window(shell);
    window.setShell(services);
    if (window.SETUP(period))
        ui::current().exec(window);
}

void KONFIG(QWidget* shell, const QString& rights, const QString& period)
{
    KONFIG(shell, rights, period, KonfigShell{});
}

} // namespace edk::groups
