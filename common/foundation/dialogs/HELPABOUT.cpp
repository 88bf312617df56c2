#include "common/foundation/dialogs/HELPABOUT.h"

#include "common/foundation/Funktionen_API.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/dialogs/dialog_farben.h"
#include "platform/system/sysinfo.h"
#include "ui_HELPABOUT.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QSysInfo>
#include <QtGlobal>

namespace edk
{

namespace
{

const QChar CR = QLatin1Char('\r');

// Values of /proc files in kilobytes by their label; 0 when missing.
qint64 procValueKb(const QString& file, const QByteArray& label)
{
    return sys::procFieldKb(file, label).value_or(0);
}

// Megabytes with three decimals in seven places; figures too large for that lose their decimals.
QString megabytes(double bytes)
{
    const double mb = bytes / 1048576.0;
    return QStringLiteral("%1").arg(mb, 7, 'f', mb >= 10000000.0 ? 0 : 3);
}

QString osReleaseValue(const QByteArray& text, const QByteArray& key)
{
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith(key + '=')) {
            QByteArray v = line.mid(key.size() + 1).trimmed();
            if (v.size() >= 2 && (v.startsWith('"') || v.startsWith('\'')))
                v = v.mid(1, v.size() - 2);
            return QString::fromUtf8(v).trimmed();
        }
    }
    return {};
}

} // namespace

HELPABOUT::HELPABOUT(edk::RunContext& context, QWidget* oOwner)
    : HELPABOUT(context, oOwner, AboutText{})
{
}

HELPABOUT::HELPABOUT(edk::RunContext& context, QWidget* oOwner, const AboutText& text)
    : QDialog(oOwner), context_(context), ui_(new Ui::HELPABOUT), about_(text)
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("HELPABOUT"));
    setModal(false);
    setFixedSize(size());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ui_->OCCPSHCANCEL->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    const QPixmap logo(QStringLiteral(":/bitmaps/Orkazeichen.png"));
    if (!logo.isNull())
        ui_->ODCFIXEDBITMAP1->setPixmap(logo.scaled(ui_->ODCFIXEDBITMAP1->size(),
                                                    Qt::KeepAspectRatio, Qt::SmoothTransformation));
    for (QLabel* l : findChildren<QLabel*>())
        if (l->objectName().startsWith(QLatin1String("ODCTXT")) &&
            l->objectName() != QLatin1String("ODCTXTEMAIL") && l->objectName().size() <= 8)
            dialogs::hintergrund(l, context_.PINSEL_FARBE2);
    connect(ui_->OCCPSHCANCEL, &QPushButton::clicked, this, &HELPABOUT::PSHCANCEL);
    connect(ui_->OCCPSHEMAIL, &QPushButton::clicked, this, &HELPABOUT::PSHEMAIL);
    connect(&timer_, &QTimer::timeout, this, &HELPABOUT::VIEWMEMORY);
    POSTINIT();
}

HELPABOUT::~HELPABOUT() = default;

void HELPABOUT::POSTINIT()
{
    const bool admin = context_.settings().InstallMode;
    if (!about_.title.isEmpty()) {
        ui_->ODCTXTEMAIL->setText(about_.mail);
        programText_ = CR + about_.title + CR + QStringLiteral("Version ") + about_.version + CR +
                       QStringLiteral("Installationsmodus >") +
                       (admin ? QStringLiteral("ADMIN") : QStringLiteral("USER"));
        for (const QString& line : about_.lines)
            programText_ += CR + line;
        programText_ += CR + QStringLiteral("E-Mail: ") + about_.mail;
    } else {
        ui_->ODCTXTEMAIL->setText(SUPPORT_MAIL);
        programText_ = CR + context_.PROGRAMMTITEL + CR + QStringLiteral("Version ") +
                       context_.VERSIONSDATUM + CR + QStringLiteral("Installationsmodus >") +
                       (admin ? QStringLiteral("ADMIN") : QStringLiteral("USER")) +
                       QStringLiteral("< Login: ") + GETUSER().trimmed() + CR +
                       QStringLiteral("KARNO Software, Prüfungsprogramme für das Handwerk") + CR +
                       QStringLiteral("Support: ") + ui_->ODCTXTEMAIL->text();
    }
    QString shown = programText_.mid(1);
    shown.replace(CR, QLatin1Char('\n'));
    ui_->ODCTEXT1->setText(shown);

    QString os = GETWINOSREG();
    if (os.isEmpty())
        os = QSysInfo::prettyProductName().trimmed();
    ui_->ODCTXT11->setText(os);
    ui_->ODCTXT12->setText(QStringLiteral("Qt ") + QString::fromLatin1(qVersion()));
    // A long program folder is shortened in its middle to the field; the whole path is its tip.
    ui_->ODCTXT14->setText(ui_->ODCTXT14->fontMetrics().elidedText(
        context_.PROGRAMMPFAD, Qt::ElideMiddle, ui_->ODCTXT14->contentsRect().width()));
    ui_->ODCTXT14->setToolTip(context_.PROGRAMMPFAD);
    VIEWMEMORY();
    timer_.start(1000);
}

QString HELPABOUT::GETWINOSREG(const QString& osReleaseFile)
{
    QFile f(osReleaseFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = f.readAll();
    const QString name = osReleaseValue(text, "PRETTY_NAME");
    if (name.isEmpty())
        return {};
    const QString bits = QSysInfo::WordSize == 64 ? QStringLiteral("64") : QStringLiteral("32");
    return name + QStringLiteral("(") + bits + QStringLiteral(") ") + QSysInfo::kernelVersion() +
           QLatin1Char(' ') + osReleaseValue(text, "VERSION_ID");
}

void HELPABOUT::VIEWMEMORY()
{
    const QString meminfo = QStringLiteral("/proc/meminfo");
    const QString status = QStringLiteral("/proc/self/status");
    const double total = procValueKb(meminfo, "MemTotal:") * 1024.0;
    const double avail = procValueKb(meminfo, "MemAvailable:") * 1024.0;
    const double swapTotal = procValueKb(meminfo, "SwapTotal:") * 1024.0;
    const double swapFree = procValueKb(meminfo, "SwapFree:") * 1024.0;
    const double vmSize = procValueKb(status, "VmSize:") * 1024.0;
    const double vmPeak = procValueKb(status, "VmPeak:") * 1024.0;
    const double vmRss = procValueKb(status, "VmRSS:") * 1024.0;
    // The user part of a 64-bit address space (47 bits), or 4 GB for a 32-bit process.
    const double addressSpace = QSysInfo::WordSize == 64 ? 140737488355328.0 : 4294967296.0;

    ui_->ODCTXT1->setText(megabytes(total));
    ui_->ODCTXT2->setText(megabytes(avail));
    ui_->ODCTXT3->setText(
        QString::number(total > 0 ? static_cast<int>((total - avail) * 100.0 / total) : 0));
    ui_->ODCTXT4->setText(megabytes(swapTotal));
    ui_->ODCTXT5->setText(megabytes(swapFree));
    ui_->ODCTXT6->setText(megabytes(addressSpace));
    ui_->ODCTXT7->setText(megabytes(addressSpace - vmSize));
    ui_->ODCTXT21->setText(megabytes(vmPeak));
    ui_->ODCTXT22->setText(megabytes(vmRss));
    const int free = context_.mainWindow().freeResourcesPercent();
    ui_->ODCTXT23->setText(QStringLiteral("%1").arg(free, 3));
    // The program has no collecting memory manager: no collection runs.
    ui_->ODCTXT24->setText(QStringLiteral("%1").arg(0, 7));

    if (QScreen* s = QGuiApplication::primaryScreen()) {
        ui_->ODCTXT25->setText(QString::number(s->size().width()) + QStringLiteral(" x ") +
                               QString::number(s->size().height()));
        const QRect v = s->virtualGeometry();
        ui_->ODCTXT27->setText(QString::number(v.width()) + QStringLiteral(" x ") +
                               QString::number(v.height()));
    }
    ui_->ODCTXT26->setText(QString::number(QGuiApplication::screens().size()));
}

void HELPABOUT::PSHEMAIL()
{
    context_.mainWindow().callMailClient(this, ui_->ODCTXTEMAIL->text());
}

void HELPABOUT::PSHCANCEL()
{
    timer_.stop();
    done(QDialog::Rejected);
    emit closed();
}

void HELPABOUT::reject()
{
    PSHCANCEL();
}

} // namespace edk
