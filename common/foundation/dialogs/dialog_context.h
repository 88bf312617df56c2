// What the common dialogs, the system checks and the update check need from the rest of the
// program: process-wide values, the settings store and services of the main window. Each entry
// has a working default so that the dialogs run alone (and in tests); the start-up and the main
// window replace the entries with their own services when they exist.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class QWidget;

namespace edk::dialogs {

struct Context {
    // Process-wide values set by the start-up.
    QString programTitle = QStringLiteral("Zivavevedezariz OZ21 Udev 1+2");
    QString versionDate = QStringLiteral("23/11/20"); // yy/mm/dd
    QString programFolder;                            // folder of the executable, with separator
    QString tempFolder;                               // writable temp folder, with separator
    QString userName;                                 // network user name

    // The process-wide cancel flag of long runs (set by cancel buttons).
    std::function<void(bool)> setCancelRequested;
    std::function<bool()> cancelRequested;
    // The low-resources warning is still wanted in this run.
    bool resourceHintActive = true;

    // One value of the user's settings key: read quietly ("" when missing), write quietly.
    std::function<QString(const QString& name)> readSetting;
    std::function<void(const QString& name, const QString& value)> writeSetting;
    // Run-wide copy of the "StartInfo" switch.
    bool startInfo = true;

    // Stored placement of a window by its name: x, y, width, height (0 when missing).
    std::function<std::array<int, 4>(const QString& windowName)> loadWindowPlacement;
    std::function<void(const QString& windowName, const std::array<int, 4>& xywh)>
        saveWindowPlacement;
    // Pulls a window back into the visible screen (main window service).
    std::function<void(QWidget* window, bool force)> fitIntoScreen;

    // Free system resources in percent.
    std::function<int()> freeResourcesPercent;
    // Hands "mailto:" + address to the desktop (main window service).
    std::function<void(QWidget* owner, const QString& address)> callMailClient;
};

// The one process-wide context; set the entries at start-up.
Context& context();
// Restores every entry to its default (tests).
void resetContext();

} // namespace edk::dialogs
