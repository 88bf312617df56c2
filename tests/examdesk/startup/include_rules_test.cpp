// The include rules between the folders of examdesk, checked over the source tree: the start-up
// (the composition root) is included by no feature area, and the main window's folder shell/
// includes no other area. Every other include from one area into another is still allowed and
// listed in the test's output, so that the remaining ties between areas stay visible.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace
{

// The area of a file given relative to examdesk/ ("shell/Login.cpp" -> "shell"); "" for the
// files directly in examdesk/ (main.cpp), which belong to no area.
QString areaOf(const QString& relative)
{
    const qsizetype slash = relative.indexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : relative.left(slash);
}

// The area an include line names ("examdesk/groups/Window_KONFIG.h" -> "groups"); "" for
// includes outside examdesk/.
QString includedArea(const QString& includePath)
{
    static const QString prefix = QStringLiteral("examdesk/");
    if (!includePath.startsWith(prefix))
        return {};
    return areaOf(includePath.mid(prefix.size()));
}

// Why including `to` from area `from` is forbidden, or "" when it is allowed.
QString forbidden(const QString& from, const QString& to)
{
    if (from.isEmpty() || to.isEmpty() || from == to)
        return {};
    if (to == QLatin1String("startup"))
        return QStringLiteral("no area includes the start-up");
    if (from == QLatin1String("shell"))
        return QStringLiteral("shell/ includes no other area");
    return {};
}

struct Include {
    QString file; // relative to examdesk/
    int line;
    QString path; // as written between the quotes
};

std::vector<Include> includesOf(const QString& root)
{
    static const QRegularExpression directive(QStringLiteral(R"(^\s*#\s*include\s*"([^"]+)\")"));
    std::vector<Include> result;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QTextStream in(&f);
        int number = 0;
        while (!in.atEnd()) {
            const QString text = in.readLine();
            ++number;
            const QRegularExpressionMatch m = directive.match(text);
            if (m.hasMatch())
                result.push_back({file.mid(root.size() + 1), number, m.captured(1)});
        }
    }
    return result;
}

TEST(IncludeRules, RuleForEachPairOfFolders)
{
    struct Case {
        const char* file;
        const char* include;
        bool allowed;
    };
    const Case cases[] = {
        {"startup/App.cpp", "examdesk/groups/Window_KONFIG.h", true}, // the root knows all
        {"startup/App.cpp", "examdesk/startup/App.h", true},
        {"main.cpp", "examdesk/startup/App.h", true}, // no area
        {"admin/Window_PFAD.cpp", "examdesk/startup/Startchecks.h", false},
        {"shell/Standard_Shell.h", "examdesk/startup/App.h", false},
        {"shell/Shell_Commands.cpp", "examdesk/groups/Window_KONFIG.h", false},
        {"shell/Login.cpp", "examdesk/shell/Login.h", true},
        {"shell/Login.cpp", "common/foundation/Globals.h", true},
        {"candidates/Window_PRUEFLING.cpp", "examdesk/shell/Standard_Shell.h", true},
        {"capture_gp2/Window_ERFGP2.cpp", "examdesk/capture_gp1/ErfassungGP1_Werte.h", true},
        {"tools/Window_FILT.cpp", "platform/ui/ui.h", true},
    };
    for (const Case& c : cases) {
        const QString from = areaOf(QString::fromLatin1(c.file));
        const QString to = includedArea(QString::fromLatin1(c.include));
        EXPECT_EQ(forbidden(from, to).isEmpty(), c.allowed) << c.file << " -> " << c.include;
    }
}

TEST(IncludeRules, SourceTreeKeepsThem)
{
    const QString root = QStringLiteral(EDK_SOURCE_DIR "/examdesk");
    const std::vector<Include> includes = includesOf(root);
    ASSERT_GT(includes.size(), 100u) << "no sources under " << root.toStdString();

    std::map<std::pair<QString, QString>, int> crossArea;
    for (const Include& inc : includes) {
        const QString from = areaOf(inc.file);
        const QString to = includedArea(inc.path);
        const QString why = forbidden(from, to);
        EXPECT_TRUE(why.isEmpty()) << inc.file.toStdString() << ":" << inc.line << " includes "
                                   << inc.path.toStdString() << ": " << why.toStdString();
        if (!from.isEmpty() && !to.isEmpty() && from != to && from != QLatin1String("startup"))
            ++crossArea[{from, to}];
    }

    // The ties between areas that remain besides the start-up's, one line per area.
    std::cout << "[ includes ] between areas outside startup/ (area -> area: count)\n";
    QString current;
    for (const auto& [pair, count] : crossArea) {
        if (pair.first != current) {
            if (!current.isEmpty())
                std::cout << '\n';
            current = pair.first;
            std::cout << "[ includes ]   " << current.toStdString() << " ->";
        }
        std::cout << ' ' << pair.second.toStdString() << ": " << count;
    }
    if (!current.isEmpty())
        std::cout << '\n';
}

} // namespace
