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
#include "common/tables/Funktionen_Datei_Pfad.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "common/tables/Zeitraumordner.h"
#include "examdesk/groups/STRING_LES.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Icons.h"
#include "examdesk/shell/Standard_Shell.h"
#include "examdesk/tools/Window_DATINFO.h"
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

const QString kVo = QStringLiteral("VO2021");
// Backgrounds of the window's own: editable fields and the value texts.
const QColor kFeldFarbe(255, 255, 232);
const QColor kWertFarbe(226, 236, 250);

QString teilText(bool part2)
{
    return part2 ? QStringLiteral("2") : QStringLiteral("1");
}

// A decimal text as an exact count of units of 10^-scale.
struct Dezimal {
    long long units = 0;
    int scale = 0;
};

Dezimal dezimal(const QString& text)
{
    const Number n = parseNumber(text);
    const int d = std::clamp(n.decimals < 0 ? 0 : n.decimals, 0, 6);
    return {std::llround(n.value * std::pow(10.0, d)), d};
}

long long scaled(const Dezimal& x, int scale)
{
    long long u = x.units;
    for (int i = x.scale; i < scale; ++i)
        u *= 10;
    return u;
}

// Sum of decimal texts, exact, with the scale of the most precise one.
Dezimal summe(const QStringList& texts)
{
    std::vector<Dezimal> v;
    int scale = 0;
    for (const QString& t : texts) {
        v.push_back(dezimal(t));
        scale = std::max(scale, v.back().scale);
    }
    Dezimal s{0, scale};
    for (const Dezimal& x : v)
        s.units += scaled(x, scale);
    return s;
}

double wert(const Dezimal& d)
{
    return double(d.units) / std::pow(10.0, d.scale);
}

// The run-wide number text of an exact decimal: only the decimals it needs.
QString dezimalText(const Dezimal& d)
{
    return formatPlain(roundCommercial(wert(d), d.scale));
}

bool gleich100(const Dezimal& d)
{
    return d.units == scaled({100, 0}, d.scale);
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

// File name of an empty task-table master: cleaned as every name made from data.
QString masterName(QWidget* owner, const QString& period, const QString& code, const QString& part,
                   const QString& title, const QString& designation)
{
    return DATEINAMENTEXT(owner, period.right(4) + code + QStringLiteral("GP") + part +
                                     QLatin1Char('_') + title + QLatin1Char('_') + designation +
                                     QStringLiteral("_LEER")) +
           QStringLiteral(".TAB");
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

void openThroughShell(QWidget* owner, const QString& file)
{
    if (shell::STANDARDSHELLWINDOW* s = shell::GETSHELL(owner))
        s->CALLEXPLORER(owner, file);
}

} // namespace

KonfigDienste& konfigDienste()
{
    static KonfigDienste d{tools::dateiInfoZeigen, {}, openThroughShell, printPicture};
    return d;
}

std::function<bool(QWidget*)>& konfigLogin()
{
    static std::function<bool(QWidget*)> login;
    return login;
}

UgBereich UGSTRINGKONVERT(const QString& textIn)
{
    QString t = textIn.trimmed();
    const int dot = t.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        t = t.mid(dot + 1);
    QString clean;
    for (const QChar c : t)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-'))
            clean += c;
    UgBereich r;
    r.text = clean;
    const int dash = clean.lastIndexOf(QLatin1Char('-'));
    if (dash < 0)
        return r;
    auto leading = [](const QString& s) {
        int v = 0;
        for (const QChar c : s) {
            if (!c.isDigit())
                break;
            v = v * 10 + c.digitValue();
            if (v > 100000)
                break;
        }
        return v;
    };
    r.from = leading(clean.left(dash));
    r.to = leading(clean.mid(dash + 1));
    r.count = r.to - r.from + 1;
    return r;
}

QStringList aufgabenWichtungen(int n)
{
    QStringList out;
    if (n < 1)
        return out;
    if (100 % n == 0) {
        for (int i = 0; i < n; ++i)
            out << QString::number(100 / n);
        return out;
    }
    // Hundredths: every task the rounded share, the last one what is left of 100.
    const long long share = std::llround(10000.0 / n);
    auto text = [](long long hundredths) { return formatFixed(double(hundredths) / 100.0, 2); };
    for (int i = 1; i < n; ++i)
        out << text(share);
    out << text(10000 - share * (n - 1));
    return out;
}

bool summeGleich100(const QStringList& texts, QString* sumText)
{
    const Dezimal s = summe(texts);
    if (sumText)
        *sumText = dezimalText(s);
    return gleich100(s);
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

    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    ui_->PSHSAVE->setIcon(shell::icons::SAFE());
    ui_->PSHDRUCK->setIcon(shell::icons::DRUCKEN());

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
    connect(help, &QShortcut::activated, this, [this] {
        if (konfigDienste().oeffnen)
            konfigDienste().oeffnen(this, PROGRAMMPFAD + QStringLiteral("Torvex1_V21.chm"));
    });
}

KONFIG_WND::~KONFIG_WND() = default;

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
        // Two-character weights are shares of the part weight and are scaled up to 100; any
        // other weight already is a share of 100.
        const Dezimal partWeight = dezimal(text(100));
        if (partWeight.units == 0) {
            ui::information(this, QStringLiteral("Fehler: Wichtung des Prüfungsteils"),
                            QStringLiteral("Die Wichtung des Prüfungsteils ist 0 %.") + kCrLf +
                                QStringLiteral("Die Daten wurden nicht gespeichert !"));
            return;
        }
        QStringList shares, whole;
        for (int g = 1; g <= 4; ++g) {
            const QString w = text(77 + 2 * g);
            (w.trimmed().size() == 2 ? shares : whole) << w;
        }
        const double sum = wert(summe(whole)) + wert(summe(shares)) * 100.0 / wert(partWeight);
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
        const tables::Structure structure = db->structure();
        auto put = [&](const QString& field, const QString& value) {
            for (const tables::StructField& f : structure)
                if (f.name == field)
                    return db->putStr(field, fitField(value, f.type, f.length));
            return false;
        };
        bool ok = true;
        if (db->recordCount() == 0) {
            for (int i = 0; i < tables::BERUFSLISTE.size() && ok; ++i) {
                for (const char* teil : {"1", "2"}) {
                    if (!tables::ADD_REC(this, db.get())) {
                        ok = false;
                        break;
                    }
                    if (!tables::LOCK(this, db.get(), QStringLiteral("R"))) {
                        ok = false;
                        break;
                    }
                    put(QStringLiteral("TEIL"), QLatin1String(teil));
                    put(QStringLiteral("KZ"), QString::number(i + 1));
                    put(QStringLiteral("BERUF"), tables::BERUFSLISTE.at(i));
                    db->putDate(QStringLiteral("DATUM"), heute());
                    put(QStringLiteral("WIG"), QLatin1String(teil) == QLatin1String("1")
                                                   ? QStringLiteral("30")
                                                   : QStringLiteral("70"));
                    put(QStringLiteral("VO"), kVo);
                    db->unlockAll();
                }
            }
        }
        // The record of this part, trade area and regulation; another regulation's record of
        // the same part and trade area is never overwritten.
        const QString teil = teilText(part2);
        const QString code = QString::number(ui_->CB1->currentIndex() + 1);
        uint32_t found = 0;
        for (uint32_t r = 1; r <= db->recordCount() && !found; ++r) {
            if (!db->goTo(r) || db->deleted())
                continue;
            if (db->str(QStringLiteral("TEIL")) == teil &&
                db->str(QStringLiteral("KZ")).remove(QLatin1Char(' ')) == code &&
                db->str(QStringLiteral("VO")).trimmed() == kVo)
                found = r;
        }
        if (found && db->goTo(found) && tables::LOCK(this, db.get(), QStringLiteral("R"))) {
            bool written = true;
            for (int g = 1; g <= (part2 ? 4 : 5); ++g) {
                written &= put(QStringLiteral("GT%1").arg(g), text(76 + 2 * g).left(15));
                written &= put(QStringLiteral("GW%1").arg(g), text(77 + 2 * g).left(15));
                for (int k = 1; k <= 5; ++k) {
                    const int n = 15 * (g - 1) + 3 * k - 2;
                    written &= put(QStringLiteral("U%1%2").arg(g).arg(k), text(n));
                    written &= put(QStringLiteral("B%1%2").arg(g).arg(k), text(n + 1));
                    written &= put(QStringLiteral("G%1%2").arg(g).arg(k), text(n + 2));
                }
            }
            if (part2) {
                written &= put(QStringLiteral("FG2"), text(90));
            } else {
                written &= put(QStringLiteral("SG1"), text(76));
                written &= put(QStringLiteral("SG2"), text(77));
            }
            written &= put(QStringLiteral("WIG"), text(100));
            written &= db->putDate(QStringLiteral("DATUM"), heute());
            written &= put(QStringLiteral("VO"), kVo);
            written &= db->flush();
            db->unlockAll();
            if (written)
                ui::information(
                    this, QStringLiteral("Hinweis"),
                    QStringLiteral("Die Daten wurden in der Datei -WICHTUNG- gespeichert !"));
            else
                ui::error(this, QStringLiteral("Hinweis"),
                          QStringLiteral("Die Daten konnten nicht vollständig in der Datei "
                                         "-WICHTUNG- gespeichert werden !") +
                              kCrLf + db->lastError());
        } else if (!found) {
            ui::information(this, QStringLiteral("Hinweis"),
                            QStringLiteral("Fehlender Gruppensatz Teil ") + teil +
                                QStringLiteral(" in der Datei -WICHTUNG- !"));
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
        for (const tables::ParamRow& row : tables::builtInParamRows()) {
            if (!db->appendBlank())
                continue;
            db->putStr(QStringLiteral("TEIL"), QString::fromUtf8(row.teil));
            db->putStr(QStringLiteral("FOLGE"), QString::fromUtf8(row.folge));
            db->putStr(QStringLiteral("BEZ"), QString::fromUtf8(row.bez));
            db->putStr(QStringLiteral("WICHT"), QString::fromUtf8(row.wicht));
            db->unlockAll();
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
    // The records go into a new table built under a temporary name; only when it holds all
    // visible records of the old one does it take the table's name. On any failure the old
    // table stays as it was.
    const QString folder = QFileInfo(fileName).absolutePath() + QLatin1Char('/');
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper();
    const QString fresh = folder + QStringLiteral("RW") + tag + QStringLiteral("N.DBF");
    const QString backup = folder + QStringLiteral("RW") + tag + QStringLiteral("A.DBF");
    const QString head = QStringLiteral("Es wurde eine Datei-Reorganisation durchgeführt.") +
                         kCrLf + fileName + kCrLf;
    auto faulty = [&](const QString& remark) {
        QFile::remove(fresh);
        ui::information(this, QStringLiteral("Hinweis"),
                        head + QStringLiteral(", leider fehlerhaft.") + kCrLf + remark);
    };

    long long expected = 0;
    bool hadFachgespraech = true;
    {
        std::unique_ptr<tables::Db> old =
            tables::engine().open(fileName, tables::Share::Exclusive, true);
        if (!old || !old->isOpen()) {
            ui::error(this, QString(),
                      QStringLiteral("Die Datei") + kCrLf + fileName + kCrLf +
                          QStringLiteral("konnte zur Reorganisation nicht umbenannt werden !") +
                          kCrLf + QStringLiteral("Der Vorgang wird abgebrochen."));
            return;
        }
        hadFachgespraech = old->hasField(QStringLiteral("FG2"));
        for (uint32_t r = 1; r <= old->recordCount(); ++r)
            if (old->goTo(r) && !old->deleted())
                ++expected;
        old->close();
    }
    if (!tables::engine().create(fresh, tables::DBSTRUC_WICHTUNG(), false)) {
        ui::error(this, QString(),
                  QStringLiteral("Die Datei") + kCrLf + fileName + kCrLf +
                      QStringLiteral("konnte nicht neu erzeugt werden !"));
        QFile::remove(fresh);
        return;
    }
    {
        std::unique_ptr<tables::Db> dst = tables::engine().open(fresh, tables::Share::Exclusive);
        bool ok = dst && dst->isOpen() &&
                  tables::engine().appendFrom(*dst, fileName) == expected && dst->pack() &&
                  dst->recordCount() == uint32_t(expected);
        // Readers of a table without the Fachgespräch field take its weight as 20; the new,
        // empty field would make it 0. The records keep the weight they had.
        for (uint32_t r = 1; ok && !hadFachgespraech && r <= dst->recordCount(); ++r)
            ok = dst->goTo(r) && dst->putStr(QStringLiteral("FG2"), QStringLiteral("20"));
        ok = ok && dst->flush();
        if (dst)
            dst->close();
        if (!ok) {
            faulty(QStringLiteral("Temp-Datei konnte nicht übernommen werden"));
            return;
        }
    }
    if (!QFile::rename(fileName, backup)) {
        QFile::remove(fresh);
        ui::error(this, QString(),
                  QStringLiteral("Die Datei") + kCrLf + fileName + kCrLf +
                      QStringLiteral("konnte zur Reorganisation nicht umbenannt werden !") + kCrLf +
                      QStringLiteral("Der Vorgang wird abgebrochen."));
        return;
    }
    if (!QFile::rename(fresh, fileName)) {
        QFile::rename(backup, fileName);
        faulty(QStringLiteral("Temp-Datei konnte nicht übernommen werden"));
        return;
    }
    const QString remark = QFile::remove(backup)
                               ? QString()
                               : QStringLiteral("Temp-DBF-Datei konnte nicht gelöscht werden !");
    ui::information(this, QStringLiteral("Hinweis"),
                    head + QStringLiteral(" und korrekt beendet.") + kCrLf + remark);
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
    const QString file = folder + masterName(this, period, cBeruf_, part, title, designation);

    if (QFileInfo::exists(file)) {
        if (ui::askYesNo(
                this, QStringLiteral("Anfrage"),
                QStringLiteral("Eine Tabelle für diese Augabenstellung ist bereits vorhanden.") +
                    kCrLf + file + kCrLf + kCrLf +
                    QStringLiteral("Soll diese Tabelle jetzt mit einem Editor barbeitet werden ?") +
                    kCrLf +
                    QStringLiteral("Möglicherweise muss die Dateiendung .TAB für den Editor im "
                                   "Betriebssystem zugelassen werden.")) &&
            konfigDienste().oeffnen)
            konfigDienste().oeffnen(this, file);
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

    const QDateTime now = jetzt();
    QString content =
        QStringLiteral("T;") + now.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + kCrLf;
    content += QStringLiteral("T;GP") + part + QLatin1Char(';') + berufName(cBeruf_) +
               QLatin1Char(';') +
               (period.right(2) == QLatin1String("WI") ? QStringLiteral("WINTER ")
                                                       : QStringLiteral("SOMMER ")) +
               period.left(4) + kCrLf;
    content += QStringLiteral("T;") + title + QStringLiteral(" Zeile: ") + designation + kCrLf;
    content += QStringLiteral("T;Nr;P1;P2;P3;%;Summe;P1%;P2%;P3%;Aufgabe") + kCrLf;
    const QStringList weights = aufgabenWichtungen(ug.count);
    for (int i = 1; i <= ug.count; ++i) {
        const QString number = ug.count > 9 ? QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'))
                                            : QString::number(i);
        const QString label =
            QStringLiteral("Aufgabe ") +
            (ug.from > 1 ? QString::number(ug.from) + QLatin1Char('.') : QString()) + number;
        content +=
            QStringLiteral("W;;;;;") + weights.at(i - 1) + QStringLiteral(";;;;;") + label + kCrLf;
    }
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
                    masterName(this, period, kz, teil, gt.trimmed(), b.trimmed());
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
                        const Dezimal sum = summe(weights);
                        const double v = wert(sum);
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
    if (QFileInfo::exists(listFile) && konfigDienste().oeffnen)
        konfigDienste().oeffnen(this, listFile);
}

// ---- the menu command ---------------------------------------------------------------------------

void KONFIG(QWidget* shell, const QString& rights, const QString& period)
{
    if (!shell::requireRight(shell, rights, 28797))
        return;
    if (konfigLogin() && !konfigLogin()(shell))
        return;
    KONFIG_WND window(shell);
    if (window.SETUP(period))
        ui::current().exec(window);
}

} // namespace edk::groups
